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
# and for a caller whose terminal decodes UTF-8 rather than code page 437:
#   DOOR_CHARSET_1=utf-8
set -eu
BBS=${BBS:-/srv/bbs}
DOOR=${DOOR:-$BBS/DOOR}
node=$1

export DOOR_DRIVE_C="$BBS" RA='C:\RA'
export DOOR_COM1="${DOOR_COM1:-/dev/ttyS$((node - 1))}"
cd "$BBS/NODE$node"
exec "$DOOR/marq" /U
