#include "router/RouterConfig.h"

#include "text/Ipv4.h"

namespace tolvane::router {

std::string Address::Network() const {
    return ipv4 ? ipv4::FormatNetwork({networkAddress, networkLength}) : std::string();
}

int RouterConfig::MajorVersion() const {
    int major = 0;
    for (const char c : version) {
        if (c < '0' || c > '9' || major > 99) {
            break;
        }
        major = major * 10 + (c - '0');
    }
    return major;
}

const Interface* RouterConfig::FindInterface(std::string_view name) const {
    for (const Interface& port : interfaces) {
        if (port.name == name) {
            return &port;
        }
    }
    return nullptr;
}

const InterfaceList* RouterConfig::FindList(std::string_view name) const {
    for (const InterfaceList& list : interfaceLists) {
        if (list.name == name) {
            return &list;
        }
    }
    return nullptr;
}

} // namespace tolvane::router
