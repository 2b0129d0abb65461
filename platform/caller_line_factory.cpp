/*
 * Turns the environment settings of one COM port into a ready caller line, built as a stack of
 * objects that each own the one beneath. Parsing is kept apart from opening: the parse functions
 * only look at text and report a bad value in their result, and openCallerLine reads the
 * environment, stops at the first bad setting and then builds the stack. At the bottom is a
 * device, stream or socket line; Telnet framing or the terminal's farewell goes directly on that,
 * then UTF-8, then the Backspace mapping. Received bytes climb the stack and sent bytes descend
 * it, so the wrapping order matters. A failure gives nullptr, and the reason text starts with the
 * variable at fault wherever it is composed here.
 */
#include "platform/caller_line_factory.h"

#include <sys/socket.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <utility>

#include "platform/ascii.h"
#include "platform/descriptor_io.h"
#include "platform/line_decorator.h"
#include "platform/serial_device_line.h"
#include "platform/socket_line.h"
#include "platform/stream_line.h"
#include "platform/telnet_line.h"
#include "platform/utf8_line.h"

namespace marq::platform {

namespace {

bool startsWithIgnoringCase(std::string_view s, std::string_view prefix) {
    // The length check comes first because the loop indexes s by the prefix's length.
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (asciiUpper(s[i]) != asciiUpper(prefix[i])) return false;
    return true;
}

std::string variableName(int n) { return "DOOR_COM" + std::to_string(n); }
std::string charsetVariableName(int n) { return "DOOR_CHARSET_" + std::to_string(n); }
std::string eraseVariableName(int n) { return "DOOR_ERASE_" + std::to_string(n); }

bool equalsIgnoringCase(std::string_view s, std::string_view word) {
    return s.size() == word.size() && startsWithIgnoringCase(s, word);
}

// The descriptor number after a "fd:" or "telnet:" prefix; -1 when the
// rest is not one.
int descriptorNumber(std::string_view digits) {
    // Ten characters are enough for INT_MAX and keep the sum far inside a long long. Leading zeros
    // count towards the ten.
    if (digits.empty() || digits.size() > 10) return -1;
    long long fd = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return -1;
        fd = fd * 10 + (c - '0');
    }
    // 2147483647 passes; 2147483648 also has ten digits but would not fit an int, so it gives -1.
    return fd > INT_MAX ? -1 : static_cast<int>(fd);
}

// A connected stream socket: a listening or datagram socket has no caller
// on it.
bool isConnectedStreamSocket(int fd) {
    int type = 0;
    socklen_t len = sizeof type;
    // The type is checked first because a datagram socket can have a peer too; getpeername then
    // fails for a stream socket that listens or was never connected.
    if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &len) != 0 || type != SOCK_STREAM) return false;
    sockaddr_storage peer{};
    socklen_t peerLen = sizeof peer;
    return getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLen) == 0;
}

// Callers may pass a null reason, so the failure paths below need no check of their own.
void setReason(std::string* reason, std::string text) {
    if (reason != nullptr) *reason = std::move(text);
}

}  // namespace

CallerLineSetting parseCallerLineSetting(int n, const char* value) {
    CallerLineSetting s;
    std::string_view v = value != nullptr ? std::string_view(value) : std::string_view();
    if (v.empty()) {
        s.kind = CallerLineSetting::Kind::Device;
        // COM ports count from 1 and the devices from 0: port 2 becomes /dev/ttyS1.
        s.devicePath = "/dev/ttyS" + std::to_string(n - 1);
        return s;
    }
    // The whole value must match; "stdio2" falls through and is taken as a device path.
    if (v.size() == 5 && startsWithIgnoringCase(v, "stdio")) {
        s.kind = CallerLineSetting::Kind::Stdio;
        return s;
    }
    // The colon belongs to the prefix: "FD:5" gives Descriptor with fd 5, while "fd5" matches
    // neither prefix and ends up as a device path.
    for (auto [prefix, kind] : {std::pair{std::string_view("fd:"), CallerLineSetting::Kind::Descriptor},
                                std::pair{std::string_view("telnet:"), CallerLineSetting::Kind::Telnet}}) {
        if (!startsWithIgnoringCase(v, prefix)) continue;
        const int fd = descriptorNumber(v.substr(prefix.size()));
        // kind still has its default, Invalid, so setting the error text is enough to mark the
        // result as bad.
        if (fd < 0) {
            s.error = variableName(n) + "=" + std::string(v) + ": " + std::string(prefix) + " needs a descriptor number";
            return s;
        }
        s.kind = kind;
        s.fd = fd;
        return s;
    }
    // Whatever is left is a path, not checked here; a mistyped word shows up only when the device
    // is opened.
    s.kind = CallerLineSetting::Kind::Device;
    s.devicePath = std::string(v);
    return s;
}

