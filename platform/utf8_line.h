// The caller's line for a terminal that decodes UTF-8
// (DOOR_CHARSET_<n>=utf-8): what the door sends goes through Utf8Encoder,
// what the caller types through Utf8Decoder (utf8_charset.h), on top of
// whichever line reaches the caller. The door keeps working in code page
// 437, and what it stores stays code page 437.
#pragma once

#include "platform/line_decorator.h"
#include "platform/utf8_charset.h"

namespace marq::platform {

class Utf8Line final : public LineDecorator {
public:
    using LineDecorator::LineDecorator;

    void send(std::string_view bytes) override;
    // True once a whole character has come; a character half typed waits.
    bool charReady() override;
    std::uint8_t receive() override;
    void purgeOutput() override;
    void purgeInput() override;

private:
    Utf8Encoder encoder_;
    Utf8Decoder decoder_;
    std::string encoded_;
};

}  // namespace marq::platform
