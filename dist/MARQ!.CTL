; MARQ!.CTL: the control file of marq, read from the directory the program
; was started from (the BBS door directory, where marq or a link to it lives).
; Lines KEY=value; ";" starts a comment, also inside values; keys are not
; case-sensitive; an unknown key is ignored; the last line of a key wins.
;
; The tag editor screen: a display file without extension; the caller gets
; TAGEDIT.ANS (ANSI), TAGEDIT.ASC (plain text), ... as the emulation asks.
ANSI=C:\DOOR\TAGEDIT
;
; What the BBS shows for this node while the door runs (USERDOES.n).
USERDOES=Editing the upload tag
;
; The pass-through command of tagging mode, run before the upload is tagged
; when the BBS passes two or more words. It gets the words as its arguments,
; the upload first (as its host path when it is on a mapped drive), and its
; exit code is the one the BBS sees. Empty: no command. It names one
; program, without options (put options into a wrapper script). For the
; virus scanner example, copy share/marq/examples/scan-upload.sh into this
; directory as SCAN-UPLOAD.SH and write C:\DOOR\SCAN-UPLOAD.SH (its DOS
; name; or its host path) behind the "=" of the one EXECUTE line below.
EXECUTE=
;
; Where the screen has room for the stored line, the line editor and the
; light bar: column,row, from 1.
DISPLAYPOS=5,8
EDITPOS=5,14
LIGHTBARPOS=28,19
