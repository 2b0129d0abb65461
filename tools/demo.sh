#!/bin/sh
# The demo: builds marq and a sample BBS installation, then runs marq's main
# job on it as the BBS would after an upload, and shows the file's
# description before and after (colour sequences spelt out as <ESC>[...m).
# On a terminal it then offers the tag editor door as a local session.
#
#   sh tools/demo.sh            # sample installation in ./demo-bbs
#   DEMO_DIR=/tmp/bbs sh tools/demo.sh
#
# It builds in build-demo/, a folder of its own.
set -eu
usage="usage: sh tools/demo.sh
Builds marq in build-demo/ and a sample BBS in ./demo-bbs (or \$DEMO_DIR), tags
an upload on it as the BBS would, and offers the tag editor door on a terminal.
  -h, --help   this text
Environment: DEMO_DIR (where the sample BBS goes), DEMO_NO_DOOR=1 (no door),
MARQ_JOBS (compile jobs; the cores up to 4 by default)."
for arg in "$@"; do
    case $arg in
        -h|--help) echo "$usage"; exit 0 ;;
        *) echo "demo.sh: unknown option $arg" >&2; echo "$usage" >&2; exit 2 ;;
    esac
done
# A modest number of compile jobs, so that the demo leaves the machine to
# others: MARQ_JOBS when set, else the cores up to 4.
case ${MARQ_JOBS:-} in
    '') jobs=$(nproc 2>/dev/null || echo 2)
        [ "$jobs" -gt 4 ] && jobs=4 ;;
    *[!0-9]*|0*) echo "demo.sh: MARQ_JOBS takes a number of compile jobs from 1 up ($MARQ_JOBS)" >&2; exit 2 ;;
    *) jobs=$MARQ_JOBS ;;
esac
cd "$(dirname "$0")/.."
sh tools/setup-deps.sh

BUILD=build-demo
echo "== Building marq and the demo's two helpers in $BUILD/ (a minute or so the first time;"
echo "   the compiler's output goes to $BUILD/demo-build.log)"
mkdir -p "$BUILD"
if ! { cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMARQ_TESTS=OFF &&
       cmake --build "$BUILD" -j"$jobs" --target marq make-sample-bbs fdb-show; } >"$BUILD/demo-build.log" 2>&1; then
    tail -n 30 "$BUILD/demo-build.log" >&2
    echo "demo.sh: the build failed; the whole output is in $BUILD/demo-build.log" >&2
    exit 1
fi
echo "   built $BUILD/marq"
echo

DEMO=${DEMO_DIR:-$PWD/demo-bbs}
rm -rf "$DEMO"
"$BUILD"/tools/make-sample-bbs "$DEMO" >/dev/null
# The program reads MARQ!.CTL from its own directory: the door's copy lives
# in the installation's DOOR directory.
cp "$BUILD"/marq "$DEMO/DOOR/marq"

# The BBS tree is stored as DOS paths on drive C:, which is the demo root.
DOOR_DRIVE_C=$DEMO
RA='C:\RA'
export DOOR_DRIVE_C RA

echo "== Sample BBS in $DEMO (C: = $DEMO, RA=$RA)"
echo
echo "== marq without words: the usage text"
(cd "$DEMO/NODE1" && "$DEMO/DOOR/marq")
echo
echo "== The description of C:\\FILES\\NEW\\TOOL.ZIP before the upload is tagged"
"$BUILD"/tools/fdb-show "$DEMO/FDB" 1 TOOL.ZIP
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
"$BUILD"/tools/fdb-show "$DEMO/FDB" 1 TOOL.ZIP
echo
echo "== John Smith now has a tag line of his own, with @X colour codes:"
echo "   @X0ESmithy's @X0Cfinest@X07 - @X1Fcheck it out"
echo "   (callers set it in the door, marq /U; here it is put into the tag store directly)"
"$BUILD"/tools/make-sample-bbs "$DEMO/.store" --tag "John Smith=@X0ESmithy's @X0Cfinest@X07 - @X1Fcheck it out" >/dev/null
cp "$DEMO/.store/MSGBASE/vxm_idx.bbs" "$DEMO/.store/MSGBASE/vxm_usr.bbs" "$DEMO/MSGBASE/"
rm -rf "$DEMO/.store"
echo
echo "== marq C:\FILES\NEW\GAME.ARJ -L: his next upload carries it, the codes turned into ANSI"
(cd "$DEMO/NODE1" && "$DEMO/DOOR/marq" 'C:\FILES\NEW\GAME.ARJ' -L)
"$BUILD"/tools/fdb-show "$DEMO/FDB" 1 GAME.ARJ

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
            # TOOL.ZIP was tagged above: the file database is put back as
            # uploaded, so that its description shows this upload's one line.
            "$BUILD"/tools/make-sample-bbs "$DEMO/.fresh" >/dev/null
            cp -R "$DEMO/.fresh/FDB/." "$DEMO/FDB/"
            rm -rf "$DEMO/.fresh"
            echo
            echo "== TOOL.ZIP uploaded again, now by the local caller (Sysop), its description"
            echo "   as uploaded: it carries the line stored in the door (or the default line)"
            (cd "$DEMO/LOCAL" && "$DEMO/DOOR/marq" 'C:\FILES\NEW\TOOL.ZIP') || true
            "$BUILD"/tools/fdb-show "$DEMO/FDB" 1 TOOL.ZIP
            ;;
    esac
fi
