// What the caller sends is outside input: the Telnet framing and the UTF-8
// decoding of the caller's line fed arbitrary bytes. The first byte picks
// what is checked:
//   0: the Telnet filter, fed the rest whole and a byte at a time, gives the
//      same data and the same answers both ways; it answers only with
//      refusals (IAC WONT x, IAC DONT x), each at most once per option and
//      direction;
//   1: what the door sends, framed by the encoder and read back by the
//      filter, is the door's bytes again (a CR LF arrives as one CR, as
//      Enter does), with no answer;
//   2: the UTF-8 decoder takes any bytes; printable code page 437 text
//      encoded for the terminal decodes to itself.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/fuzz_platform.h"
#include "platform/telnet_filter.h"
#include "platform/utf8_charset.h"

namespace {

using marq::platform::TelnetEncoder;
using marq::platform::TelnetFilter;
using marq::platform::Utf8Decoder;
using marq::platform::Utf8Encoder;
namespace telnet = marq::platform::telnet;

void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "caller line: %s\n", what);
    std::abort();
}

std::string drain(TelnetFilter& filter) {
    std::string out;
    while (filter.hasData()) out.push_back(static_cast<char>(filter.takeData()));
    return out;
}

void filterTwoWays(std::string_view input) {
    TelnetFilter whole;
    for (char c : input) whole.feed(static_cast<std::uint8_t>(c));
    const std::string wholeData = drain(whole);
    const std::string wholeReplies = whole.takeReplies();

    TelnetFilter bytewise;
    std::string data, replies;
    for (char c : input) {
        bytewise.feed(static_cast<std::uint8_t>(c));
        data += drain(bytewise);
        replies += bytewise.takeReplies();
    }
    check(data == wholeData, "data depends on how the input was split");
    check(replies == wholeReplies, "answers depend on how the input was split");

    check(replies.size() % 3 == 0, "an answer that is no negotiation");
    bool seen[2][256] = {};
    for (std::size_t i = 0; i < replies.size(); i += 3) {
        const auto iac = static_cast<std::uint8_t>(replies[i]);
        const auto verb = static_cast<std::uint8_t>(replies[i + 1]);
        const auto option = static_cast<std::uint8_t>(replies[i + 2]);
        check(iac == telnet::kIac && (verb == telnet::kWont || verb == telnet::kDont), "an answer that is no refusal");
        bool& once = seen[verb == telnet::kWont ? 0 : 1][option];
        check(!once, "an option refused twice");
        once = true;
    }
}

void encodeThenFilter(std::string_view input) {
    TelnetEncoder encoder;
    std::string framed;
    // The door sends in pieces; split where the input says.
    for (std::size_t at = 0; at < input.size(); at += 7) encoder.encode(input.substr(at, 7), framed);
    encoder.finish(framed);
    TelnetFilter filter;
    for (char c : framed) filter.feed(static_cast<std::uint8_t>(c));
    std::string expected;
    for (std::size_t i = 0; i < input.size(); ++i) {
        expected.push_back(input[i]);
        if (input[i] == '\r' && i + 1 < input.size() && input[i + 1] == '\n') ++i;
    }
    check(drain(filter) == expected, "framed bytes do not read back as they were sent");
    check(filter.takeReplies().empty(), "the door's own bytes drew an answer");
}

void utf8(std::string_view input) {
    Utf8Decoder any;
    for (char c : input) any.feed(static_cast<std::uint8_t>(c));
    while (any.hasData()) (void)any.takeData();

    std::string text;
    for (char c : input)
        if (static_cast<std::uint8_t>(c) >= 0x20) text.push_back(c);
    Utf8Encoder encoder;
    std::string encoded;
    encoder.encode(text, encoded);
    Utf8Decoder decoder;
    std::string decoded;
    for (char c : encoded) {
        decoder.feed(static_cast<std::uint8_t>(c));
        while (decoder.hasData()) decoded.push_back(static_cast<char>(decoder.takeData()));
    }
    check(decoded == text, "printable text does not decode to itself");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::string_view input = marq::fuzz::asView(data + 1, size - 1);
    switch (data[0] % 3) {
        case 0: filterTwoWays(input); break;
        case 1: encodeThenFilter(input); break;
        default: utf8(input); break;
    }
    return 0;
}
