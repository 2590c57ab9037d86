#include "router/MenuReader.h"

#include "router/CommandSyntax.h"
#include "router/ExportText.h"
#include "text/Ipv4.h"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace tolvane::router {
namespace {

using exporttext::Trim;
using syntax::Decode;
using syntax::Value;

bool IsYes(const std::optional<std::string>& value, bool otherwise) {
    if (!value) {
        return otherwise;
    }
    return *value == "yes" || *value == "true" || *value == "special-classless";
}

int Number(const std::optional<std::string>& value, int otherwise) {
    if (!value || value->empty() || value->size() > 9) {
        return otherwise;
    }
    int result = 0;
    for (const char c : *value) {
        if (c < '0' || c > '9') {
            return otherwise;
        }
        result = result * 10 + (c - '0');
    }
    return result;
}

std::string PortKind(std::string_view name) {
    const auto startsWithDigitAfter = [&](std::string_view prefix) {
        return name.starts_with(prefix) && name.size() > prefix.size() &&
               name[prefix.size()] >= '0' && name[prefix.size()] <= '9';
    };
    if (startsWithDigitAfter("ether") || startsWithDigitAfter("sfp") ||
        startsWithDigitAfter("sfp-sfpplus") || startsWithDigitAfter("sfp28-") ||
        startsWithDigitAfter("qsfp") || startsWithDigitAfter("combo")) {
        return "ethernet";
    }
    if (startsWithDigitAfter("wlan")) {
        return "wireless";
    }
    if (startsWithDigitAfter("wifi")) {
        return "wifi";
    }
    if (startsWithDigitAfter("lte")) {
        return "lte";
    }
    return "unknown";
}

// Menus whose `set [ find default-name=… ]` names a port the router was born with.
bool IsPortMenu(std::string_view kind) {
    return kind == "ethernet" || kind == "wireless" || kind == "wifi" || kind == "wifiwave2" ||
           kind == "lte" || kind == "w60g";
}

} // namespace

class MenuReader::State {
public:
    explicit State(RouterConfig& config) : config_(config) {}

    // One logical line, continuations joined. Returns false when it ends
    // inside a quote or bracket.
    bool Line(std::string_view text, std::uint32_t lineNumber) {
        text = Trim(text);
        if (text.empty()) {
            return true;
        }
        if (text.front() == '#') {
            Comment(text, lineNumber);
            return true;
        }
        if (text.front() == '/') {
            text = Menu(text);
            sawMenu_ = true;
            if (text.empty()) {
                return true;
            }
        }
        syntax::ParseCommand(text, command_);
        Item item;
        item.line = lineNumber;
        item.menu = menuIndex_;
        item.command = Intern(commandIndex_, config_.commands, command_.verb);
        item.used = command_.complete && Apply(lineNumber);
        config_.items.push_back(item);
        return command_.complete;
    }

    bool SawMenu() const { return sawMenu_; }
    // The line of a "# tolvane…" comment before any menu: Tolvane's own header.
    std::uint32_t TolvaneHeader() const { return tolvaneHeader_; }

    void Finish() {
        Compact(config_.interfaces, removed_);
        Compact(config_.pppoeClients, pppoeRemoved_);
        interfaceIndex_.clear();
        for (std::size_t i = 0; i < config_.interfaces.size(); ++i) {
            interfaceIndex_.emplace(config_.interfaces[i].name, i);
        }
        for (const std::string& name : mentionedOrder_) {
            if (interfaceIndex_.find(name) == interfaceIndex_.end()) {
                AddInterface(name, PortKind(name), {}, false);
            }
        }
        for (const auto& [port, stacked] : carried_) {
            if (const auto found = interfaceIndex_.find(port); found != interfaceIndex_.end()) {
                std::string& carries = config_.interfaces[found->second].carries;
                if (carries.empty()) {
                    carries = stacked;
                }
            }
        }
    }

private:
    template <typename T>
    static void Compact(std::vector<T>& items, const std::vector<bool>& gone) {
        std::size_t kept = 0;
        for (std::size_t k = 0; k < items.size(); ++k) {
            if (!gone[k]) {
                if (kept != k) {
                    items[kept] = std::move(items[k]);
                }
                ++kept;
            }
        }
        items.resize(kept);
    }

