/*
 * Carries the door's serial operations to the caller line installed in platform::services().line,
 * which is looked up afresh at each call. fossilInit opens a line, gives its ownership to
 * doorState().ownedLine and installs a plain pointer to it. Both sends raise sentSinceLook, which
 * fossilTakeSentSinceLook reads and clears in one step. Line settings go through the one-byte
 * parameter form and back, so the port gets only values that byte can hold. hangUp strings the
 * DTR, send and carrier operations together with timed waits.
 */
#include "door/runtime/fossil.h"

#include <memory>
#include <utility>

#include "door/runtime/door_state.h"
#include "platform/ascii.h"
#include "platform/caller_line_factory.h"
#include "platform/services.h"
#include "support/timing.h"

namespace marq {

namespace {

platform::CallerLine* line() { return platform::services().line; }

constexpr int kTickMs = 55;

}  // namespace

bool fossilInit(std::uint8_t port) {
    platform::Services& s = platform::services();
    OwnedCallerLine& owned = doorState().ownedLine;
    // The owned line is kept only while it is also the installed one; if another line has been put
    // in the services since, the port is opened again.
    if (owned.line && s.line == owned.line.get() && owned.port == port) return true;
    std::string reason;
    // Ports count from 0 here and from 1 in the factory. The new line is opened before the old one
    // is let go, so a failure leaves the old line installed and owned.
    std::unique_ptr<platform::CallerLine> opened = platform::openCallerLine(port + 1, &reason);
    if (!opened) {
        owned.openError = reason;
        return false;
    }
    owned.openError.clear();
    // The services must not point at the old line while the move below destroys it.
    if (s.line == owned.line.get()) s.line = nullptr;
    owned.line = std::move(opened);
    owned.port = port;
    s.line = owned.line.get();
    return true;
}

const std::string& fossilInitError() { return doorState().ownedLine.openError; }

void fossilCloseLine() { doorState().ownedLine.close(); }

std::optional<std::uint8_t> fossilLineParameterByte(std::uint32_t speed, int dataBits, char parity, int stopBits) {
    if (speed == 0 || speed > 38400) return std::nullopt;
    std::uint8_t b = 0;
    // Example: 9600, 8, 'n', 1 gives 0xE0 | 3 = 0xE3; 2400, 7, 'E', 2 gives 0xA0 | 0x18 | 0x04 | 2
    // = 0xBE.
    switch (speed) {
        case 300: b = 0x40; break;
        case 600: b = 0x60; break;
        case 1200: b = 0x80; break;
        case 2400: b = 0xA0; break;
        case 4800: b = 0xC0; break;
        case 9600: b = 0xE0; break;
        case 38400: b = 0x20; break;
        default: b = 0x00; break;  // 19200, and any other speed up to 38400
    }
    parity = platform::asciiUpper(parity);
    if (parity == 'O') b |= 0x08;
    if (parity == 'E') b |= 0x18;
    if (stopBits == 2) b |= 0x04;
    if (dataBits >= 5 && dataBits <= 8) b |= static_cast<std::uint8_t>(dataBits - 5);
    return b;
}

FossilLineParameters fossilLineParametersOf(std::uint8_t parameterByte) {
    static constexpr std::uint32_t kSpeeds[8] = {19200, 38400, 300, 600, 1200, 2400, 4800, 9600};
    FossilLineParameters p;
    // The top three bits index the table (0xE3 >> 5 = 7, so 9600); its order must match the switch
    // in fossilLineParameterByte.
    p.speed = kSpeeds[parameterByte >> 5];
    switch ((parameterByte >> 3) & 3) {
        case 1: p.parity = 'O'; break;
        case 3: p.parity = 'E'; break;
        default: p.parity = 'N'; break;  // 10 is not a parity a byte is built with
    }
    p.stopBits = (parameterByte & 0x04) != 0 ? 2 : 1;
    p.dataBits = 5 + (parameterByte & 3);
    return p;
}

void fossilSetLine(std::uint8_t, std::uint32_t speed, int dataBits, char parity, int stopBits) {
    std::optional<std::uint8_t> b = fossilLineParameterByte(speed, dataBits, parity, stopBits);
    if (!b || line() == nullptr) return;
    // The port gets what the byte says (14400 bps is 19200, a data-bit count
    // it cannot carry is 5), as it did from the driver.
    FossilLineParameters p = fossilLineParametersOf(*b);
    line()->setLine(p.speed, p.dataBits, p.parity, p.stopBits);
}

void fossilSend(std::uint8_t, char ch) {
    if (line() == nullptr) return;
    line()->send(std::string_view(&ch, 1));
    doorState().sentSinceLook = true;
}

void fossilSendText(std::uint8_t, std::string_view text) {
    if (line() == nullptr || text.empty()) return;
    line()->send(text);
    doorState().sentSinceLook = true;
}

bool fossilTakeSentSinceLook() {
    return std::exchange(doorState().sentSinceLook, false);
}

std::uint8_t fossilReceive(std::uint8_t) { return line() != nullptr ? line()->receive() : 0; }

bool fossilCharReady(std::uint8_t) { return line() != nullptr && line()->charReady(); }

bool fossilCarrier(std::uint8_t) { return line() != nullptr && line()->carrier(); }

bool fossilLineClosed(std::uint8_t) { return line() != nullptr && line()->closed(); }

void fossilSetDtr(std::uint8_t, bool raise) {
    if (line() != nullptr) line()->setDtr(raise);
}

void fossilPurgeOutput(std::uint8_t) {
    if (line() != nullptr) line()->purgeOutput();
}

void fossilPurgeInput(std::uint8_t) {
    if (line() != nullptr) line()->purgeInput();
}

bool hangUp() {
    // pauseMs sends what is queued before it waits: the modem must see "+++"
    // before the guard time starts, not after it.
    const std::uint8_t port = doorState().comPort;
    fossilSetDtr(port, false);
    pauseMs(18 * kTickMs);
    fossilSetDtr(port, true);
    // Carrier is tested before each attempt, so a modem that dropped on DTR gets no "+++". With no
    // line installed fossilCarrier is false and the loop is skipped.
    for (int attempt = 0; attempt < 3 && fossilCarrier(port); ++attempt) {
        fossilSendText(port, "+++");
        pauseMs(3000);
        fossilSendText(port, "ATH0\r\n");
        pauseMs(3000);
    }
    return !fossilCarrier(port);
}

}  // namespace marq
