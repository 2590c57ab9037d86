// RunScriptCommand as main calls it: exit codes and what reaches each stream.

#include "app/ScriptCommand.h"
#include "script/RouterOsScript.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tolvane {
namespace {

std::string ReadAll(std::FILE* file) {
    std::rewind(file);
    std::string bytes;
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        bytes.append(buffer, got);
    }
    return bytes;
}

std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Outcome {
    int rc;
    std::string out;
    std::string err;
};

Outcome RunCommand(const std::vector<std::string>& args) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    const int rc = RunScriptCommand(args, out, err);
    Outcome run{rc, ReadAll(out), ReadAll(err)};
    std::fclose(out);
    std::fclose(err);
    return run;
}

// A refusal: exit 2, nothing on standard output, one line on standard error
// that starts with the program's name and holds `message`.
void ExpectRefused(const std::vector<std::string>& args, const std::string& message) {
    const Outcome run = RunCommand(args);
    const std::string label = testing::PrintToString(args);
    EXPECT_EQ(run.rc, kExitUsage) << label;
    EXPECT_EQ(run.out, "") << label;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << label << ": " << run.err;
    EXPECT_EQ(run.err.rfind("tolvane-script: ", 0), 0u) << label << ": " << run.err;
    EXPECT_NE(run.err.find(message), std::string::npos) << label << ": " << run.err;
}