    void Comment(std::string_view text, std::uint32_t lineNumber) {
        constexpr std::string_view kBy = " by RouterOS ";
        const std::size_t by = text.find(kBy);
        if (by != text.npos && config_.version.empty() && !sawMenu_) {
            std::string_view version = text.substr(by + kBy.size());
            version = version.substr(0, std::min(version.find(' '), version.size()));
            config_.version = std::string(Trim(version));
            return;
        }
        constexpr std::string_view kModel = "# model = ";
        if (text.starts_with(kModel) && !sawMenu_) {
            config_.model = std::string(Trim(text.substr(kModel.size())));
            return;
        }
        if (text.starts_with("#error")) {
            config_.exportErrors.push_back(
                {syntax::ErrorSection(text),
                 std::string(text.substr(0, std::min<std::size_t>(text.size(), 200))), lineNumber});
            return;
        }
        if (!sawMenu_ && tolvaneHeader_ == 0 && text.size() > 9 &&
            (text.substr(0, 9) == "# tolvane" || text.substr(0, 9) == "# Tolvane") &&
            (text[9] == ' ' || text[9] == ':')) {
            tolvaneHeader_ = lineNumber;
        }
    }

    // Sets the menu a line names; returns the command part.
    std::string_view Menu(std::string_view text) {
        syntax::MenuLine line = syntax::SplitMenu(text);
        if (line.path != menu_) {
            menu_ = std::move(line.path);
            menuIndex_ = Intern(menuIndexes_, config_.menus, menu_);
            const std::string_view m = menu_;
            const bool isInterface = m.starts_with("/interface ") &&
                                     m.find(' ', 11) == std::string_view::npos &&
                                     m != "/interface list";
            interfaceKind_ = isInterface ? std::string(m.substr(11)) : std::string();
            handler_ = HandlerOf(menu_);
        }
        return line.rest;
    }

    template <typename Index>
    static std::uint32_t Intern(std::unordered_map<std::string, std::uint32_t>& indexes,
                                Index& names, std::string_view name) {
        const auto found = indexes.find(std::string(name));
        if (found != indexes.end()) {
            return found->second;
        }
        const auto index = static_cast<std::uint32_t>(names.size());
        names.emplace_back(name);
        indexes.emplace(std::string(name), index);
        return index;
    }

    std::optional<std::string> Get(std::string_view key) const {
        return Value(command_.properties, key);
    }

    std::optional<std::string> Selected(std::string_view key) const {
        return Value(command_.selector, key);
    }

    void Mention(const std::optional<std::string>& name) {
        if (name && !name->empty() && mentioned_.insert(*name).second) {
            mentionedOrder_.push_back(*name);
        }
    }

    std::size_t AddInterface(std::string name, std::string kind, std::string defaultName,
                             bool declared) {
        const auto found = interfaceIndex_.find(name);
        if (found != interfaceIndex_.end()) {
            Interface& existing = config_.interfaces[found->second];
            existing.declared = existing.declared || declared;
            if (existing.kind == "unknown") {
                existing.kind = std::move(kind);
            }
            return found->second;
        }
        const std::size_t index = config_.interfaces.size();
        interfaceIndex_.emplace(name, index);
        if (!defaultName.empty()) {
            defaultIndex_.emplace(defaultName, index);
        }
        config_.interfaces.push_back(
            {std::move(name), std::move(kind), std::move(defaultName), declared, {}, false, {}, 0});
        removed_.push_back(false);
        return index;
    }

    // Ports renamed into each other's names (ether1 to ether2 and back) pass
    // through a moment where two hold one name: the name stays with the
    // latest holder, and the earlier one is found again by its default name.
    void RenameInterface(std::size_t index, const std::string& name) {
        Interface& port = config_.interfaces[index];
        if (port.name == name) {
            return;
        }
        if (const auto old = interfaceIndex_.find(port.name);
            old != interfaceIndex_.end() && old->second == index) {
            interfaceIndex_.erase(old);
        }
        port.name = name;
        interfaceIndex_[name] = index;
    }

