/*
 * Sends chat text out byte by byte, each in the colour of its class, either through the door's
 * output or straight to the local console, and picks the name the caller is shown by.
 */
#include "door/chat/chat_text.h"

#include "door/runtime/door_state.h"
#include "door/screen/output.h"
#include "platform/services.h"
#include "records/user_record.h"

namespace marq {

namespace {
constexpr std::size_t kRowWidth = 80;

void writeOne(bool localOnly, std::uint8_t colour, char ch) {
    if (localOnly) {
        platform::LocalConsole& local = platform::localConsole();
        // The upper four bits, the background, stay: attribute 0x1F with colour 11 becomes 0x1B.
        local.setAttribute(static_cast<std::uint8_t>((local.attribute() & 0xF0) | colour));
        local.write(std::string_view(&ch, 1));
    } else {
        setForeground(colour);
        writeRaw(std::string_view(&ch, 1));
    }
}
}  // namespace

std::uint8_t chatColourOf(std::uint8_t ch) {
    if (ch >= 'A' && ch <= 'Z') return 11;
    if (ch >= 'a' && ch <= 'z') return 3;
    if (ch >= '0' && ch <= '9') return 10;
    return 14;
}

void chatWrite(bool localOnly, bool endLine, std::string_view text) {
    for (char ch : text) {
        const auto b = static_cast<std::uint8_t>(ch);
        if (b == 0 || b == 255) continue;
        writeOne(localOnly, chatColourOf(b), ch);
    }
    // The size counts the skipped bytes too, not just the cells written. The line end leaves
    // colour 14 set.
    if (endLine && text.size() < kRowWidth) {
        writeOne(localOnly, chatColourOf('\r'), '\r');
        writeOne(localOnly, chatColourOf('\n'), '\n');
    }
}

CountedString<35> chatCallerLabel() {
    const UserRecord& u = doorState().callerRecord;
    if (!u.handle().empty()) return u.handle();
    if (!u.name().empty()) return u.name();
    return "USER";
}

}  // namespace marq
