#!/bin/sh
# The door menu's command for the tag editor: run with the node number
# while the caller is on line.
#
#   door-node.sh 1
#
# How the caller's line reaches marq depends on the node (DOOR_COM1 is for
# the COM port the drop files name; a node on COM2 sets DOOR_COM2):
#   serial port          DOOR_COM1=/dev/ttyS0
#   Telnet, socket fd 3  DOOR_COM1=telnet:3   (the BBS hands over the socket)
#   raw TCP socket fd 3  DOOR_COM1=fd:3
#   pseudo-terminal      DOOR_COM1=/dev/pts/7
#   the caller on stdio  DOOR_COM1=stdio      (no sysop view)
# and for a caller whose terminal decodes UTF-8 rather than code page 437,
# and whose Backspace key sends 7Fh (Linux telnet, PuTTY, xterm):
#   DOOR_CHARSET_1=utf-8 DOOR_ERASE_1=backspace
#
# Adjust the three settings below to your installation, or set them in
# the environment (BBS=/srv/bbs door-node.sh 1).
set -eu
BBS=${BBS:-/srv/bbs}         # the BBS tree; drive C: in the BBS's own paths
DOOR=${DOOR:-$BBS/DOOR}      # marq (or a link to it) and MARQ!.CTL
[ -n "${RA:-}" ] || RA='C:\RA'   # the BBS system directory, as the BBS names it
node=$1

export DOOR_DRIVE_C="$BBS" RA
export DOOR_COM1="${DOOR_COM1:-/dev/ttyS$((node - 1))}"
cd "$BBS/NODE$node"
exec "$DOOR/marq" /U
