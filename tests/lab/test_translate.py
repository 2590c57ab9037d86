"""The lab's reading of scripts and its route selection, without namespaces (no root needed).

  python3 -m unittest discover -s tests/lab -p 'test_*.py'
"""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from tlab import ros, routed, translate  # noqa: E402

HEAD7 = "# tolvane for RouterOS 7.x: PPPoE lines 2, new LAN connections balanced by nth, weights 1,1\n"
HEAD6 = HEAD7.replace("7.x", "6.x")
CLIENTS = """/interface pppoe-client add name=ADSL-1 interface=ether2 user=u password=p add-default-route=no use-peer-dns=no comment="tolvane: line 1" disabled=no
/interface pppoe-client add name=ADSL-2 interface=ether3 user=u password=p add-default-route=no use-peer-dns=no comment="tolvane: line 2" disabled=no
/ip firewall address-list add list=tolvane-lan address=192.168.2.0/24 comment="tolvane: lan"
"""
TABLES = """/routing table add name=tolvane-line-1 fib comment="tolvane: line 1"
/routing table add name=tolvane-line-2 fib comment="tolvane: line 2"
"""
LAB = dict(uplinks=[], ipsec_selector=("192.168.2.0/24", "10.99.0.0/24"), forward_target="192.168.2.20",
           internal_net="10.20.1.0/24", internal_gw="10.20.0.2", internal_dev="int0")


def run(body, head=HEAD7, uplinks=()):
    script = ros.Script(head + "{\n" + body + "}\n")
    router = ros.Router(script.version, ["bridge", "int0"] + script.wan_ports + list(uplinks), list(uplinks),
                        list(uplinks))
    script.apply(router)
    return script, router


def plan(body, head=HEAD7):
    script, router = run(body, head)
    return translate.Plan(router, script, LAB)


class ReadingScripts(unittest.TestCase):
    def test_quoted_values_follow_routeros_escapes(self):
        cases = [('"a b"', "a b"), (r'"say \"hi\""', 'say "hi"'), (r'"back\\slash"', "back\\slash"),
                 (r'"\41\42"', "AB"), (r'"dollar \$x"', "dollar $x"), ("plain", "plain")]
        for text, want in cases:
            with self.subTest(text=text):
                self.assertEqual(ros.unquote(text), want)

    def test_commands_the_lab_does_not_know_are_refused(self):
        cases = [
            "/ip firewall mangle add chain=prerouting action=mark-packet new-packet-mark=x\n",
            "/ip firewall mangle add chain=prerouting action=accept src-address=1.2.3.4\n",
            "/ip route set [find] distance=3\n",
            ':for i from=1 to=2 do={:put $i}\n',
            ":if ([:len [/tool netwatch find name=x]] = 0) do={:error \"x\"}\n",
            ":if ([:len [/interface find name=ether2]] = 0) do={:put \"x\"}\n",
            "/ip firewall nat add chain=srcnat action=masquerade out-interface=ADSL-1 ipsec-policy=in,ipsec\n",
        ]
        for body in cases:
            with self.subTest(body=body):
                with self.assertRaises(ros.Refused):
                    p = plan(CLIENTS + TABLES + body)
                    p.ruleset()

    def test_failed_preconditions_stop_the_script_with_their_message(self):
        cases = [
            (':if ([:len [/interface find name=ether9]] = 0) do={:error "tolvane: no ether9"}\n', "tolvane: no ether9"),
            (':if ([:len [/interface list find name=WAN]] > 0) do={:error "tolvane: WAN exists"}\n', "tolvane: WAN exists"),
            (CLIENTS + ':if ([:len [/interface pppoe-client find comment~"^tolvane: "]] > 0) do={:error "tolvane: earlier run"}\n',
             "tolvane: earlier run"),
        ]
        for body, message in cases:
            with self.subTest(message=message):
                with self.assertRaises(ros.ScriptError) as e:
                    run(body)
                self.assertEqual(str(e.exception), message)

    def test_passing_preconditions_change_nothing(self):
        _, router = run(':if ([:len [/interface find name=ether2]] = 0) do={:error "tolvane: no ether2"}\n'
                        ':if ([:len [/ip route find dst-address=1.1.1.1/32]] > 0) do={:error "x"}\n' + CLIENTS)
        self.assertEqual([c["name"] for c in router.items["/interface pppoe-client"]], ["ADSL-1", "ADSL-2"])

    def test_version_differences_are_enforced(self):
        with self.assertRaises(ros.ScriptError):  # 7.x rejects routing-mark on a route
            run(CLIENTS + TABLES + "/ip route add dst-address=0.0.0.0/0 gateway=ADSL-1 routing-mark=tolvane-line-1\n")
        with self.assertRaises(ros.ScriptError):  # 7.x needs the table first
            run(CLIENTS + "/ip route add dst-address=0.0.0.0/0 gateway=ADSL-1 routing-table=tolvane-line-1\n")
        with self.assertRaises(ros.Refused):  # no /routing table on 6.x
            run(CLIENTS + TABLES, head=HEAD6)
        p = plan(CLIENTS + "/ip route add dst-address=0.0.0.0/0 gateway=ADSL-1 routing-mark=tolvane-line-1\n",
                 head=HEAD6)
        self.assertIn("tolvane-line-1", p.tables)

    def test_fasttrack_bypass_lands_before_the_fasttrack_rule(self):
        body = CLIENTS + (':if ([:len [/ip firewall filter find action=fasttrack-connection]] > 0) do={/ip firewall '
                          'filter add chain=forward action=accept connection-state=established,related '
                          'connection-mark=!no-mark place-before=[:pick [/ip firewall filter find '
                          'action=fasttrack-connection] 0] comment="tolvane: skip"}\n')
        _, router = run(body)
        actions = [r.get("comment") for r in router.items["/ip firewall filter"]]
        self.assertLess(actions.index("tolvane: skip"), actions.index("defconf: fasttrack"))


