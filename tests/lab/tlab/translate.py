"""Turns the lab router's items into kernel state: one nftables table and a route model.

Rules keep RouterOS's chains and order; each gets a counter and a comment naming
its source, so `nft list ruleset` in the router namespace reads like /ip firewall.
"""

import ipaddress

from .ros import Refused

PROBE_MARK = 0x7E57  # the prober's own packets, in the reading where they skip mangle
TABLE_BASE = 100
PORT_FORWARD = (8080, 80)  # the lab admin's port forward: WAN tcp 8080 -> LAN host port 80
ADMIN_PORT = 8291          # the lab admin lets remote sessions in on this port


def nft_str(s):
    return '"' + s.replace('"', '') + '"'


class Plan:
    """Everything the lab derives from the router after the script ran."""

    def __init__(self, router, script, lab):
        self.router = router
        self.script = script
        self.lab = lab  # topology facts: lan host address, ipsec selector, ...
        items = router.items
        self.lines = [c for c in items["/interface pppoe-client"]]
        wanted = sum(1 for kind, _ in script.kinds if kind == "pppoe")
        if self.lines and len(self.lines) != wanted:
            raise Refused(f"the header says {wanted} new PPPoE lines, the script adds {len(self.lines)} PPPoE clients")
        # Each line's interface, in line order: the PPPoE client, the existing
        # interface, or the DHCP or static line's port.
        clients = iter(c["name"] for c in self.lines)
        self.line_names, self.kinds = [], {}
        for kind, arg in script.kinds:
            name = next(clients, None) if kind == "pppoe" else arg.split("@")[0]
            if name is None:
                raise Refused("the header names more PPPoE lines than the script adds")
            self.line_names.append(name)
            self.kinds[name] = kind
        # Lines routed through by name: point-to-point, like a PPPoE session.
        self.p2p = [n for n in self.line_names if self.kinds[n] in ("pppoe", "existing")]
        # Kept uplinks without a DHCP client of the router's are routed through by name too.
        dhcp_ports = {c["interface"] for c in router.items.get("/ip dhcp-client", [])}
        self.p2p += [u["name"] for u in lab["uplinks"] if u["name"] not in dhcp_ports]
        self.conn_marks = {}
        self.route_marks = {}
        self.tables = {}
        for t in items["/routing table"]:
            self.tables[t["name"]] = TABLE_BASE + len(self.tables) + 1
        for r in items["/ip firewall mangle"]:
            if "new-connection-mark" in r:
                self.conn_marks.setdefault(r["new-connection-mark"], len(self.conn_marks) + 1)
            if "new-routing-mark" in r:
                name = r["new-routing-mark"]
                self.route_marks.setdefault(name, 0x100 + len(self.route_marks) + 1)
                if script.version == 6:
                    self.tables.setdefault(name, TABLE_BASE + len(self.tables) + 1)
        for r in items["/ip route"]:
            for key in ("routing-mark", "routing-table"):
                if key in r:
                    if script.version == 6:
                        self.tables.setdefault(r[key], TABLE_BASE + len(self.tables) + 1)
                    elif r[key] not in self.tables:
                        raise Refused(f"route in an undeclared table {r[key]}")
        self.addr_lists = {}
        for a in items["/ip firewall address-list"]:
            self.addr_lists.setdefault(a["list"], []).append(a["address"])
        self.set_names = {}
        self.if_lists = {}
        for m in items["/interface list member"]:
            self.if_lists.setdefault(m["list"], []).append(m["interface"])
        self.lan_prefix = self.addr_lists.get("tolvane-lan", [None])[0]
        if not self.lan_prefix:
            raise Refused("the script names no tolvane-lan address list")
        self.probes = self._probes()
        # Tables that routes only resolve their gateways in (gateway=HOST@TABLE), no
        # routing mark's: the router's pings to such a gateway leave by that table.
        self.resolve_tables = sorted({r["gateway"].split("@", 1)[1] for r in items["/ip route"]
                                      if "@" in r.get("gateway", "")} - {"main"} - set(self.route_marks))

    def _probes(self):
        """Probe hosts: the /32 host routes through a line's interface that the recursive routes use."""
        out = {}
        gws = {r["gateway"].split("@")[0] for r in self.router.items["/ip route"]
               if r.get("check-gateway") == "ping"}
        for r in self.router.items["/ip route"]:
            dst = r.get("dst-address", "")
            # Through a line's interface, or through its gateway on its port (192.168.1.1%ether4).
            line = r.get("gateway", "").partition("%")[2] or r.get("gateway")
            if dst.endswith("/32") and (line in self.p2p or "%" in r.get("gateway", "")) and dst[:-3] in gws:
                out.setdefault(line, []).append(dst[:-3])
        return out

    def addr_set(self, name):
        if name not in self.addr_lists:
            raise Refused(f"address list {name} is used but has no entries")
        return "@" + self.set_names.setdefault(name, f"al{len(self.set_names) + 1}")

    def if_set(self, name):
        return "@if_" + name

    # -- mangle -------------------------------------------------------------------------------
    def match(self, r):
        parts = []
        if "in-interface" in r:
            parts.append(f"iifname {nft_str(r['in-interface'])}")
        if "out-interface" in r:
            parts.append(f"oifname {nft_str(r['out-interface'])}")
        if "src-address-list" in r:
            parts.append(f"ip saddr {self.addr_set(r['src-address-list'])}")
        if "dst-address-list" in r:
            parts.append(f"ip daddr {self.addr_set(r['dst-address-list'])}")
        if "dst-address-type" in r:
            if r["dst-address-type"] != "!local":
                raise Refused(f"dst-address-type={r['dst-address-type']} is not emulated")
            parts.append("fib daddr type != local")
        if "connection-state" in r:
            states = r["connection-state"].split(",")
            if any(s not in ("new", "established", "related", "invalid", "untracked") for s in states):
                raise Refused(f"connection-state={r['connection-state']} is not emulated")
            parts.append("ct state " + (states[0] if len(states) == 1 else "{ " + ", ".join(states) + " }"))
        if "connection-mark" in r:
            v = r["connection-mark"]
            neg = v.startswith("!")
            v = v.lstrip("!")
            num = 0 if v == "no-mark" else self.conn_marks.get(v)
            if num is None:
                raise Refused(f"connection-mark={v} is never set")
            parts.append(f"ct mark {'!=' if neg else '=='} {num}")
        if "per-connection-classifier" in r:
            kind, _, frac = r["per-connection-classifier"].partition(":")
            fields = {"both-addresses": "ip saddr . ip daddr", "src-address": "ip saddr",
                      "dst-address": "ip daddr"}.get(kind)
            if fields is None:
                raise Refused(f"per-connection-classifier={kind} is not emulated")
            den, rem = (int(x) for x in frac.split("/"))
            if not 0 <= rem < den:
                raise BadValue(f"per-connection-classifier remainder {rem} out of 0..{den - 1}")
            parts.append(f"jhash {fields} mod {den} seed 0x0 == {rem}")
        if "nth" in r:
            every, packet = (int(x) for x in r["nth"].split(","))
            if not 1 <= packet <= every:
                raise BadValue(f"nth={r['nth']}: packet out of 1..every")
            # Last, so its counter counts only packets every other condition let through.
            parts.append(f"numgen inc mod {every} == {packet - 1}")
        return parts

    def mangle_rule(self, r):
        parts = self.match(r)
        action = r.get("action")
        if action == "mark-connection":
            act = [f"ct mark set {self.conn_marks[r['new-connection-mark']]}"]
        elif action == "mark-routing":
            name = r["new-routing-mark"]
            act = [f"meta mark set {self.route_marks[name]}"]
        elif action == "accept":
            act = ["accept"]
        else:
            raise Refused(f"mangle action={action} is not emulated")
        if action != "accept" and r.get("passthrough", "yes") == "no":
            act.append("accept")
        return " ".join(parts + ["counter"] + act + [f"comment {nft_str(r.get('comment', ''))}"])

    def nat_rule(self, r):
        if r.get("chain") != "srcnat" or r.get("action") != "masquerade":
            raise Refused(f"nat chain={r.get('chain')} action={r.get('action')} is not emulated")
        parts = []
        if "out-interface" in r:
            parts.append(f"oifname {nft_str(r['out-interface'])}")
        if "out-interface-list" in r:
            parts.append(f"oifname {self.if_set(r['out-interface-list'])}")
        pol = r.get("ipsec-policy")
        if pol is not None:
            if pol != "out,none":
                raise Refused(f"ipsec-policy={pol} is not emulated")
            # No ESP in this kernel: the site-to-site policy's selectors stand for "matches a policy".
            parts.append("ip saddr . ip daddr != @ipsec_out")
        return " ".join(parts + ["counter", "masquerade", f"comment {nft_str(r.get('comment', ''))}"])

    def filter_rule(self, r):
        if r.get("chain") != "forward":
            raise Refused(f"filter chain={r.get('chain')} is not emulated")
        parts = []
        if "in-interface-list" in r:
            parts.append(f"iifname {self.if_set(r['in-interface-list'])}")
        if "connection-state" in r:
            states = r["connection-state"].split(",")
            parts.append("ct state " + (states[0] if len(states) == 1 else "{ " + ", ".join(states) + " }"))
        if "connection-mark" in r:
            v = r["connection-mark"]
            if v != "!no-mark":
                raise Refused(f"filter connection-mark={v} is not emulated")
            parts.append("ct mark != 0")
        if r.get("connection-nat-state") == "!dstnat":
            parts.append("ct status & dnat == 0")
        action = r.get("action")
        if action == "fasttrack-connection":
            act = []  # FastTrack is not emulated: this rule only counts what would reach it
        elif action in ("accept", "drop"):
            act = [action]
        else:
            raise Refused(f"filter action={action} is not emulated")
        return " ".join(parts + ["counter"] + act + [f"comment {nft_str(r.get('comment', ''))}"])

    def ruleset(self):
        items = self.router.items
        chains = {"prerouting": [], "output": [], "forward": [], "postrouting": []}
        for r in items["/ip firewall mangle"]:
            chain = r.get("chain")
            if chain not in chains:
                raise Refused(f"mangle chain={chain} is not emulated")
            chains[chain].append(self.mangle_rule(r))
        nat = [self.nat_rule(r) for r in items["/ip firewall nat"]]
        filt = [self.filter_rule(r) for r in items["/ip firewall filter"]]
        out = ["table ip ros {"]
        for name, entries in self.addr_lists.items():
            if name in self.set_names:
                out.append(f"  set {self.set_names[name]} {{ type ipv4_addr; flags interval; auto-merge; "
                           f"comment {nft_str('address-list ' + name)}; elements = {{ {', '.join(entries)} }} }}")
        for name in set(self.if_lists) | {"LAN", "WAN"}:
            members = self.if_lists.get(name, [])
            elems = f"elements = {{ {', '.join(nft_str(m) for m in members)} }}" if members else ""
            out.append(f"  set if_{name} {{ type ifname; {elems} }}")
        sel = self.lab["ipsec_selector"]
        out.append(f"  set ipsec_out {{ type ipv4_addr . ipv4_addr; flags interval; elements = {{ {sel[0]} . {sel[1]} }} }}")
        out.append("  chain mangle_prerouting { type filter hook prerouting priority mangle;")
        out += ["    " + x for x in chains["prerouting"]]
        out.append("  }")
        out.append("  chain mangle_output { type route hook output priority mangle;")
        # Matches only in the reading where the prober marks its pings to skip mangle.
        out.append(f"    meta mark {PROBE_MARK} counter accept comment \"lab: check-gateway pings skip mangle\"")
        out += ["    " + x for x in chains["output"]]
        out.append("  }")
        out.append("  chain mangle_forward { type filter hook forward priority mangle;")
        out += ["    " + x for x in chains["forward"]]
        out.append("  }")
        out.append("  chain mangle_postrouting { type filter hook postrouting priority mangle;")
        out += ["    " + x for x in chains["postrouting"]]
        out.append("  }")
        host, port = self.lab["forward_target"], PORT_FORWARD
        out.append("  chain dstnat { type nat hook prerouting priority dstnat;")
        out.append(f"    iifname @if_WAN tcp dport {port[0]} counter dnat to {host}:{port[1]} comment \"lab: port forward\"")
        out.append("  }")
        out.append("  chain srcnat { type nat hook postrouting priority srcnat;")
        out += ["    " + x for x in nat]
        out.append("  }")
        out.append("  chain filter_forward { type filter hook forward priority filter;")
        out += ["    " + x for x in filt]
        out.append("  }")
        out.append("  chain filter_input { type filter hook input priority filter;")
        out += ["    ct state { established, related, untracked } accept", "    ct state invalid drop",
                "    ip protocol icmp accept", f"    tcp dport {ADMIN_PORT} accept comment \"lab: remote admin\"",
                "    iifname \"lo\" accept", "    iifname != @if_LAN drop"]
        out.append("  }")
        out.append("}")
        return "\n".join(out) + "\n"

    def ping_rules(self):
        """(probe host, table): the router's own pings to a gateway resolved in a table of its own."""
        out = []
        for r in self.router.items["/ip route"]:
            gw, _, resolve = r.get("gateway", "").partition("@")
            if r.get("check-gateway") == "ping" and resolve in self.resolve_tables and \
                    (gw, self.tables[resolve]) not in out:
                out.append((gw, self.tables[resolve]))
        return out

    def ip_rules(self):
        """fwmark -> table, one per routing mark."""
        out = []
        for name, mark in self.route_marks.items():
            if name not in self.tables:
                raise Refused(f"routing mark {name} has no table")
            out.append((mark, self.tables[name]))
        return out

    # -- routes -------------------------------------------------------------------------------
    def route_model(self):
        """The routes RouterOS would weigh, in the order they were added."""
        routes = []
        for u in self.lab["uplinks"]:
            routes.append(dict(table="main", dst="0.0.0.0/0", kind="via", gw=u["gateway"], dev=u["name"],
                               distance=u.get("distance", 1), scope=30, target_scope=10, check=False, origin="existing",
                               line=None, comment=f"dhcp-client on {u['name']}"))
        routes.append(dict(table="main", dst=self.lab["internal_net"], kind="via", gw=self.lab["internal_gw"],
                           dev=self.lab["internal_dev"], distance=1, scope=30, target_scope=10, check=False,
                           origin="existing", line=None, comment="internal network"))
        for c in self.lines:
            if c.get("add-default-route") == "yes":
                routes.append(dict(table="main", dst="0.0.0.0/0", kind="iface", gw=c["name"], dev=c["name"],
                                   distance=int(c.get("default-route-distance", 1)), scope=30, target_scope=10,
                                   check=False, origin="script", line=c["name"],
                                   comment=f"{c['name']} add-default-route"))
        # A DHCP client's own default route, at its distance, while its lease is bound.
        for c in self.router.items.get("/ip dhcp-client", []):
            if c.get("status") == "bound" and c.get("add-default-route", "yes") == "yes":
                routes.append(dict(table="main", dst="0.0.0.0/0", kind="via", gw=c["gateway"], dev=c["interface"],
                                   distance=int(c.get("default-route-distance", 1)), scope=30, target_scope=10,
                                   check=False, origin="existing", line=None,
                                   comment=f"dhcp-client on {c['interface']}"))
        for r in self.router.items["/ip route"]:
            if r.get("dynamic") or r.get("disabled") == "yes":
                continue
            table = r.get("routing-table") or r.get("routing-mark") or "main"
            if r.get("blackhole") is True or r.get("type") == "blackhole":
                # Always active: what stands behind it drops while it is chosen.
                routes.append(dict(table=table, dst=r["dst-address"], kind="blackhole", gw=None, dev=None,
                                   distance=int(r.get("distance", 1)), scope=30, target_scope=10, check=False,
                                   origin="script", line=None, comment=r.get("comment", "")))
                continue
            gw, _, resolve = r["gateway"].partition("@")
            on_main = resolve == "main"
            if resolve and resolve != "main" and (self.script.version != 7 or resolve not in self.tables):
                raise Refused(f"gateway {r['gateway']} resolves in a table that is not declared")
            if gw in self.p2p:
                kind, dev, line = "iface", gw, gw
            elif "%" in gw:
                # ip%interface: the next hop on that port, whatever the tables hold.
                gw, dev = gw.split("%", 1)
                ipaddress.ip_address(gw)
                if on_main:
                    raise Refused(f"gateway {r['gateway']} names both a port and a table")
                if not any(i["name"] == dev for i in self.router.items["/interface"]):
                    raise BadValue(f"gateway {r['gateway']}: no interface {dev}")
                kind, line = "via", None
            else:
                try:
                    ipaddress.ip_address(gw)
                except ValueError:
                    raise Refused(f"gateway {r['gateway']} is neither a line nor an address")
                if resolve and self.script.version != 7:
                    raise Refused("gateway@table is a 7.x form")
                if self.script.version == 7 and table != "main" and not resolve:
                    # 7.x resolves a next hop in the route's own table unless told @main.
                    raise Refused(f"7.x gateway {gw} in table {table} without @main is not emulated")
                kind, dev, line = "addr", None, None
            chk = r.get("check-gateway")
            if chk not in (None, "ping"):
                raise Refused(f"check-gateway={chk} is not emulated")
            routes.append(dict(table=table, dst=r["dst-address"], kind=kind, gw=gw, dev=dev,
                               distance=int(r.get("distance", 1)), scope=int(r.get("scope", 30)),
                               target_scope=int(r.get("target-scope", 10)), check=chk == "ping",
                               origin="script", line=line, comment=r.get("comment", ""),
                               resolve=resolve or "main"))
        for i, r in enumerate(routes):
            r["order"] = i
        return routes


class BadValue(Refused):
    """A value RouterOS itself would reject."""