    // The interface a set or remove names: [ find default-name=X ],
    // [ find name=X ], or a bare X.
    std::optional<std::size_t> TargetInterface(bool createPort) {
        if (const auto defaultName = Selected("default-name")) {
            const auto found = defaultIndex_.find(*defaultName);
            if (found != defaultIndex_.end()) {
                return found->second;
            }
            if (createPort) {
                // A fresh port, even when another port was renamed to this
                // default name already.
                const std::size_t index = config_.interfaces.size();
                defaultIndex_.emplace(*defaultName, index);
                interfaceIndex_.emplace(*defaultName, index);
                config_.interfaces.push_back(
                    {*defaultName, interfaceKind_, *defaultName, true, {}, false, {}, 0});
                removed_.push_back(false);
                return index;
            }
            return std::nullopt;
        }
        std::optional<std::string> name = Selected("name");
        if (!name && !command_.target.empty()) {
            name = Decode(command_.target);
        }
        if (!name) {
            return std::nullopt;
        }
        const auto found = interfaceIndex_.find(*name);
        if (found != interfaceIndex_.end()) {
            return found->second;
        }
        if (createPort) {
            return AddInterface(*name, interfaceKind_, *name, true);
        }
        return std::nullopt;
    }

    bool Apply(std::uint32_t lineNumber) {
        line_ = lineNumber;
        const std::string_view verb = command_.verb;
        if (verb == "add") {
            if (const auto comment = Get("comment"); comment && comment->starts_with("tolvane: ")) {
                config_.tolvaneItems.push_back({menu_, *comment, lineNumber});
            }
            // A line's lease script on the admin's own DHCP client carries no
            // comment of ours, only the tag in its text.
            if (const auto script = Get("script");
                menu_ == "/ip dhcp-client" && script &&
                script->find("\"^tolvane: ") != std::string_view::npos) {
                config_.tolvaneItems.push_back({menu_, "lease script", lineNumber});
            }
        }
        if (!interfaceKind_.empty()) {
            return ApplyInterface(verb);
        }
        return handler_ != nullptr && verb == handler_->verb && (this->*handler_->apply)();
    }

    // What the reader takes from each menu, and for which verb. Interface
    // menus (/interface ethernet, /interface vlan, …) are one family, read by
    // ApplyInterface.
    struct Handler {
        std::string_view menu;
        std::string_view verb;
        bool (State::*apply)();
    };
    static const std::array<Handler, 14> kHandlers;

    static const Handler* HandlerOf(std::string_view menu) {
        for (const Handler& handler : kHandlers) {
            if (handler.menu == menu) {
                return &handler;
            }
        }
        return nullptr;
    }

    bool ApplyDns() {
        const auto servers = Get("servers");
        if (!servers) {
            return false;
        }
        config_.dnsServers.clear();
        for (std::size_t start = 0; start <= servers->size();) {
            const std::size_t comma = std::min(servers->find(',', start), servers->size());
            if (comma > start) {
                config_.dnsServers.push_back(servers->substr(start, comma - start));
            }
            start = comma + 1;
        }
        return true;
    }

    // The resolvers the DHCP server hands to the LAN, each once.
    bool ApplyDhcpNetwork() {
        const auto servers = Get("dns-server");
        if (!servers) {
            return false;
        }
        for (std::size_t start = 0; start <= servers->size();) {
            const std::size_t comma = std::min(servers->find(',', start), servers->size());
            const std::string server = servers->substr(start, comma - start);
            if (!server.empty() &&
                std::find(config_.lanDnsServers.begin(), config_.lanDnsServers.end(), server) ==
                    config_.lanDnsServers.end()) {
                config_.lanDnsServers.push_back(server);
            }
            start = comma + 1;
        }
        return true;
    }

