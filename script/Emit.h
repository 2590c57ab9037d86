#pragma once

// What every renderer shares: where the bytes go, how a value is escaped, and
// whole-line templates with named slots.

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "Utf8.h"

namespace tolvane::emit {

inline constexpr std::string_view kCrLf = "\r\n";

// Output goes through a sink twice: once to count the bytes, once to copy
// them into a string of exactly that size, so the result is allocated once.
struct ByteCounter {
    std::size_t size = 0;
    void Put(std::string_view s) { size += s.size(); }
    void Put(char) { ++size; }
};

struct ByteWriter {
    char* cursor;
    void Put(std::string_view s) {
        if (s.size() == 1) { // a quote or a separator, most often
            *cursor++ = s.front();
        } else if (s.size() <= 8) { // a value, a short word
            char* out = cursor;     // a local, which the char stores cannot alias
            for (const char c : s) {
                *out++ = c;
            }
            cursor = out;
        } else { // never with an empty view, whose null pointer memcpy must not see
            std::memcpy(cursor, s.data(), s.size());
            cursor += s.size();
        }
    }
    void Put(char c) { *cursor++ = c; }
};

template <class Emit> std::string Render(const Emit& emit) {
    ByteCounter counter;
    emit(counter);
    std::string out(counter.size, '\0');
    ByteWriter writer{out.data()};
    emit(writer);
    assert(writer.cursor == out.data() + out.size());
    return out;
}

// An empty quote would switch quoting off and let a value end its command.
constexpr std::string_view QuoteOrDefault(std::string_view quote) {
    return quote.empty() ? std::string_view("\"") : quote;
}

// --- The escaping rule -----------------------------------------------------
//
// A value is written so that the console reads back exactly its bytes, nothing
// in it ends the string or starts a substitution, and nothing in it makes the
// text on screen differ from what the router runs: a byte that is not part of a
// valid UTF-8 sequence, a C0 or C1 control, and the code points that reorder or
// break lines on screen are written as \XX bytes.

// How an ASCII byte is written inside a string.
enum class AsciiEscape : std::uint8_t { None, Backslash, Letter, Hex };

constexpr std::array<AsciiEscape, 128> kAsciiEscape = [] {
    std::array<AsciiEscape, 128> table{};
    for (int c = 0; c < 0x20; ++c) {
        table[c] = AsciiEscape::Hex;
    }
    table[0x7F] = AsciiEscape::Hex;
    table['\r'] = table['\n'] = table['\t'] = AsciiEscape::Letter;
    table['\\'] = table['$'] = table['?'] = AsciiEscape::Backslash;
    return table;
}();

template <class Sink> void PutHexBytes(Sink& sink, std::string_view bytes) {
    constexpr std::string_view kHex = "0123456789ABCDEF";
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        sink.Put('\\');
        sink.Put(kHex[u >> 4]);
        sink.Put(kHex[u & 0x0F]);
    }
}

// Writes `value` as the body of a string delimited by `quote` (not empty).
template <class Sink> void PutEscaped(Sink& sink, std::string_view value, std::string_view quote) {
    const auto quoteHead = static_cast<unsigned char>(quote.front());
    std::size_t run = 0; // start of the bytes not yet written
    std::size_t i = 0;
    const auto flush = [&] { sink.Put(value.substr(run, i - run)); };
    while (i < value.size()) {
        const auto u = static_cast<unsigned char>(value[i]);
        if (u == quoteHead && value.substr(i).starts_with(quote)) {
            flush();
            sink.Put('\\');
            sink.Put(quote);
            i += quote.size();
        } else if (u < 0x80) {
            const AsciiEscape how = kAsciiEscape[u];
            if (how == AsciiEscape::None) {
                ++i;
                continue;
            }
            flush();
            if (how == AsciiEscape::Backslash) {
                sink.Put('\\');
                sink.Put(value[i]);
            } else if (how == AsciiEscape::Letter) {
                sink.Put('\\');
                sink.Put(u == '\r' ? 'r' : u == '\n' ? 'n' : 't');
            } else {
                PutHexBytes(sink, value.substr(i, 1));
            }
            ++i;
        } else {
            const std::size_t length = utf8::SequenceLength(value, i);
            if (length != 0 && !utf8::MovesText(utf8::CodePoint(value.substr(i, length)))) {
                i += length;
                continue;
            }
            flush();
            const std::size_t width = length == 0 ? 1 : length;
            PutHexBytes(sink, value.substr(i, width));
            i += width;
        }
        run = i;
    }
    flush();
}

template <class Sink> void PutQuoted(Sink& sink, std::string_view value, std::string_view quote) {
    sink.Put(quote);
    PutEscaped(sink, value, quote);
    sink.Put(quote);
}

// The console reads these bytes as one word without quotes.
constexpr bool IsPlainToken(std::string_view value) {
    if (value.empty()) {
        return false;
    }
    for (const char c : value) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
        if (!ok) {
            return false;
        }
    }
    return true;
}

// --- Whole-line templates --------------------------------------------------
//
// A template is one command as the router reads it with the default quote and
// list separator: every `"` in it is written as the quote and every `,` as the
// list separator, and <name> is a slot the caller fills. It is split into
// pieces at compile time, so writing a line costs no parsing and its fixed
// text is copied with lengths known to the compiler.

class Template {
public:
    // A run of fixed text, then what follows it.
    enum class Then : std::uint8_t { Nothing, Quote, Sep, Slot };
    struct Piece {
        std::string_view text;
        Then then = Then::Nothing;
        std::string_view slot; // the slot's name, when `then` is Slot
    };

