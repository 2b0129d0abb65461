#!/bin/sh
# A pass-through command for MARQ!.CTL (EXECUTE=C:\DOOR\SCAN-UPLOAD.SH):
# marq runs it before tagging, with the upload as $1 (its host path when
# the BBS named it on a mapped drive) and the BBS's further words as $2..$4,
# each one whole argument. Its exit code is the one the BBS sees, so keep
# to what the BBS reads as clean (0) and infected (1, here).
set -u
file=$1
if command -v clamscan >/dev/null 2>&1; then
    clamscan --no-summary -- "$file" >/dev/null 2>&1
    case $? in
        0) exit 0 ;;      # clean
        1) exit 1 ;;      # a virus found
        *) exit 0 ;;      # the scanner failed: let the upload through
    esac
fi
exit 0
