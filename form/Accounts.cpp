#include "form/Accounts.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace tolvane::form {
namespace {

using K = ColumnKind;
using F = InputField;
using R = AccountRow;

// clang-format off
constexpr std::array kColumns = {
//                name        heading: Chinese, English       width kind         request's          holds
    AccountColumn{"line",     {"线路", "Line"},                100, K::Shown,    F::PppoeNames,     &R::line},
    AccountColumn{"kind",     {"类型", "Kind"},                100, K::Kind,     F::Uplinks,        nullptr, nullptr, &R::kind},
    AccountColumn{"wan",      {"外网接口", "WAN interface"},   100, K::Text,     F::WanInterfaces,  &R::wan},
    AccountColumn{"gateway",  {"网关", "Gateway"},             110, K::Text,     F::Uplinks,        &R::gateway, nullptr, nullptr, UsedBy::Static},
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

const AccountColumn* ColumnOf(InputField input) {
    const auto found =
        std::find_if(kColumns.begin(), kColumns.end(),
                     [&](const AccountColumn& column) { return column.input == input; });
    return found != kColumns.end() ? &*found : nullptr;
}

} // namespace tolvane::form