HEAD_KINDS = ("# tolvane for RouterOS 7.x: lines 3 (pppoe:ether2, dhcp:ether1, static:ether5@100.67.5.1), "
              "new LAN connections balanced by nth, weights 1,1,0\n")
KINDS_BODY = CLIENTS.split("\n")[0] + "\n" + CLIENTS.split("\n")[2] + "\n" + TABLES + """\
:if ([:len [/ip route find where gateway=ether5 and dst-address!=0.0.0.0/0 and 100.67.5.1 in dst-address]] = 0) do={:error "tolvane: no address"}
:if ([:len [/ip dhcp-client find interface=ether1 script~"."]] > 0) do={:error "tolvane: a script"}
:if ([:len [/interface list member find list=WAN interface=ether1]] = 0) do={/interface list member add list=WAN interface=ether1 comment="tolvane: line 2"}
/ip route add dst-address=0.0.0.0/0 gateway=ether1 distance=1 routing-table=tolvane-line-2 disabled=yes comment="tolvane: line 2, line 2's DHCP gateway"
/ip route add dst-address=0.0.0.0/0 gateway=100.67.5.1@main distance=2 routing-table=tolvane-line-2 comment="tolvane: line 2 backup"
/ip dhcp-client set [find interface=ether1] script=":if (\\$bound = 1) do={/ip route set [find comment~\\"^tolvane: .*, line 2's DHCP gateway\\"] gateway=(\\$\\"gateway-address\\" . \\"@main\\") disabled=no} else={/ip route set [find comment~\\"^tolvane: .*, line 2's DHCP gateway\\"] disabled=yes}"
:if ([:len [/ip dhcp-client find interface=ether1 status=bound]] > 0) do={/ip route set [find comment~"^tolvane: .*, line 2's DHCP gateway"] gateway=([/ip dhcp-client get [find interface=ether1] gateway] . "@main") disabled=no}
"""


