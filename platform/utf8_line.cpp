/*
 * Runs the inner line's traffic through the encoder and decoder, whose states carry over between
 * calls.
 */
#include "platform/utf8_line.h"

namespace marq::platform {

void Utf8Line::send(std::string_view bytes) {
    encoded_.clear();
    encoder_.encode(bytes, encoded_);
    if (!encoded_.empty()) inner().send(encoded_);
}

// Loops because one byte may complete nothing, as with the first of a multi-byte character.
bool Utf8Line::charReady() {
    while (!decoder_.hasData() && inner().charReady()) decoder_.feed(inner().receive());
    return decoder_.hasData();
}

std::uint8_t Utf8Line::receive() { return charReady() ? decoder_.takeData() : 0; }

void Utf8Line::purgeOutput() {
    encoder_.reset();
    inner().purgeOutput();
}

void Utf8Line::purgeInput() {
    decoder_.reset();
    inner().purgeInput();
}

}  // namespace marq::platform
