#include "script/Steering.h"

#include "text/Shown.h"

#include <algorithm>
#include <cstdint>

namespace tolvane {

std::string_view SteerOption(SteerKind kind) {
    switch (kind) {
    case SteerKind::Destinations:
        return "--steer";
    case SteerKind::Only:
        return "--steer-only";
    case SteerKind::Sources:
        return "--steer-from";
    }
    return "--steer"; // not reached: every kind has its case
}

std::optional<SteerRule> ParseSteerRule(SteerKind kind, std::string_view text,
                                        std::string& problem) {
    const std::size_t colon = text.find(':');
    const std::string_view number = text.substr(0, std::min(colon, text.size()));
    const auto line = ipv4::ParseDecimal(number, 999);
    if (colon == std::string_view::npos || !line || *line == 0) {
        problem = text::Quoted(text) + " does not start with a line number and a colon, as 1:" +
                  (kind == SteerKind::Sources ? "192.168.2.10" : "203.0.113.0/24,@list.txt");
        return std::nullopt;
    }
    SteerRule rule{kind, static_cast<int>(*line), {}};
    std::string_view rest = text.substr(colon + 1);
    while (true) {
        const std::size_t comma = std::min(rest.find(','), rest.size());
        std::string_view item = rest.substr(0, comma);
        const std::size_t first = item.find_first_not_of(" \t");
        item = first == std::string_view::npos
                   ? std::string_view()
                   : item.substr(first, item.find_last_not_of(" \t") - first + 1);
        if (item.empty() || item == "@") {
            problem = "item " + std::to_string(rule.items.size() + 1) + " of " +
                      text::Quoted(text) + " is empty";
            return std::nullopt;
        }
        const bool list = item.front() == '@';
        rule.items.push_back({std::string(list ? item.substr(1) : item), list, {}});
        if (comma == rest.size()) {
            return rule;
        }
        rest.remove_prefix(comma + 1);
    }
}

std::vector<ipv4::Prefix> MergePrefixes(std::vector<ipv4::Prefix> prefixes) {
    // Each prefix as the addresses [first, last + 1), 64 bits wide so that
    // the end of 255.255.255.255 fits; sorted, then joined where they touch.
    struct Span {
        std::uint64_t first;
        std::uint64_t end;
    };
    std::vector<Span> spans;
    spans.reserve(prefixes.size());
    for (const ipv4::Prefix& prefix : prefixes) {
        const std::uint64_t first = prefix.Network();
        spans.push_back({first, first + (std::uint64_t{1} << (32 - prefix.length))});
    }
    prefixes.clear();
    std::sort(spans.begin(), spans.end(),
              [](const Span& a, const Span& b) { return a.first < b.first; });
    std::vector<Span> joined;
    for (const Span& span : spans) {
        if (!joined.empty() && span.first <= joined.back().end) {
            joined.back().end = std::max(joined.back().end, span.end);
        } else {
            joined.push_back(span);
        }
    }
    // A run of addresses is written as the largest aligned blocks that fit,
    // from its start: no fewer prefixes can cover exactly that run, and no
    // prefix can span two runs, which do not touch.
    for (const Span& span : joined) {
        std::uint64_t at = span.first;
        while (at < span.end) {
            int length = 32;
            while (length > 0) {
                const std::uint64_t size = std::uint64_t{1} << (32 - (length - 1));
                if (at % size != 0 || at + size > span.end) {
                    break;
                }
                --length;
            }
            prefixes.push_back({static_cast<std::uint32_t>(at), length});
            at += std::uint64_t{1} << (32 - length);
        }
    }
    return prefixes;
}

std::optional<Classifier> ClassifierNamed(std::string_view name) {
    for (const ClassifierRow& row : kClassifiers) {
        if (row.name == name) {
            return row.classifier;
        }
    }
    return std::nullopt;
}

} // namespace tolvane
