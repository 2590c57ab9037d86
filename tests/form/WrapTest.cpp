#include "form/Wrap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tolvane::form::Row;
using tolvane::form::WrapAtBlanks;

// The rows as the reader sees them: continuations behind four dots.
std::vector<std::string> Shown(std::string_view line, double room, double indent = 4) {
    // A fixed-pitch font: every character one column wide.
    const auto columns = [](std::size_t, std::size_t length) { return double(length); };
    std::vector<std::string> shown;
    for (const Row& row : WrapAtBlanks(line, room, indent, columns)) {
        shown.push_back((row.continuation ? "...." : "") +
                        std::string(line.substr(row.start, row.length)));
    }
    return shown;
}

struct Case {
    const char* what;
    const char* line;
    double room;
    std::vector<std::string> rows;
};

class WrapCase : public ::testing::TestWithParam<Case> {};

TEST_P(WrapCase, BreaksOnlyAtBlanks) {
    const Case& c = GetParam();
    EXPECT_EQ(Shown(c.line, c.room), c.rows) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, WrapCase,
    ::testing::Values(
        Case{"fits whole", "/ip route add", 13, {"/ip route add"}},
        Case{"empty line", "", 10, {""}},
        Case{"a hyphen is no place to break, though the row has room past it",
             "add action=x src-address=10.0.0.0/8",
             26,
             {"add action=x", "....src-address=10.0.0.0/8"}},
        // Row 2 would hold "cc dd" but for the indent.
        Case{"continuations have the indent less room",
             "aaa bbb cc dd",
             8,
             {"aaa bbb", "....cc", "....dd"}},
        Case{"a word wider than a row is cut where it stops fitting",
             "x abcdefghij y",
             6,
             {"x", "....ab", "....cd", "....ef", "....gh", "....ij", "....y"}},
        Case{"a blank that ends the line is not a row of its own", "aaaa ", 4, {"aaaa"}},
        Case{
            "of two blanks the row ends at the last that fits", "aaaa  bb", 7, {"aaaa ", "....bb"}},
        Case{"no room past the indent still moves on",
             "aaaa bbb",
             4,
             {"aaaa", "....b", "....b", "....b"}},
        Case{"no room at all still moves on", "ab", 0, {"a", "....b"}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(Wrap, SurrogatePairsStayWhole) {
    // U+1F600 twice, then a blank: no row may end between a pair's halves.
    const std::u16string line = u"\U0001F600\U0001F600 x";
    const auto columns = [](std::size_t, std::size_t length) { return double(length); };
    for (const double room : {1.0, 2.0, 3.0, 5.0}) {
        for (const Row& row : WrapAtBlanks(std::u16string_view(line), room, 0, columns)) {
            ASSERT_GT(row.length, 0U);
            const char16_t last = line[row.start + row.length - 1];
            EXPECT_FALSE(last >= 0xD800 && last <= 0xDBFF) << "room " << room;
        }
    }
}

TEST(Wrap, MeasuresWithTheCallersWidths) {
    // Wide characters (two columns each, as CJK in a fixed-pitch font) fill a
    // row sooner than their count says.
    const std::u16string line = u"中文 ab";
    const auto width = [&](std::size_t start, std::size_t length) {
        double sum = 0;
        for (std::size_t i = start; i < start + length; ++i) {
            sum += line[i] > 0x7f ? 2 : 1;
        }
        return sum;
    };
    EXPECT_EQ(WrapAtBlanks(std::u16string_view(line), 5, 1, width),
              (std::vector<Row>{{0, 2, false}, {3, 2, true}}));
}

} // namespace