    consteval Template(const char* line) {
        const std::string_view text(line);
        std::size_t i = 0;
        while (i < text.size()) {
            const std::size_t end = std::min(text.find_first_of("\",<", i), text.size());
            Piece piece{text.substr(i, end - i), Then::Nothing, {}};
            i = end;
            if (i < text.size()) {
                const char c = text[i];
                if (c == '<') {
                    const std::size_t close = text.find('>', i);
                    if (close == std::string_view::npos || close == i + 1) {
                        throw "a slot is not closed by '>' or has no name";
                    }
                    piece.then = Then::Slot;
                    piece.slot = text.substr(i + 1, close - i - 1);
                    i = close + 1;
                } else {
                    piece.then = c == '"' ? Then::Quote : Then::Sep;
                    ++i;
                }
            }
            Add(piece);
        }
    }

    constexpr std::size_t Count() const { return count_; }
    constexpr const Piece& operator[](std::size_t i) const { return pieces_[i]; }

    // What sizing needs: the fixed text, how many quotes and separators, and
    // the slots alone.
    constexpr std::size_t TextLength() const { return textLength_; }
    constexpr std::size_t Quotes() const { return quotes_; }
    constexpr std::size_t Seps() const { return seps_; }
    const std::string_view* SlotsBegin() const { return slots_.data(); }
    const std::string_view* SlotsEnd() const { return slots_.data() + slotCount_; }

private:
    static constexpr std::size_t kMaxPieces = 24;
    static constexpr std::size_t kMaxSlots = 8;
    consteval void Add(Piece piece) {
        if (count_ == kMaxPieces) {
            throw "too many pieces in one template";
        }
        pieces_[count_++] = piece;
        textLength_ += piece.text.size();
        quotes_ += piece.then == Then::Quote ? 1 : 0;
        seps_ += piece.then == Then::Sep ? 1 : 0;
        if (piece.then == Then::Slot) {
            if (slotCount_ == kMaxSlots) {
                throw "too many slots in one template";
            }
            slots_[slotCount_++] = piece.slot;
        }
    }

    std::array<Piece, kMaxPieces> pieces_{};
    std::size_t count_ = 0;
    std::size_t textLength_ = 0;
    std::size_t quotes_ = 0;
    std::size_t seps_ = 0;
    std::array<std::string_view, kMaxSlots> slots_{};
    std::size_t slotCount_ = 0;
};

// How a slot's value is written.
enum class Form : std::uint8_t {
    Raw,    // as it is: text the generator made itself (numbers, prefixes)
    Quoted, // always a quoted, escaped string
    Word,   // bare when a plain token, otherwise quoted: names and logins
};

struct Slot {
    std::string_view name;
    std::string_view value;
    Form form = Form::Raw;
};

struct Quoting {
    std::string_view quote = "\"";
    std::string_view sep = ",";
};

template <class Sink> void PutValue(Sink& sink, const Slot& slot, std::string_view quote) {
    if (slot.form == Form::Raw || (slot.form == Form::Word && IsPlainToken(slot.value))) {
        sink.Put(slot.value);
    } else {
        PutQuoted(sink, slot.value, quote);
    }
}

inline const Slot* FindSlot(std::initializer_list<Slot> slots, std::string_view name) {
    for (const Slot& slot : slots) {
        if (slot.name.size() != name.size()) {
            continue;
        }
        // Names are a few letters: compared here rather than through memcmp.
        std::size_t k = 0;
        while (k < name.size() && slot.name[k] == name[k]) {
            ++k;
        }
        if (k == name.size()) {
            return &slot;
        }
    }
    assert(false && "every slot of a template is given a value");
    return nullptr;
}

// Writes one piece of a template; the piece is known at compile time, so its
// text is copied with a fixed length.
template <const Template& line, std::size_t i, class Sink>
void PutPiece(Sink& sink, const Quoting& quoting, std::initializer_list<Slot> slots) {
    constexpr const Template::Piece& piece = line[i];
    sink.Put(piece.text);
    if constexpr (piece.then == Template::Then::Quote) {
        sink.Put(quoting.quote);
    } else if constexpr (piece.then == Template::Then::Sep) {
        sink.Put(quoting.sep);
    } else if constexpr (piece.then == Template::Then::Slot) {
        if (const Slot* slot = FindSlot(slots, piece.slot)) {
            PutValue(sink, *slot, quoting.quote);
        }
    }
}

template <const Template& line, class Sink, std::size_t... i>
void PutPieces(Sink& sink, const Quoting& quoting, std::initializer_list<Slot> slots,
               std::index_sequence<i...>) {
    (PutPiece<line, i>(sink, quoting, slots), ...);
}

// Writes one line of `line` with its slots filled, and CR LF.
template <const Template& line, class Sink>
void PutLine(Sink& sink, const Quoting& quoting, std::initializer_list<Slot> slots = {}) {
    if constexpr (std::is_same_v<Sink, ByteCounter>) {
        // Sizing: the fixed parts are known, only the values need counting.
        sink.size += line.TextLength() + line.Quotes() * quoting.quote.size() +
                     line.Seps() * quoting.sep.size() + kCrLf.size();
        for (auto name = line.SlotsBegin(); name != line.SlotsEnd(); ++name) {
            if (const Slot* slot = FindSlot(slots, *name)) {
                PutValue(sink, *slot, quoting.quote);
            }
        }
    } else {
        PutPieces<line>(sink, quoting, slots, std::make_index_sequence<line.Count()>{});
        sink.Put(kCrLf);
    }
}

// A sink that appends, for scripts written in one pass.
struct StringSink {
    std::string& out;
    void Put(std::string_view s) { out.append(s); }
    void Put(char c) { out.push_back(c); }
};

} // namespace tolvane::emit
