"""Route selection as RouterOS does it, run inside the router namespace.

Linux has neither check-gateway nor recursive next hops, so this process does
both: it pings each check-gateway address through the router's own output path,
works out per table which route is active and installs the chosen one with
`ip route replace`.  python3 -m tlab.routed CONFIG CONTROL STATUS
"""

import ipaddress
import json
import os
import select
import socket
import struct
import subprocess
import sys
import time

SO_MARK = 36


def checksum(data):
    if len(data) % 2:
        data += b"\0"
    s = sum(struct.unpack(f"!{len(data) // 2}H", data))
    s = (s >> 16) + (s & 0xFFFF)
    s += s >> 16
    return ~s & 0xFFFF


class Prober:
    """check-gateway=ping: a probe every interval, two unanswered make the gateway fail."""

    def __init__(self, gateways, interval, mark):
        # A gateway named with its port (192.168.1.1%ether4) is pinged out of that port
        # alone: two modems may answer at one address, each on its own port.
        self.socks = {}
        self.mark = mark
        self.interval = interval
        base = os.getpid() & 0x7FFF
        self.gw = {}
        for i, g in enumerate(gateways):
            addr, _, dev = g.partition("%")
            self.sock_for(dev or None)
            self.gw[g] = {"id": (base + i * 97) & 0xFFFF, "seq": 0, "answered": True, "misses": 0, "up": True,
                          "sent": 0, "replies": 0, "src": None, "addr": addr, "dev": dev or None}
        self.source = "route"
        self.next = time.monotonic()

    def sock_for(self, dev):
        if dev not in self.socks:
            s = socket.socket(socket.AF_INET, socket.SOCK_RAW, socket.IPPROTO_ICMP)
            if self.mark:
                s.setsockopt(socket.SOL_SOCKET, SO_MARK, self.mark)
            if dev:
                s.setsockopt(socket.SOL_SOCKET, socket.SO_BINDTODEVICE, dev.encode())
            self.socks[dev] = s
        return self.socks[dev]

    def set_mark(self, mark):
        if mark != self.mark:
            for s in self.socks.values():
                s.setsockopt(socket.SOL_SOCKET, SO_MARK, mark)
            self.mark = mark

    def due(self):
        return time.monotonic() >= self.next

    def send_all(self):
        changed = False
        for g, st in self.gw.items():
            if not st["answered"]:
                st["misses"] += 1
                if st["misses"] >= 2 and st["up"]:
                    st["up"], changed = False, True
            st["seq"] = (st["seq"] + 1) & 0xFFFF
            st["answered"] = False
            hdr = struct.pack("!BBHHH", 8, 0, 0, st["id"], st["seq"])
            payload = b"tolvane-lab-probe"
            pkt = struct.pack("!BBHHH", 8, 0, checksum(hdr + payload), st["id"], st["seq"]) + payload
            try:
                sock = self.socks[st["dev"]]
                if self.source == "kept":
                    # A probe session that keeps its source address until that address goes.
                    if st["src"] is None:
                        st["src"] = route_source(st["addr"])
                    info = struct.pack("I4s4s", 0, socket.inet_aton(st["src"]), b"\0" * 4)
                    sock.sendmsg([pkt], [(socket.IPPROTO_IP, 8, info)], 0, (st["addr"], 0))
                else:
                    sock.sendto(pkt, (st["addr"], 0))
                st["sent"] += 1
            except OSError:
                st["src"] = None  # no route or no source address: an unanswered probe
        self.next = time.monotonic() + self.interval
        return changed

    def receive(self):
        changed = False
        by_sock = {s: dev for dev, s in self.socks.items()}
        while True:
            r, _, _ = select.select(list(by_sock), [], [], 0)
            if not r:
                return changed
            for sock in r:
                data, addr = sock.recvfrom(2048)
                ihl = (data[0] & 0x0F) * 4
                typ, _, _, pid, seq = struct.unpack("!BBHHH", data[ihl:ihl + 8])
                dev = by_sock[sock]
                st = next((st for st in self.gw.values()
                           if st["addr"] == addr[0] and st["dev"] == dev and st["id"] == pid), None)
                if typ == 0 and st:
                    st["replies"] += 1
                    if seq == st["seq"]:
                        st["answered"] = True
                    st["misses"] = 0
                    if not st["up"]:
                        st["up"], changed = True, True


def probe_key(r):
    """What a check-gateway route pings: its gateway, on its port when it names one."""
    return f"{r['gw']}%{r['dev']}" if r["kind"] == "via" and r.get("dev") else r["gw"]


def route_source(addr):
    """The source address the main table would give a packet to addr."""
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    try:
        s.connect((addr, 9))
        return s.getsockname()[0]
    finally:
        s.close()


def connected_routes():
    out = subprocess.run(["ip", "-j", "route", "show", "table", "main", "proto", "kernel"],
                         capture_output=True, text=True).stdout
    res = []
    for r in json.loads(out or "[]"):
        dst = r["dst"] if "/" in r["dst"] else r["dst"] + "/32"
        if "linkdown" in r.get("flags", []):
            continue
        res.append(dict(table="main", dst=dst, kind="connected", dev=r["dev"], distance=0, scope=10,
                        origin="existing", order=-1))
    return res


