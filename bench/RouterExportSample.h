#pragma once

// An export of a given size made of the real fixtures, repeated and cut at a
// line end, for the reader's benchmark and its memory probe.

#include <cstddef>
#include <fstream>
#include <sstream>
#include <string>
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

} // namespace tolvane::bench
