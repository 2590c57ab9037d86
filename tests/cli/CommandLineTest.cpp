// tolvane-script's option and logins parsers, case by case.

#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tolvane {
namespace {

std::string Joined(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items) {
        text += (text.empty() ? "" : "|") + item;
    }
    return text;
}

// Every field the options set, as "key=value " pieces a case can look for.
std::string Summary(const ScriptOptions& options) {
    const ScriptRequest& r = options.request;
    const char* versions[] = {"3", "6", "7"};
    std::string weights;
    for (const int weight : r.weights) {
        weights += (weights.empty() ? "" : ",") + std::to_string(weight);
    }
    std::string logins;
    for (const PppoeLogin& login : r.logins) {
        logins += (logins.empty() ? "" : "|") + login.user + "/" + login.password;
    }
    const char* actions[] = {"script", "undo", "check", "summary", "help", "version"};
    const router::ExplicitFields& g = options.given;
    const std::string given = std::string(g.version ? "v" : "") + (g.lan ? "l" : "") +
                              (g.wanList ? "w" : "") + (g.wanInterfaces ? "i" : "") +
                              (g.pppoeUsers ? "u" : "") + (g.keepUplinks ? "k" : "");
    return std::string("action=") + actions[static_cast<int>(options.action)] +
           " mode=" + (r.mode == BalanceMode::Pcc ? "pcc" : "nth") +
           " ros=" + versions[static_cast<int>(r.version)] + " uplinks=" + Joined(options.uplinks) +
           " adslname=" + r.params.adslname + " adslnum=" + r.params.adslnum +
           " adslvmip=" + r.params.adslvmip + " adslface=" + r.params.adslface +
           " lanip=" + r.params.lanip + " logins=" + logins + " weights=" + weights +
           " wan=" + Joined(r.wanInterfaces) + " names=" + Joined(r.pppoeNames) +
           " probes=" + Joined(r.probes) + " keep=" + Joined(r.keepUplinks) +
           " wanList=" + r.wanList + " direct=" + r.direct +
           " loginsPath=" + options.loginsPath.value_or("(none)") + " output=" + options.output +
           " export=" + options.exportPath.value_or("(none)") + " given=" + given + " ";
}

struct Accepted {
    std::vector<std::string> args;
    std::vector<std::string> pieces; // each "key=value", matched up to the next blank
};

