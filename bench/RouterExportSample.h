#pragma once

// An export of a given size made of the real fixtures, repeated and cut at a
// line end, for the reader's benchmark and its memory probe.

#include <cstddef>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane::bench {

inline std::string RepeatedExport(std::size_t size) {
    static const std::vector<std::string> kFiles = {
        "v7_defconf_rb2011.rsc",      "v6_defconf_rb750gr3.rsc",
        "v7_multiwan_pcc_blocks.rsc", "v6_pppoe_cp1251_scripts.rsc",
        "v6_terse_crs125.rsc",        "v7_dhcp_nat_routes.rsc",
        "v7_wifi_dotted_props.rsc",   "v6_crs125_quoted_continuation.rsc",
        "v7_bonding_renames.rsc",     "v7_pppoe_server_isp.rsc"};
    std::string all;
    for (const std::string& name : kFiles) {
        std::ifstream in(std::string(TOLVANE_ROUTER_FIXTURES) + "/" + name, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        all += text.str();
        if (!all.empty() && all.back() != '\n') {
            all += '\n';
        }
    }
    std::string out;
    out.reserve(size);
    while (out.size() + all.size() <= size) {
        out += all;
    }
    out.append(all, 0, all.rfind('\n', size - out.size()) + 1);
    return out;
}

// Exports of one shape, `count` times over: what makes the reader, the
// fill-in or the checks grow with the file.
//   lan:      LAN networks on one bridge, all of them filled in
//   bonding:  one bonding line with `count` slaves
//   items:    address-list entries
//   findings: mangle rules that each give a finding
//   dhcp:     DHCP clients adding default routes, each on a VLAN of its own
//   routes:   default routes, each through an address on a VLAN of its own
//   tiny:     "add" alone under /ip route, the smallest item there is
//   braces:   "{" lines under /ip route
//   members:  interface list members
//   distinct: ports renamed, PPPoE clients added, set and removed, list
//             members each in a list of its own, bridge ports and addresses,
//             every name different
inline std::string ShapedExport(std::string_view shape, std::size_t count) {
    std::string text = "# 2026-01-13 12:51:42 by RouterOS 7.16.1\n# model = RB5009\n";
    const auto octets = [](std::size_t i) {
        return std::to_string(i >> 16 & 255) + "." + std::to_string(i >> 8 & 255) + "." +
               std::to_string(i & 255);
    };
    if (shape == "lan") {
        text += "/interface bridge\nadd name=bridge\n/interface list\nadd name=WAN\nadd name=LAN\n"
                "/interface list member\nadd interface=bridge list=LAN\n/ip address\n";
        for (std::size_t i = 0; i < count; ++i) {
            text += "add address=10." + octets(i).substr(octets(i).find('.') + 1) +
                    ".1/24 interface=bridge\n";
        }
    } else if (shape == "bonding") {
        text += "/interface bonding\nadd name=bond1 slaves=";
        for (std::size_t i = 0; i < count; ++i) {
            text += (i == 0 ? "ether" : ",ether") + std::to_string(i + 10);
        }
        text += "\n";
    } else if (shape == "items") {
        text += "/ip firewall address-list\n";
        for (std::size_t i = 0; i < count; ++i) {
            text += "add address=10." + octets(i) + " list=L" + std::to_string(i % 7) + "\n";
        }
    } else if (shape == "dhcp" || shape == "routes") {
        text += "/interface vlan\n";
        for (std::size_t i = 0; i < count; ++i) {
            text += "add interface=ether1 name=v" + std::to_string(i) +
                    " vlan-id=" + std::to_string(i % 4000 + 1) + "\n";
        }
        if (shape == "dhcp") {
            text += "/ip dhcp-client\n";
            for (std::size_t i = 0; i < count; ++i) {
                text += "add interface=v" + std::to_string(i) + "\n";
            }
        } else {
            text += "/ip address\n";
            for (std::size_t i = 0; i < count; ++i) {
                text += "add address=10." + octets(i << 2 | 1) + "/30 interface=v" +
                        std::to_string(i) + "\n";
            }
            text += "/ip route\n";
            for (std::size_t i = 0; i < count; ++i) {
                text += "add distance=" + std::to_string(i % 200 + 1) + " gateway=10." +
                        octets(i << 2 | 2) + "\n";
            }
        }
    } else if (shape == "tiny" || shape == "braces") {
        text += "/ip route\n";
        for (std::size_t i = 0; i < count; ++i) {
            text += shape == "tiny" ? "add\n" : "{\n";
        }
    } else if (shape == "members") {
        text += "/interface list\nadd name=WAN\n/interface list member\n";
        for (std::size_t i = 0; i < count; ++i) {
            text += "add interface=e" + std::to_string(i) + " list=WAN\n";
        }
    } else if (shape == "distinct") {
        const auto each = [&](const char* menu, const auto& line) {
            text += menu;
            for (std::size_t i = 0; i < count; ++i) {
                text += line(std::to_string(i));
            }
        };
        each("/interface ethernet\n", [](const std::string& i) {
            return "set [ find default-name=ether" + i + " ] name=p" + i + "\n";
        });
        each("/interface pppoe-client\n", [](const std::string& i) {
            return "add interface=p" + i + " name=c" + i + "\nset [ find name=c" + i +
                   " ] user=u\nremove c" + i + "\n";
        });
        each("/interface list member\n",
             [](const std::string& i) { return "add interface=p" + i + " list=L" + i + "\n"; });
        each("/interface bridge port\n",
             [](const std::string& i) { return "add bridge=b interface=q" + i + "\n"; });
        text += "/ip address\n";
        for (std::size_t i = 0; i < count; ++i) {
            text += "add address=10." + octets(i).substr(octets(i).find('.') + 1) +
                    ".1/24 interface=p" + std::to_string(i) + "\n";
        }
    } else if (shape == "findings") {
        text += "/interface list\nadd name=WAN\n/ip firewall mangle\n";
        for (std::size_t i = 0; i < count; ++i) {
            text += "add action=mark-connection chain=prerouting new-connection-mark=m" +
                    std::to_string(i) + "\n";
        }
    }
    return text;
}

} // namespace tolvane::bench