    bool ApplyListMember() {
        const auto list = Get("list");
        const auto member = Get("interface");
        if (!list || !member) {
            return false;
        }
        Mention(member);
        InterfaceList& named = ListNamed(*list);
        named.members.push_back(*member);
        if (IsYes(Get("disabled"), false)) {
            named.disabledMembers.push_back(*member);
        }
        return true;
    }

    bool ApplyBridgePort() {
        BridgePort port{Get("bridge").value_or(""), Get("interface").value_or(""),
                        IsYes(Get("disabled"), false), line_};
        Mention(port.interface);
        config_.bridgePorts.push_back(std::move(port));
        return true;
    }

    bool ApplyDhcpClient() {
        // 6.x adds DHCP clients disabled unless told otherwise, 7.x enabled.
        DhcpClient client{Get("interface").value_or(""), IsYes(Get("add-default-route"), true),
                          Number(Get("default-route-distance"), 1),
                          IsYes(Get("disabled"), config_.MajorVersion() == 6), line_};
        Mention(client.interface);
        config_.dhcpClients.push_back(std::move(client));
        return true;
    }

    bool ApplyRoute() {
        Route route;
        route.dstAddress = Get("dst-address").value_or("0.0.0.0/0");
        route.gateway = Get("gateway").value_or("");
        route.distance = Number(Get("distance"), 1);
        route.table = Get("routing-table").value_or(Get("routing-mark").value_or("main"));
        route.disabled = IsYes(Get("disabled"), false);
        route.line = line_;
        config_.routes.push_back(std::move(route));
        return true;
    }

    bool ApplyRoutingTable() {
        if (const auto name = Get("name")) {
            config_.routingTables.push_back(*name);
            return true;
        }
        return false;
    }

    bool ApplyAddressList() {
        const auto list = Get("list");
        if (!list) {
            return false;
        }
        const auto index = Intern(addressListIndexes_, addressListNames_, *list);
        if (index == config_.addressLists.size()) {
            config_.addressLists.push_back({*list, 0});
        }
        ++config_.addressLists[index].entries;
        return true;
    }

    bool ApplyMangle() {
        MangleRule rule;
        rule.position = config_.mangleRules.size() + 1;
        rule.chain = Get("chain").value_or("");
        rule.action = Get("action").value_or("accept");
        rule.newConnectionMark = Get("new-connection-mark").value_or("");
        rule.newRoutingMark = Get("new-routing-mark").value_or("");
        rule.dstAddressList = Get("dst-address-list").value_or("");
        rule.srcAddressList = Get("src-address-list").value_or("");
        rule.connectionMark = Get("connection-mark").value_or("");
        rule.passthrough = IsYes(Get("passthrough"), true);
        rule.disabled = IsYes(Get("disabled"), false);
        config_.mangleRules.push_back(std::move(rule));
        return true;
    }

    bool ApplyFilter() {
        ++config_.filterRules;
        if (Get("action") == "fasttrack-connection") {
            config_.fastTrack.push_back({config_.filterRules, Get("chain").value_or(""),
                                         Get("connection-mark").value_or(""),
                                         IsYes(Get("disabled"), false)});
        }
        return true;
    }

    bool ApplyNat() {
        if (Get("action") != "masquerade") {
            return false;
        }
        config_.masquerades.push_back(
            {Get("out-interface").value_or(""), Get("out-interface-list").value_or(""),
             Get("ipsec-policy").value_or(""), IsYes(Get("disabled"), false)});
        return true;
    }

    bool ApplyIpsecPolicy() {
        // A template only lets peers generate policies; it matches no traffic.
        if (!IsYes(Get("disabled"), false) && !IsYes(Get("template"), false)) {
            ++config_.ipsecPolicies;
        }
        return true;
    }