TEST(ParseScriptOptions, FillsTheRequest) {
    const Accepted cases[] = {
        {{"--mode", "nth"},
         {"action=script", "mode=nth", "ros=3", "adslname=ADSL-", "adslnum=3", "adslface=WAN-",
          "logins=480917/480917", "wanList=WAN", "loginsPath=(none)", "output="}},
        {{"--mode", "PCC"}, {"mode=pcc"}},
        {{"--mode=Nth"}, {"mode=nth"}},
        {{"--mode", "nth", "--adslname=-x"}, {"adslname=-x"}},
        {{"--mode", "nth", "--adslname="}, {"adslname= "}},
        {{"--mode", "nth", "--adslname", ""}, {"adslname= "}},
        {{"--mode", "nth", "--lanip", "-"}, {"lanip=-"}},
        {{"--mode", "nth", "--adslnum", "07"}, {"adslnum=07"}}, // the generator refuses it
        {{"--mode", "nth", "-o", "-"}, {"output=-"}},
        {{"--mode", "nth", "-o-"}, {"output=-"}},
        {{"--mode", "nth", "-oscript.rsc"}, {"output=script.rsc"}},
        {{"--mode", "nth", "--output=a=b"}, {"output=a=b"}},
        {{"--mode", "nth", "--pppoe-user", "me", "--pppoe-password", "p w"}, {"logins=me/p w "}},
        {{"--mode", "nth", "--"}, {"mode=nth"}},
        {{"--undo", "--ros", "6"}, {"action=undo", "ros=6", "logins= "}},
        {{"--undo", "--undo", "--ros", "7"}, {"action=undo"}},
        {{"--help", "--bogus"}, {"action=help"}},
        {{"--mode", "nth", "-h"}, {"action=help"}},
        {{"--version", "--mode", "foo"}, {"action=version"}},
        {{"--ros", "7", "--mode", "pcc", "--adslnum", "2", "--weights", "2,1"},
         {"ros=7", "weights=2,1", "logins= ", "wan= ", "wanList=WAN"}},
        {{"--ros", "6", "--mode", "nth", "--logins", "-"}, {"loginsPath=-"}},
        {{"--ros", "7", "--mode", "nth", "--wan-interfaces", "ether2,ether5,vlan6"},
         {"wan=ether2|ether5|vlan6 "}},
        {{"--ros", "7", "--mode", "nth", "--wan-interfaces", " ether2 ,\tsfp1"},
         {"wan=ether2|sfp1 "}},
        {{"--ros", "6", "--mode", "nth", "--wan-interfaces=ether2"}, {"wan=ether2 "}},
        {{"--ros", "7", "--mode", "nth", "--pppoe-names", "a,b,c"}, {"names=a|b|c "}},
        {{"--ros", "7", "--mode", "nth", "--probes", "1.1.1.1,8.8.8.8"},
         {"probes=1.1.1.1|8.8.8.8 "}},
        {{"--ros", "7", "--mode", "nth", "--probes", "1.1.1.1+9.9.9.9,8.8.8.8+208.67.222.222"},
         {"probes=1.1.1.1+9.9.9.9|8.8.8.8+208.67.222.222 "}},
        {{"--ros", "6", "--mode", "nth", "--keep-uplinks", "ether1, lte1"},
         {"keep=ether1|lte1 ", "given=vk "}},
        {{"--router-export", "r.rsc", "--mode", "nth", "--keep-uplinks", "lte1"},
         {"keep=lte1 ", "given=k "}},
        // Uplinks: split and passed on; each item's syntax is the generator's.
        {{"--ros", "7", "--mode", "pcc", "--adslnum", "4", "--uplinks",
          "pppoe:ether2, existing:pppoe-out1,dhcp:ether1,static:ether5@198.51.100.1"},
         {"uplinks=pppoe:ether2|existing:pppoe-out1|dhcp:ether1|static:ether5@198.51.100.1 ",
          "wan= "}},
        {{"--ros", "7", "--mode", "nth", "--adslnum", "2", "--uplinks", "bogus,:"},
         {"uplinks=bogus|: "}},
        // N sessions on one port; a star elsewhere is the generator's to refuse.
        {{"--ros", "7", "--mode", "pcc", "--adslnum", "5", "--uplinks",
          "pppoe:ether1*3,dhcp:ether5*2,pppoe:ether2*1"},
         {"uplinks=pppoe:ether1|pppoe:ether1|pppoe:ether1|dhcp:ether5*2|pppoe:ether2 "}},
        {{"--router-export", "r.rsc", "--mode", "nth", "--uplinks", "a,b,c"},
         {"uplinks=a|b|c ", "given=i "}},
        {{"--ros", "7", "--undo", "--uplinks", "dhcp:ether1,dhcp:ether2,dhcp:ether3"},
         {"action=undo", "uplinks=dhcp:ether1|dhcp:ether2|dhcp:ether3 "}},
        // The undo takes the export's version, and says what it will give back.
        {{"--undo", "--router-export", "r.rsc"}, {"action=undo", "export=r.rsc", "given= "}},
        // Counted against the line count by the generator, as the weights are.
        {{"--ros", "7", "--mode", "nth", "--adslnum", "2", "--uplinks", "dhcp:ether1"},
         {"uplinks=dhcp:ether1 "}},
        // A weight of 0 (a backup line) is the generator's to take or refuse.
        {{"--ros", "7", "--mode", "nth", "--weights", "2,1,0"}, {"weights=2,1,0 "}},
        {{"--ros", "7", "--mode", "nth", "--wan-list", "uplinks"}, {"wanList=uplinks "}},
        {{"--ros", "7", "--mode", "nth", "--no-wan-list"}, {"wanList= "}},
        {{"--ros", "6", "--mode", "nth", "--direct", "10.8.0.0/24 172.20.0.0/16"},
         {"direct=10.8.0.0/24 172.20.0.0/16 "}},
        {{"--ros", "6", "--mode", "nth", "--direct="}, {"direct= "}},
        // With an export: 7.x until its header says otherwise, and each value
        // an option sets is one the export must leave alone.
        {{"--router-export", "r.rsc", "--mode", "pcc"},
         {"action=script", "ros=7", "export=r.rsc", "given= ", "logins= ", "wanList=WAN"}},
        {{"--router-export", "r.rsc", "--mode", "pcc", "--ros", "6", "--lanip", "10.0.0.0/8",
          "--wan-list", "up", "--wan-interfaces", "a,b,c", "--logins", "l"},
         {"ros=6", "given=vlwiu "}},
        {{"--router-export", "r.rsc", "--mode", "nth", "--no-wan-list"}, {"given=w "}},
        {{"--router-export", "r.rsc", "--mode", "nth", "--adslface", "ether"}, {"given=i "}},
        {{"--router-export", "r.rsc", "--mode", "nth", "--weights", "2,1,1", "-o", "x.rsc"},
         {"weights=2,1,1", "output=x.rsc", "given= "}},
        // --check needs no mode; --summary nothing but the export.
        {{"--router-export", "r.rsc", "--check"}, {"action=check", "mode=nth", "ros=7"}},
        {{"--check", "--router-export=r.rsc", "--mode", "pcc", "--adslnum", "2"},
         {"action=check", "mode=pcc", "adslnum=2"}},
        {{"--summary", "--router-export", "r.rsc"},
         {"action=summary", "export=r.rsc", "wanList=WAN "}},
        {{"--summary", "--router-export", "r.rsc", "--wan-list", "up", "-o", "s.json"},
         {"action=summary", "wanList=up ", "output=s.json"}},
        {{"--summary", "--router-export", "r.rsc", "--no-wan-list"}, {"wanList= "}},
    };
    for (const Accepted& c : cases) {
        const std::string summary = Summary(ParseScriptOptions(c.args));
        for (const std::string& piece : c.pieces) {
            const bool whole = piece.back() == ' ';
            const std::size_t at = summary.find(piece);
            const bool found = at != std::string::npos &&
                               (whole || summary[at + piece.size()] == ' ') &&
                               (at == 0 || summary[at - 1] == ' ');
            EXPECT_TRUE(found) << testing::PrintToString(c.args) << ": no [" << piece << "] in "
                               << summary;
        }
    }
}

