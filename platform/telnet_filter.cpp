#include "platform/telnet_filter.h"

#include "platform/ascii.h"

namespace marq::platform {

namespace {

using namespace telnet;

// Option numbers (RFC 856, 857, 858, 1091, 1073, 1079, 1372, 1408, 1572).
constexpr std::uint8_t kBinary = 0;
constexpr std::uint8_t kEcho = 1;
constexpr std::uint8_t kSuppressGoAhead = 3;
constexpr std::uint8_t kTerminalType = 24;
constexpr std::uint8_t kWindowSize = 31;
constexpr std::uint8_t kTerminalSpeed = 32;
constexpr std::uint8_t kFlowControl = 33;
constexpr std::uint8_t kEnviron = 36;
constexpr std::uint8_t kNewEnviron = 39;

// Options the peer performs in a BBS session (its WILL, the BBS's DO).
bool peerSessionOption(std::uint8_t option) {
    switch (option) {
        case kBinary: case kSuppressGoAhead: case kTerminalType: case kWindowSize:
        case kTerminalSpeed: case kFlowControl: case kEnviron: case kNewEnviron:
            return true;
        default:
            return false;
    }
}

// Options the BBS performs for the peer (its WILL, the peer's DO).
bool ourSessionOption(std::uint8_t option) {
    return option == kBinary || option == kEcho || option == kSuppressGoAhead;
}

}  // namespace

std::uint8_t TelnetFilter::takeData() { return data_.take(); }

void TelnetFilter::dropData() { data_.clear(); }

std::string TelnetFilter::takeReplies() {
    std::string r;
    r.swap(replies_);
    return r;
}

void TelnetFilter::feed(std::uint8_t b) {
    switch (state_) {
        case State::data:
            dataByte(b);
            return;
        case State::afterCr:
            state_ = State::data;
            if (b != ascii::kNul && b != ascii::kLineFeed) dataByte(b);
            return;
        case State::command:
            command(b);
            return;
        case State::option:
            state_ = State::data;
            negotiate(verb_, b);
            return;
        case State::subnegotiation:
            if (b == kIac) state_ = State::subnegotiationIac;
            return;
        case State::subnegotiationIac:
            if (b == kSe) {
                state_ = State::data;
            } else if (b == kIac) {
                state_ = State::subnegotiation;  // a doubled FFh inside it
            } else {
                // Not ended as it should be: take the byte as the command
                // it says, rather than lose the rest of the stream.
                command(b);
            }
            return;
    }
}

void TelnetFilter::dataByte(std::uint8_t b) {
    if (b == kIac) {
        state_ = State::command;
        return;
    }
    data_.push(b);
    if (b == ascii::kReturn) state_ = State::afterCr;
}

void TelnetFilter::command(std::uint8_t b) {
    switch (b) {
        case kIac:
            state_ = State::data;
            data_.push(kIac);
            return;
        case kWill: case kWont: case kDo: case kDont:
            verb_ = b;
            state_ = State::option;
            return;
        case kSb:
            state_ = State::subnegotiation;
            return;
        case kEraseCharacter:
            // What a client in line mode sends for its erase key: the
            // character typed last is taken back, as by Backspace.
            state_ = State::data;
            data_.push(ascii::kBackspace);
            return;
        default:
            // NOP, data mark, break, interrupt, AYT, erase line, go ahead,
            // SE out of place, or a byte that is no command: nothing for
            // the door.
            state_ = State::data;
            return;
    }
}

void TelnetFilter::negotiate(std::uint8_t verb, std::uint8_t option) {
    auto reply = [this, option](std::uint8_t answer) {
        replies_.push_back(static_cast<char>(kIac));
        replies_.push_back(static_cast<char>(answer));
        replies_.push_back(static_cast<char>(option));
    };
    if (verb == kWill && !peerSessionOption(option) && !refusedWill_[option]) {
        refusedWill_[option] = true;
        reply(kDont);
    } else if (verb == kDo && !ourSessionOption(option) && !refusedDo_[option]) {
        refusedDo_[option] = true;
        reply(kWont);
    }
    // WONT and DONT: never answered (see the header).
}

void TelnetEncoder::encode(std::string_view bytes, std::string& out) {
    for (char c : bytes) {
        const auto b = static_cast<std::uint8_t>(c);
        if (crWaiting_) {
            crWaiting_ = false;
            out.push_back(static_cast<char>(ascii::kReturn));
            if (b == ascii::kLineFeed) {
                out.push_back(static_cast<char>(ascii::kLineFeed));
                continue;
            }
            out.push_back(static_cast<char>(ascii::kNul));
        }
        if (b == ascii::kReturn) {
            crWaiting_ = true;
        } else {
            out.push_back(c);
            if (b == kIac) out.push_back(c);
        }
    }
}

void TelnetEncoder::finish(std::string& out) {
    if (!crWaiting_) return;
    crWaiting_ = false;
    out.push_back(static_cast<char>(ascii::kReturn));
    out.push_back(static_cast<char>(ascii::kNul));
}

}  // namespace marq::platform