class ReadingUplinks(unittest.TestCase):
    def run_kinds(self, body=KINDS_BODY, ports=None):
        script = ros.Script(HEAD_KINDS + "{\n" + body + "}\n")
        from tlab import topology
        ports = topology.ethernet_ports(script.kinds) if ports is None else ports
        router = ros.Router(7, ["bridge", "int0"] + script.wan_ports + script.other_ports, ["ether1"], [], ports)
        script.apply(router)
        return script, router

    def dhcp_routes(self, router):
        return [(r["gateway"], r.get("disabled")) for r in router.items["/ip route"]
                if r.get("comment", "").endswith("line 2's DHCP gateway")]

    def test_a_bound_lease_and_a_new_gateway_move_the_dhcp_lines_routes(self):
        script, router = self.run_kinds()
        self.assertEqual(script.kinds, [("pppoe", "ether2"), ("dhcp", "ether1"), ("static", "ether5@100.67.5.1")])
        self.assertEqual(self.dhcp_routes(router), [("100.66.2.1@main", "no")])
        self.assertEqual(len(router.find("/interface list member", {"interface": "ether1"})), 1)
        router.lease("ether1", "100.66.2.254")
        self.assertEqual(self.dhcp_routes(router), [("100.66.2.254@main", "no")])
        router.lease("ether1", None)
        self.assertEqual(self.dhcp_routes(router), [("100.66.2.254@main", "yes")])

    def test_the_checks_of_the_other_kinds_stop_the_script(self):
        from tlab import topology
        ports = topology.ethernet_ports(ros.Script(HEAD_KINDS + "{\n}\n").kinds)
        elsewhere = [dict(p, network="203.0.113.0/24") if p["kind"] == "static" else p for p in ports]
        with self.assertRaises(ros.ScriptError) as e:
            self.run_kinds(ports=elsewhere)
        self.assertEqual(str(e.exception), "tolvane: no address")
        _, router = self.run_kinds()
        check = next(l for l in KINDS_BODY.splitlines() if 'script~"."' in l)
        with self.assertRaises(ros.ScriptError) as e:  # a second run finds the lease script
            ros.Script(HEAD_KINDS + "{\n" + check + "\n}\n").apply(router)
        self.assertEqual(str(e.exception), "tolvane: a script")

    def test_set_changes_only_what_a_lease_script_may(self):
        for body in ("/ip route set [find] distance=3\n", "/ip route set [find comment~\"x\"] distance=3\n",
                     "/ip firewall nat set [find comment~\"x\"] disabled=yes\n"):
            with self.subTest(body=body):
                with self.assertRaises(ros.Refused):
                    self.run_kinds(KINDS_BODY + body)


HEAD_MODEMS = ("# tolvane for RouterOS 7.x: lines 2 (static:ether4@192.168.1.1, static:ether5@192.168.1.1), "
               "new LAN connections balanced by nth, weights 1,1\n")