struct Refused {
    std::vector<std::string> args;
    std::string message;
};

TEST(ParseScriptOptions, RefusesWithOneMessage) {
    const Refused cases[] = {
        {{}, "--mode is required: nth or pcc"},
        {{"--adslname", "x"}, "--mode is required: nth or pcc"},
        {{"--mode"}, "--mode needs a value: nth or pcc"},
        {{"--ros"}, "--ros needs a value: 3, 6 or 7"},
        {{"--mode", "nth", "--adslname"}, "--adslname needs a value"},
        {{"--mode", "foo"}, "--mode: \"foo\" is not nth or pcc"},
        {{"--mode", "NTHX"}, "--mode: \"NTHX\" is not nth or pcc"},
        {{"--mode="}, "--mode: \"\" is not nth or pcc"},
        {{"--mode", "foo", "--help"}, "--mode: \"foo\" is not nth or pcc"},
        {{"--ros", "5", "--mode", "nth"}, "--ros: \"5\" is not 3, 6 or 7"},
        {{"--mod", "pcc"}, "unknown option --mod"},
        {{"--mod=pcc"}, "unknown option --mod"},
        {{"--mode", "nth", "-x"}, "unknown option -x"},
        {{"--mode", "nth", "-hx"}, "unknown option -hx"},
        {{"--mode", "nth", "stray"}, "unexpected argument \"stray\""},
        {{"--mode", "nth", "-"}, "unexpected argument \"-\""},
        {{"--mode", "nth", "--", "--adslname"}, "unexpected argument \"--adslname\""},
        {{"--mode", "nth", "--adslname", "--adslface=x"},
         "--adslname needs a value, not the option --adslface=x; write --adslname=VALUE for a "
         "value that starts with -"},
        {{"--mode", "nth", "--pppoe-password", "--help"},
         "--pppoe-password needs a value, not the option --help; write --pppoe-password=VALUE "
         "for a value that starts with -"},
        {{"--mode", "nth", "-o", "-x"},
         "-o needs a value, not the option -x; write --output=VALUE for a value that starts "
         "with -"},
        {{"--mode", "nth", "--adslnum", "-5"},
         "--adslnum needs a value, not the option -5; write --adslnum=VALUE for a value that "
         "starts with -"},
        {{"--mode", "nth", "--adslname", "a", "--adslname", "b"},
         "--adslname is given twice, \"a\" and \"b\"; give it once"},
        {{"--mode", "nth", "-o", "a", "--output", "b"},
         "--output is given twice, \"a\" and \"b\"; give it once"},
        {{"--mode", "nth", "-o", ""}, "--output needs a file name; - is standard output"},
        {{"--mode", "nth", "--output="}, "--output needs a file name; - is standard output"},
        // Options that are flags take no value.
        {{"--ros", "6", "--undo=yes"}, "--undo takes no value"},
        {{"--ros", "6", "--undo="}, "--undo takes no value"},
        {{"--help=x"}, "--help takes no value"},
        {{"--version=1"}, "--version takes no value"},
        {{"--ros", "7", "--mode", "nth", "--no-wan-list=1"}, "--no-wan-list takes no value"},
        // "-o=x" is neither a file "=x" nor a guess at "x".
        {{"--mode", "nth", "-o=x"}, "-o takes its value without \"=\": write -o x or --output=x"},
        {{"--mode", "nth", "-o="}, "-o takes its value without \"=\": write -o  or --output="},
        // Weights: digits as the line count takes them.
        {{"--ros", "6", "--mode", "nth", "--weights", "1,x,1"},
         "--weights: \"x\" is not a weight from 1 to 16, or 0 for a backup line; give them as "
         "2,1,1"},
        {{"--ros", "6", "--mode", "nth", "--weights", "1,,1"},
         "--weights: \"\" is not a weight from 1 to 16, or 0 for a backup line; give them as "
         "2,1,1"},
        {{"--ros", "6", "--mode", "nth", "--weights", "01,1"},
         "--weights: \"01\" is not a weight from 1 to 16, or 0 for a backup line; give them as "
         "2,1,1"},
        {{"--ros", "6", "--mode", "nth", "--weights", "00"},
         "--weights: \"00\" is not a weight from 1 to 16, or 0 for a backup line; give them as "
         "2,1,1"},
        {{"--ros", "6", "--mode", "nth", "--weights", "2, 1"},
         "--weights: \" 1\" is not a weight from 1 to 16, or 0 for a backup line; give them as "
         "2,1,1"},
        {{"--ros", "6", "--mode", "nth", "--weights", "123"},
         "--weights: \"123\" is not a weight from 1 to 16, or 0 for a backup line; give them as "
         "2,1,1"},
        // What 3.x has no place for.
        {{"--mode", "nth", "--weights", "1,1,1"}, "--weights needs --ros 6 or 7"},
        {{"--ros", "3", "--mode", "nth", "--logins", "x"}, "--logins needs --ros 6 or 7"},
        {{"--ros", "3", "--undo"}, "--undo needs --ros 6 or 7"},
        {{"--mode", "nth", "--wan-interfaces", "ether2,ether3,ether4"},
         "--wan-interfaces needs --ros 6 or 7"},
        {{"--mode", "nth", "--pppoe-names", "a,b,c"}, "--pppoe-names needs --ros 6 or 7"},
        {{"--mode", "nth", "--probes", "1.1.1.1"}, "--probes needs --ros 6 or 7"},
        {{"--mode", "nth", "--wan-list", "WAN"}, "--wan-list needs --ros 6 or 7"},
        {{"--mode", "nth", "--no-wan-list"}, "--no-wan-list needs --ros 6 or 7"},
        {{"--mode", "nth", "--direct", "10.8.0.0/24"}, "--direct needs --ros 6 or 7"},
        {{"--mode", "nth", "--keep-uplinks", "ether1"}, "--keep-uplinks needs --ros 6 or 7"},
        {{"--ros", "7", "--mode", "nth", "--pppoe-password", "x"},
         "--pppoe-user and --pppoe-password are for --ros 3; give each line's login in --logins "
         "FILE"},
        {{"--ros", "6", "--mode", "nth", "--logins="},
         "--logins needs a file name; - is standard input"},
        // Lists: an empty item, named by its place.
        {{"--ros", "7", "--mode", "nth", "--wan-interfaces", "ether2,,ether4"},
         "--wan-interfaces: item 2 is empty; give them as ether2,ether5"},
        {{"--ros", "7", "--mode", "nth", "--wan-interfaces="},
         "--wan-interfaces: item 1 is empty; give them as ether2,ether5"},
        {{"--ros", "7", "--mode", "nth", "--pppoe-names", "a, "},
         "--pppoe-names: item 2 is empty; give them as pppoe-out1,pppoe-out2"},
        {{"--ros", "7", "--mode", "nth", "--probes", ",1.1.1.1"},
         "--probes: item 1 is empty; give them as 1.1.1.1,8.8.8.8"},
        {{"--ros", "7", "--mode", "nth", "--keep-uplinks", "ether1,"},
         "--keep-uplinks: item 2 is empty; give them as ether1,lte1"},
        // --wan-interfaces is the short form of --uplinks: one or the other.
        {{"--ros", "7", "--mode", "nth", "--uplinks", "dhcp:ether1,pppoe:ether2,pppoe:ether3",
          "--wan-interfaces", "ether1,ether2,ether3"},
         "--uplinks and --wan-interfaces: give one of them; --wan-interfaces ether2,ether3 is "
         "short for --uplinks pppoe:ether2,pppoe:ether3"},
        {{"--ros", "7", "--mode", "nth", "--uplinks", "dhcp:ether1,,dhcp:ether3"},
         "--uplinks: item 2 is empty; give them as pppoe:ether2,existing:pppoe-out1"},
        {{"--ros", "7", "--mode", "nth", "--uplinks"},
         "--uplinks needs a list such as pppoe:ether2,existing:pppoe-out1"},
        {{"--mode", "nth", "--uplinks", "pppoe:ether2,pppoe:ether3,pppoe:ether4"},
         "--uplinks needs --ros 6 or 7"},
        {{"--router-export", "r.rsc", "--summary", "--uplinks", "dhcp:ether1"},
         "--summary prints what the export holds and takes no --uplinks"},
        // One action at a time.
        {{"--ros", "7", "--undo", "--check", "--router-export", "r.rsc"},
         "--undo and --check: give one of them"},
        {{"--ros", "7", "--summary", "--undo"}, "--undo and --summary: give one of them"},
        {{"--ros", "7", "--status", "--undo"}, "--undo and --status: give one of them"},
        {{"--ros", "7", "--status", "--check", "--router-export", "r.rsc"},
         "--check and --status: give one of them"},
        {{"--status"}, "--status needs --ros 6 or 7"},
        // Notices: the hold-down is seconds, and the body and hold go with --notify.
        {{"--ros", "7", "--mode", "nth", "--notify", "log", "--notify-hold", "1e3"},
         "--notify-hold: \"1e3\" is not a number of seconds from 0 to 86400"},
        {{"--ros", "7", "--mode", "nth", "--notify-body", "{message}"},
         "--notify-body is for --notify: give how the lines' changes are told"},
        {{"--ros", "7", "--mode", "nth", "--notify", "log,,webhook:https://h.example.net/x"},
         "--notify: item 2 is empty; give them as log,webhook:https://hooks.example.net/x"},
        // A value in a message is quoted and shown escaped.
        {{"--ros", "6", "--mode", "nth", "--weights", "1,\x1B[2J"},
         "--weights: \"\\x1B[2J\" is not a weight from " + std::to_string(kMinWeight) + " to " +
             std::to_string(kMaxWeight) + ", or " + std::to_string(kBackupWeight) +
             " for a backup line; give them as 2,1,1"},
        {{"--mode", "nth", "--lanip", "a\u00A0b", "--lanip", "c"},
         "--lanip is given twice, \"a\\u00A0b\" and \"c\"; give it once"},
        {{"--ros", "7", "--mode", "nth", "--wan-list", "WAN", "--no-wan-list"},
         "--wan-list and --no-wan-list: give one of them"},
        {{"--ros", "7", "--mode", "nth", "--wan-list="},
         "--wan-list needs a name; --no-wan-list joins none"},
        // The router's own lists, which take no member (RouterOS "Interface Lists").
        {{"--ros", "7", "--mode", "nth", "--wan-list", "all"},
         "--wan-list: \"all\" is one of the router's own lists (all, none, dynamic, static), "
         "which take no members; give another list or --no-wan-list"},
        {{"--ros", "7", "--mode", "nth", "--wan-list", "none"},
         "--wan-list: \"none\" is one of the router's own lists (all, none, dynamic, static), "
         "which take no members; give another list or --no-wan-list"},
        {{"--ros", "7", "--mode", "nth", "--wan-list=dynamic"},
         "--wan-list: \"dynamic\" is one of the router's own lists (all, none, dynamic, static), "
         "which take no members; give another list or --no-wan-list"},
        {{"--ros", "7", "--mode", "nth", "--wan-list", "static"},
         "--wan-list: \"static\" is one of the router's own lists (all, none, dynamic, static), "
         "which take no members; give another list or --no-wan-list"},
        {{"--router-export", "-", "--logins", "-", "--check"},
         "--router-export - and --logins -: only one can read standard input"},
        // The export's options.
        {{"--router-export", "r.rsc"}, "--mode is required: nth or pcc"},
        {{"--router-export", "r.rsc", "--mode", "nth", "--ros", "3"},
         "--router-export needs --ros 6 or 7, or no --ros for the export's own"},
        {{"--router-export", "r.rsc", "--mode", "nth", "--pppoe-user", "me"},
         "--pppoe-user and --pppoe-password are for --ros 3; give each line's login in --logins "
         "FILE"},
        {{"--router-export=", "--mode", "nth"},
         "--router-export needs a file name; - is standard input"},
        {{"--router-export", "--check"},
         "--router-export needs a value, not the option --check; write --router-export=VALUE "
         "for a value that starts with -"},
        {{"--check", "--mode", "nth"}, "--check needs --router-export FILE"},
        {{"--summary"}, "--summary needs --router-export FILE"},
        {{"--router-export", "r.rsc", "--check", "--summary"},
         "--check and --summary: give one of them"},
        {{"--router-export", "r.rsc", "--check", "-o", "x"},
         "--check prints what would clash on standard output and takes no --output"},
        {{"--router-export", "r.rsc", "--summary", "--mode", "pcc"},
         "--summary prints what the export holds and takes no --mode"},
        {{"--summary", "--ros", "7", "--router-export", "r.rsc"},
         "--summary prints what the export holds and takes no --ros"},
        {{"--router-export", "r.rsc", "--summary", "--logins", "l"},
         "--summary prints what the export holds and takes no --logins"},
        {{"--router-export", "r.rsc", "--summary", "--wan-list", "a", "--no-wan-list"},
         "--wan-list and --no-wan-list: give one of them"},
        {{"--router-export", "r.rsc", "--check=1"}, "--check takes no value"},
        // Sessions on one port: a count from 1 to the bound, digits only.
        {{"--ros", "7", "--mode", "nth", "--uplinks", "pppoe:ether1*0"},
         "--uplinks: \"pppoe:ether1*0\" asks for a count of sessions from 1 to 8, such as "
         "pppoe:ether1*3"},
        {{"--ros", "7", "--mode", "nth", "--uplinks", "pppoe:ether1*9"},
         "--uplinks: \"pppoe:ether1*9\" asks for a count of sessions from 1 to 8, such as "
         "pppoe:ether1*3"},
        {{"--ros", "7", "--mode", "nth", "--uplinks", "pppoe:ether1*+2"},
         "--uplinks: \"pppoe:ether1*+2\" asks for a count of sessions from 1 to 8, such as "
         "pppoe:ether1*3"},
        {{"--ros", "3", "--mode", "nth", "--one-mac", "ether1"}, "--one-mac needs --ros 6 or 7"},
    };
    for (const Refused& c : cases) {
        try {
            const ScriptOptions options = ParseScriptOptions(c.args);
            ADD_FAILURE() << testing::PrintToString(c.args) << " accepted: " << Summary(options);
        } catch (const UsageError& error) {
            EXPECT_EQ(error.message, c.message) << testing::PrintToString(c.args);
        }
    }
}

