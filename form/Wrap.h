#pragma once

// How the output area breaks a long script line. A RouterOS command may only
// be broken at a blank on screen: a break after the hyphen of "src-address"
// reads as two commands. A continuation is indented, so that it never passes
// for a command of its own.

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <vector>

namespace tolvane::form {

// A stretch of one line that is shown on a row of its own.
struct Row {
    std::size_t start;
    std::size_t length;
    bool continuation; // drawn `indent` further right than the line's first row

    bool operator==(const Row&) const = default;
};

// The rows of `line` in an area `room` wide. `width(start, length)` is the
// width of that stretch of `line` in the same unit as `room` and `indent`.
// Rows break at a blank, which is left out; only a word wider than a whole
// row is cut where it stops fitting. Every row holds at least one character,
// so a room too narrow for anything still ends.
template <class Char, class Width>
std::vector<Row> WrapAtBlanks(std::basic_string_view<Char> line, double room, double indent,
                              Width&& width) {
    std::vector<Row> rows;
    std::size_t start = 0;
    const std::size_t end = line.size();
    for (;;) {
        const bool continuation = !rows.empty();
        const double space = continuation ? room - indent : room;
        if (width(start, end - start) <= space) {
            rows.push_back({start, end - start, continuation});
            return rows;
        }
        // The last blank that ends a row which fits.
        std::size_t blank = std::basic_string_view<Char>::npos;
        for (std::size_t at = line.find(Char(' '), start + 1);
             at != std::basic_string_view<Char>::npos && width(start, at - start) <= space;
             at = line.find(Char(' '), at + 1)) {
            blank = at;
        }
        if (blank != std::basic_string_view<Char>::npos) {
            rows.push_back({start, blank - start, continuation});
            start = blank + 1;
        } else {
            // As much of the word as fits, found by halving.
            std::size_t fits = 1;
            std::size_t over = end - start;
            while (over - fits > 1) {
                const std::size_t middle = fits + (over - fits) / 2;
                (width(start, middle) <= space ? fits : over) = middle;
            }
            if (sizeof(Char) == 2 && start + fits < end &&
                static_cast<unsigned>(line[start + fits]) >= 0xDC00 &&
                static_cast<unsigned>(line[start + fits]) <= 0xDFFF) {
                fits = fits > 1 ? fits - 1 : 2; // a surrogate pair stays whole
            }
            rows.push_back({start, fits, continuation});
            start += fits;
        }
        if (start >= end) {
            return rows;
        }
    }
}

} // namespace tolvane::form