class TwoModemsAtOneAddress(unittest.TestCase):
    def test_each_port_gets_its_own_router_address_on_the_shared_network(self):
        from tlab import topology
        ports = topology.ethernet_ports([("static", "ether4@192.168.1.1"), ("static", "ether5@192.168.1.1"),
                                         ("static", "ether6@100.67.5.1")])
        self.assertEqual([(p["name"], p["network"], p["address"], p["gateway"]) for p in ports],
                         [("ether4", "192.168.1.0/24", "192.168.1.3", "192.168.1.1"),
                          ("ether5", "192.168.1.0/24", "192.168.1.4", "192.168.1.1"),
                          ("ether6", "100.67.5.0/24", "100.67.5.3", "100.67.5.1")])

    def test_probe_hosts_behind_a_gateway_on_a_port_belong_to_that_port(self):
        from tlab import topology
        body = CLIENTS.split("\n")[2] + "\n" + TABLES + "/routing table add name=tolvane-probes fib\n" + "".join(
            f'/ip route add dst-address={h}/32 gateway="192.168.1.1%{p}" scope=10 routing-table=tolvane-probes\n'
            f"/ip route add dst-address=0.0.0.0/0 gateway={h}@tolvane-probes check-gateway=ping target-scope=11 "
            f"routing-table=tolvane-line-{k}\n"
            for k, (h, p) in enumerate((("1.1.1.1", "ether4"), ("8.8.8.8", "ether5")), 1))
        script = ros.Script(HEAD_MODEMS + "{\n" + body + "}\n")
        ports = topology.ethernet_ports(script.kinds)
        router = ros.Router(7, ["bridge", "int0"] + script.other_ports, [], [], ports)
        script.apply(router)
        p = translate.Plan(router, script, LAB)
        self.assertEqual(p.probes, {"ether4": ["1.1.1.1"], "ether5": ["8.8.8.8"]})
        hops = {(r["table"], r["dst"]): (r["kind"], r["gw"], r["dev"]) for r in p.route_model()
                if r["origin"] == "script"}
        self.assertEqual(hops[("tolvane-probes", "8.8.8.8/32")], ("via", "192.168.1.1", "ether5"))

    def test_a_gateway_that_stops_answering_on_one_port_fails_that_port_alone(self):
        routes = [route(0, "t1", "0.0.0.0/0", "via", "192.168.1.1", 1, check=True, dev="ether4"),
                  route(1, "t1", "0.0.0.0/0", "via", "192.168.1.1", 2, check=True, dev="ether5"),
                  route(2, "t2", "0.0.0.0/0", "via", "192.168.1.1", 1, check=True, dev="ether5")]
        self.assertEqual(sorted({routed.probe_key(r) for r in routes}), ["192.168.1.1%ether4", "192.168.1.1%ether5"])
        cases = [({}, ("ether4", "ether5")), ({"192.168.1.1%ether4": False}, ("ether5", "ether5")),
                 ({"192.168.1.1%ether5": False}, ("ether4", None))]
        for probe_up, (t1, t2) in cases:
            with self.subTest(probe_up=probe_up):
                got = routed.select_routes(routes, [], set(), probe_up, "script")
                self.assertEqual(got[("t1", "0.0.0.0/0")][1], ("via", t1, "192.168.1.1"))
                self.assertEqual(got.get(("t2", "0.0.0.0/0"), (None, (None, None)))[1][1], t2)


class Translating(unittest.TestCase):
    def rule(self, args, head=HEAD7):
        body = CLIENTS + TABLES + f"/ip firewall mangle add chain=prerouting {args}\n"
        p = plan(body if head == HEAD7 else body.replace(TABLES, ""), head)
        lines = [l.strip() for l in p.ruleset().splitlines()]
        start = lines.index(next(l for l in lines if l.startswith("chain mangle_prerouting")))
        return lines[start + 1]

    def test_nth_comes_last_so_it_counts_only_packets_matching_the_rest(self):
        r = self.rule("action=mark-connection src-address-list=tolvane-lan connection-state=new "
                      "connection-mark=no-mark nth=3,2 new-connection-mark=tolvane-line-1 passthrough=yes")
        self.assertRegex(r, r"ct state new ct mark == 0 numgen inc mod 3 == 1 counter ct mark set 1")

    def test_matchers_and_actions(self):
        cases = [
            ("action=mark-connection src-address-list=tolvane-lan per-connection-classifier=both-addresses:3/2 "
             "new-connection-mark=tolvane-line-1", "jhash ip saddr . ip daddr mod 3 seed 0x0 == 2 counter ct mark set 1"),
            ("action=mark-routing connection-mark=tolvane-line-1 new-routing-mark=tolvane-line-1 passthrough=no",
             "meta mark set 257 accept"),
            ("action=accept dst-address-type=!local in-interface=ADSL-2", 'iifname "ADSL-2" fib daddr type != local counter accept'),
            ("action=mark-connection connection-state=established,related new-connection-mark=tolvane-line-1",
             "ct state { established, related } counter ct mark set 1"),
        ]
        for args, want in cases:
            with self.subTest(args=args):
                # A matcher on a connection mark needs a rule that sets it, to know its number.
                r = self.rule_with_setter(args) if "new-connection-mark" not in args else self.rule(args)
                self.assertIn(want, r)

    def rule_with_setter(self, args):
        body = CLIENTS + TABLES
        body += "/ip firewall mangle add chain=prerouting action=mark-connection new-connection-mark=tolvane-line-1\n"
        body += f"/ip firewall mangle add chain=prerouting {args}\n"
        lines = [l.strip() for l in plan(body).ruleset().splitlines()]
        start = lines.index(next(l for l in lines if l.startswith("chain mangle_prerouting")))
        return lines[start + 2]

    def test_masquerade_keeps_ipsec_traffic_out_only_when_asked(self):
        body = CLIENTS + ('/ip firewall nat add chain=srcnat action=masquerade out-interface=ADSL-1 comment="a"\n'
                          '/ip firewall nat add chain=srcnat action=masquerade out-interface=ADSL-2 '
                          'ipsec-policy=out,none comment="b"\n')
        rules = plan(body).ruleset()
        line_a = next(l for l in rules.splitlines() if 'comment "a"' in l)
        line_b = next(l for l in rules.splitlines() if 'comment "b"' in l)
        self.assertNotIn("ipsec_out", line_a)
        self.assertIn("ip saddr . ip daddr != @ipsec_out", line_b)