// Steering rules keep their order and kind across the three options; the
// undo reads none of them; the classifier is PCC's.
// A hook's URL may hold commas of its own: an item ends where the next kind starts.
TEST(ParseScriptOptions, NoticesKeepAUrlWithCommasWhole) {
    const ScriptOptions options =
        ParseScriptOptions({"--ros", "7", "--mode", "pcc", "--notify",
                            "log, webhook:https://h.example.net/x?a=1,2&b=3,email:ops@example.net",
                            "--notify-hold", "0", "--notify-body", "text={message}"});
    EXPECT_EQ(options.request.notify,
              (std::vector<std::string>{"log", "webhook:https://h.example.net/x?a=1,2&b=3",
                                        "email:ops@example.net"}));
    EXPECT_EQ(options.request.notifyHold, 0);
    EXPECT_EQ(options.request.notifyBody, "text={message}");
    // The script's command line with --status: the same lines, its notices read and checked.
    const ScriptOptions status = ParseScriptOptions(
        {"--ros", "6", "--status", "--adslnum", "2", "--notify", "log", "--notify-hold", "60"});
    EXPECT_EQ(status.action, ScriptOptions::Action::Status);
    EXPECT_EQ(status.request.notifyHold, 60);
    EXPECT_EQ(
        ParseScriptOptions({"--ros", "7", "--undo", "--notify", "webhook:https://h.example.net/x"})
            .action,
        ScriptOptions::Action::Undo);
}

