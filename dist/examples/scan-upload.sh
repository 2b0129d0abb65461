#!/bin/sh
# A pass-through command for MARQ!.CTL: copy it into the BBS's door
# directory and name it there (EXECUTE=C:\DOOR\SCAN-UPLOAD.SH). marq runs
# it before tagging, with the upload as $1 (its host path when the BBS
# named it on a mapped drive) and the BBS's further words as $2..$4, each
# one whole argument. Its exit code is the one the BBS sees:
#
#   0  clean
#   1  a virus found
#   2  not scanned: no scanner, no signature database (Debian's clamav has
#      none until freshclam has run), or the scanner failed
#
# It fails closed: an upload that could not be scanned is never reported
# clean. The BBS should refuse every upload with a code other than 0.
# Options for the scanner go here: EXECUTE names one program, no options.
set -u
file=${1:-}
if [ -z "$file" ]; then
    echo "scan-upload.sh: no file to scan" >&2
    exit 2
fi
if ! command -v clamscan >/dev/null 2>&1; then
    echo "scan-upload.sh: clamscan not found (apt-get install clamav; freshclam)" >&2
    exit 2
fi
clamscan --no-summary -- "$file" >/dev/null 2>&1
status=$?
case $status in
    0) exit 0 ;;      # clean
    1) exit 1 ;;      # a virus found
esac
echo "scan-upload.sh: clamscan failed with exit code $status (no signatures? run freshclam)" >&2
exit 2