class ScriptCommandTest : public testing::Test {
protected:
    void SetUp() override {
        std::string name = (std::filesystem::temp_directory_path() / "tolvane-cli-XXXXXX").string();
        ASSERT_NE(mkdtemp(name.data()), nullptr);
        folder_ = name;
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // A logins file named `name` holding `bytes`, with `mode`.
    std::string Logins(const std::string& name, const std::string& bytes, mode_t mode = 0600) {
        const std::string path = (folder_ / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        chmod(path.c_str(), mode);
        return path;
    }

    std::filesystem::path folder_;
};

// Each refusal in one place: exit 2, one line on the error stream naming the
// problem, nothing on the output stream.
TEST_F(ScriptCommandTest, RefusalsExit2WithOneLineAndNoOutput) {
    const std::string empty = Logins("empty", "");
    const std::string blank = Logins("blank", "\n  \n\t\r\n");
    const std::string bomOnly = Logins("bom", "\xEF\xBB\xBF\n");
    const std::string comments = Logins("comments", "# user password\n#\n");
    const std::string open = Logins("open", "a 1\nb 2\nc 3\n", 0640);
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--ros", "7", "--mode", "pcc", "--logins", empty}, empty + " holds 0 logins for 3 lines"},
        {{"--ros", "6", "--mode", "nth", "--logins", blank}, blank + " holds 0 logins for 3 lines"},
        {{"--ros", "7", "--mode", "nth", "--adslnum", "1", "--logins", bomOnly},
         bomOnly + " holds 0 logins for 1 line"},
        {{"--ros", "7", "--undo", "--adslnum", "2", "--logins", comments},
         comments + " holds 0 logins for 2 lines"},
        {{"--ros", "7", "--mode", "nth", "--logins", open},
         open + " has mode 0640: others may read or change the passwords in it; chmod 600 it"},
        {{"--mode", "nth", "-o=x"}, "-o takes its value without \"=\""},
        {{"--ros", "7", "--undo=1"}, "--undo takes no value"},
        {{"--help=all"}, "--help takes no value"},
        {{"--ros", "7", "--mode", "nth", "--weights", "01,1,1"},
         "--weights: \"01\" is not a weight from 1 to 16"},
        {{"--ros", "7", "--mode", "nth", "--adslnum", "03"},
         "line count (adslnum): \"03\" is not a whole number from 1 to 64"},
        {{"--mode", "nth", "--wan-interfaces", "ether2,ether3,ether4"},
         "--wan-interfaces needs --ros 6 or 7"},
        // A kept uplink is none of the lines, named by its value.
        {{"--ros", "7", "--mode", "nth", "--adslnum", "2", "--wan-interfaces", "ether2,ether3",
          "--keep-uplinks", "ether1,ether3"},
         "kept uplinks (keep-uplinks): \"ether3\" is line 2's WAN interface; an uplink kept "
         "outside the balancing is none of the lines'"},
        {{"--ros", "6", "--mode", "nth", "--adslnum", "1", "--keep-uplinks", "ADSL-1"},
         "\"ADSL-1\" is line 1's PPPoE client"},
        // --uplinks: split by the options, counted and read by the generator.
        {{"--ros", "7", "--mode", "nth", "--uplinks", "pppoe:ether2,pppoe:ether3"},
         "uplinks: 2 given for 3 lines; give one per line"},
        {{"--ros", "7", "--undo", "--adslnum", "1", "--uplinks", "dhcp:ether1,dhcp:ether2"},
         "uplinks: 2 given for 1 line; give one per line"},
        {{"--ros", "7", "--mode", "nth", "--adslnum", "2", "--uplinks", "dhcp:ether1,dhcp:ether1"},
         "uplinks: line 2's DHCP port \"ether1\" is line 1's DHCP port too"},
        // Text that is no uplink, refused where the generator would come to it.
        {{"--ros", "7", "--mode", "nth", "--uplinks", "lte:lte1,pppoe:ether2"},
         "uplinks: 2 given for 3 lines; give one per line"},
        {{"--ros", "7", "--mode", "nth", "--adslnum", "2", "--lanip", "10.0.0.1/24", "--uplinks",
          "lte:lte1,pppoe:ether2"},
         "LAN (lanip): "},
        {{"--ros", "7", "--status", "--adslnum", "2", "--uplinks", "dhcp:,lte:lte1"},
         "uplinks: line 1: \"dhcp:\" names no port"},
        {{"--ros", "7", "--undo", "--adslnum", "2", "--uplinks", "dhcp:ether1,static:ether5"},
         "uplinks: line 2: \"static:ether5\" names no port and gateway"},
        {{"--ros", "7", "--mode", "pcc", "--adslnum", "2", "--uplinks", "dhcp:ether1,dhcp:ether2",
          "--weights", "0,0"},
         "weights: every line has weight 0"},
        {{"--ros", "7", "--mode", "nth", "--adslnum", "2", "--probes",
          "1.1.1.1+9.9.9.9+8.8.4.4,8.8.8.8"},
         "probe hosts: line 1: \"1.1.1.1+9.9.9.9+8.8.4.4\" names more than two hosts"},
        {{"--ros", "7", "--mode", "nth", "--adslnum", "2", "--probes", "1.1.1.1+9.9.9.9,9.9.9.9"},
         "probe hosts: line 2: \"9.9.9.9\" is line 1's probe too"},
    };
    for (const auto& c : cases) {
        ExpectRefused(c.args, c.message);
    }
    EXPECT_FALSE(std::filesystem::exists("x")) << "-o=x wrote a file";
    EXPECT_FALSE(std::filesystem::exists("=x")) << "-o=x wrote a file";
}

// A BOM and comments change nothing in the script; without them the BOM would
// have become part of the first user name.
TEST_F(ScriptCommandTest, BomAndCommentsAreNotLogins) {
    const std::string plain = Logins("plain", "first@isp s3cret\nsecond@isp pw\n");
    const std::string dressed = Logins(
        "dressed", "\xEF\xBB\xBF# line 1\r\nfirst@isp s3cret\r\n\r\n# line 2\r\nsecond@isp pw\r\n");
    const std::vector<std::string> base = {"--ros",     "7", "--mode",  "pcc",
                                           "--adslnum", "2", "--logins"};
    auto args = base;
    args.push_back(plain);
    const Outcome want = RunCommand(args);
    ASSERT_EQ(want.rc, 0) << want.err;
    ASSERT_NE(want.out.find("user=\"first@isp\" password=s3cret "), std::string::npos) << want.out;
    args.back() = dressed;
    const Outcome got = RunCommand(args);
    EXPECT_EQ(got.rc, 0) << got.err;
    EXPECT_EQ(got.out, want.out);
    EXPECT_EQ(got.err, "");
}

TEST_F(ScriptCommandTest, HelpAndVersionGoToOutput) {
    const Outcome help = RunCommand({"--help"});
    EXPECT_EQ(help.rc, 0);
    EXPECT_NE(help.out.find("--wan-interfaces"), std::string::npos);
    EXPECT_EQ(help.err, "");
    const Outcome version = RunCommand({"--version"});
    EXPECT_EQ(version.rc, 0);
    EXPECT_EQ(version.out, "1.0.0.0\n");
}

// Help and version that cannot be written whole are a failed run, as a script is.
TEST_F(ScriptCommandTest, HelpAndVersionOnAFullOutputFail) {
    for (const char* option : {"--help", "--version"}) {
        std::FILE* full = std::fopen("/dev/full", "w");
        if (full == nullptr) {
            GTEST_SKIP() << "no /dev/full";
        }
        std::FILE* err = std::tmpfile();
        EXPECT_EQ(RunScriptCommand({option}, full, err), kExitWriteFailed) << option;
        std::fclose(full);
        EXPECT_EQ(ReadAll(err), "tolvane-script: cannot write to standard output\n") << option;
        std::fclose(err);
    }
}

TEST_F(ScriptCommandTest, OutputOptionWritesTheFileAndNothingElse) {
    const std::string target = (folder_ / "script.rsc").string();
    const Outcome toFile = RunCommand({"--ros", "6", "--mode", "nth", "-o" + target});
    EXPECT_EQ(toFile.rc, 0) << toFile.err;
    EXPECT_EQ(toFile.out, "");
    const Outcome toStream = RunCommand({"--ros", "6", "--mode", "nth", "-o", "-"});
    std::ifstream file(target, std::ios::binary);
    const std::string written{std::istreambuf_iterator<char>(file), {}};
    EXPECT_EQ(written, toStream.out);
    EXPECT_FALSE(written.empty());
}

const std::string kDefconf = TOLVANE_ROUTER_FIXTURES "/v7_defconf_rb2011.rsc";
const std::string kApplied = TOLVANE_CLI_FIXTURES "/v7_defconf_applied.rsc";
// A 6.x export whose PPPoE client and users carry their passwords in clear.
const std::string kClearPasswords = TOLVANE_ROUTER_FIXTURES "/v6_pppoe_cp1251_scripts.rsc";

// With an export: what is filled in and found goes to the error stream, the
// script (or with --check the findings alone) to the output stream; an error
// found means exit 1 and no script.
TEST_F(ScriptCommandTest, ExportFillsInChecksAndWritesTheScriptUnlessAnErrorIsFound) {
    const struct {
        std::vector<std::string> args;
        int rc;
        std::vector<std::string> out, err; // pieces each stream holds
        std::vector<std::string> notOut, notErr;
    } cases[] = {
        // A line on a bridge port: an error, no script.
        {{"--router-export", kDefconf, "--mode", "pcc", "--adslnum", "2", "--wan-interfaces",
          "ether1,ether2"},
         1,
         {},
         {"tolvane-script: from the export: version 7.x: the export is from RouterOS \"7.6\"\n",
          "tolvane-script: from the export: LAN \"192.168.88.0/24\": the networks of the addresses "
          "on the LAN interface list's interfaces\n",
          "\nerror[bridge-port]: line 2's WAN interface \"ether2\" is a port of the bridge "
          "\"bridge\"",
          "\nwarning[default-route]: the DHCP client on \"ether1\" adds a default route",
          "\nnote[fasttrack]: FastTrack is on (filter rule 8, chain=\"forward\")",
          "\ntolvane-script: no script written: the router's export shows an error above\n"},
         {"tolvane"},
         {"WAN interface of line", "kept uplink"}},
        // The DHCP client's port, no line's, is kept; the lines stand behind
        // it and add no resolvers; the placeholder login is named.
        {{"--router-export", kDefconf, "--mode", "pcc", "--adslnum", "2", "--wan-interfaces",
          "sfp1,sfp2"},
         0,
         {"# tolvane for RouterOS 7.x: PPPoE lines 2",
          "\r\n# uplinks kept outside the balancing (--keep-uplinks): ether1; the lines' default "
          "routes in the main table stand behind theirs\r\n",
          "\r\n# lines that still need a PPPoE password: line 1, line 2\r\n",
          "\r\n# from the router's export: version 7.x: the export is from RouterOS "
          "\"7.6\"\r\n",
          "\r\n# from the router's export: LAN \"192.168.88.0/24\": ",
          "\r\n# from the router's export: kept uplink \"ether1\": its DHCP client adds a "
          "default route, which stays ahead of the lines'\r\n",
          ":error \"tolvane: there is no interface ether1 to keep outside the balancing; nothing "
          "was changed\"}",
          "add list=tolvane-lan address=192.168.88.0/24 ",
          "interface=sfp1 user=480917 password=480917 add-default-route=yes "
          "default-route-distance=2 use-peer-dns=no "},
         {"tolvane-script: from the export: kept uplink \"ether1\": its DHCP client adds a "
          "default route, which stays ahead of the lines'\n",
          "\ntolvane-script: warning: line 1: the PPPoE login is still the placeholder 480917",
          "\ntolvane-script: warning: line 2: the PPPoE login is still the placeholder 480917"},
         {"192.168.2.0/24", "use-peer-dns=yes max-mtu", "use-peer-dns=yes\r\n"},
         {"error["}},
        // What an option sets stays: no choice said, none noted, and the
        // checks see the request as given.
        {{"--router-export", kDefconf, "--mode", "nth", "--ros", "6", "--adslnum", "2", "--lanip",
          "10.1.0.0/24", "--wan-interfaces", "ether1,sfp1", "--no-wan-list"},
         0,
         {"# tolvane for RouterOS 6.x", "address=10.1.0.0/24 "},
         {"warning[version]: the script is for RouterOS 6.x, but the export is from RouterOS "
          "\"7.6\"",
          "warning[lan-mismatch]: the LAN prefix \"10.1.0.0/24\" is no network",
          "warning[lan-mismatch]: the router's LAN network \"192.168.88.0/24\" is missing"},
         {"from the router's export", "list=WAN"},
         {"from the export"}},
        // The router's own uplink is the line, used as it is, and shown;
        // its default route is the line's, no competitor.
        {{"--router-export", kDefconf, "--mode", "nth", "--adslnum", "1"},
         0,
         {"# from the router's export: uplink of line 1 \"dhcp:ether1\": the router's DHCP "
          "client on that port\r\n"},
         {"tolvane-script: from the export: uplink of line 1 \"dhcp:ether1\": the router's DHCP "
          "client on that port\n"},
         {"kept uplink"},
         {"error[", "default-route", "WAN interface of line"}},
        {{"--router-export", kDefconf, "--mode", "nth", "--adslnum", "3"},
         0,
         {"interface=WAN-3 "},
         {"tolvane-script: from the export: uplinks not filled in: 3 lines, but the router's "
          "uplinks and the ports free for a new PPPoE client are \"dhcp:ether1\"\n",
          "note[unknown-interface]: line 3's WAN interface \"WAN-3\" is only the default name, "
          "no port of the router; give the line's real port with --wan-interfaces or --uplinks\n"},
         {"# from the router's export: uplink of"},
         {"warning[unknown-interface]"}},
        // A name built from a given --adslface is the admin's own, so a
        // warning still.
        {{"--router-export", kDefconf, "--mode", "nth", "--adslnum", "3", "--adslface", "wan"},
         0,
         {"interface=wan3 "},
         {"warning[unknown-interface]: line 3's WAN interface \"wan3\" does not appear"},
         {},
         {"note[unknown-interface]"}},
        // An error: exit 1, the findings and why, no script.
        {{"--router-export", kApplied, "--mode", "pcc", "--adslnum", "2"},
         1,
         {},
         {"\nerror[already-applied]: the router already has 25 items tagged \"tolvane: \"",
          "error[name-taken]: the script adds the routing table \"tolvane-line-1\"",
          "\ntolvane-script: no script written: the router's export shows an error above\n"},
         {"tolvane", "/"},
         {}},
        // The router's PPPoE client is the line: no second client beside it,
        // no password asked for; that router has no WAN list, though.
        {{"--router-export", kClearPasswords, "--mode", "nth", "--adslnum", "1"},
         1,
         {},
         {"uplink of line 1 \"existing:pppoe-out1\": the router's PPPoE client \"pppoe-out1\", "
          "used as it is: its session stays up\n",
          "PPPoE user of line 1 \"gagar15kv119d1\": the user of the PPPoE client \"pppoe-out1\", "
          "which the line uses as it is; no password needed\n",
          "error[no-wan-list]: "},
         {"tolvane"},
         {"CsYFxzze", "89242729134St", "89144331872", "wan-busy", "default-route"}},
        // --check: the findings alone on the output stream, exit 1 on an error.
        {{"--router-export", kApplied, "--check"},
         1,
         {"error[already-applied]: ", "note[fasttrack]: "},
         {"tolvane-script: from the export: version 7.x"},
         {"tolvane-script", "from the export"},
         {"error["}},
        {{"--check", "--router-export", kDefconf, "--adslnum", "1"},
         0,
         {"note[fasttrack]: "},
         {"from the export: uplink of line 1 \"dhcp:ether1\""},
         {"error[", "#", "default-route"},
         {"warning["}},
        // No WAN list on that router: the script's check would stop, so
        // this is an error here too.
        {{"--router-export", kClearPasswords, "--check", "--wan-interfaces", "ether1", "--adslnum",
          "1"},
         1,
         {"warning[unknown-interface]: line 1's WAN interface \"ether1\"",
          "error[no-wan-list]: the interface list \"WAN\" does not exist"},
         {},
         {"CsYFxzze", "89242729134St", "89144331872"},
         {"CsYFxzze", "89242729134St", "89144331872"}},
        // --summary: JSON, no password.
        {{"--router-export", kClearPasswords, "--summary"},
         0,
         {"{\n  \"format\": 2,\n  \"version\": \"6.27\",", "\"user\": \"gagar15kv119d1\""},
         {},
         {"CsYFxzze", "89242729134St", "89144331872"},
         {"tolvane-script"}},
    };
    for (const auto& c : cases) {
        const Outcome run = RunCommand(c.args);
        const std::string label = testing::PrintToString(c.args);
        EXPECT_EQ(run.rc, c.rc) << label << "\n" << run.err;
        for (const std::string& piece : c.out) {
            EXPECT_NE(run.out.find(piece), std::string::npos) << label << ": no [" << piece << "]";
        }
        for (const std::string& piece : c.err) {
            EXPECT_NE(run.err.find(piece), std::string::npos)
                << label << ": no [" << piece << "] in\n"
                << run.err;
        }
        for (const std::string& piece : c.notOut) {
            EXPECT_EQ(run.out.find(piece), std::string::npos) << label << ": [" << piece << "]";
        }
        for (const std::string& piece : c.notErr) {
            EXPECT_EQ(run.err.find(piece), std::string::npos) << label << ": [" << piece << "]";
        }
    }
}

// A router that already dials two PPPoE lines: they become the two lines as
// they are, so the script can be pasted without a drop.
TEST_F(ScriptCommandTest, ARouterDialingTwoLinesIsBalancedWithItsOwnClients) {
    const std::string twoLines = TOLVANE_ROUTER_FIXTURES "/v7_defconf_two_pppoe.rsc";
    const Outcome check = RunCommand({"--check", "--router-export", twoLines, "--adslnum", "2"});
    EXPECT_EQ(check.rc, 0) << check.out << check.err;
    for (const char* piece :
         {"uplink of line 1 \"existing:pppoe-out1\"", "uplink of line 2 \"existing:pppoe-out2\"",
          "PPPoE user of line 2 \"bob@isp-b.example\""}) {
        EXPECT_NE(check.err.find(piece), std::string::npos) << piece << "\n" << check.err;
    }
    for (const char* piece : {"error[", "wan-busy", "name-taken", "default-route"}) {
        EXPECT_EQ(check.out.find(piece), std::string::npos) << piece << "\n" << check.out;
    }

    ScriptRequest probe;
    probe.version = RouterOsVersion::V7;
    probe.params.adslnum = "1";
    probe.uplinks = {{UplinkKind::Existing, "pppoe-out1", {}}};
    const FootprintResult described = DescribeScript(probe);
    if (described.error || described.footprint.lines.empty() ||
        !described.footprint.lines[0].pppoe.empty()) {
        GTEST_SKIP() << "the generator does not write existing: lines yet";
    }
    const Outcome script =
        RunCommand({"--router-export", twoLines, "--adslnum", "2", "--mode", "pcc"});
    EXPECT_EQ(script.rc, 0) << script.err;
    // Neither added, disabled nor removed; of their settings only the
    // default route and peer DNS change, their former values recorded first,
    // so main's order is the lines' and the undo gives them back.
    for (const char* verb : {"add", "disable", "remove"}) {
        const std::string command = std::string("/interface pppoe-client ") + verb;
        EXPECT_EQ(script.out.find(command), std::string::npos) << command;
    }
    for (const char* change :
         {"/interface pppoe-client set [find name=pppoe-out1] add-default-route=no "
          "use-peer-dns=yes\r\n",
          "/interface pppoe-client set [find name=pppoe-out2] add-default-route=no "
          "use-peer-dns=no\r\n",
          "source=\"/interface pppoe-client set [find name=pppoe-out2] add-default-route=yes\""}) {
        EXPECT_NE(script.out.find(change), std::string::npos) << change;
    }
}

// The status script takes its lines from the export as the script does; an
// export taken after the script was pasted is refused, its uplinks being the
// script's own.
TEST_F(ScriptCommandTest, TheStatusScriptTakesTheLinesOfTheExportTheScriptWasMadeFrom) {
    const std::string twoLines = TOLVANE_ROUTER_FIXTURES "/v7_defconf_two_pppoe.rsc";
    const Outcome status = RunCommand({"--status", "--router-export", twoLines, "--adslnum", "2"});
    ASSERT_EQ(status.rc, 0) << status.err;
    EXPECT_NE(status.err.find("uplink of line 2 \"existing:pppoe-out2\""), std::string::npos)
        << status.err;
    const Outcome given = RunCommand({"--status", "--ros", "7", "--adslnum", "2", "--uplinks",
                                      "existing:pppoe-out1,existing:pppoe-out2"});
    ASSERT_EQ(given.rc, 0) << given.err;
    EXPECT_EQ(status.out, given.out);
    EXPECT_NE(status.out.find(":put (\"2 | pppoe-out2 | \""), std::string::npos) << status.out;

    // The version is the export's when --ros is not given.
    const Outcome v6 =
        RunCommand({"--status", "--router-export", TOLVANE_ROUTER_FIXTURES "/v6_pppoe_client.rsc"});
    ASSERT_EQ(v6.rc, 0) << v6.err;
    EXPECT_EQ(v6.out.rfind("# tolvane status for RouterOS 6.x", 0), 0u) << v6.out;

    ExpectRefused({"--status", "--router-export", TOLVANE_CLI_FIXTURES "/v7_defconf_applied.rsc"},
                  "--status: the export already holds 25 items tagged \"tolvane: \"");
}

// An export that cannot be used, or a request the generator refuses, is a
// mistake on the command line: exit 2 and one line, before anything else is
// said.
TEST_F(ScriptCommandTest, ExportRefusalsExit2WithOneLine) {
    const std::string backup = Logins("router.backup", std::string("\x88\xAC\xA1\x00\x01", 5));
    const std::string bare = Logins("bare.rsc", "/ip address\nadd address=10.0.0.1/24 "
                                                "interface=bridge\n/interface bridge\nadd "
                                                "name=bridge\n");
    const std::string missing = (folder_ / "missing.rsc").string();
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--router-export", missing, "--summary"},
         "--router-export: " + missing + ": the file cannot be opened: "},
        {{"--router-export", backup, "--mode", "nth"},
         "--router-export: " + backup +
             ": this is a binary file (a zero byte at offset 3), not a RouterOS export"},
        {{"--router-export", bare, "--check"},
         "the export names no RouterOS 6.x or 7.x version; give --ros 6 or 7"},
        {{"--router-export", kDefconf, "--check", "--adslnum", "0"},
         "line count (adslnum): \"0\" is not a whole number"},
        {{"--router-export", kDefconf, "--mode", "nth", "--uplinks", "pppoe:ether1,dhcp:ether1",
          "--adslnum", "2"},
         "uplinks: line 2's DHCP port \"ether1\" is line 1's WAN port too"},
        {{"--router-export", kDefconf, "--mode", "nth", "--uplinks", "pppoe:ether1*9", "--adslnum",
          "9"},
         "--uplinks: \"pppoe:ether1*9\" asks for a count of sessions from 1 to 8"},
    };
    for (const auto& c : cases) {
        ExpectRefused(c.args, "tolvane-script: " + c.message);
    }
    // With --ros the same export is read, and only its LAN filled in.
    const Outcome given =
        RunCommand({"--router-export", bare, "--check", "--ros", "7", "--no-wan-list"});
    EXPECT_EQ(given.rc, 0) << given.err;
    EXPECT_NE(
        given.err.find("from the export: LAN \"10.0.0.0/24\": the networks of the addresses on "
                       "bridges"),
        std::string::npos)
        << given.err;
}