def route(order, table, dst, kind, gw, distance, origin="script", line=None, check=False, scope=30,
          target_scope=10, dev=None, resolve="main"):
    return dict(order=order, table=table, dst=dst, kind=kind, gw=gw, dev=dev or (gw if kind == "iface" else None),
                distance=distance, origin=origin, line=line or (gw if kind == "iface" else None), check=check,
                scope=scope, target_scope=target_scope, comment=f"r{order}", resolve=resolve)


class ReadingRoutes(unittest.TestCase):
    def test_a_gateway_at_a_table_resolves_there_and_only_a_declared_one(self):
        body = (TABLES + '/routing table add name=tolvane-probes fib comment="tolvane: probes"\n' + CLIENTS
                + "/ip route add dst-address=1.1.1.1/32 gateway=ADSL-1 scope=10 routing-table=tolvane-probes\n"
                + "/ip route add dst-address=0.0.0.0/0 gateway=1.1.1.1@tolvane-probes check-gateway=ping "
                  "target-scope=11 routing-table=tolvane-line-1\n")
        p = plan(body)
        got = {(r["table"], r["dst"]): (r["kind"], r["resolve"]) for r in p.route_model() if r["origin"] == "script"}
        self.assertEqual(got[("tolvane-line-1", "0.0.0.0/0")], ("addr", "tolvane-probes"))
        self.assertEqual(got[("tolvane-probes", "1.1.1.1/32")], ("iface", "main"))
        self.assertEqual(p.resolve_tables, ["tolvane-probes"])
        self.assertEqual(p.ping_rules(), [("1.1.1.1", p.tables["tolvane-probes"])])
        with self.assertRaises(ros.Refused):
            plan(TABLES + CLIENTS + "/ip route add dst-address=0.0.0.0/0 gateway=1.1.1.1@elsewhere "
                                    "routing-table=tolvane-line-1\n").route_model()

    def test_a_kept_uplink_without_a_dhcp_client_is_routed_through_by_name(self):
        body = (TABLES + '/routing table add name=tolvane-kept-1 fib comment="tolvane: kept uplink 1"\n' + CLIENTS
                + ':if ([:len [/ip dhcp-client find interface=ether1]] = 0) do={/ip route add dst-address=0.0.0.0/0 '
                  'gateway=ether1 routing-table=tolvane-kept-1 comment="tolvane: kept uplink 1"}\n')
        script, router = run(body, uplinks=["ether1"])
        lab = dict(LAB, uplinks=[dict(name="ether1", address="100.65.1.2", gateway="100.65.1.1", distance=5)])
        routes = translate.Plan(router, script, lab).route_model()
        kept = [r for r in routes if r["table"] == "tolvane-kept-1"]
        self.assertEqual([(r["kind"], r["dev"]) for r in kept], [("iface", "ether1")])
        main = [r for r in routes if r["table"] == "main" and r["dev"] == "ether1"]
        self.assertEqual([r["distance"] for r in main], [5])