    bool ApplyAddress() {
        Address address;
        address.address = Get("address").value_or("");
        const std::optional<std::string> interface = Get("interface");
        if (!config_.addressInterfaces) {
            config_.addressInterfaces = addressInterfaces_;
        }
        address.interface = *addressInterfaces_->insert(interface.value_or("")).first;
        address.disabled = IsYes(Get("disabled"), false);
        address.line = line_;
        if (const auto prefix = ipv4::ParseAddressOrPrefix(address.address)) {
            ipv4::Prefix network = *prefix;
            if (const auto given = Get("network")) {
                if (const auto parsed = ipv4::ParseAddressOrPrefix(*given)) {
                    network.address = parsed->address;
                }
            }
            address.networkAddress = network.Network();
            address.networkLength = static_cast<std::uint8_t>(network.length);
            address.ipv4 = true;
        }
        Mention(interface);
        config_.addresses.push_back(std::move(address));
        return true;
    }

    InterfaceList& ListNamed(const std::string& name) {
        const auto [found, added] = listIndex_.emplace(name, config_.interfaceLists.size());
        if (added) {
            config_.interfaceLists.push_back({name, {}, {}, 0});
        }
        return config_.interfaceLists[found->second];
    }

    bool ApplyList() {
        if (const auto name = Get("name")) {
            ListNamed(*name).line = line_;
            return true;
        }
        return false;
    }

    bool ApplyInterface(std::string_view verb) {
        const bool port = IsPortMenu(interfaceKind_);
        if (verb == "add") {
            const auto name = Get("name");
            if (!name) {
                return false;
            }
            const std::size_t added = AddInterface(*name, interfaceKind_, {}, true);
            config_.interfaces[added].line = line_;
            config_.interfaces[added].disabled = IsYes(Get("disabled"), false);
            config_.interfaces[added].addDefaultRoute = IsYes(Get("add-default-route"), false);
            // A VLAN, macvlan, VRRP, EoIP… stacked on a port: that port then
            // carries it, and a line dialing there would share it.
            if (const auto parent = Get("interface");
                parent && interfaceKind_ != "pppoe-client" && !parent->empty()) {
                Mention(parent);
                carried_.emplace_back(*parent, *name);
                if (interfaceKind_ == "macvlan") {
                    config_.macvlans.push_back({std::string(*name), std::string(*parent), line_});
                }
            }
            if (interfaceKind_ == "bonding") {
                // Kept as written: a bonding of millions of slaves costs its
                // text, not an item for each. Slaves are ports the export
                // names elsewhere when it has anything to say about them.
                if (const auto slaves = Get("slaves"); slaves && !slaves->empty()) {
                    config_.bondingSlaves += config_.bondingSlaves.empty() ? "" : ",";
                    config_.bondingSlaves += *slaves;
                }
            }
            if (interfaceKind_ == "pppoe-client") {
                const std::size_t index = AddInterface(*name, interfaceKind_, {}, true);
                const auto [found, added] = pppoeIndex_.emplace(index, config_.pppoeClients.size());
                if (added) {
                    config_.pppoeClients.push_back({});
                    pppoeRemoved_.push_back(false);
                }
                PppoeClient& client = config_.pppoeClients[found->second];
                client.name = *name;
                client.line = line_;
                ApplyPppoe(client);
            }
            return true;
        }
        if (verb == "set") {
            const auto index = TargetInterface(port);
            if (!index) {
                return false;
            }
            if (const auto name = Get("name")) {
                RenameInterface(*index, *name);
            }
            Interface& port = config_.interfaces[*index];
            port.line = port.line == 0 ? line_ : port.line;
            port.disabled = IsYes(Get("disabled"), port.disabled);
            port.addDefaultRoute = IsYes(Get("add-default-route"), port.addDefaultRoute);
            if (const auto master = Get("master-port")) {
                config_.interfaces[*index].masterPort = *master == "none" ? "" : *master;
            }
            if (const auto client = pppoeIndex_.find(*index); client != pppoeIndex_.end()) {
                config_.pppoeClients[client->second].name = config_.interfaces[*index].name;
                ApplyPppoe(config_.pppoeClients[client->second]);
            }
            return true;
        }
        if (verb == "remove") {
            const auto index = TargetInterface(false);
            if (!index) {
                return false;
            }
            // Marked now, dropped at the end: indexes stay valid meanwhile.
            const Interface& port = config_.interfaces[*index];
            interfaceIndex_.erase(port.name);
            if (!port.defaultName.empty()) {
                defaultIndex_.erase(port.defaultName);
            }
            removed_[*index] = true;
            if (const auto client = pppoeIndex_.find(*index); client != pppoeIndex_.end()) {
                pppoeRemoved_[client->second] = true;
                pppoeIndex_.erase(client);
            }
            return true;
        }
        return false;
    }