// -o naming a file the run reads is refused before anything is read or
// written, however it names it; the file stays as it was.
TEST_F(ScriptCommandTest, OutputThatIsAnInputIsRefusedAndLeftAlone) {
    const std::string text = FileBytes(kDefconf);
    const std::string copy = Logins("router.rsc", text);
    const std::string logins = Logins("logins.txt", "u1 p1\nu2 p2\n");
    const std::string link = (folder_ / "link.rsc").string();
    const std::string hard = (folder_ / "hard.rsc").string();
    std::filesystem::create_symlink(copy, link);
    std::filesystem::create_hard_link(copy, hard);
    const std::string relative = (folder_ / "." / "router.rsc").string();
    const struct {
        std::vector<std::string> args;
        const char* reads;
    } cases[] = {
        {{"-o", copy}, "--router-export"},
        {{"-o", relative}, "--router-export"},
        {{"-o", link}, "--router-export"},
        {{"-o", hard}, "--router-export"},
        {{"--logins", logins, "-o", logins}, "--logins"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--router-export", copy, "--mode", "pcc",
                                         "--adslnum",       "2"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        if (std::string(c.reads) == "--logins") {
            args[1] = kDefconf;
        }
        ExpectRefused(args, std::string(" is the file ") + c.reads + " reads");
        EXPECT_EQ(FileBytes(copy), text);
    }
    EXPECT_EQ(FileBytes(logins), "u1 p1\nu2 p2\n");
    // A new file, or another one, is written.
    const std::string other = (folder_ / "balance.rsc").string();
    EXPECT_EQ(
        RunCommand({"--router-export", copy, "--mode", "pcc", "--adslnum", "1", "-o", other}).rc,
        0);
    EXPECT_NE(FileBytes(other).find("# tolvane for RouterOS 7.x"), std::string::npos);
}

// A steering list is read whole, merged, and refused naming the rule and the
// line at fault; the undo reads none.
TEST_F(ScriptCommandTest, SteeringListsAreReadFromTheirFiles) {
    const std::string list = Logins("providerA.txt", "# A\n203.0.113.0/25\n203.0.113.128/25\n");
    const std::string bad = Logins("bad.txt", "203.0.113.0/24\n203.0.113.1/24\n");
    const std::string missing = (folder_ / "missing.txt").string();
    const Outcome run = RunCommand({"--ros", "7", "--mode", "pcc", "--adslnum", "2", "--steer",
                                    "1:@" + list, "--steer-from", "2:192.168.2.10"});
    EXPECT_EQ(run.rc, 0) << run.err;
    EXPECT_NE(run.out.find("/ip firewall address-list add list=tolvane-steer-1 "
                           "address=203.0.113.0/24 comment=\"tolvane: steer 1\"\r\n"),
              std::string::npos);
    EXPECT_NE(run.out.find("prefixes read 2, written 1"), std::string::npos);
    ExpectRefused({"--ros", "7", "--mode", "pcc", "--adslnum", "2", "--steer", "1:@" + missing},
                  "steering: rule 1 (--steer 1:...): cannot open " + missing);
    ExpectRefused({"--ros", "7", "--mode", "pcc", "--adslnum", "2", "--steer", "1:8.8.8.0/24",
                   "--steer-only", "2:@" + bad},
                  "steering: rule 2 (--steer-only 2:...): line 2 of \"" + bad +
                      "\": \"203.0.113.1/24\" is not a network");
    ExpectRefused(
        {"--ros", "7", "--mode", "pcc", "--adslnum", "2", "--steer", "1:@" + list, "-o", list},
        " is the file --steer reads");
    EXPECT_EQ(FileBytes(list), "# A\n203.0.113.0/25\n203.0.113.128/25\n");
    EXPECT_EQ(RunCommand({"--ros", "7", "--undo", "--adslnum", "2", "--steer", "1:@" + missing}).rc,
              0);
}

// What is refused about the file itself says why in words, and a value the
// export filled in that the generator refuses names the export's line.
TEST_F(ScriptCommandTest, RefusedExportsAndValuesNameTheirSource) {
    const std::string loopback =
        Logins("loopback.rsc", "# by RouterOS 7.16\n/interface bridge\nadd name=bridge\n"
                               "/ip address\nadd address=127.0.0.2/8 interface=bridge\n");
    const std::string control = Logins(
        "control.rsc", "# by RouterOS 7.16\n/interface list\nadd name=WAN\n"
                       "/interface ethernet\nset [ find default-name=ether1 ] name=\"e\\01x\"\n"
                       "/interface list member\nadd interface=\"e\\01x\" list=WAN\n");
    const std::string pppoe = Logins(
        "pppoe.rsc", "# by RouterOS 7.16\n/interface pppoe-client\n"
                     "add add-default-route=yes disabled=no interface=ether2 name=\"pp\\1Bx\" "
                     "user=u\n"
                     "add add-default-route=yes disabled=no interface=ether3 name=pp2 "
                     "user=u2\n");
    const std::string tolvaneScript = Logins("balance.rsc", [&] {
        const Outcome run = RunCommand({"--ros", "7", "--mode", "pcc", "--adslnum", "2"});
        return run.out;
    }());
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--router-export", folder_.string(), "--check"},
         "--router-export: " + folder_.string() + ": this is a folder, not a file"},
        {{"--router-export", "/dev/null", "--check"},
         "--router-export: /dev/null: this is a device, not a file"},
        {{"--router-export", tolvaneScript, "--check"},
         "--router-export: " + tolvaneScript +
             ": this is a script Tolvane wrote (line 1 is its header), not the router's export"},
        {{"--router-export", TOLVANE_ROUTER_FIXTURES "/../../../README.md", "--check"},
         "--router-export: " TOLVANE_ROUTER_FIXTURES
         "/../../../README.md: this is not a RouterOS export: line 3, "},
        {{"--router-export", loopback, "--check", "--adslnum", "1"},
         "--router-export " + loopback +
             ": /ip address, line 5: the value filled in from here is refused: "
             "\"127.0.0.0/8\" overlaps loopback"},
        {{"--router-export", control, "--check", "--adslnum", "1"},
         "--router-export " + control +
             ": /interface list member, line 3: the value filled in from here is refused: "
             "\"e\\x01x\" holds a control character; give --wan-interfaces"},
        {{"--router-export", pppoe, "--check", "--adslnum", "2"},
         "--router-export " + pppoe +
             ": /interface pppoe-client, line 3: the value filled in from here is refused: "
             "\"existing:pp\\x1Bx\" holds a control character; give --uplinks"},
    };
    for (const auto& c : cases) {
        ExpectRefused(c.args, "tolvane-script: " + c.message);
        EXPECT_EQ(RunCommand(c.args).err.find("--help"), std::string::npos);
    }
}

