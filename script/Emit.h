#pragma once

// What every renderer shares: how a value is escaped, and whole-line templates
// with named slots, written in one pass into one string.

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "text/Utf8.h"

namespace tolvane::emit {

inline constexpr std::string_view kCrLf = "\r\n";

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

inline void AppendHexBytes(std::string& out, std::string_view bytes) {
    constexpr std::string_view kHex = "0123456789ABCDEF";
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        out.push_back('\\');
        out.push_back(kHex[u >> 4]);
        out.push_back(kHex[u & 0x0F]);
    }
}

// Writes `value` as the body of a string delimited by `quote` (not empty).
inline void AppendEscaped(std::string& out, std::string_view value, std::string_view quote) {
    const auto quoteHead = static_cast<unsigned char>(quote.front());
    std::size_t run = 0; // start of the bytes not yet written
    std::size_t i = 0;
    const auto flush = [&] { out.append(value.substr(run, i - run)); };
    while (i < value.size()) {
        const auto u = static_cast<unsigned char>(value[i]);
        if (u == quoteHead && value.substr(i).starts_with(quote)) {
            flush();
            out.push_back('\\');
            out.append(quote);
            i += quote.size();
        } else if (u < 0x80) {
            const AsciiEscape how = kAsciiEscape[u];
            if (how == AsciiEscape::None) {
                ++i;
                continue;
            }
            flush();
            if (how == AsciiEscape::Backslash) {
                out.push_back('\\');
                out.push_back(value[i]);
            } else if (how == AsciiEscape::Letter) {
                out.push_back('\\');
                out.push_back(u == '\r' ? 'r' : u == '\n' ? 'n' : 't');
            } else {
                AppendHexBytes(out, value.substr(i, 1));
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
            AppendHexBytes(out, value.substr(i, width));
            i += width;
        }
        run = i;
    }
    flush();
}

inline void AppendQuoted(std::string& out, std::string_view value, std::string_view quote) {
    out.append(quote);
    AppendEscaped(out, value, quote);
    out.append(quote);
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

// `value` as Form::Word writes it, for a name written many times.
inline std::string AsWord(std::string_view value) {
    if (IsPlainToken(value)) {
        return std::string(value);
    }
    std::string word;
    AppendQuoted(word, value, "\"");
    return word;
}

// --- Whole-line templates --------------------------------------------------
//
// A template is one command as the router reads it with the default quote and
// list separator: every `"` in it is written as the quote and every `,` as the
// list separator, and <name> is a slot the caller fills. It is split into
// pieces at compile time, and the slots a caller fills are checked against it
// then too: a slot left out, misspelt or given twice does not build.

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
            if (count_ == kMaxPieces) {
                throw "too many pieces in one template";
            }
            pieces_[count_++] = piece;
            textLength_ += piece.text.size();
        }
        // With the default quote and separator the text between two slots is
        // written as it stands in the template.
        std::size_t from = 0;
        for (std::size_t p = 0; p < count_; ++p) {
            if (pieces_[p].then == Then::Slot || p + 1 == count_) {
                const std::size_t end =
                    pieces_[p].then == Then::Slot ? text.find('<', from) : text.size();
                runs_[runCount_++] = {text.substr(from, end - from),
                                      pieces_[p].then == Then::Slot ? Then::Slot : Then::Nothing,
                                      pieces_[p].slot};
                from = end + pieces_[p].slot.size() + (pieces_[p].then == Then::Slot ? 2 : 0);
            }
        }
    }

    constexpr std::size_t Count() const { return count_; }
    constexpr const Piece& operator[](std::size_t i) const { return pieces_[i]; }
    // The same line cut at its slots alone, for the default quoting.
    constexpr std::size_t RunCount() const { return runCount_; }
    constexpr const Piece& Run(std::size_t i) const { return runs_[i]; }
    // The fixed text alone, for a guess at the size of a script.
    constexpr std::size_t TextLength() const { return textLength_; }

    // Whether `given` fills every slot, each name once, with none left over.
    template <std::size_t N>
    consteval bool FilledBy(const std::array<std::string_view, N>& given) const {
        for (std::size_t a = 0; a < N; ++a) {
            bool used = false;
            for (std::size_t p = 0; p < count_; ++p) {
                used = used || (pieces_[p].then == Then::Slot && pieces_[p].slot == given[a]);
            }
            for (std::size_t b = a + 1; b < N; ++b) {
                if (given[a] == given[b]) {
                    return false;
                }
            }
            if (!used) {
                return false;
            }
        }
        for (std::size_t p = 0; p < count_; ++p) {
            if (pieces_[p].then == Then::Slot && IndexOf(pieces_[p].slot, given) == N) {
                return false;
            }
        }
        return true;
    }

    template <std::size_t N>
    static constexpr std::size_t IndexOf(std::string_view name,
                                         const std::array<std::string_view, N>& given) {
        for (std::size_t a = 0; a < N; ++a) {
            if (given[a] == name) {
                return a;
            }
        }
        return N;
    }

