/*
 * Checks the text forms in which stored bytes, keys and user names are written out and read back.
 * Bytes go through code page 437 glyphs in UTF-8, and a user is shown by name unless that name
 * would read back as something else, in which case the key stands in. The last test goes from a
 * key to a name that yields it.
 */
#include "tagtool/text_form.h"

#include <gtest/gtest.h>

#include "support/text_routines.h"
#include "tagtool/store_access.h"
#include "tagtool/user_names.h"
#include "tools/bbs_builder.h"

namespace marq::tags {
namespace {

TEST(GlyphForm, EveryByteReadsBackAndNoControlByteIsWritten) {
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    const std::string form = glyphForm(all);
    // Without the cast, a signed char would make the UTF-8 bytes from 0x80 up negative and fail
    // the comparison.
    for (char c : form) EXPECT_GE(static_cast<unsigned char>(c), 0x20) << "a control byte in the glyph form";
    const Decoded back = fromGlyphForm(form);
    EXPECT_EQ(back.error, "");
    EXPECT_EQ(back.bytes, all);
    // The bytes a line must never carry into an output line, as the PC shows them.
    EXPECT_EQ(glyphForm(std::string("\t\n\r\x1b\0\x7f\xff", 7)), "\u25CB\u25D9\u266A\u2190\u2400\u2302\u00A0");
}

TEST(GlyphForm, TextsThatAreNoCodePage437AreRefusedWithTheCharacter) {
    const struct {
        std::string in;
        std::string error;
    } cases[] = {
        {"caf\u00E9", ""},
        {"tab\there", "character 4 is a control character (U+0009); write its glyph \u25CB"},
        {"5 \u20AC", "character 3 (\u20AC, U+20AC) has no code page 437 counterpart"},
        {"ab\xC3", "character 3 is not UTF-8"},
        {"\xC0\x80", "character 1 is not UTF-8"},          // overlong
        {"x\xED\xA0\x80", "character 2 is not UTF-8"},     // a surrogate
        {"\xF0\x9F\x98\x80", "character 1 (\xF0\x9F\x98\x80, U+1F600) has no code page 437 counterpart"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(fromGlyphForm(c.in).error, c.error);
    }
    // The table compares errors only; here U+00E9 must also become the single byte 0x82.
    EXPECT_EQ(fromGlyphForm("caf\u00E9").bytes, "caf\x82");
}

// Reading takes either case but exactly eight digits, so a blank in a digit's place is refused
// too.
TEST(KeyForm, EightHexDigitsBehindAHash) {
    EXPECT_EQ(keyForm(0x0BADF00Du), "#0BADF00D");
    EXPECT_EQ(parseKeyForm("#0badf00d"), 0x0BADF00Du);
    for (const char* no : {"#0BADF00", "#0BADF00D0", "0BADF00D", "#0BADF00G", "# BADF00D"}) EXPECT_FALSE(parseKeyForm(no)) << no;
}

TEST(UserForm, ANameThatWouldNotReadBackAsItsUserIsWrittenAsItsKey) {
    const struct {
        std::string name;
        std::string shown;
    } cases[] = {
        {"John Smith", "John Smith"},
        {"Jane \"JJ\" O'Roe", "Jane \"JJ\" O'Roe"},
        {"Tab\tName", "Tab\u25CBName"},
        {"#Hash", "#Hash"},
        {"# Hash", "#00C0FFEE"},     // a comment line
        {"#\tHash", "#00C0FFEE"},
        {"#12345678", "#00C0FFEE"},  // itself a key
        {"", "#00C0FFEE"},
    };
    for (const auto& c : cases) EXPECT_EQ(userForm(c.name, 0x00C0FFEE), c.shown) << c.name;
}

// In 1F the background 1 gives 44 and the text colour F gives 97; in 8C the background's high bit
// becomes blink (5), leaving background 40. Malformed codes stay plain text, and an ESC in the
// input turns into a glyph.
TEST(ColouredForm, CodesStayAsTypedAndTheTextBehindThemTakesTheirColour) {
    EXPECT_EQ(colouredForm("@X1FNew@X07 x"), "@X1F\x1b[0;97;44mNew\x1b[0m@X07\x1b[0;37;40m x\x1b[0m");
    EXPECT_EQ(colouredForm("@X8CHot"), "@X8C\x1b[0;91;40;5mHot\x1b[0m");
    EXPECT_EQ(colouredForm("@XZZ @x1F \x1b[2J"), "@XZZ @x1F \u2190[2J");
}

TEST(NameOfKey, LoadsTheRecordOfAnyKey) {
    for (std::uint32_t key : {0u, 1u, 0x0BADF00Du, 0x80000000u, 0xDEADBEEFu, 0xFFFFFFFEu,
                              tools::tagStoreKey("JOHN SMITH")}) {
        // The name need not be the one the key came from: any upper-case name of 1 to 35 bytes
        // with that key will do.
        const std::string name = nameOfKey(key);
        SCOPED_TRACE(key);
        ASSERT_FALSE(name.empty());
        EXPECT_LE(name.size(), 35u);
        EXPECT_EQ(upperText(name).view(), name);
        EXPECT_EQ(storeKey(name), key);
        EXPECT_EQ(tools::tagStoreKey(name), key);
    }
}

}  // namespace
}  // namespace marq::tags