// Whatever a menu path or section name in the export holds, no control byte
// reaches a terminal: each shows escaped in the findings, the "from the
// export" lines and the summary.
TEST_F(ScriptCommandTest, HostileMenuAndSectionNamesReachTheTerminalEscaped) {
    const std::string title = "\x1B]0;owned\x07";
    const struct {
        const char* name;
        std::string exported;
        std::string shown; // what the terminal sees of it
    } exports[] = {
        // A tagged item in a menu whose path holds a terminal title sequence.
        {"menu", "/ip fire" + title + "wall mangle\nadd chain=prerouting comment=\"tolvane: x\"\n",
         "/ip fire\\x1B]0;owned\\x07wall mangle"},
        // A disabled WAN member declared in a section of that name.
        {"section",
         "/interface vl" + title +
             "an\nadd disabled=yes interface=ether1 name=v2 vlan-id=2\n"
             "/interface list\nadd name=WAN\n/interface list member\nadd interface=v2 list=WAN\n",
         "/interface vl\\x1B]0;owned\\x07an"},
        // Backspaces and a reverse line feed that would write over the line above.
        {"reverse-line-feed",
         "/interface vl\b\b\x1B"
         "Man\nadd disabled=yes interface=ether1 name=v2 vlan-id=2\n"
         "/interface list\nadd name=WAN\n/interface list member\nadd interface=v2 list=WAN\n",
         "/interface vl\\x08\\x08\\x1BMan"},
    };
    const auto rawControl = [](const std::string& text, bool crlf) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            const auto c = static_cast<unsigned char>(text[i]);
            const bool lineEnd =
                c == '\n' || (crlf && c == '\r' && i + 1 < text.size() && text[i + 1] == '\n');
            if ((c < 0x20 && c != '\t' && !lineEnd) || c == 0x7F) {
                return true;
            }
        }
        return false;
    };
    for (const auto& e : exports) {
        const std::string path =
            Logins(std::string(e.name) + ".rsc",
                   "# by RouterOS 7.16\n" + e.exported + "/ip dhcp-client\nadd interface=ether1\n");
        const struct {
            std::vector<std::string> args;
            bool script; // stdout is a script, whose lines end in CR LF
        } runs[] = {
            {{"--router-export", path, "--check", "--mode", "nth", "--adslnum", "2"}, false},
            {{"--router-export", path, "--summary"}, false},
            {{"--router-export", path, "--mode", "nth", "--adslnum", "2"}, true},
        };
        for (const auto& r : runs) {
            const Outcome run = RunCommand(r.args);
            const std::string label = std::string(e.name) + " " + r.args[2];
            EXPECT_FALSE(rawControl(run.out, r.script)) << label << ": " << run.out;
            EXPECT_FALSE(rawControl(run.err, false)) << label << ": " << run.err;
            if (r.args[2] != "--summary") {
                EXPECT_NE((run.out + run.err).find(e.shown), std::string::npos)
                    << label << ": " << run.out << run.err;
            }
        }
    }
}

