"""Network namespaces and veth pairs standing for the router, its LAN, providers and the internet.

Every namespace is named after the run's pid, so parallel runs cannot clash, and
none has a link to the machine's own namespace.  A guard process removes them
when this process ends in any way, a SIGKILL included.
"""

import ipaddress
import os
import subprocess
import sys

LAB = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# Addresses inside the lab.  Servers use public-looking addresses that exist only here.
SHARE_SERVERS = [f"203.0.113.{i}" for i in range(1, 17)]
IPSEC_PEER = "198.51.100.2"
IPSEC_REMOTE = "10.99.0.0/24"
IPSEC_REMOTE_HOST = "10.99.0.1"
INTERNAL_NET, INTERNAL_HOST = "10.20.1.0/24", "10.20.1.1"
INTERNAL_GW, INTERNAL_ROUTER = "10.20.0.2", "10.20.0.1"


class CommandFailed(Exception):
    pass


def ethernet_ports(kinds):
    """The DHCP and static lines' ports: each an Ethernet-style link to its provider's gateway.

    A DHCP line j gets 100.66.j.0/24 by 100.66.j.1, as a bound lease would give it; a static
    line the /24 of the gateway its uplink names, the router at .2 (.3 when .2 is the gateway).
    """
    ports = []
    seen = {}
    for j, (kind, arg) in enumerate(kinds, 1):
        if kind == "dhcp":
            ports.append(dict(kind=kind, name=arg, network=f"100.66.{j}.0/24", address=f"100.66.{j}.2",
                              gateway=f"100.66.{j}.1"))
        elif kind == "static":
            name, gateway = arg.split("@")
            net = ipaddress.ip_network(gateway + "/24", strict=False)
            hosts = [str(h) for h in net.hosts() if str(h) != gateway]
            # Modems at one address sit on separate ports; the router's address on each differs.
            n = seen[gateway] = seen.get(gateway, 0) + 1
            ports.append(dict(kind=kind, name=name, network=str(net), address=hosts[n], gateway=gateway))
    return ports


def sh(*cmd, ns=None, check=True, input=None):
    full = (["ip", "netns", "exec", ns] if ns else []) + [str(c) for c in cmd]
    res = subprocess.run(full, capture_output=True, text=True, input=input)
    if check and res.returncode != 0:
        raise CommandFailed(f"{' '.join(full)}: {res.stderr.strip() or res.stdout.strip()}")
    return res.stdout


