"""The checks: real traffic through the lab, judged by what reached the servers and by conntrack.

Every wait is for a state (an arrival, a route chosen, a probe answered) with a
generous limit, so a loaded machine is slower but not wrong.
"""

import ipaddress
import json
import math
import os
import random
import re
import subprocess
import time

from . import routed
from . import topology as topo
from .translate import ADMIN_PORT, PORT_FORWARD

TCP, UDP, RETRY_PORT = 5001, 5002, 5003
ORDER = ["shares", "replies", "internal", "outage", "recovery", "retransmit", "probes", "resolver", "ipsec", "backup",
         "lease", "steer", "steer-from", "sticky", "notify", "own", "sessions"]
# Real seconds per scheduler interval: the watchers count looks, not seconds.
WATCH_TICK = 0.5


class Failed(Exception):
    pass


def wait_for(what, cond, limit=30.0, step=0.1):
    deadline = time.monotonic() + limit
    while True:
        v = cond()
        if v:
            return v
        if time.monotonic() > deadline:
            raise Failed(f"timed out after {limit:.0f}s waiting for {what}")
        time.sleep(step)


class Runner:
    def __init__(self, lab, plan, script, rundir, out, router=None, routes_path=None):
        self.lab = lab
        self.router = router            # the lab router's items, for a lease script's effect
        self.routes_path = routes_path  # the route daemon's routes, read again when they change
        self.plan = plan
        self.script = script
        self.rundir = rundir
        self.out = out
        self.failures = 0
        self.ctl = {"down": [], "tie": "script", "probes": "mangle", "probe_source": "route",
                    "fallback": script.version == 6}
        self.addr_owner = {a: l for l, a in lab.public.items()}
        self.addr_owner.update({u["address"]: u["name"] for u in lab.uplinks})
        self.weights = dict(zip(plan.line_names, script.weights))
        self.seq = 0

    # -- plumbing ---------------------------------------------------------------------------
    def write_ctl(self):
        path = os.path.join(self.rundir, "ctl.json")
        with open(path + ".tmp", "w") as f:
            json.dump(self.ctl, f)
        os.replace(path + ".tmp", path)

    def status(self):
        try:
            return json.load(open(os.path.join(self.rundir, "status.json")))
        except (OSError, ValueError):
            return None

    def fresh_status(self):
        """A status written after now, so it reflects the control file just written."""
        t = time.time()
        return wait_for("the route daemon", lambda: (lambda s: s if s and s["time"] > t + 0.15 else None)(self.status()),
                        limit=20)

    def arrivals(self, server, since=0.0, **match):
        path = os.path.join(self.rundir, f"{server}.log")
        out = []
        if not os.path.exists(path):
            return out
        with open(path) as f:
            for line in f:
                try:
                    rec = json.loads(line)
                except ValueError:
                    continue
                if rec["t"] < since:
                    continue
                if all((rec.get(k) == v) if not callable(v) else v(rec.get(k)) for k, v in match.items()):
                    out.append(rec)
        return out

    def tag(self, prefix):
        self.seq += 1
        return f"{prefix}-{os.getpid()}-{self.seq}"

    def batch(self, role, flows, timeout=120):
        return json.loads(self.lab.run_py(role, ["tlab.traffic", "batch"], input=json.dumps(flows),
                                          timeout=timeout))

    def owner(self, addr):
        return self.addr_owner.get(addr, addr)

    def live_lines(self):
        return [l for l in self.plan.line_names if l not in self.ctl["down"]]

    def report(self, name, ok, figures, reading=None):
        tail = f" [reading: {reading}]" if reading else ""
        print(f"{'ok' if ok else 'FAIL'} {name}: {figures}{tail}", file=self.out, flush=True)
        if not ok:
            self.failures += 1

    def set_line(self, line, up):
        if up:
            self.lab.line_up(line)
            self.ctl["down"] = [l for l in self.ctl["down"] if l != line]
        else:
            self.lab.line_down(line)
            self.ctl["down"] = self.ctl["down"] + [line]
        self.write_ctl()
        self.wait_routes()

    def line_gateways(self, line):
        """What the router pings to know the line works: its probes, or its gateway on its port."""
        pinged = sorted({routed.probe_key(r) for r in self.plan.route_model()
                         if r["kind"] == "via" and r.get("dev") == line and r.get("check")})
        return self.plan.probes.get(line, []) + pinged

    def wait_routes(self, limit=30):
        """Until no chosen route goes through a down line and every live line's probes answer."""
        why = []

        def ok():
            s = self.fresh_status()
            why.clear()
            for key, (order, comment, hop) in s["chosen"].items():
                if hop[1] in self.ctl["down"]:
                    why.append(f"route {key} still through {hop[1]}")
            for line in self.live_lines():
                for g in self.line_gateways(line):
                    up = s["probes"].get(g, {}).get("up", True)
                    if line in self.dead and up:
                        why.append(f"{line}'s probe {g} still answered behind a dead provider")
                    if line not in self.dead and not up:
                        why.append(f"{line}'s probe {g} not answered")
            return None if why else s
        try:
            return wait_for("routes to settle", ok, limit=limit, step=0.2)
        except Failed as e:
            raise Failed(f"{e}: {'; '.join(why)}") from None

    dead = ()

    def set_dead(self, line, dead):
        self.lab.provider_dead(line, dead)
        self.dead = tuple(l for l in self.dead if l != line) + ((line,) if dead else ())
        self.wait_routes()

    # -- the watchers --------------------------------------------------------------------------
    def start_watchers(self):
        routes = []
        for r in self.router.items["/ip route"]:
            if r.get("dynamic"):
                continue
            table = r.get("routing-table") or r.get("routing-mark") or "main"
            routes.append({"table": table, "dst": r["dst-address"], "comment": r.get("comment", ""),
                           "routing-table": table, "routing-mark": table})
        self.watch_cfg = {
            "schedulers": [{"name": s["name"], "on-event": s["on-event"]}
                           for s in self.router.items["/system scheduler"]],
            "routes": routes, "status": os.path.join(self.rundir, "status.json"),
            "log": os.path.join(self.rundir, "router-log.jsonl"), "state": os.path.join(self.rundir, "watch.json"),
            "stop": os.path.join(self.rundir, "watch.stop"), "tick": WATCH_TICK}
        path = os.path.join(self.rundir, "watch-config.json")
        json.dump(self.watch_cfg, open(path, "w"))
        self.lab.spawn("router", ["tlab.watch", path], log=os.path.join(self.rundir, "watch.out"))
        # Every line's watcher has looked once and found its line up.
        wait_for("the watchers' first look", lambda: self.watch_state()["looks"] >= 2, limit=30)

    def watch_state(self):
        try:
            return json.load(open(self.watch_cfg["state"]))
        except (OSError, ValueError):
            return {"looks": 0, "globals": {}}

    def wait_looks(self, n, limit=60):
        """Until the watchers have looked n more times."""
        start = self.watch_state()["looks"]
        wait_for(f"{n} looks of the watchers", lambda: self.watch_state()["looks"] >= start + n, limit=limit,
                 step=0.05)

    def notices(self, kind, index):
        """The lab log's and the receiver's notices for line `index`, in order: (state, held back)."""
        pat = re.compile(rf"line {index} \(.*\) is (up|down) at .*; changes held back: (\d+)")
        out = []
        path = self.watch_cfg["log"] if kind == "log" else os.path.join(self.rundir, "hook.log")
        if os.path.exists(path):
            for line in open(path):
                rec = json.loads(line)
                text = rec["message"] if kind == "log" else rec["body"]
                m = pat.search(text)
                if m:
                    out.append((m[1], int(m[2])))
        return out

    def print_receiver_log(self, since=0):
        """The receiver's log as it stands, a line per POST it took."""
        lines = open(os.path.join(self.rundir, "hook.log")).read().splitlines()
        for line in lines[since:]:
            print(f"receiver: {line}", file=self.out, flush=True)
        return len(lines)

    def hold_looks(self):
        m = re.search(r":set tolvaneWait1 (\d+)\}\}$", self.watch_cfg["schedulers"][0]["on-event"])
        return int(m[1])

    def check_notify(self, reading=None):
        lines = self.plan.line_names
        hold = self.hold_looks()
        errors = [l for l in open(self.watch_cfg["log"])] if os.path.exists(self.watch_cfg["log"]) else []
        errors = [e for e in errors if '"script,error"' in e]
        if errors:
            self.report("notify", False, f"the lab could not run a watcher: {errors[0].strip()}", reading)
            return
        # A line's provider dies and comes back.
        first, how = lines[0], "provider" if self.plan.probes else "session"
        if how == "provider":
            self.set_dead(first, True)
        else:
            self.set_line(first, False)
        wait_for(f"a down notice for {first}", lambda: self.notices("hook", 1), limit=60)
        if how == "provider":
            self.set_dead(first, False)
        else:
            self.set_line(first, True)
        wait_for(f"an up notice for {first}", lambda: len(self.notices("hook", 1)) >= 2, limit=60)
        self.wait_looks(2 * hold + 4)
        hook, log = self.notices("hook", 1), self.notices("log", 1)
        others = {l: self.notices("hook", k) for k, l in enumerate(lines[1:], 2)}
        ok = hook == [("down", 0), ("up", 0)] and log == hook and not any(others.values())
        bodies = [json.loads(x)["body"] for x in open(os.path.join(self.rundir, "hook.log"))]
        self.report("notify", ok, f"{first}'s provider died and came back ({how}): the web hook took "
                    f"{', '.join(s for s, _ in hook) or 'nothing'} for line 1, the log "
                    f"{', '.join(s for s, _ in log) or 'nothing'}; other lines "
                    f"{sum(len(v) for v in others.values())}; hook bodies: {' | '.join(bodies)}", reading)
        self.print_receiver_log()
        # A flapping line: its session drops and returns at every look for a while.
        if len(lines) < 2:
            return
        line, index = lines[1], 2
        before = len(self.notices("hook", index))
        start = self.watch_state()["looks"]
        changes = 0
        for k in range(4 * (hold + 1)):
            if k % 2 == 0:
                self.lab.line_down(line)
                self.ctl["down"] = self.ctl["down"] + [line]
            else:
                self.lab.line_up(line)
                self.ctl["down"] = [l for l in self.ctl["down"] if l != line]
            self.write_ctl()
            changes += 1
            self.wait_looks(1)
        if line in self.ctl["down"]:
            self.set_line(line, True)
            changes += 1
        else:
            self.wait_routes()
        self.wait_looks(2 * hold + 4)
        looks = self.watch_state()["looks"] - start
        told = self.notices("hook", index)[before:]
        bound = looks // (hold + 1) + 1
        held = sum(h for _, h in told)
        ok = (1 <= len(told) <= bound and told[-1][0] == "up" and held > 0
              and self.notices("log", index)[before:] == told)
        self.print_receiver_log(since=len(self.notices("hook", 1)) + before)
        self.report("notify", ok, f"{line} flapped {changes} times over {looks} looks (hold-down {hold} looks): "
                    f"{len(told)} notices ({', '.join(f'{s} held {h}' for s, h in told)}), at most {bound} "
                    f"allowed; the last says {told[-1][0] if told else 'nothing'}", reading)

    # -- the flows ---------------------------------------------------------------------------
    def pairs(self, n, offset=0):
        srcs, dsts = self.lab.lan_hosts, topo.SHARE_SERVERS
        out = []
        i = offset
        while len(out) < n:
            out.append((srcs[i % len(srcs)], dsts[(i // len(srcs) + i) % len(dsts)]))
            i += 1
        return out

    def new_connections(self, n, proto="tcp", prefix="conn", offset=0, port=TCP, timeout=6.0):
        flows = [dict(proto=proto, src=s, dst=d, port=port, tag=self.tag(prefix), timeout=timeout)
                 for s, d in self.pairs(n, offset)]
        t0 = time.time()
        res = self.batch("host1", flows)
        got = {r["tag"]: r for r in self.arrivals("srv1", since=t0 - 1, dport=port)}
        for r in res:
            a = got.get(r["tag"])
            r["via"] = self.owner(a["src"]) if a else None
            r["nat_port"] = a["sport"] if a else None
        return res

    def start_stream(self, flows, name):
        flow_file = os.path.join(self.rundir, f"{name}.json")
        stop = os.path.join(self.rundir, f"{name}.stop")
        json.dump(dict(flows=flows, progress=os.path.join(self.rundir, f"{name}.progress"), stop=stop,
                       interval=0.5, max_seconds=240), open(flow_file, "w"))
        proc = self.lab.spawn("host1", ["tlab.traffic", "stream", flow_file])
        return proc, stop

    def stop_stream(self, stream):
        proc, stop = stream
        open(stop, "w").close()
        try:
            proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            proc.kill()

    def flow_arrivals(self, tag, since=0.0):
        return self.arrivals("srv1", since=since, tag=lambda t: bool(t) and t.split(" ")[0] == tag)

    def conntrack_nat_to(self, addr):
        out = subprocess.run(["ip", "netns", "exec", self.lab.ns["router"], "conntrack", "-L", "--reply-dst",
                              addr], capture_output=True, text=True).stdout
        return len([l for l in out.splitlines() if l.strip()])

    # -- checks -----------------------------------------------------------------------------
    def check_shares(self, reading=None):
        live = self.live_lines()
        n = 256
        res = self.new_connections(n, prefix="share")
        failed = [r for r in res if not r["ok"]]
        counts = {l: 0 for l in live}
        other = {}
        for r in res:
            if r["via"] in counts:
                counts[r["via"]] += 1
            elif r["via"]:
                other[r["via"]] = other.get(r["via"], 0) + 1
        total_w = sum(self.weights[l] for l in live)
        arrived = sum(counts.values()) + sum(other.values())
        ok = not failed and not other and arrived == n
        figs = []
        for l in live:
            p = self.weights[l] / total_w
            got = counts[l] / max(arrived, 1)
            slack = 0.04 if self.script.mode == "nth" else max(0.06, 4 * math.sqrt(p * (1 - p) / max(arrived, 1)))
            if abs(got - p) > slack:
                ok = False
            figs.append(f"{l} {counts[l]}/{arrived} ({got:.0%}, weight {p:.0%} ±{slack:.0%})")
        if other:
            figs.append("elsewhere " + ", ".join(f"{k} {v}" for k, v in other.items()))
        if failed:
            figs.append(f"{len(failed)} of {n} connections failed")
        own_ok, own_fig = self.other_traffic()
        figs.append(own_fig)
        self.report("shares", ok and own_ok, f"{n} new TCP connections ({self.script.mode}): " + "; ".join(figs),
                    reading)

    def other_traffic(self):
        """ICMP from the LAN and the router's own TCP and UDP reach the internet too."""
        pings = 0
        pairs = self.pairs(8, 200)
        for src, dst in pairs:
            res = subprocess.run(["ip", "netns", "exec", self.lab.ns["host1"], "ping", "-n", "-q", "-c", "1",
                                  "-W", "3", "-I", src, dst], capture_output=True, text=True, timeout=30)
            pings += res.returncode == 0
        t0 = time.time()
        flows = [dict(proto=p, dst=topo.SHARE_SERVERS[2], port=TCP if p == "tcp" else UDP,
                      tag=self.tag("own"), timeout=5) for p in ("tcp", "udp")]
        res = self.batch("router", flows)
        got = {a["tag"]: a for a in self.arrivals("srv1", since=t0 - 1, proto=lambda p: p in ("tcp", "udp"))}
        own = [r for r in res if r["ok"] and r["tag"] in got and got[r["tag"]]["src"] in self.addr_owner]
        via = ",".join(sorted({self.owner(got[r["tag"]]["src"]) for r in own}))
        ok = pings == len(pairs) and len(own) == len(flows)
        return ok, f"LAN pings answered {pings}/{len(pairs)}; the router's own TCP/UDP {len(own)}/{len(flows)} (via {via or 'none'})"

    def check_replies(self, reading=None):
        figs, ok = [], True
        flows = []
        for line in self.plan.line_names:
            pub = self.lab.public[line]
            flows.append(dict(proto="tcp", src=topo.SHARE_SERVERS[-1], dst=pub, port=PORT_FORWARD[0],
                              tag=self.tag("fwd"), timeout=6, what=f"port forward via {line}"))
            flows.append(dict(proto="tcp", src=topo.SHARE_SERVERS[-1], dst=pub, port=ADMIN_PORT,
                              tag=self.tag("adm"), timeout=6, what=f"router via {line}"))
        for u in self.lab.uplinks:
            flows.append(dict(proto="tcp", src=topo.SHARE_SERVERS[-1], dst=u["address"], port=ADMIN_PORT,
                              tag=self.tag("adm"), timeout=6, what=f"remote admin via {u['name']}"))
            flows.append(dict(proto="tcp", src=topo.SHARE_SERVERS[-1], dst=u["address"], port=PORT_FORWARD[0],
                              tag=self.tag("fwd"), timeout=6, what=f"port forward via {u['name']}"))
        res = self.batch("srv1", flows)
        bad = [r["what"] for r in res if not r["ok"]]
        ok = not bad
        figs = [f"{len(res) - len(bad)}/{len(res)} inbound connections answered by their own line"]
        if bad:
            figs.append("no answer: " + ", ".join(bad))
        self.report("replies", ok, "; ".join(figs), reading)

    def check_internal(self, reading=None):
        t0 = time.time()
        flows = [dict(proto=p, src=s, dst=topo.INTERNAL_HOST, port=TCP if p == "tcp" else UDP,
                      tag=self.tag("int"), timeout=5) for p in ("tcp", "udp") for s in self.lab.lan_hosts[:8]]
        res = self.batch("host1", flows)
        got = {a["tag"]: a for a in self.arrivals("internal", since=t0 - 1)}
        natted = [r for r in res if r["tag"] in got and got[r["tag"]]["src"] != r["src"]]
        failed = [r for r in res if not r["ok"] or r["tag"] not in got]
        ok = not natted and not failed
        figs = f"{len(res) - len(failed)}/{len(res)} TCP/UDP flows from the LAN reached {topo.INTERNAL_HOST} directly"
        if natted:
            figs += f"; {len(natted)} arrived NATed (e.g. from {got[natted[0]['tag']]['src']})"
        self.report("internal", ok, figs, reading)

    def stream_flows(self, prefix, n, offset):
        flows = []
        for i, (s, d) in enumerate(self.pairs(n, offset)):
            proto = "udp" if i % 2 == 0 else "tcp"
            flows.append(dict(proto=proto, src=s, dst=d, port=UDP if proto == "udp" else TCP,
                              tag=self.tag(prefix)))
        return flows

    def wait_flows(self, flows, since, count, limit=30):
        def all_arrived():
            out = {}
            for fl in flows:
                a = self.flow_arrivals(fl["tag"], since)
                if len(a) < count:
                    return None
                out[fl["tag"]] = a
            return out
        return wait_for(f"{count} packets of each flow", all_arrived, limit=limit, step=0.25)

    def outage_case(self, line, how):
        """Line down (session or provider): new connections avoid it, its UDP flows move."""
        flows = [f for f in self.stream_flows("out", 12, 17) if f["proto"] == "udp"]
        stream = self.start_stream(flows, f"outage-{how}")
        try:
            t0 = time.time()
            before = self.wait_flows(flows, t0, 2)
            on_line = [fl for fl in flows if self.owner(before[fl["tag"]][-1]["src"]) == line]
            if how == "session":
                self.set_line(line, False)
            else:
                self.set_dead(line, True)
            t1 = time.time()
            res = self.new_connections(64, prefix="out", offset=40)
            landed = [r for r in res if r["via"] == line]
            failed = [r for r in res if not r["ok"]]

            def moved():
                for fl in on_line:
                    a = self.flow_arrivals(fl["tag"], t1)
                    if not any(self.owner(x["src"]) in self.live_lines() and self.owner(x["src"]) != line
                               for x in a):
                        return None
                return True
            try:
                wait_for("flows to move", moved, limit=30, step=0.25)
                stuck = 0
            except Failed:
                stuck = sum(1 for fl in on_line if not any(
                    self.owner(x["src"]) != line for x in self.flow_arrivals(fl["tag"], t1)))
            left = self.conntrack_nat_to(self.lab.public[line]) if how == "session" else None
            ok = not landed and not failed and not stuck and not left
            fig = (f"{line} {how} down: {len(res) - len(failed)}/{len(res)} new connections answered, "
                   f"{len(landed)} on {line}; {len(on_line) - stuck}/{len(on_line)} UDP flows moved off it")
            if left:
                fig += f"; {left} conntrack entries still NATed to {self.lab.public[line]}"
            return ok, fig
        finally:
            if how == "session":
                self.set_line(line, True)
            else:
                self.set_dead(line, False)
            self.stop_stream(stream)

    def check_outage(self, reading=None):
        line = self.plan.line_names[0]
        ok, fig = self.outage_case(line, "session")
        self.report("outage", ok, fig, reading)
        if self.plan.probes:
            ok, fig = self.outage_case(line, "provider")
            self.report("outage", ok, fig, reading)
        # A static line whose box stops answering while its port stays up.
        weighted = [l for l in self.plan.line_names
                    if self.plan.kinds[l] == "static" and self.weights.get(l, 1) > 0]
        if weighted and not self.plan.probes:
            ok, fig = self.outage_case(weighted[0], "provider")
            self.report("outage", ok, fig, reading)

    def check_recovery(self, reading=None):
        line = self.plan.line_names[0]
        self.set_line(line, False)
        stream = None
        try:
            t0 = time.time()
            flows = self.stream_flows("rec", 4 * len(self.plan.line_names), 101)
            stream = self.start_stream(flows, "recovery")
            during = self.wait_flows(flows, t0, 2)
        finally:
            self.set_line(line, True)
        t1 = time.time()
        try:
            try:
                after = self.wait_flows(flows, t1, 3, limit=25)
            except Failed:
                after = {fl["tag"]: self.flow_arrivals(fl["tag"], t1) for fl in flows}
            moved, lost = [], []
            for fl in flows:
                src = during[fl["tag"]][-1]["src"]
                got = after[fl["tag"]]
                if len(got) < 3:
                    lost.append(f"{fl['proto']} {fl['src']}>{fl['dst']}")
                elif any(x["src"] != src for x in got[:6]):
                    moved.append(f"{fl['proto']} {fl['src']}>{fl['dst']} {self.owner(src)}->"
                                 f"{self.owner(next(x['src'] for x in got if x['src'] != src))}")
            ok = not moved and not lost
            fig = (f"{len(flows) - len(moved) - len(lost)}/{len(flows)} flows opened during {line}'s outage "
                   f"kept their public address after it returned")
            if moved:
                fig += "; changed address: " + ", ".join(moved[:4])
            if lost:
                fig += "; stopped arriving: " + ", ".join(lost[:4])
            self.report("recovery", ok, fig, reading)
        finally:
            self.stop_stream(stream)

    def check_retransmit(self, reading=None):
        sh = topo.sh
        net = self.lab.ns["inet"]
        sh("nft", "flush", "set", "ip", "lab", "syn_seen", ns=net)
        sh("nft", "flush", "set", "ip", "lab", "syn_first", ns=net)
        # An odd count, so that counters every new packet passes do not line up again by
        # chance when the retransmissions follow the first SYNs in the same order; one
        # connection per server, as the internet drops the first SYN to each server.
        n = min(4 * sum(self.weights.values()) + 1, len(topo.SHARE_SERVERS) - 1)
        n -= 1 - n % 2
        flows = [dict(proto="tcp", src=self.lab.lan_hosts[(7 + i) % len(self.lab.lan_hosts)],
                      dst=topo.SHARE_SERVERS[i], port=RETRY_PORT, tag=self.tag("syn"), timeout=12)
                 for i in range(n)]
        t0 = time.time()
        res = self.batch("host1", flows)
        got = {a["tag"]: a for a in self.arrivals("srv1", since=t0 - 1, dport=RETRY_PORT)}
        data = json.loads(sh("nft", "-j", "list", "set", "ip", "lab", "syn_first", ns=net))
        first = {}
        for obj in data["nftables"]:
            for e in obj.get("set", {}).get("elem", []) or []:
                v = e["elem"]["val"] if isinstance(e, dict) and "elem" in e else e
                dst, src = v["concat"]
                first[dst] = src
        changed, failed, untraced = [], [], 0
        # The first retransmission leaves about 1 s after the SYN, the next 2 s later: a
        # connection that took longer lost its first retransmission inside the router.
        slow = [r for r in res if r["ok"] and r.get("connect_s", 0) > 1.8]
        for r in res:
            a = got.get(r["tag"])
            if not r["ok"] or not a:
                failed.append(r)
                continue
            f = first.get(r["dst"])
            if f is None:
                untraced += 1
            elif f != a["src"]:
                changed.append(f"{self.owner(f)}->{self.owner(a['src'])}")
        ok = not changed and not failed and not slow and not untraced
        fig = (f"{len(res) - len(failed)}/{len(res)} connections whose first SYN was dropped got through; "
               f"{len(changed)} changed line or address, {len(slow)} lost their first retransmission "
               f"(took {max((r.get('connect_s', 0) for r in res), default=0):.1f}s at most)")
        if changed:
            fig += " (" + ", ".join(changed[:4]) + ")"
        if untraced:
            fig += f"; {untraced} first SYNs not seen"
        self.report("retransmit", ok, fig, reading)

    def probe_window(self, since, count=3, exclude=(), limit=20):
        """Waits for `count` probes to each live line's probe hosts after `since`; returns them."""
        gws = {g: l for l, gs in self.plan.probes.items() for g in gs if l not in exclude}

        def enough():
            out = {}
            for g in gws:
                a = self.arrivals("srv1", since=since, proto="icmp", dst=g)
                if len(a) < count:
                    return None
                out[g] = a
            return out
        got = wait_for("probes to arrive", enough, limit=limit, step=0.25)
        wrong = []
        for g, arr in got.items():
            for x in arr[:count * 2]:
                if x["src"] != self.lab.public[gws[g]]:
                    wrong.append(f"{g} of {gws[g]} from {self.owner(x['src'])}")
                    break
        return wrong

    def check_probes(self, reading=None):
        lines = self.plan.line_names
        bad = False
        wrong = self.probe_window(time.time())
        figs = [f"steady: {'all by their own line' if not wrong else ', '.join(wrong)}"]
        bad = bool(wrong)
        for j in lines[:2]:
            for how in ("session", "provider"):
                step = []
                try:
                    try:
                        if how == "session":
                            self.set_line(j, False)
                        else:
                            self.set_dead(j, True)
                    except Failed as e:  # the outage itself was not seen as one
                        step.append(str(e).split(": ", 1)[-1])
                    w = self.probe_window(time.time(), exclude=(j,))
                    step.append("others by their own line" if not w else ", ".join(w))
                finally:
                    try:
                        if how == "session":
                            self.set_line(j, True)
                        else:
                            self.set_dead(j, False)
                    except Failed as e:  # a line whose probe failed did not come back
                        step.append("not back: " + str(e).split(": ", 1)[-1])
                t = time.time() + 1.0  # two probe intervals for packets already on their way
                w2 = self.probe_window(t)
                step.append("back: " + ("all by their own line" if not w2 else ", ".join(w2)))
                bad = bad or bool(w) or bool(w2) or len(step) > 2
                figs.append(f"{j} {how} down: " + "; ".join(step))
        self.report("probes", not bad, "; ".join(figs), reading)

    def resolver_queries(self, probe, prefix):
        """New UDP queries from the LAN's hosts to a probe host that is also their resolver."""
        flows = [dict(proto="udp", src=s, dst=probe, port=UDP, tag=self.tag(prefix), timeout=4)
                 for s, _ in self.pairs(12, 300)]
        res = self.batch("host1", flows)
        return sum(1 for r in res if r["ok"]), len(res)

    def check_resolver(self, reading=None):
        """A LAN whose resolver is line 1's first probe host keeps its answers while that line's provider is dead."""
        line = self.plan.line_names[0]
        probe = self.plan.probes[line][0]
        n, total = self.resolver_queries(probe, "dns")
        ok, figs = n == total, [f"steady {n}/{total}"]
        try:
            try:
                self.set_dead(line, True)
            except Failed as e:  # the outage itself was not seen as one
                ok, figs = False, figs + [str(e).split(": ", 1)[-1]]
            n, total = self.resolver_queries(probe, "dns-dead")
            ok = ok and n == total
            figs.append(f"{line}'s provider dead behind a live session {n}/{total}")
        finally:
            self.set_dead(line, False)
        n, total = self.resolver_queries(probe, "dns-back")
        ok = ok and n == total
        figs.append(f"back {n}/{total}")
        self.report("resolver", ok, f"LAN queries to {probe}, line 1's probe and their resolver, answered: "
                    + "; ".join(figs), reading)

    def check_ipsec(self, reading=None):
        t0 = time.time()
        flows = [dict(proto="udp", src=s, dst=topo.IPSEC_REMOTE_HOST, port=UDP, tag=self.tag("ipsec"),
                      timeout=1.5) for s in self.lab.lan_hosts[:6]]
        self.batch("host1", flows)
        got = {}
        for a in self.arrivals("srv2", since=t0 - 1, dst=topo.IPSEC_REMOTE_HOST):
            got.setdefault(a["tag"], a)
        inner = [f for f in flows if f["tag"] in got and got[f["tag"]]["src"] == f["src"]]
        natted = [f for f in flows if f["tag"] in got and got[f["tag"]]["src"] != f["src"]]
        lost = [f for f in flows if f["tag"] not in got]
        ok = len(inner) == len(flows)
        fig = f"{len(inner)}/{len(flows)} LAN datagrams to {topo.IPSEC_REMOTE} arrived with their LAN source"
        if natted:
            fig += f"; {len(natted)} NATed to {self.owner(got[natted[0]['tag']]['src'])}'s address"
        if lost:
            fig += f"; {len(lost)} lost"
        self.report("ipsec", ok, fig + " (policy emulated: no ESP in this kernel)", reading)

    def check_backup(self, reading=None):
        """Every line with a weight down: the backup lines carry all new connections, then none again."""
        weighted = [l for l in self.plan.line_names if self.weights[l] > 0]
        backups = [l for l in self.plan.line_names if self.weights[l] == 0]
        figs, ok = [], True
        try:
            for line in weighted:
                self.set_line(line, False)
            res = self.new_connections(48, prefix="bak", offset=500)
            on = sum(1 for r in res if r["via"] in backups)
            failed = sum(1 for r in res if not r["ok"])
            ok = on == len(res) and not failed
            figs.append(f"{', '.join(weighted)} down: {on}/{len(res)} new connections by {', '.join(backups)}")
        finally:
            for line in weighted:
                self.set_line(line, True)
        res = self.new_connections(48, prefix="bak", offset=560)
        on = sum(1 for r in res if r["via"] in backups)
        ok = ok and on == 0 and all(r["ok"] for r in res)
        figs.append(f"back up: {on}/{len(res)} by the backup")
        self.report("backup", ok, "; ".join(figs), reading)

    def check_lease(self, reading=None):
        """The DHCP line's gateway changes: its routes follow once the lease script runs."""
        port = next(l for l in self.plan.line_names if self.plan.kinds[l] == "dhcp")
        old = self.lab.provider_addr[port]
        new = str(ipaddress.ip_network(self.lab.ports[port]["network"]).broadcast_address - 1)
        self.lab.change_gateway(port, new)
        stale = self.new_connections(32, prefix="stale", offset=620, timeout=3)
        stale_failed = sum(1 for r in stale if not r["ok"])
        # Without the script the old gateway is gone: what the share sent by it fails, or, when
        # its routes ping the gateway, leaves by another line; none leaves by the port.
        stale_by_port = sum(1 for r in stale if r["ok"] and r["via"] == port)
        self.router.lease(port, new)
        routes = self.plan.route_model()
        with open(self.routes_path + ".tmp", "w") as f:
            json.dump(dict(json.load(open(self.routes_path)), routes=routes), f)
        os.replace(self.routes_path + ".tmp", self.routes_path)
        wait_for("the routes through the new gateway",
                 lambda: any(hop[2] == new for _, _, hop in self.fresh_status()["chosen"].values()), limit=20)
        self.wait_routes()
        res = self.new_connections(64, prefix="lease", offset=660)
        failed = sum(1 for r in res if not r["ok"])
        by_port = sum(1 for r in res if r["via"] == port)
        ok = stale_by_port == 0 and not failed and by_port > 0
        self.report("lease", ok, f"{port}'s gateway {old} -> {new}: before the lease script "
                    f"{stale_failed}/{len(stale)} new connections failed and {stale_by_port} left by {port} "
                    f"(its share had no gateway); after it "
                    f"{len(res) - failed}/{len(res)} answered, {by_port} by {port}", reading)

    def own_order(self):
        """Where the router's own traffic should leave: kept uplinks, the lines with a weight, the backups."""
        kept = [u["name"] for u in self.lab.uplinks]
        weighted = [l for l in self.plan.line_names if self.weights[l] > 0]
        return kept + weighted + [l for l in self.plan.line_names if self.weights[l] == 0]

    def own_via(self, prefix):
        """The router's own TCP and UDP to four servers: how many got through, and by which lines."""
        t0 = time.time()
        flows = [dict(proto=p, dst=topo.SHARE_SERVERS[4 + i], port=TCP if p == "tcp" else UDP,
                      tag=self.tag(prefix), timeout=5) for i, p in enumerate(("tcp", "udp", "tcp", "udp"))]
        res = self.batch("router", flows)
        got = {a["tag"]: a for a in self.arrivals("srv1", since=t0 - 1, proto=lambda p: p in ("tcp", "udp"))}
        via = sorted({self.owner(got[r["tag"]]["src"]) for r in res if r["ok"] and r["tag"] in got})
        answered = sum(1 for r in res if r["ok"] and r["tag"] in got)
        return answered, len(flows), via

    def check_own(self, reading=None):
        """The router's own traffic follows the lines' order: kept uplinks ahead, then weights, then backups."""
        order = self.own_order()
        n, total, via = self.own_via("own")
        ok = n == total and via == [order[0]]
        figs = [f"steady: {n}/{total} by {', '.join(via) or 'none'} (expected {order[0]})"]
        lines = [l for l in order if l in self.plan.line_names]
        if len(lines) >= 2 and order[0] == lines[0]:
            try:
                self.set_line(lines[0], False)
                n, total, via = self.own_via("own-down")
                ok = ok and n == total and via == [lines[1]]
                figs.append(f"{lines[0]} down: {n}/{total} by {', '.join(via) or 'none'} (expected {lines[1]})")
            finally:
                self.set_line(lines[0], True)
            n, total, via = self.own_via("own-back")
            ok = ok and n == total and via == [lines[0]]
            figs.append(f"back up: {n}/{total} by {', '.join(via) or 'none'}")
        self.report("own", ok, "the router's own TCP/UDP: " + "; ".join(figs), reading)

    # -- steering ---------------------------------------------------------------------------
    def steered(self, pairs, prefix, port=TCP, timeout=6.0):
        """New TCP connections for (src, dst) pairs; each result says which line it arrived by."""
        flows = [dict(proto="tcp", src=s, dst=d, port=port, tag=self.tag(prefix), timeout=timeout)
                 for s, d in pairs]
        t0 = time.time()
        res = self.batch("host1", flows, timeout=60 + 2 * timeout * len(flows))
        got = {r["tag"]: r for r in self.arrivals("srv1", since=t0 - 1, dport=port)}
        for r in res:
            a = got.get(r["tag"])
            r["via"] = self.owner(a["src"]) if a else None
        return res

    @staticmethod
    def tally(res):
        out = {}
        for r in res:
            key = r["via"] if r["ok"] and r["via"] else "failed"
            out[key] = out.get(key, 0) + 1
        return ", ".join(f"{k} {v}" for k, v in sorted(out.items()))

    def check_steer(self, reading=None):
        """A rule's destinations leave by its line, fail over (or wait, `only`) while it is down, come back."""
        hosts = self.lab.lan_hosts
        ok, figs = True, []
        for rule in self.plan.steering:
            if rule["kind"] != "destinations":
                continue
            line = rule["line"]
            inside = [(hosts[i % len(hosts)], d) for i, d in enumerate(rule["inside"] * 2)]
            outside = [(hosts[(i * 5) % len(hosts)], d) for i, d in enumerate(rule["outside"] * 6)]
            name = f"rule {rule['rule']} ({rule['size']} prefixes{', only' if rule['only'] else ''})"
            res = self.steered(inside, "steer")
            retry = self.steered([(hosts[0], d) for d in rule["inside"]], "steer-retry", port=RETRY_PORT)
            out = self.steered(outside, "steer-out")
            good = all(r["ok"] and r["via"] == line for r in res + retry)
            elsewhere = [r for r in out if r["ok"] and r["via"] != line]
            spread = len(self.live_lines()) < 2 or bool(elsewhere)
            ok = ok and good and all(r["ok"] for r in out) and spread
            figs.append(f"{name}: {len(res)} to {len(rule['inside'])} addresses inside by {self.tally(res)}; "
                        f"retransmitted SYNs {self.tally(retry)}; {len(out)} to {len(rule['outside'])} "
                        f"just outside by {self.tally(out)}")
            if len(self.plan.line_names) < 2:
                continue
            try:
                self.set_line(line, False)
                down = self.steered(inside[:4], "steer-down", timeout=3.0 if rule["only"] else 6.0)
                if rule["only"]:
                    waited = all(not r["ok"] and r["via"] is None for r in down)
                else:
                    waited = all(r["ok"] and r["via"] in self.live_lines() for r in down)
                ok = ok and waited
                figs.append(f"{line} down: {self.tally(down)}" + (" (waits)" if rule["only"] else ""))
            finally:
                self.set_line(line, True)
            back = self.steered(inside[:4], "steer-back")
            ok = ok and all(r["ok"] and r["via"] == line for r in back)
            figs.append(f"back up: {self.tally(back)}")
        self.report("steer", ok, "; ".join(figs), reading)

    def check_steer_from(self, reading=None):
        """A steered LAN source's new connections all leave by its line, fail over, and come back."""
        ok, figs = True, []
        for rule in self.plan.steering:
            if rule["kind"] != "sources":
                continue
            members = [h for h in self.lab.lan_hosts if self.in_list(rule["list"], h)][:4]
            others = [h for h in self.lab.lan_hosts if not self.in_list(rule["list"], h)][:4]
            if not members:
                raise Failed(f"no lab LAN host is in {rule['list']}")
            pairs = [(h, topo.SHARE_SERVERS[i]) for h in members for i in range(8)]
            res = self.steered(pairs, "from")
            rest = self.steered([(h, topo.SHARE_SERVERS[i]) for h in others for i in range(8)], "from-other")
            good = all(r["ok"] and r["via"] == rule["line"] for r in res)
            spread = len(self.live_lines()) < 2 or any(r["via"] != rule["line"] for r in rest if r["ok"])
            ok = ok and good and spread and all(r["ok"] for r in rest)
            figs.append(f"rule {rule['rule']}: {len(res)} from {len(members)} steered hosts by {self.tally(res)}; "
                        f"{len(rest)} from other hosts by {self.tally(rest)}")
            if len(self.plan.line_names) < 2:
                continue
            try:
                self.set_line(rule["line"], False)
                down = self.steered(pairs[:6], "from-down")
                ok = ok and all(r["ok"] and r["via"] in self.live_lines() for r in down)
                figs.append(f"{rule['line']} down: {self.tally(down)}")
            finally:
                self.set_line(rule["line"], True)
            back = self.steered(pairs[:6], "from-back")
            ok = ok and all(r["ok"] and r["via"] == rule["line"] for r in back)
            figs.append(f"back up: {self.tally(back)}")
        self.report("steer-from", ok, "; ".join(figs), reading)

    def in_list(self, name, addr):
        a = ipaddress.ip_address(addr)
        return any(a in ipaddress.ip_network(e["address"]) for e in self.router.items["/ip firewall address-list"]
                   if e["list"] == name)

    def check_sticky(self, reading=None):
        """src-address keeps each client on one line and spreads clients; other classifiers give a client several."""
        steered = [r["list"] for r in self.plan.steering if r["kind"] == "sources"]
        hosts = [h for h in self.lab.lan_hosts if not any(self.in_list(l, h) for l in steered)][:16]
        pairs = [(h, topo.SHARE_SERVERS[i]) for h in hosts for i in range(12)]
        res = self.steered(pairs, "sticky")
        lines = {}
        for r in res:
            if r["ok"] and r["via"]:
                lines.setdefault(r["src"], set()).add(r["via"])
        several = sum(1 for v in lines.values() if len(v) > 1)
        used = set().union(*lines.values()) if lines else set()
        classifier = self.plan.classifier
        failed = sum(1 for r in res if not r["ok"])
        if classifier == "src-address":
            ok = not failed and several == 0 and len(used) >= 2
        else:
            ok = not failed and several > 0
        self.report("sticky", ok, f"{classifier}: {len(hosts)} clients x 12 servers; clients on several lines "
                    f"{several}/{len(lines)}; lines used {', '.join(sorted(used))}"
                    + (f"; {failed} failed" if failed else ""), reading)

    def check_sessions(self, reading=None):
        """A later session on a shared port drops: its siblings on the port carry on, and it comes back."""
        sessions = self.lab.sessions
        line = max(sessions, key=lambda l: sessions[l][1])
        port = sessions[line][0]
        siblings = [l for l in sessions if sessions[l][0] == port and l != line]
        figs, ok = [], True
        self.set_line(line, False)
        try:
            res = self.new_connections(96, prefix="sess", offset=300)
            failed = [r for r in res if not r["ok"]]
            on = {l: sum(1 for r in res if r["via"] == l) for l in siblings + [line]}
            ok = not failed and on[line] == 0 and all(on[l] > 0 for l in siblings)
            figs.append(f"{line} (session {sessions[line][1]} on {port}) down: "
                        f"{len(res) - len(failed)}/{len(res)} new connections answered, "
                        + ", ".join(f"{l} {n}" for l, n in on.items()))
        finally:
            self.set_line(line, True)
        res = self.new_connections(96, prefix="sess", offset=400)
        back = sum(1 for r in res if r["via"] == line)
        failed = [r for r in res if not r["ok"]]
        ok = ok and back > 0 and not failed
        figs.append(f"back: {back}/{len(res)} new connections on {line}")
        self.report("sessions", ok, "; ".join(figs), reading)

    def applies(self, name):
        if name == "sessions":
            return bool(self.lab.sessions)
        if name == "backup":
            return 0 in self.weights.values() and any(w > 0 for w in self.weights.values())
        if name == "lease":
            return "dhcp" in self.plan.kinds.values() and self.router is not None
        if name == "probes":
            return bool(self.plan.probes)
        if name == "resolver":
            return self.plan.line_names[0] in self.plan.probes and len(self.plan.line_names) >= 2
        if name in ("steer", "steer-from"):
            kind = "destinations" if name == "steer" else "sources"
            return any(r["kind"] == kind for r in self.plan.steering)
        if name == "notify":
            return bool(self.router and self.router.items["/system scheduler"])
        if name == "sticky":
            return self.script.mode == "pcc" and len(self.plan.line_names) >= 2
        if name in ("outage", "recovery", "retransmit", "shares"):
            return len(self.plan.line_names) >= 2
        return True

    def run(self, only):
        names = [n for n in ORDER if (not only or n in only) and self.applies(n)]
        tie = tie_between(self.plan.route_model())
        base_tie = "tie prefers the script's route" if tie else None
        for name in names:
            label = self.reading_label(name, base_tie)
            self.safe(name, label)
        if tie:
            self.ctl["tie"] = "existing"
            self.write_ctl()
            self.wait_routes()
            for name in names:
                if name in ("replies", "internal", "ipsec", "probes"):
                    self.safe(name, self.reading_label(name, "tie prefers the existing route"))
            self.ctl["tie"] = "script"
            self.write_ctl()
            self.wait_routes()
        if self.plan.probes and "probes" in names:
            for path, source in (("mangle", "kept"), ("skip", "route"), ("skip", "kept")):
                self.ctl["probes"], self.ctl["probe_source"] = path, source
                self.write_ctl()
                self.wait_routes()
                self.safe("probes", self.probe_reading() + (f"; {base_tie}" if base_tie else ""))
            self.ctl["probes"], self.ctl["probe_source"] = "mangle", "route"
            self.write_ctl()
        s = self.status()
        if s and s["empty_tables_seen"] and self.script.version == 7:
            # Only now is it known that the answer mattered: run again the other way.
            print(f"note: marked tables had no active route during the run ({', '.join(s['empty_tables_seen'])}); "
                  f"the lines above read 7.x as not falling back to main", file=self.out, flush=True)
            self.ctl["fallback"] = True
            self.write_ctl()
            self.wait_routes()
            for name in names:
                self.safe(name, "a 7.x marked lookup with no active route falls back to main")
        return self.failures

    def probe_reading(self):
        path = "pass" if self.ctl["probes"] == "mangle" else "skip"
        source = ("a probe keeps its source address until that address goes" if self.ctl["probe_source"] == "kept"
                  else "each probe takes the route's source address")
        return f"check-gateway pings {path} mangle output; {source}"

    def reading_label(self, name, tie):
        parts = []
        if name == "probes" and self.plan.probes:
            parts.append(self.probe_reading())
        if tie and name in ("replies", "internal", "ipsec", "probes"):
            parts.append(tie)
        return "; ".join(parts) or None

    def safe(self, name, reading):
        try:
            getattr(self, "check_" + name.replace("-", "_"))(reading)
        except Exception as e:  # one broken check must not hide the others
            self.report(name, False, f"did not complete: {type(e).__name__}: {e}", reading)
            try:
                for l in list(self.ctl["down"]):
                    self.set_line(l, True)
                for l in list(self.dead):
                    self.set_dead(l, False)
            except Exception as e2:  # the next checks will say what is wrong
                print(f"note: could not restore the lines: {e2}", file=self.out)


STEER_COMMENT = re.compile(r"^tolvane: steer (\d+) by line (\d+)( only)?$")


def web_hooks(router):
    """(url, host, port) of every web hook the watchers post to."""
    out = []
    for s in router.items["/system scheduler"]:
        for url in re.findall(r'url="(http://[^"]+)"', s["on-event"]):
            m = re.match(r"http://([0-9.]+):(\d+)/", url)
            if not m:
                raise Failed(f"the lab's receiver takes only http://ADDRESS:PORT/ hooks, not {url}")
            if (url, m[1], int(m[2])) not in out:
                out.append((url, m[1], int(m[2])))
    return out


def steering_rules(router, line_names, samples=6):
    """The script's steering rules in order, each with addresses inside its list and just outside it."""
    lists = {}
    for a in router.items["/ip firewall address-list"]:
        lists.setdefault(a["list"], []).append(ipaddress.ip_network(a["address"]))
    rules = {}
    for r in router.items["/ip firewall mangle"]:
        m = STEER_COMMENT.match(r.get("comment", ""))
        if not m:
            continue
        rule = rules.setdefault(int(m.group(1)), dict(rule=int(m.group(1)), line=line_names[int(m.group(2)) - 1],
                                                      only=False))
        if m.group(3):
            rule["only"] = True
        elif "src-address-list" in r and r["src-address-list"] != "tolvane-lan":
            rule.update(kind="sources", list=r["src-address-list"])
        else:
            rule.update(kind="destinations", list=r["dst-address-list"])
    taken = [n for name, nets in lists.items() for n in nets]
    rng = random.Random(7)
    for rule in rules.values():
        nets = sorted(lists[rule["list"]], key=lambda n: int(n.network_address))
        inside = [nets[0].network_address, nets[-1].broadcast_address]
        inside += [n[rng.randrange(n.num_addresses)] for n in rng.sample(nets, min(len(nets), samples - 2))]
        outside = []
        for n in [nets[0], nets[-1]] + rng.sample(nets, min(len(nets), 3 * samples)):
            for a in (int(n.network_address) - 1, int(n.broadcast_address) + 1):
                addr = ipaddress.ip_address(a)
                if addr.is_global and not any(addr in t for t in taken) and addr not in outside:
                    outside.append(addr)
        rule["inside"] = [str(a) for a in dict.fromkeys(inside)]
        rule["outside"] = [str(a) for a in outside[:samples]]
        rule["size"] = len(nets)
    return [rules[k] for k in sorted(rules)]


def tie_between(routes):
    """Whether a table holds routes of one distance to one destination from the script and the router."""
    groups = {}
    for r in routes:
        groups.setdefault((r["table"], r["dst"], r["distance"]), set()).add(r["origin"])
    return [k for k, v in groups.items() if len(v) > 1]
