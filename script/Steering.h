#pragma once

// Rules that send chosen traffic by a chosen line, PCC's classifiers, and the
// merging that keeps a provider's list of prefixes short. Nothing here reads
// a file: a list arrives as its text.

#include "text/Ipv4.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane {

// What a rule matches, and whether its traffic may leave by another line.
enum class SteerKind {
    Destinations, // --steer: destinations, through the line's backups while it is down
    Only,         // --steer-only: destinations, by the line alone; they wait while it is down
    Sources,      // --steer-from: LAN sources, through the line's backups while it is down
};

// One value of a rule: a prefix, a host, a host name (7.x destinations), or
// a list (`@FILE`), whose text a program reads and hands over in `listText`.
struct SteerItem {
    std::string text; // as given; a list's: the file's name, without the "@"
    bool list = false;
    std::string listText; // a list's contents: one prefix or host a line, '#' comments
};

struct SteerRule {
    SteerKind kind = SteerKind::Destinations;
    int line = 0; // 1-based; checked against the line count by the generator
    std::vector<SteerItem> items;
};

// "LINE:VALUE,VALUE,...", as the options and the window's rows give a rule; a
// value "@FILE" is a list. On a problem, nothing and `problem` says what.
std::optional<SteerRule> ParseSteerRule(SteerKind kind, std::string_view text,
                                        std::string& problem);

// The option that gives a kind of rule, as messages name it.
std::string_view SteerOption(SteerKind kind);

// The most prefixes one script writes into its steering lists, after
// merging: larger provider lists are refused, not cut.
inline constexpr std::size_t kMaxSteerPrefixes = 250000;

// The fewest prefixes that cover exactly the addresses `prefixes` cover
// (host bits ignored), in address order: duplicates, contained and adjacent
// prefixes merged.
std::vector<ipv4::Prefix> MergePrefixes(std::vector<ipv4::Prefix> prefixes);

// PCC's classifiers worth offering: what a connection's line is chosen by
// ("Per connection classifier",
// https://help.mikrotik.com/docs/x/WQArDg).
enum class Classifier {
    BothAddresses,         // a client and a server: the same line
    SrcAddress,            // a client: every connection on one line
    DstAddress,            // a server: every client's connections to it on one line
    BothAddressesAndPorts, // each connection on its own, as nth
};

struct ClassifierRow {
    Classifier classifier;
    std::string_view name;    // as RouterOS and --classifier write it
    std::string_view meaning; // for the header: what it means for the clients
};

inline constexpr std::array<ClassifierRow, 4> kClassifiers{{
    {Classifier::BothAddresses, "both-addresses",
     "each client keeps one line per server; different servers may see it by different lines"},
    {Classifier::SrcAddress, "src-address",
     "each client keeps one line for every connection, so every site sees one address; clients "
     "spread over the lines by weight"},
    {Classifier::DstAddress, "dst-address",
     "each server is reached by one line from every client; a client may use several lines"},
    {Classifier::BothAddressesAndPorts, "both-addresses-and-ports",
     "each connection is placed on its own, so one client's connections to one server may "
     "leave by several lines"},
}};

static_assert(
    [] {
        for (std::size_t i = 0; i < kClassifiers.size(); ++i) {
            if (static_cast<std::size_t>(kClassifiers[i].classifier) != i) {
                return false;
            }
        }
        return true;
    }(),
    "ClassifierOf indexes kClassifiers by the enum");

constexpr const ClassifierRow& ClassifierOf(Classifier classifier) {
    return kClassifiers[static_cast<std::size_t>(classifier)];
}

// The classifier named `name`; nothing for none.
std::optional<Classifier> ClassifierNamed(std::string_view name);

} // namespace tolvane
