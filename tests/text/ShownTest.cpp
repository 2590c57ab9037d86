// The one notation messages show values in.

#include "text/Shown.h"

#include <gtest/gtest.h>

#include <string>

namespace tolvane::text {
namespace {

TEST(Quoted, EscapesWhatCouldPassForSomethingElse) {
    struct Case {
        const char* why;
        std::string value;
        std::string shown;
    };
    const Case cases[] = {
        {"plain", "ether1", "\"ether1\""},
        {"empty", "", "\"\""},
        {"CJK and Latin-1 stay", "路由器é", "\"路由器é\""},
        {"newline, return, tab", "a\nb\rc\td", "\"a\\nb\\rc\\td\""},
        {"ESC and NUL", std::string("a\x1B[2J\0b", 7), "\"a\\x1B[2J\\x00b\""},
        {"DEL", "a\x7F", "\"a\\x7F\""},
        {"C1 control NEL", "a\xC2\x85", "\"a\\u0085\""},
        {"no-break space", "a\xC2\xA0z", "\"a\\u00A0z\""},
        {"ideographic space", "a\xE3\x80\x80z", "\"a\\u3000z\""},
        {"right-to-left override", "abc\xE2\x80\xAE", "\"abc\\u202E\""},
        {"bidi isolate", "\xE2\x81\xA6x", "\"\\u2066x\""},
        {"zero-width space", "a\xE2\x80\x8B", "\"a\\u200B\""},
        {"line separator", "a\xE2\x80\xA8", "\"a\\u2028\""},
        {"tag past U+FFFF", "a\xF3\xA0\x80\x81", "\"a\\U000E0001\""},
        {"Hangul filler", "a\xE3\x85\xA4", "\"a\\u3164\""},
        {"variation selector", "a\xEF\xB8\x8F", "\"a\\uFE0F\""},
        {"braille blank", "\xE2\xA0\x80", "\"\\u2800\""},
        {"quote and backslash", "a\"b\\c", "\"a\\x22b\\x5Cc\""},
        // Text already in the notation must not read as what it names.
        {"an escape typed out", "\\x1B", "\"\\x5Cx1B\""},
        {"one space stays", "a b", "\"a b\""},
        {"each space of a run", "a   b ", "\"a\\x20\\x20\\x20b \""},
        {"stray bytes", "a\xFF\xC3", "\"a\\xFF\\xC3\""},
        {"overlong slash", "\xC0\xAF", "\"\\xC0\\xAF\""},
        {"surrogate half", "\xED\xA0\x80", "\"\\xED\\xA0\\x80\""},
        {"cut sequence before text", "\xE3\x80z", "\"\\xE3\\x80z\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Quoted(c.value), c.shown) << c.why;
        EXPECT_EQ("\"" + ShownBody(c.value) + "\"", c.shown) << c.why;
    }
}

TEST(Quoted, CutsAfterEightyCharactersWhateverTheirBytes) {
    const std::string eighty(80, 'x');
    EXPECT_EQ(Quoted(eighty), "\"" + eighty + "\"");
    EXPECT_EQ(Quoted(eighty + "y"), "\"" + eighty + "\"…");
    EXPECT_EQ(ShownBody(eighty + "y"), eighty + "y"); // the body is never cut

    // A character is a code point or a stray byte, however long its escape.
    std::string cjk;
    std::string cjkShown;
    for (int i = 0; i < 80; ++i) {
        cjk += "路";
        cjkShown += "路";
    }
    EXPECT_EQ(Quoted(cjk), "\"" + cjkShown + "\"");
    EXPECT_EQ(Quoted(cjk + "\xFF"), "\"" + cjkShown + "\"…");
    std::string bytes(81, '\xFF');
    std::string bytesShown;
    for (int i = 0; i < 80; ++i) {
        bytesShown += "\\xFF";
    }
    EXPECT_EQ(Quoted(bytes), "\"" + bytesShown + "\"…");

    // A space before the cut is still one of a run with the space after it.
    EXPECT_EQ(Quoted(std::string(79, 'x') + "  "), "\"" + std::string(79, 'x') + "\\x20\"…");
}

TEST(ForTerminal, EscapesControlsButKeepsQuotesBackslashesAndSpaces) {
    struct Case {
        std::string message;
        std::string shown;
    };
    const Case cases[] = {
        {"cannot open C:\\out dir\\a  b.rsc", "cannot open C:\\out dir\\a  b.rsc"},
        {"ro/\x1B]0;title\x07", "ro/\\x1B]0;title\\x07"},
        {"a\xE2\x80\xAE b\xC2\xA0\xFF", "a\\u202E b\\u00A0\\xFF"},
        {"x\xE3\x85\xA4", "x\xE3\x85\xA4"}, // only a quoted value needs to tell fillers apart
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ForTerminal(c.message), c.shown);
    }
    // A message holding quoted values passes through as it is.
    const std::string message = "LAN: " + Quoted("a\x1B\"\\\xE2\x80\xAE  \xFF") + " is wrong";
    EXPECT_EQ(ForTerminal(message), message);
}

} // namespace
} // namespace tolvane::text
