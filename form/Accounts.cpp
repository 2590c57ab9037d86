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
    AccountColumn{"wan",      {"外网接口", "WAN interface"},   100, K::Text,     F::WanInterfaces,  &R::wan},
    AccountColumn{"user",     {"用户名", "User"},              120, K::Text,     F::Logins,         &R::user},
    AccountColumn{"password", {"密码", "Password"},            120, K::Password, F::Logins,         &R::password},
    AccountColumn{"weight",   {"权重", "Weight"},               60, K::Weight,   F::Weights,        nullptr, &R::weight},
    AccountColumn{"probe",    {"探测地址", "Probe host"},      110, K::Text,     F::Probes,         &R::probe},
};
// clang-format on

constexpr bool EachCellHoldsOneMember() {
    for (const AccountColumn& column : kColumns) {
        if ((column.kind == K::Weight) != (column.number != nullptr) ||
            (column.text == nullptr) == (column.number == nullptr)) {
            return false;
        }
    }
    return true;
}
static_assert(EachCellHoldsOneMember(), "a weight column holds a number, every other one a text");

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

const AccountColumn* ColumnOf(InputField input) {
    const auto found =
        std::find_if(kColumns.begin(), kColumns.end(),
                     [&](const AccountColumn& column) { return column.input == input; });
    return found != kColumns.end() ? &*found : nullptr;
}

} // namespace tolvane::form