class Lab:
    def __init__(self, lines, uplinks, lan_prefix, rundir, keep=False, ports=(), sessions=None, one_mac=(),
                 uplink_distance=1):
        self.pid = os.getpid()
        self.tag = f"tl{self.pid}"
        self.rundir = rundir
        self.keep = keep
        self.lines = lines            # PPPoE names, in line order
        self.uplink_names = uplinks   # kept uplinks (ether1, ...)
        self.lan = ipaddress.ip_network(lan_prefix, strict=False)
        self.namespaces = []
        self.procs = []
        hosts = list(self.lan.hosts())
        self.router_lan = str(hosts[0])
        first = 99 if len(hosts) > 170 else 1
        self.lan_hosts = [str(h) for h in hosts[first:first + 64]]
        self.forward_target = str(hosts[19])
        self.public = {name: f"100.64.{k}.2" for k, name in enumerate(lines, 1)}
        self.provider_addr = {name: f"100.64.{k}.1" for k, name in enumerate(lines, 1)}
        # DHCP and static lines: their port's address and their provider's gateway.
        self.ports = {p["name"]: dict(p) for p in ports}
        for name, p in self.ports.items():
            self.public[name], self.provider_addr[name] = p["address"], p["gateway"]
        # Ports whose providers share one network (two modems at 192.168.1.1): each modem
        # NATs to an address of its own upstream and forwards what comes in there to the
        # router, so the servers still tell the lines apart.
        nets = [p["network"] for p in ports]
        self.modems = {}
        for k, line in enumerate(lines, 1):
            if line in self.ports and nets.count(self.ports[line]["network"]) > 1:
                self.modems[line] = self.public[line] = f"100.124.{k}.1"
        self.uplinks = [dict(name=u, address=f"100.65.{k}.2", gateway=f"100.65.{k}.1", distance=uplink_distance)
                        for k, u in enumerate(uplinks, 1)]
        # PPPoE sessions sharing a port: line -> (port, session from 1). Each is
        # a macvlan on the router's end of the port's one link, with a MAC of
        # its own (the first's stands for the port's own MAC), and one provider
        # serves the segment, one session per MAC.
        self.sessions = dict(sessions or {})
        # Ports whose sessions the script dials with the port's one MAC: the
        # macvlans still differ (the kernel gives each its own), so their
        # provider stands for one that takes several sessions from one MAC
        # and checks addresses alone.
        self.one_mac = set(one_mac)
        self.shared = {}  # port -> the provider's role
        self.macs = {line: f"02:31:00:00:{list(self.lines).index(line) + 1:02x}:{k:02x}"
                     for line, (_, k) in self.sessions.items()}
        self.ns = {}
        self.guard = None

    def name(self, role):
        return f"{self.tag}-{role}"

    def add_ns(self, role):
        name = self.name(role)
        sh("ip", "netns", "add", name)
        self.namespaces.append(name)
        with open(os.path.join(self.rundir, "namespaces"), "a") as f:
            f.write(name + "\n")
        self.ns[role] = name
        sh("ip", "link", "set", "lo", "up", ns=name)
        return name

    def start_guard(self):
        """A process that outlives a killed run and removes its namespaces."""
        if self.keep:
            return
        code = ("import sys,subprocess,os\n"
                "sys.stdin.read()\n"
                "p=sys.argv[1]\n"
                "for n in (open(p).read().split() if os.path.exists(p) else []):\n"
                "  subprocess.run(['ip','netns','pids',n],capture_output=True)\n"
                "  out=subprocess.run(['ip','netns','pids',n],capture_output=True,text=True).stdout.split()\n"
                "  [subprocess.run(['kill','-9',x],capture_output=True) for x in out]\n"
                "  subprocess.run(['ip','netns','del',n],capture_output=True)\n")
        r, w = os.pipe()
        self.guard = subprocess.Popen([sys.executable, "-c", code, os.path.join(self.rundir, "namespaces")],
                                      stdin=r, start_new_session=True, stdout=subprocess.DEVNULL,
                                      stderr=subprocess.DEVNULL)
        os.close(r)
        self.guard_pipe = w  # closed by the kernel when this process dies

    def veth(self, ns_a, name_a, ns_b, name_b):
        tmp_a, tmp_b = f"v{self.pid % 100000}a", f"v{self.pid % 100000}b"
        sh("ip", "link", "add", tmp_a, "netns", ns_a, "type", "veth", "peer", "name", tmp_b, "netns", ns_b,
           ns=ns_a)
        sh("ip", "link", "set", tmp_a, "name", name_a, ns=ns_a)
        sh("ip", "link", "set", tmp_b, "name", name_b, ns=ns_b)

    def sysctl(self, ns, key, value):
        sh("sysctl", "-q", "-w", f"{key}={value}", ns=ns)

    def build(self):
        self.start_guard()
        R = self.add_ns("router")
        NET = self.add_ns("inet")
        S1 = self.add_ns("srv1")
        S2 = self.add_ns("srv2")
        H1 = self.add_ns("host1")
        H2 = self.add_ns("host2")
        INT = self.add_ns("internal")
        for ns in (R, NET):
            self.sysctl(ns, "net.ipv4.ip_forward", 1)
        for key in ("all", "default"):
            self.sysctl(R, f"net.ipv4.conf.{key}.rp_filter", 0)
            self.sysctl(R, f"net.ipv4.conf.{key}.ignore_routes_with_linkdown", 1)

        # LAN: a bridge on the router, hosts on its ports.
        plen = self.lan.prefixlen
        sh("ip", "link", "add", "bridge", "type", "bridge", ns=R)
        for i, (H, addrs) in enumerate(((H1, self.lan_hosts), (H2, [self.forward_target])), 1):
            self.veth(R, f"lan{i}", H, "eth0")
            sh("ip", "link", "set", f"lan{i}", "master", "bridge", "up", ns=R)
            for a in addrs:
                sh("ip", "addr", "add", f"{a}/{plen}", "dev", "eth0", ns=H)
            sh("ip", "link", "set", "eth0", "up", ns=H)
            sh("ip", "route", "add", "default", "via", self.router_lan, ns=H)
        sh("ip", "addr", "add", f"{self.router_lan}/{plen}", "dev", "bridge", ns=R)
        sh("ip", "link", "set", "bridge", "up", ns=R)

        # Lines: a point-to-point style veth per PPPoE client (or existing interface), a
        # provider behind it; a DHCP or static line's port on its provider's network.
        for k, line in enumerate(self.lines, 1):
            if line in self.sessions:
                self.build_session(k, line)
                continue
            P = self.add_ns(f"prov{k}")
            self.sysctl(P, "net.ipv4.ip_forward", 1)
            if line in self.ports:
                port = self.ports[line]
                plen = ipaddress.ip_network(port["network"]).prefixlen
                self.veth(R, line, P, "lan0")
                sh("ip", "addr", "add", f"{port['address']}/{plen}", "dev", line, ns=R)
                sh("ip", "link", "set", line, "up", ns=R)
                sh("ip", "addr", "add", f"{port['gateway']}/{plen}", "dev", "lan0", ns=P)
                sh("ip", "link", "set", "lan0", "up", ns=P)
                if line in self.modems:
                    self.provider_uplink(P, NET, f"100.124.{k}", f"e{k}", None)
                    sh("nft", "-f", "-", ns=P, input=f"""
table ip modem {{
  chain pre {{ type nat hook prerouting priority -100;
    iifname "upl0" ip daddr {self.modems[line]} dnat to {port['address']} comment "everything to the router"
  }}
  chain post {{ type nat hook postrouting priority 100;
    oifname "upl0" masquerade
  }}
  chain upstream {{ }}
  chain forward_up {{ type filter hook forward priority -10;
    jump upstream comment "its upstream, dead while the modem itself still answers"
  }}
}}
""")
                else:
                    self.provider_uplink(P, NET, f"100.124.{k}", f"e{k}", port["network"])
                self.provider_filter(P, "lan0", port["address"])
                continue
            self.veth(R, line, P, "wan0")
            pub, prov = self.public[line], self.provider_addr[line]
            sh("ip", "link", "set", line, "up", ns=R)
            sh("ip", "addr", "add", prov, "peer", pub, "dev", "wan0", ns=P)
            sh("ip", "link", "set", "wan0", "up", ns=P)
            self.sysctl(P, "net.ipv4.conf.wan0.proxy_arp", 1)
            self.sysctl(P, "net.ipv4.neigh.wan0.proxy_delay", 0)
            self.line_up(line)
            self.provider_uplink(P, NET, f"100.127.{k}", f"p{k}", f"100.64.{k}.0/24")
            self.provider_filter(P, "wan0", pub)

        # Kept uplinks: a port with its own provider, whose end answers for every
        # address, so that a route through the interface alone (as an LTE or
        # PPPoE uplink's) works as well as one through its gateway.
        for k, u in enumerate(self.uplinks, 1):
            U = self.add_ns(f"upl{k}")
            self.sysctl(U, "net.ipv4.ip_forward", 1)
            self.veth(R, u["name"], U, "lan0")
            sh("ip", "addr", "add", f"{u['address']}/24", "dev", u["name"], ns=R)
            sh("ip", "link", "set", u["name"], "up", ns=R)
            sh("ip", "addr", "add", f"{u['gateway']}/24", "dev", "lan0", ns=U)
            sh("ip", "link", "set", "lan0", "up", ns=U)
            self.sysctl(U, "net.ipv4.conf.lan0.proxy_arp", 1)
            self.sysctl(U, "net.ipv4.neigh.lan0.proxy_delay", 0)
            self.provider_uplink(U, NET, f"100.126.{k}", f"u{k}", f"100.65.{k}.0/24")
            self.provider_filter(U, "lan0", u["address"])

        # Servers behind the internet.
        self.server_addrs = {S1: list(SHARE_SERVERS), S2: [IPSEC_PEER, IPSEC_REMOTE_HOST]}
        for k, S in enumerate((S1, S2), 1):
            self.veth(NET, f"s{k}", S, "eth0")
            sh("ip", "addr", "add", f"100.125.{k}.1/30", "dev", f"s{k}", ns=NET)
            sh("ip", "link", "set", f"s{k}", "up", ns=NET)
            sh("ip", "addr", "add", f"100.125.{k}.2/30", "dev", "eth0", ns=S)
            sh("ip", "link", "set", "eth0", "up", ns=S)
            sh("ip", "route", "add", "default", "via", f"100.125.{k}.1", ns=S)
        sh("ip", "route", "add", IPSEC_REMOTE, "via", "100.125.2.2", ns=NET)

        # An internal network reached only through the main table.
        self.veth(R, "int0", INT, "eth0")
        sh("ip", "addr", "add", f"{INTERNAL_ROUTER}/30", "dev", "int0", ns=R)
        sh("ip", "link", "set", "int0", "up", ns=R)
        sh("ip", "addr", "add", f"{INTERNAL_GW}/30", "dev", "eth0", ns=INT)
        sh("ip", "link", "set", "eth0", "up", ns=INT)
        sh("ip", "addr", "add", f"{INTERNAL_HOST}/32", "dev", "lo", ns=INT)
        sh("ip", "route", "add", "default", "via", INTERNAL_ROUTER, ns=INT)

        # The retransmission check drops the first SYN to each server on port 5003 (one
        # connection per server, so NAT changing the source port cannot hide which one).
        sh("nft", "-f", "-", ns=NET, input="""
table ip lab {
  set syn_seen { type ipv4_addr; size 65535; flags dynamic; }
  set syn_first { type ipv4_addr . ipv4_addr; size 65535; flags dynamic; }
  chain filter_fwd { type filter hook forward priority 0;
    tcp dport 5003 tcp flags & (syn | ack) == syn ip daddr != @syn_seen add @syn_seen { ip daddr } add @syn_first { ip daddr . ip saddr } counter drop
  }
}
""")

    def provider_of(self, line):
        if line in self.sessions:
            return self.ns[self.shared[self.sessions[line][0]]]
        return self.name(f"prov{self.lines.index(line) + 1}")

    def build_session(self, k, line):
        """A session on a shared port: the port's link and provider made with its first session."""
        R = self.ns["router"]
        port, _ = self.sessions[line]
        if port not in self.shared:
            role = f"prov{k}"
            P = self.add_ns(role)
            self.shared[port] = role
            self.sysctl(P, "net.ipv4.ip_forward", 1)
            self.veth(R, port, P, "wan0")
            sh("ip", "link", "set", port, "up", ns=R)
            sh("ip", "link", "set", "wan0", "up", ns=P)
            self.sysctl(P, "net.ipv4.conf.wan0.proxy_arp", 1)
            self.sysctl(P, "net.ipv4.neigh.wan0.proxy_delay", 0)
            # Each session answers for its own address alone, from its own MAC.
            for key in ("all", "default"):
                self.sysctl(R, f"net.ipv4.conf.{key}.arp_ignore", 1)
                self.sysctl(R, f"net.ipv4.conf.{key}.arp_announce", 2)
            mine = [(l, s) for l, s in self.sessions.items() if s[0] == port]
            self.provider_uplink(P, self.ns["inet"], f"100.127.{k}", f"p{k}", f"100.64.{k}.0/24")
            for other, _ in mine[1:]:
                j = self.lines.index(other) + 1
                sh("ip", "route", "add", f"100.64.{j}.0/24", "via", f"100.127.{k}.1", ns=self.ns["inet"])
            pairs = ", ".join(f"{self.macs[l]} . {self.public[l]}" for l, _ in mine)
            given = ", ".join(self.public[l] for l, _ in mine)
            check = (f'iifname "wan0" ip saddr != {{ {given} }} counter drop comment "several sessions from one MAC, each with the address given to it"'
                     if port in self.one_mac else
                     f'iifname "wan0" ether saddr . ip saddr != {{ {pairs} }} counter drop comment "one session per MAC, each with the address given to it"')
            sh("nft", "-f", "-", ns=P, input=f"""
table ip prov {{
  chain dead {{ }}
  chain filter_in {{ type filter hook input priority 0;
    jump dead
  }}
  chain filter_fwd {{ type filter hook forward priority 0;
    jump dead
    iifname "wan0" ip saddr {self.lan} ip daddr {IPSEC_REMOTE} counter accept comment "emulated tunnel"
    {check}
  }}
}}
""")
        sh("ip", "link", "add", "link", port, "name", line, "address", self.macs[line], "type", "macvlan",
           "mode", "bridge", ns=R)
        self.line_up(line)

    def add_server_addr(self, addr):
        S1 = self.ns["srv1"]
        if addr not in self.server_addrs[S1]:
            self.server_addrs[S1].append(addr)

    def finish_servers(self):
        NET = self.ns["inet"]
        for k, role in enumerate(("srv1", "srv2"), 1):
            S = self.ns[role]
            for a in self.server_addrs[S]:
                sh("ip", "addr", "add", f"{a}/32", "dev", "lo", ns=S)
                if a != IPSEC_REMOTE_HOST:
                    sh("ip", "route", "replace", f"{a}/32", "via", f"100.125.{k}.2", ns=NET)

    def provider_uplink(self, P, NET, prefix, net_if, customers):
        self.veth(P, "upl0", NET, net_if)
        sh("ip", "addr", "add", f"{prefix}.1/30", "dev", "upl0", ns=P)
        sh("ip", "link", "set", "upl0", "up", ns=P)
        sh("ip", "addr", "add", f"{prefix}.2/30", "dev", net_if, ns=NET)
        sh("ip", "link", "set", net_if, "up", ns=NET)
        sh("ip", "route", "add", "default", "via", f"{prefix}.2", ns=P)
        if customers:
            sh("ip", "route", "add", customers, "via", f"{prefix}.1", ns=NET)

    def provider_filter(self, P, dev, addr):
        # Real providers drop what does not come from the address they gave; the
        # site-to-site tunnel's inner packets stand for ESP, which this kernel lacks.
        sh("nft", "-f", "-", ns=P, input=f"""
table ip prov {{
  chain dead {{ }}
  chain filter_in {{ type filter hook input priority 0;
    jump dead comment "a dead box answers no ping to its own address either"
  }}
  chain filter_fwd {{ type filter hook forward priority 0;
    jump dead
    iifname "{dev}" ip saddr {self.lan} ip daddr {IPSEC_REMOTE} counter accept comment "emulated tunnel"
    iifname "{dev}" ip saddr != {addr} counter drop comment "not the address given to this customer"
  }}
}}
""")

    # -- line states ------------------------------------------------------------------------
    def line_up(self, line):
        k = self.lines.index(line) + 1
        P = self.name(f"prov{k}")
        if line in self.sessions:  # the provider takes the session back on its segment
            P = self.provider_of(line)
            sh("ip", "addr", "replace", self.provider_addr[line], "peer", self.public[line], "dev", "wan0", ns=P)
            sh("ip", "link", "set", line, "up", ns=self.ns["router"])
            sh("ip", "addr", "replace", self.public[line], "peer", self.provider_addr[line], "dev", line,
               ns=self.ns["router"])
            return
        if line in self.ports:  # the carrier comes back
            sh("ip", "link", "set", "lan0", "up", ns=P)
            return
        sh("ip", "link", "set", "wan0", "up", ns=P)
        sh("ip", "link", "set", line, "up", ns=self.ns["router"])
        sh("ip", "addr", "replace", self.public[line], "peer", self.provider_addr[line], "dev", line,
           ns=self.ns["router"])

    def line_down(self, line):
        """The session drops: the interface stops running and loses its address.

        Masquerade forgets the line's connections when the interface goes down (this
        kernel keeps them when only the address goes).  The kernel also drops every
        route through it; the route daemon puts them back when the line returns.
        """
        k = self.lines.index(line) + 1
        if line in self.sessions:  # one session ends; the port and the other sessions stay up
            sh("ip", "addr", "del", self.public[line], "peer", self.provider_addr[line], "dev", line,
               ns=self.ns["router"])
            sh("ip", "link", "set", line, "down", ns=self.ns["router"])
            sh("ip", "addr", "del", self.provider_addr[line], "peer", self.public[line], "dev", "wan0",
               ns=self.provider_of(line))
            return
        if line in self.ports:  # the carrier is lost: routes through the port are ignored
            sh("ip", "link", "set", "lan0", "down", ns=self.name(f"prov{k}"))
            return
        sh("ip", "addr", "del", self.public[line], "peer", self.provider_addr[line], "dev", line,
           ns=self.ns["router"])
        sh("ip", "link", "set", line, "down", ns=self.ns["router"])
        sh("ip", "link", "set", "wan0", "down", ns=self.name(f"prov{k}"))

    def change_gateway(self, line, gateway):
        """The provider moves the DHCP line's gateway, as a new lease would say; the old one is gone."""
        k = self.lines.index(line) + 1
        P = self.name(f"prov{k}")
        port = self.ports[line]
        plen = ipaddress.ip_network(port["network"]).prefixlen
        # Deleting a primary address takes its secondaries along: the old one goes first.
        sh("ip", "addr", "del", f"{port['gateway']}/{plen}", "dev", "lan0", ns=P)
        sh("ip", "addr", "add", f"{gateway}/{plen}", "dev", "lan0", ns=P)
        sh("ip", "neigh", "flush", "dev", line, ns=self.ns["router"])
        port["gateway"] = self.provider_addr[line] = gateway

    def provider_dead(self, line, dead):
        P = self.provider_of(line)
        if line in self.modems:
            if dead:
                sh("nft", "add", "rule", "ip", "modem", "upstream", "drop", ns=P)
            else:
                sh("nft", "flush", "chain", "ip", "modem", "upstream", ns=P)
            return
        if dead:
            sh("nft", "add", "rule", "ip", "prov", "dead", "drop", ns=P)
        else:
            sh("nft", "flush", "chain", "ip", "prov", "dead", ns=P)

    # -- processes ----------------------------------------------------------------------------
    def spawn(self, role, args, log=None):
        ns = self.ns[role]
        out = open(log, "a") if log else subprocess.DEVNULL
        env = dict(os.environ, PYTHONPATH=LAB, PYTHONUNBUFFERED="1")
        p = subprocess.Popen(["ip", "netns", "exec", ns, sys.executable, "-m"] + args, stdout=out,
                             stderr=subprocess.STDOUT if log else subprocess.DEVNULL, env=env, cwd=LAB)
        self.procs.append(p)
        return p

    def run_py(self, role, args, timeout=120, input=None):
        ns = self.ns[role]
        env = dict(os.environ, PYTHONPATH=LAB)
        res = subprocess.run(["ip", "netns", "exec", ns, sys.executable, "-m"] + args, capture_output=True,
                             text=True, env=env, cwd=LAB, timeout=timeout, input=input)
        if res.returncode != 0:
            raise CommandFailed(f"{' '.join(args[:2])} in {role}: {res.stderr.strip()[-400:]}")
        return res.stdout

    def teardown(self):
        for p in self.procs:
            if p.poll() is None:
                p.terminate()
        for p in self.procs:
            try:
                p.wait(timeout=3)
            except subprocess.TimeoutExpired:
                p.kill()
        if self.keep:
            return
        for n in self.namespaces:
            pids = subprocess.run(["ip", "netns", "pids", n], capture_output=True, text=True).stdout.split()
            for pid in pids:
                try:
                    os.kill(int(pid), 9)
                except OSError:
                    pass
            subprocess.run(["ip", "netns", "del", n], capture_output=True)
        self.namespaces = []