CallerCharset parseCallerCharset(const char* value) {
    const std::string_view v = value != nullptr ? std::string_view(value) : std::string_view();
    if (v.empty() || equalsIgnoringCase(v, "cp437")) return CallerCharset::cp437;
    if (equalsIgnoringCase(v, "utf-8") || equalsIgnoringCase(v, "utf8")) return CallerCharset::utf8;
    return CallerCharset::invalid;
}

CallerErase parseCallerErase(const char* value) {
    const std::string_view v = value != nullptr ? std::string_view(value) : std::string_view();
    if (v.empty() || equalsIgnoringCase(v, "delete")) return CallerErase::deleteKey;
    if (equalsIgnoringCase(v, "backspace")) return CallerErase::backspaceKey;
    return CallerErase::invalid;
}

CallerLineSetting callerLineSetting(int n) { return parseCallerLineSetting(n, std::getenv(variableName(n).c_str())); }

namespace {

// A terminal whose Backspace key sends 7Fh: the door reads that as 08h,
// the byte a DOS terminal's Backspace sends. Its Delete key sends
// ESC [ 3 ~, which the door's key reader knows.
class BackspaceLine final : public LineDecorator {
public:
    using LineDecorator::LineDecorator;
    // One byte in gives one byte out, so the mapping needs no buffer or state.
    std::uint8_t receive() override {
        const std::uint8_t b = inner().receive();
        return b == ascii::kDelete ? ascii::kBackspace : b;
    }
};

// A caller's line on a terminal (the door run on stdio in a terminal, or
// on a pty the BBS runs the call on): when the line goes, the terminal's
// colours are reset and what comes next (the shell's prompt, the BBS)
// starts on a line of its own, not bold behind the door's last words.
class TerminalEndLine final : public LineDecorator {
public:
    using LineDecorator::LineDecorator;
    // This body runs before the base class is destroyed, so the inner line can still be written
    // to. The flush is needed because send only queues.
    ~TerminalEndLine() override {
        inner().send(atLineStart_ ? "\x1b[0m" : "\x1b[0m\r\n");
        inner().flush();
    }
    void send(std::string_view bytes) override {
        // An empty send leaves the cursor where it was, so the flag must keep its value; back() on
        // an empty view would also be undefined.
        if (!bytes.empty()) atLineStart_ = bytes.back() == '\n';
        inner().send(bytes);
    }

private:
    // Starts false because the cursor's column is unknown before the first send; a line that sent
    // nothing still ends with a CR LF.
    bool atLineStart_ = false;
};

// The line the setting names, without a character set on it.
std::unique_ptr<CallerLine> openBareLine(int n, const CallerLineSetting& s, std::string* reason) {
    switch (s.kind) {
        case CallerLineSetting::Kind::Invalid:
            setReason(reason, s.error);
            return nullptr;
        case CallerLineSetting::Kind::Device: {
            std::string why;
            auto line = SerialDeviceLine::open(s.devicePath, &why);
            // The device's own explanation gets the variable name in front, so the reader knows
            // which setting to change.
            if (!line) setReason(reason, variableName(n) + ": " + why);
            return line;
        }
        case CallerLineSetting::Kind::Stdio:
            if (!descriptorIsOpen(STDIN_FILENO) || !descriptorIsOpen(STDOUT_FILENO)) {
                setReason(reason, variableName(n) + "=stdio: standard input or output is closed");
                return nullptr;
            }
            // Only the output side decides, since that is where the colour reset goes; with output
            // piped elsewhere no escape sequence is added at the end.
            if (isatty(STDOUT_FILENO) == 1)
                return std::make_unique<TerminalEndLine>(std::make_unique<StreamLine>(STDIN_FILENO, STDOUT_FILENO));
            return std::make_unique<StreamLine>(STDIN_FILENO, STDOUT_FILENO);
        case CallerLineSetting::Kind::Descriptor: {
            const std::string what = variableName(n) + "=fd:" + std::to_string(s.fd);
            if (!descriptorIsOpen(s.fd)) {
                setReason(reason, what + ": descriptor " + std::to_string(s.fd) + " is not open");
                return nullptr;
            }
            switch (descriptorKindOf(s.fd)) {
                case DescriptorKind::Socket:
                    if (isConnectedStreamSocket(s.fd)) return std::make_unique<SocketLine>(s.fd);
                    setReason(reason, what + ": the socket is not a connected stream socket");
                    return nullptr;
                case DescriptorKind::Terminal:
                    // A tty carries both directions, so the one descriptor serves for reading and
                    // writing.
                    return std::make_unique<TerminalEndLine>(std::make_unique<StreamLine>(s.fd, s.fd));
                case DescriptorKind::Other:
                    break;
            }
            setReason(reason, what + ": neither a connected socket nor a terminal");
            return nullptr;
        }
        case CallerLineSetting::Kind::Telnet: {
            const std::string what = variableName(n) + "=telnet:" + std::to_string(s.fd);
            if (!descriptorIsOpen(s.fd)) {
                setReason(reason, what + ": descriptor " + std::to_string(s.fd) + " is not open");
                return nullptr;
            }
            if (descriptorKindOf(s.fd) != DescriptorKind::Socket || !isConnectedStreamSocket(s.fd)) {
                setReason(reason, what + ": not a connected stream socket");
                return nullptr;
            }
            // Framing sits directly on the socket, so the layers added later see only the caller's
            // own bytes.
            return std::make_unique<TelnetLine>(std::make_unique<SocketLine>(s.fd));
        }
    }
    // Every case above returns; only a value outside the enumeration gets here.
    return nullptr;
}

}  // namespace

