#!/bin/sh
# The demo: builds marq and a sample BBS installation, then runs marq's main
# job on it as the BBS would after an upload, and shows the file's
# description before and after (colour sequences spelt out as <ESC>[...m).
# On a terminal it then offers the tag editor door as a local session.
#
#   sh tools/demo.sh            # sample installation in ./demo-bbs
#   DEMO_DIR=/tmp/bbs sh tools/demo.sh
set -eu
cd "$(dirname "$0")/.."
sh tools/setup-deps.sh

jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 8 ] && jobs=8
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs" --target marq make-sample-bbs fdb-show >/dev/null

DEMO=${DEMO_DIR:-$PWD/demo-bbs}
rm -rf "$DEMO"
build/tools/make-sample-bbs "$DEMO" >/dev/null
# The program reads MARQ!.CTL from its own directory: the door's copy lives
# in the installation's DOOR directory.
cp build/marq "$DEMO/DOOR/marq"

# The BBS tree is stored as DOS paths on drive C:, which is the demo root.
DOOR_DRIVE_C=$DEMO
RA='C:\RA\'
export DOOR_DRIVE_C RA

echo "== Sample BBS in $DEMO (C: = $DEMO, RA=$RA)"
echo
echo "== marq without words: the usage text"
(cd "$DEMO/NODE1" && "$DEMO/DOOR/marq")
echo
echo "== The description of C:\\FILES\\NEW\\TOOL.ZIP before the upload is tagged"
build/tools/fdb-show "$DEMO/FDB" 1 TOOL.ZIP
echo
echo "== marq C:\\FILES\\NEW\\TOOL.ZIP -L"
echo "   (what the BBS runs after John Smith, alias Smithy, uploaded TOOL.ZIP on"
echo "   node 1; -L: the demo has no caller on a line, so the call counts as local)"
set +e
(cd "$DEMO/NODE1" && "$DEMO/DOOR/marq" 'C:\FILES\NEW\TOOL.ZIP' -L)
code=$?
set -e
echo "   exit code $code"
echo
echo "== The description afterwards: a new copy at the end of FDB1.TXT, both pointers moved"
build/tools/fdb-show "$DEMO/FDB" 1 TOOL.ZIP
echo
echo "== John Smith now has a tag line of his own, with @X colour codes:"
echo "   @X0ESmithy's @X0Cfinest@X07 - @X1Fcheck it out"
echo "   (callers set it in the door, marq /U; here it is put into the tag store directly)"
build/tools/make-sample-bbs "$DEMO/.store" --tag "John Smith=@X0ESmithy's @X0Cfinest@X07 - @X1Fcheck it out" >/dev/null
cp "$DEMO/.store/MSGBASE/vxm_idx.bbs" "$DEMO/.store/MSGBASE/vxm_usr.bbs" "$DEMO/MSGBASE/"
rm -rf "$DEMO/.store"
echo
echo "== marq C:\FILES\NEW\GAME.ARJ -L: his next upload carries it, the codes turned into ANSI"
(cd "$DEMO/NODE1" && "$DEMO/DOOR/marq" 'C:\FILES\NEW\GAME.ARJ' -L)
build/tools/fdb-show "$DEMO/FDB" 1 GAME.ARJ

if [ -t 0 ] && [ -t 1 ] && [ "${DEMO_NO_DOOR:-}" = "" ]; then
    echo
    printf "Try the tag editor door as a local session now? [y/N] "
    read -r answer || answer=n
    case "$answer" in
        y|Y|yes)
            mkdir -p "$DEMO/LOCAL"
            echo "In the door: Left/Right (or 4/6) pick an item, Enter takes it; in the editor"
            echo "@X codes set colours (@X0E yellow). F1..F9 page the status line, Alt-X leaves."
            sleep 2
            # No EXITINFO.BBS in this directory: a local session as "Sysop".
            (cd "$DEMO/LOCAL" && "$DEMO/DOOR/marq" /U) || true
            echo
            echo "== An upload by the local caller (Sysop) now carries the line stored in the door"
            (cd "$DEMO/LOCAL" && "$DEMO/DOOR/marq" 'C:\FILES\NEW\TOOL.ZIP') || true
            build/tools/fdb-show "$DEMO/FDB" 1 TOOL.ZIP
            ;;
    esac
fi