TEST(ParseScriptOptions, SteeringRulesAndTheClassifier) {
    const ScriptOptions options =
        ParseScriptOptions({"--ros", "7", "--mode", "pcc", "--steer", "1:@a.txt", "--steer-from",
                            "2:192.168.2.10", "--steer-only", "2:10.20.0.0/16,bank.example",
                            "--steer=1:@b.txt", "--classifier", "src-address"});
    const std::vector<SteerRule>& rules = options.request.steering;
    ASSERT_EQ(rules.size(), 4u);
    const SteerKind kinds[] = {SteerKind::Destinations, SteerKind::Sources, SteerKind::Only,
                               SteerKind::Destinations};
    const int lines[] = {1, 2, 2, 1};
    for (std::size_t n = 0; n < rules.size(); ++n) {
        EXPECT_EQ(rules[n].kind, kinds[n]);
        EXPECT_EQ(rules[n].line, lines[n]);
    }
    EXPECT_TRUE(rules[0].items.at(0).list);
    EXPECT_EQ(rules[0].items.at(0).text, "a.txt");
    EXPECT_EQ(rules[2].items.size(), 2u);
    EXPECT_EQ(rules[3].items.at(0).text, "b.txt");
    EXPECT_EQ(options.request.classifier, Classifier::SrcAddress);

    const ScriptOptions undo =
        ParseScriptOptions({"--ros", "7", "--undo", "--steer", "1:@gone.txt"});
    EXPECT_TRUE(undo.request.steering.empty());

    const Refused cases[] = {
        {{"--mode", "pcc", "--steer", "1:8.8.8.0/24"}, "--steer needs --ros 6 or 7"},
        {{"--ros", "7", "--mode", "pcc", "--steer", "x:8.8.8.0/24"},
         "--steer: \"x:8.8.8.0/24\" does not start with a line number and a colon, as "
         "1:203.0.113.0/24,@list.txt"},
        {{"--ros", "7", "--mode", "pcc", "--steer-from", "1:a,,b"},
         "--steer-from: item 2 of \"1:a,,b\" is empty"},
        {{"--ros", "7", "--mode", "pcc", "--steer", "1:a", "--steer="},
         "--steer needs a rule such as 1:@providerA.txt"},
        {{"--ros", "7", "--mode", "nth", "--classifier", "src-address"},
         "--classifier is for --mode pcc: nth counts connections and has no classifier"},
        {{"--ros", "7", "--mode", "pcc", "--classifier", "src-port"},
         "--classifier: \"src-port\" is not both-addresses, src-address, dst-address or "
         "both-addresses-and-ports"},
    };
    for (const Refused& c : cases) {
        try {
            ParseScriptOptions(c.args);
            ADD_FAILURE() << testing::PrintToString(c.args) << " accepted";
        } catch (const UsageError& error) {
            EXPECT_EQ(error.message, c.message) << testing::PrintToString(c.args);
        }
    }
}