private:
    static constexpr std::size_t kMaxPieces = 32;
    std::array<Piece, kMaxPieces> pieces_{};
    std::size_t count_ = 0;
    std::array<Piece, kMaxPieces> runs_{};
    std::size_t runCount_ = 0;
    std::size_t textLength_ = 0;
};

// How a slot's value is written.
enum class Form : std::uint8_t {
    Raw,     // as it is: text the generator made itself (numbers, prefixes)
    Quoted,  // always a quoted, escaped string
    Word,    // bare when a plain token, otherwise quoted: names and logins
    Escaped, // escaped, inside a string the template itself quotes
};

// A slot's value: text in some form, or a number written in decimal.
struct Value {
    std::string_view text;
    Form form = Form::Raw;
    bool isNumber = false;
    long long number = 0;

    constexpr Value(std::string_view t, Form f = Form::Raw) : text(t), form(f) {}
    constexpr Value(const std::string& t) : text(t) {}
    constexpr Value(const char* t) : text(t) {}
    constexpr Value(int n) : isNumber(true), number(n) {}
    constexpr Value(std::size_t n) : isNumber(true), number(static_cast<long long>(n)) {}
};

constexpr Value Word(std::string_view text) {
    return {text, Form::Word};
}
constexpr Value Quoted(std::string_view text) {
    return {text, Form::Quoted};
}
constexpr Value Escaped(std::string_view text) {
    return {text, Form::Escaped};
}

// A slot's name as a template argument, so that it is known when building.
template <std::size_t N> struct SlotName {
    char text[N]{};
    consteval SlotName(const char (&name)[N]) {
        for (std::size_t i = 0; i < N; ++i) {
            text[i] = name[i];
        }
    }
    constexpr std::string_view View() const { return {text, N - 1}; }
};

template <SlotName name> struct Arg { Value value; };

template <SlotName name> struct SlotRef {
    constexpr Arg<name> operator=(Value value) const { return {value}; }
};

// "pppoe"_slot = Word(line.pppoe) fills the slot <pppoe>.
namespace literals {
template <SlotName name> constexpr SlotRef<name> operator""_slot() {
    return {};
}
} // namespace literals

struct Quoting {
    std::string_view quote = "\"";
    std::string_view sep = ",";
};

// Where the lines go: through a buffer into the script's string, so that a
// template's fixed text is copied with lengths known when building and the
// string is appended to in large pieces. Every write is bounds-checked.
class Writer {
public:
    explicit Writer(std::string& out) : out_(out) {}
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
    ~Writer() { Flush(); }

    void Put(std::string_view text) {
        if (text.size() > buffer_.size() - size_) {
            Flush();
            if (text.size() > buffer_.size()) {
                out_.append(text);
                return;
            }
        }
        if (!text.empty()) { // memcpy must not see an empty view's null pointer
            std::memcpy(buffer_.data() + size_, text.data(), text.size());
            size_ += text.size();
        }
    }
    void PutNumber(long long number) {
        if (buffer_.size() - size_ < kMaxDigits) {
            Flush();
        }
        char* const at = buffer_.data() + size_;
        size_ += static_cast<std::size_t>(std::to_chars(at, at + kMaxDigits, number).ptr - at);
    }
    // The script so far, for text escaped a byte at a time.
    std::string& Script() {
        Flush();
        return out_;
    }

private:
    void Flush() {
        out_.append(buffer_.data(), size_);
        size_ = 0;
    }

