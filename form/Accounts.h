#pragma once

// The line accounts the dialog edits, and the dialog's columns as data: both
// windows make their columns from this table, so adding a column is one row
// here and its use in the request.

#include "form/Language.h"
#include "script/RouterOsScript.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tolvane::form {

// One row of the line accounts dialog.
struct AccountRow {
    std::string line; // the line's PPPoE interface, shown read-only
    UplinkKind kind = UplinkKind::Pppoe;
    // The port it dials or leases on, or an existing line's interface; empty:
    // 外网接口名 + the line's number.
    std::string wan;
    std::string gateway; // a static line's gateway
    std::string user{kPlaceholderPppoeLogin};
    std::string password{kPlaceholderPppoeLogin};
    int weight = 1;    // 0: a backup line
    std::string probe; // an IPv4 host for failover; empty: none
    // Shown: whose MAC the line's session dials with, when its port carries
    // several (SessionMacs); empty otherwise.
    std::string mac;

    bool operator==(const AccountRow&) const = default;
};

// What the line accounts dialog edits: a row per line, and what holds for all
// lines.
struct Accounts {
    std::vector<AccountRow> rows;
    bool joinWanList = true; // the lines join the interface list `wanList`
    std::string wanList{"WAN"};
    std::string direct; // destinations never balanced, as typed
    // Ports whose sessions all dial with the port's one MAC, as typed.
    std::string oneMac;
    // Shown: the router's ports from its export, offered in the port cells;
    // empty: the cells are free text.
    std::vector<std::string> ports;
    RouterOsVersion version = RouterOsVersion::V7; // what the MAC column says
    // Shown: a line's name is this and its number from 1 (ADSL接口名).
    std::string linePrefix;

    bool operator==(const Accounts&) const = default;
};

enum class ColumnKind {
    Shown,    // text the user cannot change
    Text,     // a field
    Password, // a field, masked unless the passwords are shown
    Weight,   // a whole number from kMinWeight to kMaxWeight, or kBackupWeight shown as backup
    Kind,     // a drop-down list of LineKinds()
    Port,     // a field offering Accounts::ports, free text when there are none
};

// For which kinds of line a column's cell is used; greyed for the others.
enum class UsedBy {
    Every,
    NewPppoe, // the login of a client the script adds
    Static,   // a static line's gateway
};

// One column of the dialog: a cell per line.
struct AccountColumn {
    const char* name; // each cell's name: this and the line's number from 1
    Phrase heading;
    int width; // in pixels at 96 dpi, a weight's arrows included
    ColumnKind kind;
    InputField input;                         // what the request makes of it, as refusals name it
    std::string AccountRow::*text = nullptr;  // what a Shown, Text or Password cell holds
    int AccountRow::*number = nullptr;        // what a Weight cell holds
    UplinkKind AccountRow::*choice = nullptr; // what a Kind cell holds
    UsedBy usedBy = UsedBy::Every;
    InputPart part = InputPart::Whole; // the part of a line's uplink it holds
};

// The kind drop-down's items, in order, and what each stands for.
struct LineKind {
    UplinkKind kind;
    Phrase name;
};
std::span<const LineKind> LineKinds();
// The item of the kind drop-down that stands for `kind`.
int LineKindIndex(UplinkKind kind);
// Whether `column`'s cell is used on a line of `kind`; greyed otherwise.
bool CellUsed(const AccountColumn& column, UplinkKind kind);
// How a weight of kBackupWeight is shown: 备用 / backup.
Phrase BackupWeightText();

// Sets each row's `mac`: for new PPPoE clients on a port that several rows
// share, the first "port's", each further one its own virtual interface's
// name (7.x) or "port's" too (6.x, or a port in `oneMac`).
void SessionMacs(Accounts& accounts);
// Appends `count` lines of new PPPoE clients on `port`, sessions on it, each
// with the placeholder login and its name from `linePrefix`; nothing for an empty port or a count
// outside 1 to kMaxSessionsPerPort.
void AddSessions(Accounts& accounts, const std::string& port, int count);
// The ports of a list typed as "ether1, ether2" or "ether1 ether2".
std::vector<std::string> PortList(const std::string& text);

// What is wrong with the dialog's values, found when OK is pressed: where it
// is, so that the dialog can stay open with the focus there, and what is
// wrong, in the window's language.
struct AccountsFault {
    enum class Where {
        Cell,    // the cell of row `row` (from 0) in column `column` of AccountColumns()
        WanList, // the name of the interface list the lines join
        Direct,  // the destinations never balanced
        OneMac,  // the ports whose sessions share one MAC
    };
    Where where = Where::Cell;
    std::size_t row = 0;
    std::size_t column = 0;
    std::string message;
};

// Checks the dialog's values as they are when OK is pressed; nothing when the
// dialog may close with them.
using AccountsCheck = std::function<std::optional<AccountsFault>(const Accounts&)>;

// The columns from left to right, which is also the order Tab takes in a line.
std::span<const AccountColumn> AccountColumns();

// The first column that goes into the request's `input`; nullptr for none.
const AccountColumn* ColumnOf(InputField input);
// The column of the part `error` is in, or else of its field; nullptr for none.
const AccountColumn* ColumnOf(const InputError& error);

} // namespace tolvane::form