// The help's shape: a line per option with its value named by kind, and what
// each action needs, with no leftovers such as "REQUIRED" or "TEXT=3".
TEST(HelpText, NamesEachOptionAndWhatEachActionNeeds) {
    const std::string help = HelpText();
    for (const char* option : {"-h,--help",
                               "--version",
                               "--mode nth|pcc ",
                               "--ros 3|6|7 ",
                               "--adslname TEXT",
                               "--adslnum N ",
                               "--adslvmip TEXT",
                               "--adslface TEXT",
                               "--lanip PREFIXES",
                               "--pppoe-user TEXT",
                               "--pppoe-password TEXT",
                               "--weights N,N,... ",
                               "--logins FILE",
                               "--uplinks KIND:ARG,... ",
                               "--wan-interfaces IF1,IF2,...",
                               "--pppoe-names NAME1,",
                               "--wan-list NAME",
                               "--no-wan-list",
                               "--direct PREFIXES",
                               "--probes HOST1,HOST2,... ",
                               "--keep-uplinks IF1,IF2,... ",
                               "--undo ",
                               "--router-export FILE",
                               "--check ",
                               "--summary ",
                               "-o,--output FILE"}) {
        const std::string line = std::string("\n  ") + option;
        EXPECT_NE(help.find(line), std::string::npos) << option;
    }
    for (const char* leftover : {"REQUIRED", "TEXT=", "=3", "[3]"}) {
        EXPECT_EQ(help.find(leftover), std::string::npos) << leftover;
    }
    // A script needs --mode; the undo, the check and the summary do not.
    const auto usage = [&](const std::string& action) {
        const std::size_t at = help.find("\n  tolvane-script " + action);
        return at == std::string::npos ? std::string()
                                       : help.substr(at + 1, help.find('\n', at + 1) - at - 1);
    };
    EXPECT_EQ(usage("--mode"), "  tolvane-script --mode nth|pcc [OPTIONS]");
    EXPECT_EQ(usage("--undo"), "  tolvane-script --undo --ros 6|7 [OPTIONS]");
    EXPECT_EQ(usage("--router-export FILE --check"),
              "  tolvane-script --router-export FILE --check [OPTIONS]");
    EXPECT_EQ(usage("--router-export FILE --summary"),
              "  tolvane-script --router-export FILE --summary [OPTIONS]");
    // The option's own line says it too, however it is wrapped.
    std::string flowed;
    for (const char c : help) {
        if (c != ' ' && c != '\n') {
            flowed += c;
        } else if (!flowed.empty() && flowed.back() != ' ') {
            flowed += ' ';
        }
    }
    EXPECT_NE(flowed.find("--mode nth|pcc Balancing: nth (connection counting) or pcc "
                          "(classifier); needed for a script, optional for --undo, --check and "
                          "--status"),
              std::string::npos)
        << flowed;
    // Each option's version shows before its text, which reads on from it.
    for (const char* marked :
         {"--weights N,N,... 6 and 7: each line's share", "--logins FILE 6 and 7: FILE with",
          "--pppoe-user TEXT 3.x: the PPPoE user name"}) {
        EXPECT_NE(flowed.find(marked), std::string::npos) << marked;
    }
}

