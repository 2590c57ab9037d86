// Real /export files from public repositories (see fixtures/SOURCES.md),
// each checked against what reading it by eye gives.

#include "RouterFixture.h"
#include "router/ExportReader.h"
#include "router/Fill.h"
#include "router/Summary.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>

#include <string>
#include <vector>

namespace tolvane::router {
namespace {

using testing::ReadFixture;

template <typename Items, typename F> std::string Join(const Items& items, F show) {
    std::string out;
    for (const auto& item : items) {
        out += (out.empty() ? "" : " ") + show(item);
    }
    return out;
}

std::string YesNo(bool value) {
    return value ? "yes" : "no";
}

// What a reader of the file writes down, one field a string.
struct Expected {
    const char* file;
    const char* version;
    const char* interfaces; // name:kind
    const char* lists;      // LIST=member,member
    const char* addresses;  // address>network@interface
    const char* pppoe;      // name@interface user=… route=yes|no/distance on|off
    const char* dhcp;       // interface route=yes|no/distance on|off
    const char* routes;     // dst>gateway/distance@table
    const char* tables;     // routing tables
    const char* fasttrack;  // filter rule position:chain
    std::size_t mangle;     // mangle rules
    std::size_t masquerade; // masquerade rules
    const char* lan;        // LAN networks
    const char* wan;        // WAN candidates
};

const Expected kFixtures[] = {
    {"v7_defconf_rb2011.rsc", "7.6",
     "bridge:bridge ether6:ethernet ether7:ethernet ether8:ethernet ether9:ethernet "
     "ether10:ethernet ether2:ethernet ether3:ethernet ether4:ethernet ether5:ethernet "
     "ether1:ethernet",
     "WAN=ether1 LAN=bridge", "192.168.88.1/24>192.168.88.0/24@bridge", "", "ether1 route=yes/1 on",
     "", "", "8:forward", 0, 1, "192.168.88.0/24", "ether1"},
    {"v6_defconf_rb750gr3.rsc", "6.40.4",
     "ether2-master:ethernet ether3:ethernet ether4:ethernet ether5:ethernet ether1:ethernet",
     "WAN=ether1 LAN=ether2-master", "192.168.88.1/24>192.168.88.0/24@ether2-master", "",
     "ether1 route=yes/1 on", "", "", "7:forward", 0, 1, "192.168.88.0/24", "ether1"},
    {"v7_l009_wifi_bridge.rsc", "7.19.4",
     "bridgeLocal:bridge wifi1:wifi ether2:ethernet ether3:ethernet ether4:ethernet "
     "ether5:ethernet ether6:ethernet ether7:ethernet ether8:ethernet sfp1:ethernet "
     "ether1:ethernet",
     "", "", "", "ether1 route=yes/1 on", "", "", "", 0, 0, "", "ether1"},
    {"v7_bonding_renames.rsc", "7.16",
     "bridge0:bridge ether1-leaf1:ethernet ether2-leaf2:ethernet ether3:ethernet ether4:ethernet "
     "ether5:ethernet ether6:ethernet ether7:ethernet ether8:ethernet bonding1:bonding",
     "", "192.168.100.100/24>192.168.100.0/24@bridge0", "", "ether1-leaf1 route=yes/1 off",
     "0.0.0.0/0>192.168.100.1/1@main 0.0.0.0/0>192.168.100.2/1@main", "", "", 0, 0,
     "192.168.100.0/24", "ether3 ether4 ether5 ether6 ether7 ether8"},
    {"v7_dhcp_nat_routes.rsc", "7.16",
     "ether1:ethernet ether2:ethernet ether3:ethernet ether4:ethernet ether5:ethernet "
     "ether6:ethernet ether7:ethernet ether8:ethernet",
     "", "10.10.10.2/30>10.10.10.0/30@ether2 172.1.0.1/24>172.1.0.0/24@ether3", "",
     "ether1 route=yes/1 on",
     "172.0.0.0/25>10.10.10.1/1@main 0.0.0.0/0>10.10.10.1/1@main "
     "192.168.122.0/24>10.10.10.1/1@main",
     "", "", 0, 1, "", "ether1 ether4 ether5 ether6 ether7 ether8"},
    {"v7_vlan_bridge_filtering.rsc", "7.2.1",
     "bridge1:bridge wlan1:wireless ether1:ethernet ether2:ethernet ether3:ethernet "
     "ether4:ethernet",
     "", "", "", "", "", "", "", 0, 0, "", ""},
    {"v6_pppoe_client.rsc", "6.48.6",
     "wlan1:wireless pppoe-1:pppoe-client ether1:ethernet ether2:ethernet", "",
     "192.168.10.1/24>192.168.10.0/24@ether2", "pppoe-1@ether1 user= route=yes/1 on",
     "ether1 route=yes/1 on", "", "", "", 0, 2, "", "ether1"},
    {"v6_crs125_quoted_continuation.rsc", "6.46.6",
     "bridge:bridge ether1:ethernet ether2:ethernet ether3:ethernet ether4:ethernet "
     "ether5:ethernet ether6:ethernet ether7:ethernet ether8:ethernet ether9:ethernet "
     "ether10:ethernet ether11:ethernet ether12:ethernet ether13:ethernet ether14:ethernet "
     "ether15:ethernet ether16:ethernet ether17:ethernet ether18:ethernet ether19:ethernet "
     "ether20:ethernet ether21:ethernet ether22:ethernet ether23:ethernet ether24:ethernet "
     "sfp1:ethernet",
     "", "", "", "bridge route=yes/1 on", "", "", "", 0, 0, "", ""},
    {"v6_terse_crs125.rsc", "6.46.6",
     "bridge-WAN:bridge bridge1-LAN:bridge bridge2-WiFi-corp:bridge bridge3-WiFi-guest:bridge "
     "ether1:ethernet ether2:ethernet ether3:ethernet ether4:ethernet ether5:ethernet "
     "ether6:ethernet ether7:ethernet ether8:ethernet ether9:ethernet ether10:ethernet "
     "ether11:ethernet ether12:ethernet ether13:ethernet ether14:ethernet ether15:ethernet "
     "ether16:ethernet ether17:ethernet ether18:ethernet ether19:ethernet ether20:ethernet "
     "ether21:ethernet ether22:ethernet ether23:ethernet ether24:ethernet sfp1:ethernet",
     "WAN=ether1,bridge-WAN LAN=bridge1-LAN,bridge2-WiFi-corp,bridge3-WiFi-guest",
     "172.24.68.121/23>172.24.68.0/23@bridge-WAN 192.168.188.1/24>192.168.188.0/24@bridge1-LAN "
     "192.168.218.1/24>192.168.218.0/24@bridge2-WiFi-corp "
     "192.168.220.1/24>192.168.220.0/24@bridge3-WiFi-guest",
     // 6.x prints disabled=no for a running DHCP client; this one has none.
     "", "bridge-WAN route=yes/1 off", "0.0.0.0/0>172.24.68.1/1@main", "", "", 0, 0,
     "192.168.188.0/24 192.168.218.0/24 192.168.220.0/24", "bridge-WAN"},
    {"v7_multiwan_pcc_blocks.rsc", "7.8",
     "ether_ISP1:ethernet ether_ISP2:ethernet ether_ISP3:ethernet ether_LAN:ethernet", "",
     "192.168.31.1/24>192.168.31.0/24@ether_LAN", "",
     "ether_ISP1 route=yes/1 on ether_ISP2 route=yes/1 on ether_ISP3 route=yes/1 on",
     "0.0.0.0/0>192.168.248.2/1@main 0.0.0.0/0>192.168.122.1/2@main "
     "0.0.0.0/0>192.168.126.1/3@main",
     "ISP1_table ISP2_table ISP3_table", "", 18, 3, "", "ether_ISP1 ether_ISP2 ether_ISP3"},
    {"v6_pppoe_cp1251_scripts.rsc", "6.27",
     "bridge-local:bridge ether1-gateway:ethernet ether2-master-local:ethernet "
     "ether3-slave-local:ethernet ether4-slave-local:ethernet ether5-slave-local:ethernet "
     "pppoe-out1:pppoe-client pptp-in1:pptp-server wlan1:wireless Virtual:wireless",
     "",
     "192.168.1.1/24>192.168.1.0/24@ether2-master-local "
     "192.168.88.3/24>192.168.88.0/24@ether5-slave-local "
     "192.168.45.101/24>192.168.45.0/24@ether4-slave-local",
     "pppoe-out1@ether5-slave-local user=gagar15kv119d1 route=yes/1 on", "",
     "192.168.2.0/24>ether4-slave-local/1@main 192.168.88.0/24>ether5-slave-local/1@main "
     "192.168.100.0/24>pptp-in1/1@main",
     "", "", 0, 4, "", "ether5-slave-local"},
    {"v7_pppoe_server_isp.rsc", "7.2.1",
     "bridge1:bridge wlan1:wireless ether3:ethernet ether4:ethernet ether2:ethernet "
     "ether1:ethernet",
     "", "192.168.100.1/24>192.168.100.0/24@ether2", "", "ether1 route=yes/1 on", "", "", "", 0, 1,
     "", "ether1"},
    {"v7_wifi_dotted_props.rsc", "7.15.2",
     "bridge1:bridge wifi1:wifi wifi2:wifi ether1:ethernet ether2:ethernet ether3:ethernet "
     "ether4:ethernet ether5:ethernet",
     // The address has no length: a /32, on the network the export names.
     "WAN=wifi1 LAN=bridge1", "192.168.90.1>192.168.90.1/32@bridge1", "", "", "", "", "", 0, 0,
     "192.168.90.1/32", "wifi1"},
};

class FixtureTest : public ::testing::TestWithParam<Expected> {};

TEST_P(FixtureTest, ReadsWhatTheFileSays) {
    const Expected& e = GetParam();
    const ExportResult result = ReadExport(ReadFixture(e.file));
    ASSERT_TRUE(result.config) << result.refusal;
    EXPECT_FALSE(result.truncated);
    const RouterConfig& c = *result.config;
    EXPECT_EQ(c.version, e.version);
    EXPECT_EQ(Join(c.interfaces, [](const Interface& i) { return i.name + ":" + i.kind; }),
              e.interfaces);
    EXPECT_EQ(Join(c.interfaceLists,
                   [](const InterfaceList& l) {
                       std::string members;
                       for (const auto& m : l.members) {
                           members += (members.empty() ? "" : ",") + m;
                       }
                       return l.name + "=" + members;
                   }),
              e.lists);
    EXPECT_EQ(Join(c.addresses,
                   [](const Address& a) {
                       return a.address + ">" + a.Network() + "@" + std::string(a.interface);
                   }),
              e.addresses);
    EXPECT_EQ(Join(c.pppoeClients,
                   [](const PppoeClient& p) {
                       return p.name + "@" + p.interface + " user=" + p.user +
                              " route=" + YesNo(p.addDefaultRoute) + "/" +
                              std::to_string(p.defaultRouteDistance) +
                              (p.disabled ? " off" : " on");
                   }),
              e.pppoe);
    EXPECT_EQ(Join(c.dhcpClients,
                   [](const DhcpClient& d) {
                       return d.interface + " route=" + YesNo(d.addDefaultRoute) + "/" +
                              std::to_string(d.defaultRouteDistance) +
                              (d.disabled ? " off" : " on");
                   }),
              e.dhcp);
    EXPECT_EQ(Join(c.routes,
                   [](const Route& r) {
                       return r.dstAddress + ">" + r.gateway + "/" + std::to_string(r.distance) +
                              "@" + r.table;
                   }),
              e.routes);
    EXPECT_EQ(Join(c.routingTables, [](const std::string& t) { return t; }), e.tables);
    EXPECT_EQ(
        Join(c.fastTrack,
             [](const FastTrackRule& f) { return std::to_string(f.position) + ":" + f.chain; }),
        e.fasttrack);
    EXPECT_EQ(c.mangleRules.size(), e.mangle);
    EXPECT_EQ(c.masquerades.size(), e.masquerade);
    EXPECT_TRUE(c.tolvaneItems.empty());
    EXPECT_EQ(Join(LanNetworks(c), [](const std::string& n) { return n; }), e.lan);
    EXPECT_EQ(Join(WanCandidates(c, "WAN"), [](const WanCandidate& w) { return w.name; }), e.wan);
}

// Just enough of JSON to tell valid from not: objects, arrays, strings with
// escapes, numbers, true, false, null.
class JsonChecker {
public:
    explicit JsonChecker(std::string_view text) : text_(text) {}
    bool Valid() {
        Blank();
        if (!Value()) {
            return false;
        }
        Blank();
        return at_ == text_.size();
    }

private:
    void Blank() {
        while (at_ < text_.size() &&
               std::string_view(" \n\r\t").find(text_[at_]) != std::string_view::npos) {
            ++at_;
        }
    }
    bool Eat(char c) {
        Blank();
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    bool String() {
        if (!Eat('"')) {
            return false;
        }
        while (at_ < text_.size() && text_[at_] != '"') {
            if (static_cast<unsigned char>(text_[at_]) < 0x20) {
                return false;
            }
            if (text_[at_] == '\\') {
                ++at_;
                if (at_ < text_.size() && text_[at_] == 'u') {
                    at_ += 4;
                }
            }
            ++at_;
        }
        return Eat('"');
    }
    bool Value() {
        Blank();
        if (at_ >= text_.size()) {
            return false;
        }
        const char c = text_[at_];
        if (c == '{' || c == '[') {
            const char close = c == '{' ? '}' : ']';
            ++at_;
            if (Eat(close)) {
                return true;
            }
            do {
                if (c == '{' && (!String() || !Eat(':'))) {
                    return false;
                }
                if (!Value()) {
                    return false;
                }
            } while (Eat(','));
            return Eat(close);
        }
        if (c == '"') {
            return String();
        }
        for (const std::string_view word : {"true", "false", "null"}) {
            if (text_.substr(at_).starts_with(word)) {
                at_ += word.size();
                return true;
            }
        }
        const std::size_t start = at_;
        while (at_ < text_.size() &&
               (std::isdigit(static_cast<unsigned char>(text_[at_])) || text_[at_] == '-')) {
            ++at_;
        }
        return at_ > start;
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

TEST_P(FixtureTest, SummaryIsValidJsonWithTheDocumentedKeys) {
    const ExportResult result = ReadExport(ReadFixture(GetParam().file));
    ASSERT_TRUE(result.config);
    const std::string json = SummaryJson(*result.config, result.truncated);
    EXPECT_TRUE(JsonChecker(json).Valid()) << json;
    // The checker itself tells a broken summary from a whole one.
    for (const std::string_view broken : {R"({"a": [1,]})", R"({"a" 1})", "{\"a\": \"\x01\"}",
                                          R"({"a": 1})"
                                          "}"}) {
        EXPECT_FALSE(JsonChecker(broken).Valid()) << broken;
    }
    std::size_t at = 0;
    for (const char* key :
         {"format", "version", "truncated", "interfaces", "interface_lists", "addresses",
          "pppoe_clients", "dhcp_clients", "routes", "routing_tables", "address_lists", "fasttrack",
          "mangle_rules", "masquerade", "tolvane_items", "lan_networks", "wan_candidates"}) {
        const std::size_t found = json.find("\n  \"" + std::string(key) + "\": ", at);
        ASSERT_NE(found, std::string::npos) << key << " missing or out of order";
        at = found;
    }
    EXPECT_NE(json.find("\"version\": \"" + std::string(GetParam().version) + "\""),
              std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(RealExports, FixtureTest, ::testing::ValuesIn(kFixtures),
                         [](const auto& info) {
                             std::string name = info.param.file;
                             name = name.substr(0, name.find('.'));
                             return name;
                         });

// The multi-WAN export's mangle rules, in order, as its checks use them.
TEST(FixtureDetail, MangleRulesKeepOrderMarksAndPassthrough) {
    const auto c = ReadExport(ReadFixture("v7_multiwan_pcc_blocks.rsc")).config;
    ASSERT_TRUE(c);
    ASSERT_EQ(c->mangleRules.size(), 18u);
    const MangleRule& first = c->mangleRules[0];
    EXPECT_EQ(first.position, 1u);
    EXPECT_EQ(first.chain, "prerouting");
    EXPECT_EQ(first.action, "accept");
    const MangleRule& pcc = c->mangleRules[9];
    EXPECT_EQ(pcc.chain, "prerouting");
    EXPECT_EQ(pcc.action, "mark-connection");
    EXPECT_EQ(pcc.newConnectionMark, "ISP1");
    const MangleRule& last = c->mangleRules[17];
    EXPECT_EQ(last.action, "mark-routing");
    EXPECT_EQ(last.newRoutingMark, "ISP3_table");
    EXPECT_TRUE(last.passthrough);
    // The file wraps sections in { } blocks; those lines are kept, not used.
    std::size_t blocks = 0;
    for (const Item& item : c->items) {
        const std::string& command = c->commands[item.command];
        if (command == "{" || command == "}") {
            ++blocks;
            EXPECT_FALSE(item.used);
        }
    }
    EXPECT_EQ(blocks, 16u);
}

// The 6.x export prints passwords in clear, in properties and inside
// comments and scripts; none of them may reach anything the reader gives.
TEST(FixtureDetail, PasswordsOfASixExportReachNoOutput) {
    const std::string text = ReadFixture("v6_pppoe_cp1251_scripts.rsc");
    const std::vector<std::string> secrets = {"CsYFxzze", "89242729134St", "89144331872"};
    for (const auto& secret : secrets) {
        ASSERT_NE(text.find(secret), std::string::npos) << "the fixture holds " << secret;
    }
    const ExportResult result = ReadExport(text);
    ASSERT_TRUE(result.config);
    const std::string summary = SummaryJson(*result.config, result.truncated);
    ScriptRequest request;
    request.version = RouterOsVersion::V6;
    request.params.adslnum = "1";
    const FillResult filled = FillRequest(*result.config, request, {});
    std::string everything = summary;
    for (const FillChoice& choice : filled.choices) {
        everything += DescribeChoice(choice) + "\n";
    }
    for (const PppoeLogin& login : filled.request.logins) {
        everything += login.user + " " + login.password + "\n";
    }
    for (const auto& name : result.config->menus) {
        everything += name;
    }
    for (const auto& name : result.config->commands) {
        everything += name;
    }
    for (const auto& secret : secrets) {
        EXPECT_EQ(everything.find(secret), std::string::npos) << secret;
    }
    // The user name is no secret, and the filled-in login leaves the password empty.
    ASSERT_EQ(filled.request.logins.size(), 1u);
    EXPECT_EQ(filled.request.logins[0].user, "gagar15kv119d1");
    EXPECT_EQ(filled.request.logins[0].password, "");
}

// Cut anywhere, a real export reads without harm: inside a command the cut
// is reported, and what came before it is kept.
TEST(FixtureDetail, EveryCutOfAnExportReadsAndFlagsCutCommands) {
    const std::string text = ReadFixture("v7_defconf_rb2011.rsc");
    const std::size_t whole = ReadExport(text).config->items.size();
    // From the first menu line on: a header alone is no export.
    for (std::size_t cut = text.find("\n/") + 3; cut < text.size(); cut += 7) {
        const ExportResult result = ReadExport(std::string_view(text).substr(0, cut));
        ASSERT_TRUE(result.config) << cut;
        EXPECT_LE(result.config->items.size(), whole);
        const std::string_view before = std::string_view(text).substr(0, cut);
        // Cut just after a continuation backslash: the command is incomplete.
        if (before.ends_with("\\") || before.ends_with("\\\r")) {
            EXPECT_TRUE(result.truncated) << cut;
        }
    }
    // Inside the quoted comment of a filter rule.
    const std::size_t inQuote = text.find("\"defconf: drop invalid") + 5;
    EXPECT_TRUE(ReadExport(std::string_view(text).substr(0, inQuote)).truncated);
}

} // namespace
} // namespace tolvane::router

namespace tolvane::router {
namespace {

TEST(ReadExportFile, ReadsAFileRefusesWhatItCannotOpenAndWhatIsTooLarge) {
    const auto path = std::filesystem::path(TOLVANE_ROUTER_FIXTURES) / "v6_terse_crs125.rsc";
    const ExportResult fromFile = ReadExportFile(path.string());
    ASSERT_TRUE(fromFile.config) << fromFile.refusal;
    EXPECT_EQ(SummaryJson(*fromFile.config, false),
              SummaryJson(*ReadExport(testing::ReadFixture("v6_terse_crs125.rsc")).config, false));

    const ExportResult missing =
        ReadExportFile((path.parent_path() / "no-such-export.rsc").string());
    EXPECT_FALSE(missing.config);
    EXPECT_NE(missing.refusal.find("cannot be opened"), std::string::npos) << missing.refusal;

    // A sparse file past the limit: refused by its size, without reading it.
    const auto big = std::filesystem::temp_directory_path() / "tolvane-router-big-export.rsc";
    std::ofstream(big, std::ios::binary) << "# by RouterOS 7.1\n";
    std::filesystem::resize_file(big, kMaxExportBytes + 1);
    const ExportResult tooBig = ReadExportFile(big.string());
    std::filesystem::remove(big);
    EXPECT_FALSE(tooBig.config);
    EXPECT_NE(tooBig.refusal.find("64 MiB"), std::string::npos) << tooBig.refusal;
}

} // namespace
} // namespace tolvane::router