    void ApplyPppoe(PppoeClient& client) {
        if (const auto value = Get("interface")) {
            client.interface = *value;
            Mention(value);
        }
        if (const auto value = Get("user")) {
            client.user = *value;
        }
        client.addDefaultRoute = IsYes(Get("add-default-route"), client.addDefaultRoute);
        client.defaultRouteDistance =
            Number(Get("default-route-distance"), client.defaultRouteDistance);
        client.disabled = IsYes(Get("disabled"), client.disabled);
    }

    RouterConfig& config_;
    std::shared_ptr<std::unordered_set<std::string>> addressInterfaces_ =
        std::make_shared<std::unordered_set<std::string>>();
    syntax::Command command_;
    std::string menu_ = "/";
    std::uint32_t menuIndex_ = 0;
    std::string interfaceKind_;
    const Handler* handler_ = nullptr; // for menu_
    bool sawMenu_ = false;
    std::unordered_map<std::string, std::uint32_t> menuIndexes_{{"/", 0}};
    std::unordered_map<std::string, std::uint32_t> commandIndex_;
    std::unordered_map<std::string, std::size_t> interfaceIndex_;
    std::unordered_map<std::string, std::size_t> defaultIndex_;
    std::unordered_map<std::string, std::size_t> listIndex_;
    std::unordered_map<std::size_t, std::size_t> pppoeIndex_; // interface → client
    std::vector<bool> removed_;
    std::vector<bool> pppoeRemoved_;
    std::unordered_map<std::string, std::uint32_t> addressListIndexes_;
    std::vector<std::string> addressListNames_;
    std::uint32_t line_ = 0;
    std::uint32_t tolvaneHeader_ = 0;
    std::vector<std::pair<std::string, std::string>> carried_; // (port, what is stacked on it)
    std::unordered_set<std::string> mentioned_;
    std::vector<std::string> mentionedOrder_;
};

const std::array<MenuReader::State::Handler, 14> MenuReader::State::kHandlers = {{
    {"/interface list", "add", &State::ApplyList},
    {"/interface list member", "add", &State::ApplyListMember},
    {"/interface bridge port", "add", &State::ApplyBridgePort},
    {"/ip address", "add", &State::ApplyAddress},
    {"/ip dhcp-client", "add", &State::ApplyDhcpClient},
    {"/ip dns", "set", &State::ApplyDns},
    {"/ip dhcp-server network", "add", &State::ApplyDhcpNetwork},
    {"/ip route", "add", &State::ApplyRoute},
    {"/routing table", "add", &State::ApplyRoutingTable},
    {"/ip firewall address-list", "add", &State::ApplyAddressList},
    {"/ip firewall mangle", "add", &State::ApplyMangle},
    {"/ip firewall filter", "add", &State::ApplyFilter},
    {"/ip firewall nat", "add", &State::ApplyNat},
    {"/ip ipsec policy", "add", &State::ApplyIpsecPolicy},
}};

MenuReader::MenuReader(RouterConfig& config) : state_(std::make_unique<State>(config)) {}

MenuReader::~MenuReader() = default;

bool MenuReader::Line(std::string_view text, std::uint32_t lineNumber) {
    return state_->Line(text, lineNumber);
}

bool MenuReader::SawMenu() const {
    return state_->SawMenu();
}

std::uint32_t MenuReader::TolvaneHeader() const {
    return state_->TolvaneHeader();
}

void MenuReader::Finish() {
    state_->Finish();
}

} // namespace tolvane::router
