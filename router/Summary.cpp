#include "router/Summary.h"

#include "router/Fill.h"
#include "text/Shown.h"

#include <cstdio>

namespace tolvane::router {
namespace {

// A JSON string holding the value in the notation messages use (ShownBody):
// two names that differ in their bytes never read alike, so no object has
// two equal keys, and the output is valid UTF-8 whatever the export holds.
std::string JsonString(std::string_view text) {
    std::string out = "\"";
    for (const char c : text::ShownBody(text)) {
        if (c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out + "\"";
}

const char* Bool(bool value) {
    return value ? "true" : "false";
}

class Writer {
public:
    // Objects in arrays are written on one line each, which keeps the
    // summary short enough to read and still one value per key.
    void Key(std::string_view key) {
        Separate();
        out_ += JsonString(key) + ": ";
        fresh_ = true;
    }
    void Raw(std::string_view value) {
        if (!fresh_) {
            Separate();
        }
        out_ += value;
        fresh_ = false;
    }
    void String(std::string_view value) { Raw(JsonString(value)); }
    void Open(char bracket) {
        Raw(std::string(1, bracket));
        ++depth_;
        first_ = true;
    }
    void Close(char bracket) {
        --depth_;
        if (!first_) {
            out_ += '\n' + std::string(2 * depth_, ' ');
        }
        out_ += bracket;
        first_ = false;
    }
    // {"a": 1, "b": "x"} on one line.
    void Inline(std::string_view object) { Raw(object); }
    std::string Take() { return std::move(out_) + "\n"; }

private:
    void Separate() {
        if (depth_ > 0) {
            out_ += first_ ? "\n" : ",\n";
            out_ += std::string(2 * depth_, ' ');
        }
        first_ = false;
    }
    std::string out_;
    int depth_ = 0;
    bool first_ = true;
    bool fresh_ = false;
};

struct Fields {
    std::string text = "{";
    Fields& Add(std::string_view key, std::string_view raw) {
        text += (text.size() > 1 ? ", " : "") + JsonString(key) + ": " + std::string(raw);
        return *this;
    }
    Fields& Str(std::string_view key, std::string_view value) {
        return Add(key, JsonString(value));
    }
    std::string Done() { return text + "}"; }
};

} // namespace

std::string SummaryJson(const RouterConfig& config, bool truncated, std::string_view wanList) {
    Writer w;
    w.Open('{');
    w.Key("format");
    w.Raw(std::to_string(kSummaryFormat));
    w.Key("version");
    config.version.empty() ? w.Raw("null") : w.String(config.version);
    w.Key("truncated");
    w.Raw(Bool(truncated));

    w.Key("interfaces");
    w.Open('[');
    for (const Interface& port : config.interfaces) {
        w.Inline(Fields().Str("name", port.name).Str("kind", port.kind).Done());
    }
    w.Close(']');

    w.Key("interface_lists");
    w.Open('{');
    for (const InterfaceList& list : config.interfaceLists) {
        w.Key(list.name);
        std::string members = "[";
        for (const std::string& member : list.members) {
            members += (members.size() > 1 ? ", " : "") + JsonString(member);
        }
        w.Raw(members + "]");
    }
    w.Close('}');

    w.Key("addresses");
    w.Open('[');
    for (const Address& a : config.addresses) {
        w.Inline(Fields()
                     .Str("address", a.address)
                     .Str("network", a.Network())
                     .Str("interface", a.interface)
                     .Add("disabled", Bool(a.disabled))
                     .Done());
    }
    w.Close(']');

    w.Key("pppoe_clients");
    w.Open('[');
    for (const PppoeClient& c : config.pppoeClients) {
        w.Inline(Fields()
                     .Str("name", c.name)
                     .Str("interface", c.interface)
                     .Str("user", c.user)
                     .Add("add_default_route", Bool(c.addDefaultRoute))
                     .Add("default_route_distance", std::to_string(c.defaultRouteDistance))
                     .Add("disabled", Bool(c.disabled))
                     .Done());
    }
    w.Close(']');

    w.Key("dhcp_clients");
    w.Open('[');
    for (const DhcpClient& c : config.dhcpClients) {
        w.Inline(Fields()
                     .Str("interface", c.interface)
                     .Add("add_default_route", Bool(c.addDefaultRoute))
                     .Add("default_route_distance", std::to_string(c.defaultRouteDistance))
                     .Add("disabled", Bool(c.disabled))
                     .Done());
    }
    w.Close(']');

    w.Key("routes");
    w.Open('[');
    for (const Route& r : config.routes) {
        w.Inline(Fields()
                     .Str("dst_address", r.dstAddress)
                     .Str("gateway", r.gateway)
                     .Add("distance", std::to_string(r.distance))
                     .Str("table", r.table)
                     .Add("disabled", Bool(r.disabled))
                     .Done());
    }
    w.Close(']');

    w.Key("routing_tables");
    w.Open('[');
    for (const std::string& table : config.routingTables) {
        w.String(table);
    }
    w.Close(']');

    w.Key("address_lists");
    w.Open('{');
    for (const AddressList& list : config.addressLists) {
        w.Key(list.name);
        w.Raw(std::to_string(list.entries));
    }
    w.Close('}');

    w.Key("fasttrack");
    w.Open('[');
    for (const FastTrackRule& rule : config.fastTrack) {
        w.Inline(Fields()
                     .Add("filter_rule", std::to_string(rule.position))
                     .Str("chain", rule.chain)
                     .Str("connection_mark", rule.connectionMark)
                     .Add("disabled", Bool(rule.disabled))
                     .Done());
    }
    w.Close(']');

    w.Key("mangle_rules");
    w.Raw(std::to_string(config.mangleRules.size()));

    w.Key("masquerade");
    w.Open('[');
    for (const Masquerade& m : config.masquerades) {
        w.Inline(Fields()
                     .Str("out_interface", m.outInterface)
                     .Str("out_interface_list", m.outInterfaceList)
                     .Add("disabled", Bool(m.disabled))
                     .Done());
    }
    w.Close(']');

    w.Key("tolvane_items");
    w.Raw(std::to_string(config.tolvaneItems.size()));

    w.Key("lan_networks");
    w.Open('[');
    for (const std::string& network : LanNetworks(config)) {
        w.String(network);
    }
    w.Close(']');

    w.Key("wan_candidates");
    w.Open('[');
    for (const WanCandidate& candidate : WanCandidates(config, wanList)) {
        w.String(candidate.name);
    }
    w.Close(']');
    w.Key("uplinks");
    w.Open('[');
    for (const RouterUplink& uplink : RouterUplinks(config)) {
        w.Inline(Fields()
                     .Str("source", UplinkSourceName(uplink.source))
                     .Str("name", uplink.name)
                     .Str("port", uplink.port)
                     .Str("user", uplink.user)
                     .Str("gateway", uplink.gateway)
                     .Str("line", uplink.AsLine())
                     .Add("default_route", Bool(uplink.defaultRoute))
                     .Add("disabled", Bool(uplink.disabled))
                     .Done());
    }
    w.Close(']');
    // Sessions an admin dials on a port by hand, each on a MAC of its own:
    // the uplink on each is offered as a line.
    if (!config.macvlans.empty()) {
        const std::vector<RouterUplink> uplinks = RouterUplinks(config);
        w.Key("virtual_interfaces");
        w.Open('[');
        for (const RouterConfig::Macvlan& macvlan : config.macvlans) {
            std::string offered;
            for (const RouterUplink& uplink : uplinks) {
                if (uplink.port == macvlan.name && uplink.Offered()) {
                    offered = uplink.AsLine();
                    break;
                }
            }
            w.Inline(Fields()
                         .Str("name", macvlan.name)
                         .Str("port", macvlan.port)
                         .Add("line", std::to_string(macvlan.line))
                         .Str("uplink", offered)
                         .Done());
        }
        w.Close(']');
    }
    w.Close('}');
    return w.Take();
}

} // namespace tolvane::router