// Past twenty findings of one kind, one line gives how many more.
TEST_F(ScriptCommandTest, ManyFindingsOfOneKindAreSummedUp) {
    std::string text = "# by RouterOS 7.16\n/interface list\nadd name=WAN\n/ip firewall mangle\n";
    for (int i = 0; i < 25; ++i) {
        text += "add action=mark-routing chain=prerouting new-routing-mark=m" + std::to_string(i) +
                "\n";
    }
    const std::string path = Logins("mangle.rsc", text);
    const Outcome run = RunCommand({"--router-export", path, "--check", "--adslnum", "1",
                                    "--wan-interfaces", "ether1", "--lanip", "10.0.0.0/24"});
    EXPECT_EQ(run.rc, 0) << run.err;
    std::size_t lines = 0;
    for (std::size_t at = run.out.find("warning[mangle-first]: "); at != std::string::npos;
         at = run.out.find("warning[mangle-first]: ", at + 1)) {
        ++lines;
    }
    EXPECT_EQ(lines, 21u) << run.out;
    EXPECT_NE(run.out.find("warning[mangle-first]: 5 more like the 20 above (25 in all)\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("mangle rule 20 "), std::string::npos);
    EXPECT_EQ(run.out.find("mangle rule 21 "), std::string::npos);
}

} // namespace
} // namespace tolvane
