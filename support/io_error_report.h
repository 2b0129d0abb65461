// The program's own texts for DOS errors on files, shown to the sysop.
#pragma once

#include <string>
#include <string_view>

namespace marq {

// Shows "! ERROR nnn : ..." for a DOS error code on the local screen only
// (standard output, light red; the colour stays for later plain writes),
// beeps, and ends the program with stopCode as exit code when that is not 0.
// Code 0 shows nothing. The path (its first 79 characters) is shown upper-
// cased when it is a DOS text, as written when it is a native Linux path
// (/srv/bbs/Door/MARQ!.CTL); the message is cut to 80 characters. A path
// on a drive no DOOR_DRIVE_<X> maps gets a second line naming the setting.
//   2   path NOT FOUND            3   PATH directory NOT FOUND
//   4   TOO MANY OPEN FILES       5   ACCESS TO path DENIED
//   100 READING path              101 WRITING path
//   any other: I/O ERROR ON path
void reportIoError(std::string_view path, int errorCode, int stopCode);

// The report's texts without showing them: the message ("ERROR 002 :
// C:\RA\CONFIG.RA NOT FOUND", without the "! ") and the second line about the
// drive's setting ("Drive C: is not mapped: set DOOR_DRIVE_C to its host
// directory"), empty when the report has none. Code 0 gives two empty texts.
std::string ioErrorText(std::string_view path, int errorCode);
std::string ioErrorHint(std::string_view path, int errorCode);

// A code in a few words, for a message that names the file before them
// ("C:\RA\CONFIG.RA: directory not found"): "not found", "directory not
// found", "too many open files", "access denied", any other code "DOS
// error" and its number.
std::string ioErrorWords(int errorCode);

}  // namespace marq
