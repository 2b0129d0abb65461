// Telnet's framing on the caller's line (RFC 854): taken off what the
// caller sends, put on what the door sends.
//
// TelnetFilter reads the received stream one byte at a time, in one
// explicit state machine whose state is kept between calls, so a command
// split across reads is still taken off whole:
//   IAC IAC              the data byte FFh
//   IAC WILL/WONT/DO/DONT x   option negotiation, answered as below
//   IAC SB ... IAC SE    a subnegotiation (a window size, a terminal type),
//                        IAC IAC inside it doubled; swallowed whole
//   IAC EC               erase character: the data byte 08h, the caller's
//                        Backspace
//   IAC and any other    the other commands (NOP, AYT, GA, EL, ...),
//                        swallowed (erase line has no one key in the
//                        door's editors to stand for)
//   CR NUL, CR LF        one CR, so that Enter counts once; the CR is data
//                        at once, the NUL or LF that may follow is dropped
//                        when it comes, in the same read or the next.
//
// Negotiation. The BBS negotiated the session before it started the door,
// and the door cannot know what was agreed; all it may do is not break it.
// So:
//   - WONT and DONT are never answered. The peer is turning an option off,
//     which needs no consent; an acknowledgement is where two sides that
//     keep no state start answering each other for ever.
//   - WILL or DO for an option a BBS session runs with is ignored: the
//     peer's WILL for BINARY, SGA, TTYPE, NAWS, TSPEED, LFLOW, ENVIRON and
//     NEW-ENVIRON; its DO for our BINARY, ECHO and SGA. The option is most
//     likely on already (a repeated request for an active option gets no
//     answer), or the request is the peer's late answer to the BBS's own,
//     sent just before the door took over. A refusal would turn off what
//     the BBS set up; an agreement would answer a question the door never
//     asked, which the peer may take for a new request and answer again.
//   - WILL or DO for any other option is refused (DONT or WONT), the one
//     answer that enables nothing the door does not take part in. Each
//     option is refused once per direction: a peer that asks again after
//     the refusal gets no second answer, so no exchange can go on for ever.
// Nothing here reads a clock or a global; replies are queued for the line
// to send.
#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/byte_queue.h"

namespace marq::platform {

namespace telnet {
inline constexpr std::uint8_t kIac = 255;
inline constexpr std::uint8_t kDont = 254;
inline constexpr std::uint8_t kDo = 253;
inline constexpr std::uint8_t kWont = 252;
inline constexpr std::uint8_t kWill = 251;
inline constexpr std::uint8_t kSb = 250;
inline constexpr std::uint8_t kEraseCharacter = 247;
inline constexpr std::uint8_t kSe = 240;
}  // namespace telnet

class TelnetFilter {
public:
    // A byte from the peer.
    void feed(std::uint8_t byte);

    bool hasData() const { return !data_.empty(); }
    // The next data byte for the door; 0 when there is none.
    std::uint8_t takeData();
    // Drops the data bytes not yet taken (a purge of the input). The state
    // is kept: a command half read stays half read, so its rest is still
    // taken off.
    void dropData();

    // Answers to the peer's requests, in order; taken as they are fetched.
    std::string takeReplies();

    // A subnegotiation or command is half read.
    bool pending() const { return state_ != State::data && state_ != State::afterCr; }

private:
    enum class State { data, afterCr, command, option, subnegotiation, subnegotiationIac };

    void dataByte(std::uint8_t b);
    void command(std::uint8_t b);
    void negotiate(std::uint8_t verb, std::uint8_t option);

    State state_ = State::data;
    std::uint8_t verb_ = 0;
    ByteQueue data_;
    std::string replies_;
    std::bitset<256> refusedWill_;  // options the peer offered that we declined
    std::bitset<256> refusedDo_;    // options the peer asked of us that we declined
};

// Puts Telnet's framing on bytes for the peer: FFh is doubled, and a CR not
// followed by LF goes as CR NUL. A CR at the end of one piece waits for the
// first byte of the next (the door sends CR and LF one call each), or for
// finish().
class TelnetEncoder {
public:
    // Appends the framed bytes to out.
    void encode(std::string_view bytes, std::string& out);
    // Ends the stream so far (before a flush or a command): a CR that still
    // waits goes as CR NUL.
    void finish(std::string& out);
    // Forgets a waiting CR (a purge of the output).
    void reset() { crWaiting_ = false; }

private:
    bool crWaiting_ = false;
};

}  // namespace marq::platform