    static constexpr std::size_t kMaxDigits = 20;
    std::string& out_;
    std::size_t size_ = 0;
    std::array<char, 4096> buffer_; // not cleared: only the first size_ bytes are read
};

// A script: `write` puts its lines, into a string with `guess` bytes reserved.
template <class Write> std::string WriteScript(std::size_t guess, Write write) {
    std::string text;
    text.reserve(guess);
    {
        Writer out(text);
        write(out);
    } // flushed
    return text;
}

inline void PutValue(Writer& out, const Value& value, std::string_view quote) {
    if (value.isNumber) {
        out.PutNumber(value.number);
    } else if (value.form == Form::Raw || (value.form == Form::Word && IsPlainToken(value.text))) {
        out.Put(value.text);
    } else if (value.form == Form::Escaped) {
        AppendEscaped(out.Script(), value.text, quote);
    } else {
        AppendQuoted(out.Script(), value.text, quote);
    }
}

// The slots a caller fills, by name, in the order given.
template <SlotName... names>
inline constexpr std::array<std::string_view, sizeof...(names)> kGiven{names.View()...};

template <const Template& line, SlotName... names, std::size_t... i>
void PutPieces(Writer& out, const Quoting& quoting,
               const std::array<const Value*, sizeof...(names)>& values,
               std::index_sequence<i...>) {
    const auto put = [&]<std::size_t k>(std::integral_constant<std::size_t, k>) {
        constexpr const Template::Piece& piece = line[k];
        // A copy, so that the program holds the literal alone and not the
        // whole template it was cut from.
        constexpr std::string_view text = piece.text;
        out.Put(text);
        if constexpr (piece.then == Template::Then::Quote) {
            out.Put(quoting.quote);
        } else if constexpr (piece.then == Template::Then::Sep) {
            out.Put(quoting.sep);
        } else if constexpr (piece.then == Template::Then::Slot) {
            constexpr std::size_t slot = Template::IndexOf(piece.slot, kGiven<names...>);
            PutValue(out, *values[slot], quoting.quote);
        }
    };
    (put(std::integral_constant<std::size_t, i>{}), ...);
}

template <const Template& line, SlotName... names, std::size_t... i>
void PutRuns(Writer& out, const std::array<const Value*, sizeof...(names)>& values,
             std::index_sequence<i...>) {
    const auto put = [&]<std::size_t k>(std::integral_constant<std::size_t, k>) {
        constexpr const Template::Piece& run = line.Run(k);
        constexpr std::string_view text = run.text;
        out.Put(text);
        if constexpr (run.then == Template::Then::Slot) {
            constexpr std::size_t slot = Template::IndexOf(run.slot, kGiven<names...>);
            PutValue(out, *values[slot], "\"");
        }
    };
    (put(std::integral_constant<std::size_t, i>{}), ...);
}

// Writes one line of `line` with its slots filled, and CR LF.
template <const Template& line, SlotName... names>
void PutLine(Writer& out, const Quoting& quoting, const Arg<names>&... args) {
    static_assert(line.FilledBy(kGiven<names...>),
                  "every slot of the template, and no other, is filled once");
    PutPieces<line, names...>(out, quoting, {&args.value...},
                              std::make_index_sequence<line.Count()>{});
    out.Put(kCrLf);
}

// The same with the console's own quote and list separator, as the 6.x and
// 7.x scripts always have: the text between two slots is copied as it stands.
template <const Template& line, SlotName... names>
void PutLine(Writer& out, const Arg<names>&... args) {
    static_assert(line.FilledBy(kGiven<names...>),
                  "every slot of the template, and no other, is filled once");
    PutRuns<line, names...>(out, {&args.value...}, std::make_index_sequence<line.RunCount()>{});
    out.Put(kCrLf);
}

} // namespace tolvane::emit
