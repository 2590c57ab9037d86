#include "form/Accounts.h"

#include "script/ScriptModel.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace tolvane::form {
namespace {

using K = ColumnKind;
using F = InputField;
using R = AccountRow;
using P = InputPart;

// clang-format off
constexpr std::array kColumns = {
//                name        heading: Chinese, English       width kind         request's          holds
    AccountColumn{"line",     {"线路", "Line"},                100, K::Shown,    F::PppoeNames,     &R::line},
    AccountColumn{"kind",     {"类型", "Kind"},                100, K::Kind,     F::Uplinks,        nullptr, nullptr, &R::kind, UsedBy::Every, P::Kind},
    AccountColumn{"wan",      {"外网接口", "WAN interface"},   100, K::Port,     F::WanInterfaces,  &R::wan, nullptr, nullptr, UsedBy::Every, P::Port},
    AccountColumn{"mac",      {"MAC", "MAC"},                  110, K::Shown,    F::Uplinks,        &R::mac},
    AccountColumn{"gateway",  {"网关", "Gateway"},             110, K::Text,     F::Uplinks,        &R::gateway, nullptr, nullptr, UsedBy::Static, P::Gateway},
    AccountColumn{"user",     {"用户名", "User"},              120, K::Text,     F::Logins,         &R::user, nullptr, nullptr, UsedBy::NewPppoe},
    AccountColumn{"password", {"密码", "Password"},            120, K::Password, F::Logins,         &R::password, nullptr, nullptr, UsedBy::NewPppoe},
    AccountColumn{"weight",   {"权重", "Weight"},               70, K::Weight,   F::Weights,        nullptr, &R::weight},
    AccountColumn{"probe",    {"探测地址", "Probe host"},      110, K::Text,     F::Probes,         &R::probe},
};
// clang-format on

// clang-format off
constexpr std::array kKinds = {
    LineKind{UplinkKind::Pppoe,    {"新建PPPoE", "New PPPoE"}},
    LineKind{UplinkKind::Existing, {"已有接口", "Existing"}},
    LineKind{UplinkKind::Dhcp,     {"DHCP", "DHCP"}},
    LineKind{UplinkKind::Static,   {"静态", "Static"}},
};
// clang-format on

// A drop-down item for every kind of uplink, in the kinds' own order.
constexpr bool EveryKindListed() {
    if (kKinds.size() != kUplinkKinds.size()) {
        return false;
    }
    for (std::size_t i = 0; i < kKinds.size(); ++i) {
        if (kKinds[i].kind != kUplinkKinds[i].kind) {
            return false;
        }
    }
    return true;
}
static_assert(EveryKindListed(), "each kind of uplink needs its item in the drop-down");

constexpr bool EachCellHoldsOneMember() {
    for (const AccountColumn& column : kColumns) {
        const int members =
            (column.text != nullptr) + (column.number != nullptr) + (column.choice != nullptr);
        if (members != 1 || (column.kind == K::Weight) != (column.number != nullptr) ||
            (column.kind == K::Kind) != (column.choice != nullptr)) {
            return false;
        }
    }
    return true;
}
static_assert(EachCellHoldsOneMember(),
              "a weight column holds a number, a kind column a kind, every other one a text");

constexpr bool NamesAreUnique() {
    for (std::size_t i = 0; i < kColumns.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            if (std::string_view(kColumns[i].name) == kColumns[j].name) {
                return false;
            }
        }
    }
    return true;
}
static_assert(NamesAreUnique(), "the cells are found by their names");

} // namespace

std::span<const AccountColumn> AccountColumns() {
    return kColumns;
}

std::span<const LineKind> LineKinds() {
    return kKinds;
}

int LineKindIndex(UplinkKind kind) {
    const auto found = std::find_if(kKinds.begin(), kKinds.end(),
                                    [&](const LineKind& item) { return item.kind == kind; });
    return static_cast<int>(found - kKinds.begin());
}

bool CellUsed(const AccountColumn& column, UplinkKind kind) {
    switch (column.usedBy) {
    case UsedBy::Every:
        return true;
    case UsedBy::NewPppoe:
        return KindRow(kind).newClient;
    case UsedBy::Static:
        return KindRow(kind).fixedGateway;
    }
    return true;
}

Phrase BackupWeightText() {
    return {"备用", "backup"};
}

std::vector<std::string> PortList(const std::string& text) {
    std::vector<std::string> ports;
    std::size_t start = 0;
    while ((start = text.find_first_not_of(", \t", start)) != std::string::npos) {
        const std::size_t end = std::min(text.find_first_of(", \t", start), text.size());
        ports.push_back(text.substr(start, end - start));
        start = end;
    }
    return ports;
}

void AddSessions(Accounts& accounts, const std::string& port, int count) {
    if (port.empty() || count < 1 || count > kMaxSessionsPerPort) {
        return;
    }
    for (int i = 0; i < count; ++i) {
        AccountRow row;
        row.line = accounts.linePrefix + std::to_string(accounts.rows.size() + 1);
        row.wan = port;
        accounts.rows.push_back(row);
    }
    SessionMacs(accounts);
}

void SessionMacs(Accounts& accounts) {
    const std::vector<std::string> oneMac = PortList(accounts.oneMac);
    for (AccountRow& row : accounts.rows) {
        row.mac.clear();
        if (row.kind != UplinkKind::Pppoe || row.wan.empty()) {
            continue;
        }
        int session = 0;
        int count = 0;
        for (const AccountRow& other : accounts.rows) {
            if (other.kind == UplinkKind::Pppoe && other.wan == row.wan) {
                ++count;
                session += &other <= &row ? 1 : 0;
            }
        }
        if (count < 2) {
            continue;
        }
        const bool shared = !SessionsHaveOwnMac(accounts.version) ||
                            std::find(oneMac.begin(), oneMac.end(), row.wan) != oneMac.end();
        row.mac = session == 1 || shared ? Say({"端口的", "the port's"})
                                         : model::MacvlanName(row.wan, session);
    }
}

const AccountColumn* ColumnOf(InputField input) {
    const auto found =
        std::find_if(kColumns.begin(), kColumns.end(),
                     [&](const AccountColumn& column) { return column.input == input; });
    return found != kColumns.end() ? &*found : nullptr;
}

const AccountColumn* ColumnOf(const InputError& error) {
    if (error.part != InputPart::Whole) {
        const auto found =
            std::find_if(kColumns.begin(), kColumns.end(),
                         [&](const AccountColumn& column) { return column.part == error.part; });
        if (found != kColumns.end()) {
            return &*found;
        }
    }
    return ColumnOf(error.field);
}

} // namespace tolvane::form
