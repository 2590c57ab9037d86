#include "script/Emit.h"

#include <gtest/gtest.h>

#include <string>

namespace tolvane::emit {
namespace {

using namespace literals;

// Slots first, last, side by side, inside quotes and between separators.
constexpr Template kMixed{"<a> x=\"<b> c\",<a>,d <b><c>"};
constexpr Template kPlain{"no slots, \"quoted\""};
constexpr Template kOnlySlot{"<a>"};

std::string Written(const auto& put) {
    std::string text;
    {
        Writer out(text);
        put(out);
    }
    return text;
}

// With the console's own quote and separator, the line written by runs of
// template text is the line written piece by piece.
TEST(Template, DefaultQuotingWritesWhatThePiecesWrite) {
    const std::string mixed = Written([](Writer& out) {
        PutLine<kMixed>(out, "a"_slot = 7, "b"_slot = Escaped("q\"$"), "c"_slot = "-");
    });
    EXPECT_EQ(mixed, "7 x=\"q\\\"\\$ c\",7,d q\\\"\\$-\r\n");
    EXPECT_EQ(mixed, Written([](Writer& out) {
                  PutLine<kMixed>(out, Quoting{}, "a"_slot = 7, "b"_slot = Escaped("q\"$"),
                                  "c"_slot = "-");
              }));
    const std::string plain = Written([](Writer& out) { PutLine<kPlain>(out); });
    EXPECT_EQ(plain, "no slots, \"quoted\"\r\n");
    EXPECT_EQ(plain, Written([](Writer& out) { PutLine<kPlain>(out, Quoting{}); }));
    const std::string slot =
        Written([](Writer& out) { PutLine<kOnlySlot>(out, "a"_slot = Word("a b")); });
    EXPECT_EQ(slot, "\"a b\"\r\n");
    EXPECT_EQ(slot, Written([](Writer& out) {
                  PutLine<kOnlySlot>(out, Quoting{}, "a"_slot = Word("a b"));
              }));
}

// Another quote and separator replace every one in the template.
TEST(Template, QuotingReplacesEveryQuoteAndSeparator) {
    const std::string text = Written([](Writer& out) {
        PutLine<kMixed>(out, Quoting{"'", ";"}, "a"_slot = 1, "b"_slot = Escaped("it's"),
                        "c"_slot = "");
    });
    EXPECT_EQ(text, "1 x='it\\'s c';1;d it\\'s\r\n");
}

// A line longer than the buffer, and values past it, arrive whole and in order.
TEST(Template, LongValuesPassTheBuffer) {
    const std::string big(10000, 'x');
    const std::string text = Written([&](Writer& out) {
        for (int i = 0; i < 3; ++i) {
            PutLine<kOnlySlot>(out, "a"_slot = Word(big));
            PutLine<kOnlySlot>(out, "a"_slot = i);
        }
    });
    EXPECT_EQ(text, big + "\r\n0\r\n" + big + "\r\n1\r\n" + big + "\r\n2\r\n");
}

} // namespace
} // namespace tolvane::emit