def select_routes(routes, connected, down, probe_up, tie):
    """Returns {(table, dst): (route, nexthop)} for the active route of least distance."""
    def rank(r):
        pref = 0 if (r["origin"] == "script") == (tie == "script") else 1
        return (r["distance"], pref, r["order"])

    # The routes a gateway may resolve through, per table: main's start with the connected.
    active = {"main": [(c, ("dev", c["dev"], None)) for c in connected]}
    chosen = {}
    for _ in range(6):
        nexthop = {}
        for r in routes:
            if r["kind"] == "blackhole":
                nexthop[r["order"]] = ("blackhole", None, None)
            elif r["kind"] == "iface":
                if r["line"] in down:
                    continue
                nexthop[r["order"]] = ("dev", r["dev"], None)
            elif r["kind"] == "via":
                if r["dev"] in down:  # a DHCP line's port without carrier
                    continue
                if r.get("check") and not probe_up.get(probe_key(r), True):
                    continue
                nexthop[r["order"]] = ("via", r["dev"], r["gw"])
            else:
                if r["check"] and not probe_up.get(r["gw"], True):
                    continue
                g = ipaddress.ip_address(r["gw"])
                best = None
                for c, hop in active.get(r.get("resolve", "main"), []):
                    if c is r or c["scope"] > r["target_scope"]:
                        continue
                    net = ipaddress.ip_network(c["dst"])
                    if g in net and (best is None or net.prefixlen > best[0]):
                        best = (net.prefixlen, c, hop)
                if best is None:
                    continue
                _, c, hop = best
                if c["kind"] in ("iface", "connected"):
                    nexthop[r["order"]] = ("via", c["dev"], r["gw"])
                else:
                    nexthop[r["order"]] = hop
        new = {}
        for r in routes:
            if r["order"] not in nexthop:
                continue
            key = (r["table"], r["dst"])
            if key not in new or rank(r) < rank(new[key][0]):
                new[key] = (r, nexthop[r["order"]])
        now = {"main": [(c, ("dev", c["dev"], None)) for c in connected]}
        for (t, _), (r, hop) in new.items():
            now.setdefault(t, []).append((r, hop))
        if new.keys() == chosen.keys() and all(new[k][0] is chosen[k][0] for k in new):
            chosen = new
            break
        chosen, active = new, now
    return chosen


def main():
    cfg = json.load(open(sys.argv[1]))
    ctl_path, status_path = sys.argv[2], sys.argv[3]
    routes = cfg["routes"]
    tables = cfg["tables"]
    gws = sorted({probe_key(r) for r in routes if r.get("check")})
    ctl = json.load(open(ctl_path))
    prober = Prober(gws, cfg["interval"], cfg["probe_mark"] if ctl.get("probes") == "skip" else 0) if gws else None
    installed = {}
    managed = {(r["table"], r["dst"]) for r in routes}
    empty_seen = set()
    history = []
    last_ctl = None
    last_down = set()
    cfg_time = os.stat(sys.argv[1]).st_mtime
    while True:
        # New routes when the lab runs a lease script's effect: read them again.
        if os.stat(sys.argv[1]).st_mtime != cfg_time:
            cfg_time = os.stat(sys.argv[1]).st_mtime
            cfg = json.load(open(sys.argv[1]))
            routes = cfg["routes"]
            managed |= {(r["table"], r["dst"]) for r in routes}
            installed = {}
        try:
            ctl = json.load(open(ctl_path))
        except (OSError, ValueError):
            ctl = last_ctl or ctl
        if ctl.get("stop"):
            return
        last_ctl = ctl
        if prober:
            prober.set_mark(cfg["probe_mark"] if ctl.get("probes") == "skip" else 0)
            if prober.source != ctl.get("probe_source", "route"):
                prober.source = ctl.get("probe_source", "route")
                for st in prober.gw.values():
                    st["src"] = None
            if prober.due():
                prober.send_all()
            prober.receive()
        down = set(ctl.get("down", []))
        if down != last_down:
            installed = {}  # a line that went down took the kernel's routes through it along
            last_down = down
        probe_up = {g: st["up"] for g, st in prober.gw.items()} if prober else {}
        chosen = select_routes(routes, connected_routes(), down, probe_up, ctl.get("tie", "script"))
        fallback = ctl.get("fallback", True)
        for key in sorted(managed):
            table, dst = key
            tid = "main" if table == "main" else str(tables[table])
            if key in chosen:
                r, (how, dev, via) = chosen[key]
                if how == "blackhole":
                    cmd = ["ip", "route", "replace", "blackhole", dst]
                else:
                    cmd = ["ip", "route", "replace", dst] + (["via", via, "dev", dev, "onlink"] if via else ["dev", dev])
                want = (r["order"], how, dev, via)
            else:
                resolve_only = table in cfg.get("resolve_tables", [])
                if table != "main" and not resolve_only:
                    empty_seen.add(table)
                if (table == "main" or fallback) and not resolve_only:
                    cmd, want = ["ip", "route", "del", dst], None
                else:
                    cmd, want = ["ip", "route", "replace", "unreachable", dst], "unreachable"
            if installed.get(key, "unset") != want:
                res = subprocess.run(cmd + ["table", tid], capture_output=True, text=True)
                if res.returncode == 0 or want is None:
                    installed[key] = want
                    history.append([round(time.time(), 2), table, dst, r["comment"] if want not in (None, "unreachable") else str(want)])
        status = {
            "time": time.time(),
            "probes": {g: {k: st[k] for k in ("up", "sent", "replies", "misses")} for g, st in prober.gw.items()} if prober else {},
            "chosen": {f"{t} {d}": [r["order"], r["comment"], hop] for (t, d), (r, hop) in chosen.items()},
            "empty_tables_seen": sorted(empty_seen),
            "history": history[-200:],
        }
        tmp = status_path + ".tmp"
        with open(tmp, "w") as f:
            json.dump(status, f)
        os.replace(tmp, status_path)
        time.sleep(0.05)


if __name__ == "__main__":
    main()
