#!/bin/sh
# The BBS's upload processor: run after every upload with the node number,
# the uploaded file's path as the BBS stores it, and the words the BBS
# passes on to the pass-through command (EXECUTE in MARQ!.CTL).
#
#   upload-processor.sh 1 'C:\FILES\NEW\TOOL.ZIP' 2400
#
# marq tags the file's description with the uploader's line and ends with
# the pass-through command's exit code (0 when none ran), which is what the
# BBS should see. Adjust the three settings below to your installation, or
# set them in the environment (BBS=/srv/bbs upload-processor.sh ...).
set -eu
BBS=${BBS:-/srv/bbs}         # the BBS tree; drive C: in the BBS's own paths
DOOR=${DOOR:-$BBS/DOOR}      # marq (or a link to it) and MARQ!.CTL
[ -n "${RA:-}" ] || RA='C:\RA'   # the BBS system directory, as the BBS names it
node=$1
shift

export DOOR_DRIVE_C="$BBS" RA
cd "$BBS/NODE$node"          # the node's drop files are read here
# -L: the BBS runs its upload processor after the transfer, outside the
# call, so no line is opened. Leave it out where the BBS runs the processor
# during the call with the caller's line still there (then set DOOR_COM1 as
# for the door). -L counts among marq's words: with EXECUTE set, the
# pass-through command runs for a path given alone too, with -L as $2.
exec "$DOOR/marq" "$@" -L