struct LoginsCase {
    const char* name;
    std::string bytes;
    std::string logins; // "user/password|...", or the message when `refused`
    bool refused = false;
};

std::string Shown(const std::vector<PppoeLogin>& logins) {
    std::string text;
    for (const PppoeLogin& login : logins) {
        text += (text.empty() ? "" : "|") + login.user + "/" + login.password;
    }
    return text;
}

TEST(ParseLogins, ReadsOneLoginALine) {
    const std::string notALogin = " is not a user and a password separated by blanks or a tab";
    const LoginsCase cases[] = {
        {"blank or tab", "a 1\nb\t2\n", "a/1|b/2"},
        {"the password is the rest of the line", "a   p w \"$[x]\t\n", "a/p w \"$[x]\t"},
        {"CR LF lines", "a 1\r\nb 2\r\n", "a/1|b/2"},
        {"no final newline", "a 1\nb 2", "a/1|b/2"},
        {"blank lines skipped", "\n \t\na 1\n\r\n\nb 2\n\n", "a/1|b/2"},
        {"a BOM is skipped",
         "\xEF\xBB\xBF"
         "a 1\n",
         "a/1"},
        {"only the first BOM",
         "\xEF\xBB\xBF\xEF\xBB\xBF"
         "a 1\n",
         "\xEF\xBB\xBF"
         "a/1"},
        {"a BOM mid-file is bytes",
         "a 1\n\xEF\xBB\xBF"
         "b 2\n",
         "a/1|\xEF\xBB\xBF"
         "b/2"},
        {"comments", "# user password\na 1\n#b 2\nc #3\n", "a/1|c/#3"},
        {"a comment after a BOM", "\xEF\xBB\xBF# logins\na 1\n", "a/1"},
        {"empty", "", ""},
        {"a BOM alone", "\xEF\xBB\xBF", ""},
        {"blanks and comments only", "\n  \n# none yet\r\n", ""},
        {"a user alone", "a 1\nb\n", "--logins: line 2 of f" + notALogin, true},
        {"a user and blanks", "a \t\r\n", "--logins: line 1 of f" + notALogin, true},
        {"a leading blank", "a 1\n\n  b 2\n", "--logins: line 3 of f" + notALogin, true},
        {"a blank before #", " # x\n", "--logins: line 1 of f" + notALogin, true},
    };
    for (const LoginsCase& c : cases) {
        try {
            const std::string got = Shown(ParseLogins("f", c.bytes));
            EXPECT_FALSE(c.refused) << c.name << ": accepted as " << got;
            EXPECT_EQ(got, c.logins) << c.name;
        } catch (const UsageError& error) {
            EXPECT_TRUE(c.refused) << c.name << ": " << error.message;
            EXPECT_EQ(error.message, c.logins) << c.name;
        }
    }
}

} // namespace
} // namespace tolvane
