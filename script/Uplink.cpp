#include "script/Uplink.h"

#include <algorithm>

namespace tolvane {

std::optional<UplinkKind> UplinkKindNamed(std::string_view name) {
    const auto* found = std::find_if(kUplinkKinds.begin(), kUplinkKinds.end(),
                                     [&](const UplinkKindRow& row) { return row.name == name; });
    return found != kUplinkKinds.end() ? std::optional(found->kind) : std::nullopt;
}

std::optional<Uplink> SplitUplink(std::string_view text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) {
        return std::nullopt;
    }
    const std::optional<UplinkKind> kind = UplinkKindNamed(text.substr(0, colon));
    if (!kind) {
        return std::nullopt;
    }
    Uplink uplink{*kind, std::string(text.substr(colon + 1)), {}};
    if (KindRow(*kind).fixedGateway) {
        if (const std::size_t at = uplink.port.rfind('@'); at != std::string::npos) {
            uplink.gateway = uplink.port.substr(at + 1);
            uplink.port.resize(at);
        }
    }
    return uplink;
}

std::string FormatUplink(const Uplink& uplink) {
    std::string text = std::string(KindRow(uplink.kind).name) + ":" + uplink.port;
    if (KindRow(uplink.kind).fixedGateway) {
        text += "@" + uplink.gateway;
    }
    return text;
}

} // namespace tolvane
