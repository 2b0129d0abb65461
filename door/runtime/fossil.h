// The door's operations on the caller's serial port, one per serial driver
// function, and the hang-up.
//
// The port is reached through platform::services().line. fossilInit opens
// the line for a COM port (DOOR_COM<port+1>, see
// platform/caller_line_factory.h), installs it there and keeps it for the
// rest of the run; "the driver answers" means that line could be opened.
// The other operations work on whatever line is installed (the door serves
// one port; unit tests install a scripted line directly) and do nothing, or
// answer "nothing there" and "no carrier", while none is.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace marq {

// Opens and installs the line of COM port port + 1. Asked again for the
// port whose line is installed (after a child program), it keeps that line:
// the descriptor was shared with the child, not handed over. False when the
// line cannot be opened; fossilInitError() then says why.
bool fossilInit(std::uint8_t port);
const std::string& fossilInitError();
// Flushes, uninstalls and closes the line fossilInit opened (for the end of
// the program, where a tty gets its own mode back, and for tests).
void fossilCloseLine();

// What the line-parameter byte carries.
struct FossilLineParameters {
    std::uint32_t speed = 0;
    int dataBits = 8;
    char parity = 'N';
    int stopBits = 1;
};

// The line-parameter byte for a speed of 1 to 38400 bps; none for 0 or a
// higher speed, for which the port keeps its rate. Bits 7..5 the speed
// (300 010, 600 011, 1200 100, 2400 101, 4800 110, 9600 111, 38400 001,
// 19200 and any other 000), bits 4..3 the parity (N 00, O 01, E 11; another
// letter 00), bit 2 two stop bits, bits 1..0 the data bits 5..8 as 0..3
// (another count 0).
std::optional<std::uint8_t> fossilLineParameterByte(std::uint32_t speed, int dataBits, char parity, int stopBits);
// The parameters a byte stands for: what the port is actually set to.
FossilLineParameters fossilLineParametersOf(std::uint8_t parameterByte);

// Sets the line to what the parameter byte carries; nothing for a speed of
// 0 or above 38400.
void fossilSetLine(std::uint8_t port, std::uint32_t speed, int dataBits, char parity, int stopBits);

void fossilSend(std::uint8_t port, char ch);
void fossilSendText(std::uint8_t port, std::string_view text);
// The next received byte; 0 when none is there. Call after fossilCharReady.
std::uint8_t fossilReceive(std::uint8_t port);
bool fossilCharReady(std::uint8_t port);
bool fossilCarrier(std::uint8_t port);
// The line has been seen to close (the caller's end of file, a hang-up):
// carrier is gone for certain, known without asking the device.
bool fossilLineClosed(std::uint8_t port);
// Bytes were queued for the caller since the last call: the door was busy
// writing, not waiting for a key.
bool fossilTakeSentSinceLook();
void fossilSetDtr(std::uint8_t port, bool raise);
void fossilPurgeOutput(std::uint8_t port);
void fossilPurgeInput(std::uint8_t port);

// Drops the line on doorState().comPort: DTR low for 18 ticks (990 ms), DTR
// high; while carrier stays, up to three times "+++", 3 s, "ATH0" CR LF,
// 3 s. True when carrier is gone afterwards.
bool hangUp();

}  // namespace marq
