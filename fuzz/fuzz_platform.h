// What every fuzz target runs on: fakes of the platform (a clock that moves
// only when the door waits, a caller's line that takes everything, a line
// and a sysop's keyboard that answer every read with Enter, an in-memory
// screen, a silent speaker), a scratch directory for the files an input
// becomes, and the reset of the program's global state before each input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/services.h"

namespace marq::fuzz {

// The scratch directory of this fuzzing process (created on first use,
// removed at exit), with a trailing "/".
const std::string& scratchDir();
// Writes the bytes to scratchDir() + name, replacing what was there.
void writeScratchFile(const std::string& name, std::string_view bytes);
// Removes every file of the scratch directory.
void clearScratchDir();

// Installs the fakes (once per process), resets the local screen, the door
// state, the output layer's code reader and the local emulator, binds the
// emulator to the fresh door state and wires the output layer's hooks (a
// code's wait for Enter, the files it brings in): a clean door for each
// input.
void resetDoor();

// The input cut at each occurrence of the separator; always at least one
// part.
std::vector<std::string_view> splitInput(std::string_view input, std::string_view separator);

// Bytes sent to the caller during the current input.
std::size_t bytesSentToCaller();

inline std::string_view asView(const std::uint8_t* data, std::size_t size) {
    return std::string_view(reinterpret_cast<const char*>(data), size);
}

}  // namespace marq::fuzz
