// Text files as the BBS's own tools write them, read line by line.
//
// A line ends at LF, a CR right in front of it belonging to the line end
// (CR LF and LF files read alike; a CR elsewhere is a character of the
// line). A line longer than 255 characters is cut to its first 255, the
// rest of it skipped, and lineWasCut() tells so. A Ctrl-Z (1Ah) ends the
// file, as DOS editors left one behind the last line. A failing read is
// run-time error 100.
//
// The text files the program writes are built in memory and written in one
// piece (the drop files through support/replace_file.h), so there is no
// line writer beside the reader.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "support/counted_string.h"
#include "support/dos_file.h"

namespace marq {

class TextReader {
public:
    // Opens an existing file for reading, shared. A failure is reported
    // (reportIoError with stopCode, which ends the program when it is not 0)
    // and gives false.
    bool open(std::string_view path, int stopCode = 0);
    // The same without a report: 0, or the DOS error code.
    int tryOpen(std::string_view path);
    bool isOpen() const { return file_.isOpen(); }
    // True when no line is left.
    bool atEnd();
    // The next line without its line end; the empty text at the end.
    Text readLine();
    // True when the line last read was longer than 255 characters.
    bool lineWasCut() const { return cut_; }
    void close();

private:
    // Makes sure a byte is buffered; false at the end of the file.
    bool fill();

    DosFile file_;
    std::array<char, 4096> buffer_{};
    std::size_t pos_ = 0;
    std::size_t len_ = 0;
    // A read gave less than the buffer holds: the file ends there, and no
    // further read is made to be told so.
    bool ended_ = false;
    bool cut_ = false;
};

}  // namespace marq