class SelectingRoutes(unittest.TestCase):
    def routes(self):
        return [
            route(0, "main", "1.1.1.1/32", "iface", "ADSL-1", 1, scope=10),
            route(1, "main", "8.8.8.8/32", "iface", "ADSL-2", 1, scope=10),
            route(2, "t1", "0.0.0.0/0", "addr", "1.1.1.1", 1, check=True, target_scope=11),
            route(3, "t1", "0.0.0.0/0", "addr", "8.8.8.8", 2, check=True, target_scope=11),
        ]

    def chosen(self, routes, down=(), probe_up=None, tie="script"):
        got = routed.select_routes(routes, [], set(down), probe_up or {}, tie)
        return {k: (r["order"], hop) for k, (r, hop) in got.items()}

    def test_recursive_routes_resolve_through_the_probe_host_route(self):
        c = self.chosen(self.routes())
        self.assertEqual(c[("t1", "0.0.0.0/0")], (2, ("via", "ADSL-1", "1.1.1.1")))

    def test_a_failed_probe_or_a_down_session_hands_the_table_to_the_backup(self):
        for kwargs in (dict(probe_up={"1.1.1.1": False}), dict(down=["ADSL-1"])):
            with self.subTest(**{k: str(v) for k, v in kwargs.items()}):
                c = self.chosen(self.routes(), **kwargs)
                self.assertEqual(c[("t1", "0.0.0.0/0")], (3, ("via", "ADSL-2", "8.8.8.8")))

    def test_a_next_hop_needs_a_route_within_target_scope(self):
        routes = self.routes()
        routes[0]["scope"] = 30  # the probe host route no longer qualifies
        c = self.chosen(routes)
        self.assertEqual(c[("t1", "0.0.0.0/0")][0], 3)

    def test_ties_follow_the_reading(self):
        routes = [route(0, "main", "0.0.0.0/0", "via", "100.65.1.1", 1, origin="existing", dev="ether1"),
                  route(1, "main", "0.0.0.0/0", "iface", "ADSL-1", 1)]
        self.assertEqual(self.chosen(routes, tie="script")[("main", "0.0.0.0/0")][0], 1)
        self.assertEqual(self.chosen(routes, tie="existing")[("main", "0.0.0.0/0")][0], 0)
        routes[1]["distance"] = 2
        self.assertEqual(self.chosen(routes, tie="script")[("main", "0.0.0.0/0")][0], 0)

    def test_a_next_hop_named_in_a_table_resolves_there_alone(self):
        routes = [
            route(0, "probes", "1.1.1.1/32", "iface", "ADSL-1", 1, scope=10),
            route(1, "main", "0.0.0.0/0", "addr", "1.1.1.1", 2, check=True, target_scope=11, resolve="probes"),
            route(2, "t1", "0.0.0.0/0", "addr", "1.1.1.1", 1, check=True, target_scope=11, resolve="probes"),
            route(3, "t2", "0.0.0.0/0", "addr", "1.1.1.1", 1, check=True, target_scope=11),
        ]
        c = self.chosen(routes)
        for table in ("main", "t1"):
            self.assertEqual(c[(table, "0.0.0.0/0")][1], ("via", "ADSL-1", "1.1.1.1"))
        self.assertNotIn(("t2", "0.0.0.0/0"), c, "main has no route to the probe")
        self.assertNotIn(("main", "1.1.1.1/32"), c)

    def test_no_active_route_leaves_the_table_empty(self):
        c = self.chosen(self.routes(), down=["ADSL-1", "ADSL-2"])
        self.assertNotIn(("t1", "0.0.0.0/0"), c)


if __name__ == "__main__":
    unittest.main()
