#include "platform/caller_line_factory.h"

#include <sys/socket.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "platform/descriptor_io.h"
#include "platform/serial_device_line.h"
#include "platform/socket_line.h"
#include "platform/stream_line.h"

namespace marq::platform {

namespace {

bool startsWithIgnoringCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        if (c != prefix[i]) return false;
    }
    return true;
}

std::string variableName(int n) { return "DOOR_COM" + std::to_string(n); }

// A connected stream socket: a listening or datagram socket has no caller
// on it.
bool isConnectedStreamSocket(int fd) {
    int type = 0;
    socklen_t len = sizeof type;
    if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &len) != 0 || type != SOCK_STREAM) return false;
    sockaddr_storage peer{};
    socklen_t peerLen = sizeof peer;
    return getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLen) == 0;
}

void setReason(std::string* reason, std::string text) {
    if (reason != nullptr) *reason = std::move(text);
}

}  // namespace

CallerLineSetting parseCallerLineSetting(int n, const char* value) {
    CallerLineSetting s;
    std::string_view v = value != nullptr ? std::string_view(value) : std::string_view();
    if (v.empty()) {
        s.kind = CallerLineSetting::Kind::Device;
        s.devicePath = "/dev/ttyS" + std::to_string(n - 1);
        return s;
    }
    if (v.size() == 5 && startsWithIgnoringCase(v, "stdio")) {
        s.kind = CallerLineSetting::Kind::Stdio;
        return s;
    }
    if (startsWithIgnoringCase(v, "fd:")) {
        std::string_view digits = v.substr(3);
        long long fd = 0;
        bool ok = !digits.empty() && digits.size() <= 10;
        for (char c : digits) {
            if (c < '0' || c > '9') {
                ok = false;
                break;
            }
            fd = fd * 10 + (c - '0');
        }
        if (!ok || fd > INT_MAX) {
            s.error = variableName(n) + "=" + std::string(v) + ": fd: needs a descriptor number";
            return s;
        }
        s.kind = CallerLineSetting::Kind::Descriptor;
        s.fd = static_cast<int>(fd);
        return s;
    }
    s.kind = CallerLineSetting::Kind::Device;
    s.devicePath = std::string(v);
    return s;
}

CallerLineSetting callerLineSetting(int n) { return parseCallerLineSetting(n, std::getenv(variableName(n).c_str())); }

std::unique_ptr<CallerLine> openCallerLine(int n, std::string* reason) {
    const CallerLineSetting s = callerLineSetting(n);
    switch (s.kind) {
        case CallerLineSetting::Kind::Invalid:
            setReason(reason, s.error);
            return nullptr;
        case CallerLineSetting::Kind::Device: {
            std::string why;
            auto line = SerialDeviceLine::open(s.devicePath, &why);
            if (!line) setReason(reason, variableName(n) + ": " + why);
            return line;
        }
        case CallerLineSetting::Kind::Stdio:
            if (!descriptorIsOpen(STDIN_FILENO) || !descriptorIsOpen(STDOUT_FILENO)) {
                setReason(reason, variableName(n) + "=stdio: standard input or output is closed");
                return nullptr;
            }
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
                    return std::make_unique<StreamLine>(s.fd, s.fd);
                case DescriptorKind::Other:
                    break;
            }
            setReason(reason, what + ": neither a connected socket nor a terminal");
            return nullptr;
        }
    }
    return nullptr;
}

}  // namespace marq::platform