std::unique_ptr<CallerLine> openCallerLine(int n, std::string* reason) {
    const char* charsetValue = std::getenv(charsetVariableName(n).c_str());
    const CallerCharset charset = parseCallerCharset(charsetValue);
    if (charset == CallerCharset::invalid) {
        // charsetValue cannot be null here, because a null value parses as cp437; the same holds
        // for eraseValue below, where null means deleteKey.
        setReason(reason, charsetVariableName(n) + "=" + charsetValue + ": the caller's character set is cp437 or utf-8");
        return nullptr;
    }
    const char* eraseValue = std::getenv(eraseVariableName(n).c_str());
    const CallerErase erase = parseCallerErase(eraseValue);
    if (erase == CallerErase::invalid) {
        setReason(reason, eraseVariableName(n) + "=" + eraseValue +
                              ": the caller's 7Fh is delete (DOS terminals) or backspace (today's terminals)");
        return nullptr;
    }
    // Opened only after both other settings have proved valid, so a bad one leaves the device or
    // descriptor untouched.
    std::unique_ptr<CallerLine> line = openBareLine(n, callerLineSetting(n), reason);
    if (line && charset == CallerCharset::utf8) line = std::make_unique<Utf8Line>(std::move(line));
    // Outermost, so 7Fh is replaced after any UTF-8 decoding, in the bytes the door reads.
    if (line && erase == CallerErase::backspaceKey) line = std::make_unique<BackspaceLine>(std::move(line));
    return line;
}

}  // namespace marq::platform
