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

int RouterConfig::MinorVersion() const {
    const std::size_t dot = version.find('.');
    if (dot == std::string::npos || dot + 1 >= version.size() || version[dot + 1] < '0' ||
        version[dot + 1] > '9') {
        return -1;
    }
    int minor = 0;
    for (std::size_t i = dot + 1;
         i < version.size() && version[i] >= '0' && version[i] <= '9' && minor <= 999; ++i) {
        minor = minor * 10 + (version[i] - '0');
    }
    return minor;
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

ConfigIndex::ConfigIndex(const RouterConfig& config) : config_(config) {
    interfaces_.reserve(config.interfaces.size());
    for (const Interface& port : config.interfaces) {
        interfaces_.emplace(port.name, &port); // the first of a name stays
    }
    bool seen[33] = {};
    for (std::size_t i = 0; i < config.addresses.size(); ++i) {
        const Address& address = config.addresses[i];
        if (address.disabled || !address.ipv4 || address.networkLength > 32) {
            continue;
        }
        networks_.emplace(std::uint64_t{address.networkLength} << 32 | address.networkAddress, i);
        if (!seen[address.networkLength]) {
            seen[address.networkLength] = true;
            lengths_.push_back(address.networkLength);
        }
    }
}

const Interface* ConfigIndex::FindInterface(std::string_view name) const {
    const auto found = interfaces_.find(name);
    return found != interfaces_.end() ? found->second : nullptr;
}

const Address* ConfigIndex::AddressHolding(std::uint32_t host) const {
    // One look per network length; of the networks that hold the host, the
    // one given first, as a walk through the addresses would find it.
    std::size_t first = config_.addresses.size();
    for (const int length : lengths_) {
        const std::uint32_t network = ipv4::Prefix{host, length}.Network();
        const auto found = networks_.find(std::uint64_t(length) << 32 | network);
        if (found != networks_.end() && found->second < first) {
            first = found->second;
        }
    }
    return first < config_.addresses.size() ? &config_.addresses[first] : nullptr;
}

} // namespace tolvane::router
