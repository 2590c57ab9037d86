"""Reads a 6.x/7.x script as RouterOS would and keeps the router's items per menu.

Only the commands the generator writes are accepted; anything else stops the run
with a line naming it, so a new command cannot reach a router untested here.
"""

import ipaddress
import re

HEADER = re.compile(
    r"^# tolvane for RouterOS (?P<ver>[67])\.x: (?:PPPoE lines (?P<n>\d+)|lines (?P<k>\d+) \((?P<up>[^)]*)\)), "
    r"new LAN connections balanced by (?P<mode>nth|PCC), weights (?P<w>[\d,]+)")
KINDS = ("pppoe", "existing", "dhcp", "static")
UPLINKS = re.compile(r"^# uplinks kept outside the balancing \(--keep-uplinks\): (?P<names>[^;]+);")

ESCAPES = {'"': '"', "\\": "\\", "$": "$", "?": "?", "_": " ", "n": "\n", "r": "\r", "t": "\t",
           "a": "\a", "b": "\b", "f": "\f", "v": "\v"}

# Arguments each menu's add takes in the scripts; flags are bare words.
ALLOWED = {
    "/routing table": {"name", "fib", "comment"},
    "/interface pppoe-client": {"name", "interface", "user", "password", "add-default-route",
                                "default-route-distance", "use-peer-dns", "max-mtu", "comment",
                                "disabled"},
    "/interface list member": {"list", "interface", "comment"},
    "/interface macvlan": {"name", "interface", "comment"},
    "/ip firewall address-list": {"list", "address", "comment"},
    "/ip firewall mangle": {"chain", "action", "in-interface", "out-interface", "src-address-list",
                            "dst-address-list", "dst-address-type", "connection-state",
                            "connection-mark", "nth", "per-connection-classifier",
                            "new-connection-mark", "new-routing-mark", "passthrough", "comment"},
    "/ip firewall nat": {"chain", "action", "out-interface", "ipsec-policy", "comment"},
    "/ip firewall filter": {"chain", "action", "connection-state", "connection-mark", "place-before",
                            "comment"},
    "/ip route": {"dst-address", "gateway", "distance", "routing-mark", "routing-table", "scope",
                  "target-scope", "check-gateway", "comment", "disabled", "blackhole", "type"},
    "/ip dhcp-client": {"interface", "add-default-route", "default-route-distance", "use-peer-dns",
                        "use-peer-ntp", "comment", "disabled"},
    "/system scheduler": {"name", "interval", "policy", "on-event", "comment"},
    "/system script": {"name", "source", "comment"},
}
# What set may change, and on which items: a DHCP client's lease script, and
# the gateway and state of the routes a lease script follows.
# The router's own clients on a line's port lose their default route and maybe
# their peer DNS, which the undo gives back.
SETTABLE = {"/ip dhcp-client": {"script", "add-default-route", "use-peer-dns"},
            "/interface pppoe-client": {"add-default-route", "use-peer-dns"},
            "/ip route": {"gateway", "disabled", "check-gateway"}}
FLAGS = {"/routing table": {"fib"}, "/ip route": {"blackhole"}}
FINDABLE = {"/interface", "/interface bridge port", "/routing table", "/ip route",
            "/ip firewall address-list", "/interface list", "/interface list member",
            "/ip firewall filter", "/ip firewall mangle", "/ip firewall nat",
            "/interface pppoe-client", "/ip dhcp-client", "/interface macvlan", "/system scheduler",
            "/system script",
            # the watchers' state; the lab keeps it outside the router's items
            "/system script environment"}


class Refused(Exception):
    """A line the lab does not know how to carry out."""


class ScriptError(Exception):
    """The script stopped itself with :error, as RouterOS would."""


def unquote(text):
    if not (len(text) >= 2 and text[0] == '"' and text[-1] == '"'):
        return text
    out, i, body = [], 0, text[1:-1]
    while i < len(body):
        c = body[i]
        if c == "\\" and i + 1 < len(body):
            n = body[i + 1]
            if n in ESCAPES:
                out.append(ESCAPES[n])
                i += 2
                continue
            if re.match(r"[0-9A-Fa-f]{2}", body[i + 1:i + 3]):
                out.append(chr(int(body[i + 1:i + 3], 16)))
                i += 3
                continue
            raise Refused(f"unknown escape \\{n} in {text}")
        out.append(c)
        i += 1
    return "".join(out)


def words(text):
    """Splits on blanks outside quotes and brackets."""
    out, cur, depth, quoted, i = [], "", 0, False, 0
    while i < len(text):
        c = text[i]
        if quoted:
            cur += c
            if c == "\\" and i + 1 < len(text):
                cur += text[i + 1]
                i += 1
            elif c == '"':
                quoted = False
        elif c == '"':
            quoted, cur = True, cur + c
        elif c in "[{(":
            depth, cur = depth + 1, cur + c
        elif c in "]})":
            depth, cur = depth - 1, cur + c
        elif c.isspace() and depth == 0:
            if cur:
                out.append(cur)
            cur = ""
        else:
            cur += c
        i += 1
    if quoted or depth:
        raise Refused(f"unbalanced quote or bracket: {text}")
    if cur:
        out.append(cur)
    return out


def split_command(line):
    """'/ip firewall mangle add a=b c' -> ('/ip firewall mangle', 'add', {'a': 'b', 'c': True})."""
    ws = words(line)
    menu = []
    while ws and not ("=" in ws[0] or ws[0] in ("add", "find")):
        menu.append(ws.pop(0))
    if not menu or not menu[0].startswith("/") or not ws:
        raise Refused(f"not a menu command: {line}")
    verb = ws.pop(0)
    args = {}
    for w in ws:
        if "=" in w:
            k, v = w.split("=", 1)
            args[k] = unquote(v)
        else:
            args[w] = True
    return " ".join(menu), verb, args


def item_matches(item, crit):
    for k, v in crit.items():
        if k == "where":
            for op, name, value in v:
                have = str(item.get(name, ""))
                if op == "in":
                    if not have or ipaddress.ip_address(value) not in ipaddress.ip_network(have, strict=False):
                        return False
                elif op == ">":
                    if not have or int(have) <= int(value):
                        return False
                elif (have == value) != (op == "="):
                    return False
        elif k.endswith("~"):
            if not re.search(v, str(item.get(k[:-1], ""))):
                return False
        elif str(item.get(k, "")) != v:
            return False
    return True


class Router:
    """The router's items per menu, as the script sees them."""

    def __init__(self, version, interfaces, wan_members, uplinks, ports=(), own_uplinks=(), uplink_distance=1):
        self.version = version
        self.items = {m: [] for m in FINDABLE}
        for name in interfaces:
            self.items["/interface"].append({"name": name})
        self.items["/interface list"] = [{"name": "LAN"}, {"name": "WAN"}]
        self.items["/interface list member"] = [{"list": "LAN", "interface": "bridge"}] + [
            {"list": "WAN", "interface": u} for u in wan_members]
        self.items["/ip firewall filter"] = [
            {"chain": "forward", "action": "accept", "connection-state": "established,related,untracked",
             "comment": "defconf: accept established,related, untracked"},
            {"chain": "forward", "action": "fasttrack-connection",
             "connection-state": "established,related", "comment": "defconf: fasttrack"},
            {"chain": "forward", "action": "drop", "connection-state": "invalid",
             "comment": "defconf: drop invalid"},
            {"chain": "forward", "action": "drop", "connection-state": "new",
             "connection-nat-state": "!dstnat", "in-interface-list": "WAN",
             "comment": "defconf: drop all from WAN not DSTNATed"},
        ]
        self.items["/ip firewall nat"] = [
            {"chain": "srcnat", "action": "masquerade", "out-interface-list": "WAN",
             "ipsec-policy": "out,none", "comment": "defconf: masquerade"}]
        self.items["/ip route"] = [
            {"dst-address": "0.0.0.0/0", "gateway": u, "distance": str(uplink_distance), "dynamic": True,
             "comment": ""} for u in uplinks]
        self.uplinks = list(uplinks)
        # The DHCP and static lines' ports, as the lab builds them: a static
        # port's address and its connected network; a DHCP port's client of
        # the router's own, its lease bound.
        for port in ports:
            self.items["/ip route"].append({"dst-address": port["network"], "gateway": port["name"],
                                            "dynamic": True, "connect": True, "comment": ""})
            if port["kind"] == "dhcp":
                self.items["/ip dhcp-client"].append(own_client(port["name"], port["gateway"]))
        # Ports with a DHCP client of the router's own that is no line's and not kept, as
        # the default configuration's on ether1.
        for k, given in enumerate(own_uplinks, 1):
            name, _, distance = given.partition(":")
            if not self.find("/interface", {"name": name}):
                self.items["/interface"].append({"name": name})
            self.items["/ip dhcp-client"].append(own_client(name, f"100.65.{k}.1", distance or "1"))

    def remove(self, menu, selector, line):
        if menu not in FINDABLE or not selector:
            raise Refused(f"{menu} remove is not emulated: {line}")
        gone = self.find(menu, selector)
        self.items[menu] = [i for i in self.items[menu] if not any(i is g for g in gone)]
        if menu == "/interface pppoe-client":
            names = {g["name"] for g in gone}
            self.items["/interface"] = [i for i in self.items["/interface"] if i["name"] not in names]

    def set(self, menu, selector, args, line):
        settable = SETTABLE.get(menu)
        if settable is None or not set(args) <= settable or not selector:
            raise Refused(f"{menu} set is not emulated: {line}")
        for item in self.find(menu, selector):
            for k, v in args.items():
                if v == "":
                    item.pop(k, None)
                else:
                    item[k] = v

    def lease(self, port, gateway):
        """A DHCP lease on port bound with gateway, or lost (None): the client's script runs."""
        client = self.find("/ip dhcp-client", {"interface": port})
        if len(client) != 1:
            raise Refused(f"no DHCP client on {port}")
        client = client[0]
        if gateway:
            client["gateway"], client["status"] = gateway, "bound"
        else:
            client.pop("gateway", None)
            client["status"] = "searching..."
        script = client.get("script", "")
        if not script:
            return []
        m = re.fullmatch(r":if \(\$bound = 1\) do=\{(.*)\} else=\{(.*)\}", script)
        if not m:
            raise Refused(f"a lease script the lab does not read: {script}")
        body = m[1] if gateway else m[2]
        body = body.replace('$"gateway-address"', f'"{gateway}"')
        log = []
        run_statement(self, body, log)
        return log
    def find(self, menu, crit):
        if menu not in FINDABLE:
            raise Refused(f"find in {menu} is not emulated")
        return [i for i in self.items[menu] if item_matches(i, crit)]

    def add(self, menu, args, line):
        allowed = ALLOWED.get(menu)
        if allowed is None:
            raise Refused(f"{menu} add is not emulated: {line}")
        unknown = set(args) - allowed
        if unknown:
            raise Refused(f"{menu} add with {', '.join(sorted(unknown))} is not emulated: {line}")
        for k, v in args.items():
            if v is True and k not in FLAGS.get(menu, ()):
                raise Refused(f"{menu} add: {k} is not a flag: {line}")
        if menu == "/routing table":
            if self.version != 7:
                raise Refused(f"/routing table is a 7.x menu: {line}")
            if "fib" not in args:
                raise ScriptError(f"routing table {args.get('name')} without fib never reaches the FIB")
        if menu == "/ip route":
            if self.version == 7 and "routing-mark" in args:
                raise ScriptError("expected end of command (routing-mark on a 7.x route)")
            if self.version == 6 and "routing-table" in args:
                raise ScriptError("expected end of command (routing-table on a 6.x route)")
            if self.version == 7 and "type" in args:
                raise ScriptError("expected end of command (type on a 7.x route)")
            if self.version == 6 and "blackhole" in args:
                raise ScriptError("expected end of command (blackhole on a 6.x route; type=blackhole)")
            if args.get("type", "blackhole") != "blackhole":
                raise Refused(f"type={args['type']} is not emulated: {line}")
            if ("blackhole" in args or "type" in args) and "gateway" in args:
                raise ScriptError("a blackhole route takes no gateway")
            table = args.get("routing-table")
            if table and not self.find("/routing table", {"name": table}):
                raise ScriptError(f"input does not match any value of routing-table: {table}")
        if menu == "/ip firewall mangle" and self.version == 7 and "new-routing-mark" in args:
            if not self.find("/routing table", {"name": args["new-routing-mark"]}):
                raise ScriptError(f"input does not match any value of routing-mark: {args['new-routing-mark']}")
        if menu == "/interface macvlan" and self.version != 7:
            raise ScriptError("bad command name macvlan (a 7.x menu)")
        if menu in ("/interface pppoe-client", "/interface macvlan"):
            if menu == "/interface macvlan" and self.find("/interface", {"name": args.get("name", "")}):
                raise ScriptError(f"an interface named {args['name']} exists")
            if not self.find("/interface", {"name": args.get("interface", "")}):
                raise ScriptError(f"no interface {args.get('interface')}")
            if self.find("/interface bridge port", {"interface": args.get("interface", "")}):
                raise ScriptError(f"{args['interface']} is a bridge port; a PPPoE client does not work there")
            self.items["/interface"].append({"name": args["name"], "comment": args.get("comment", "")})
        if menu == "/interface list member":
            if not self.find("/interface list", {"name": args["list"]}):
                raise ScriptError(f"no interface list {args['list']}")
            if self.find(menu, {"list": args["list"], "interface": args["interface"]}):
                raise ScriptError("already have such entry")
        if menu == "/ip dhcp-client":
            if not self.find("/interface", {"name": args.get("interface", "")}):
                raise ScriptError(f"no interface {args.get('interface')}")
            if self.find(menu, {"interface": args["interface"]}):
                raise ScriptError(f"a DHCP client on {args['interface']} exists")
        item = dict(args)
        if menu == "/ip firewall filter" and "place-before" in item:
            pos = item.pop("place-before")
            lst = self.items[menu]
            lst.insert(pos, item)
            return
        self.items.setdefault(menu, []).append(item)


def own_client(port, gateway, distance="1"):
    """A DHCP client as the default configuration has it, its defaults shown, its lease bound."""
    return {"interface": port, "disabled": "no", "add-default-route": "yes", "default-route-distance": distance,
            "use-peer-dns": "yes", "status": "bound", "gateway": gateway, "comment": "defconf"}


FOREACH_RUN = re.compile(r'^:foreach s in=\[/system script find (?P<crit>[^\]]*)\] do=\{/system script run \$s\}$')


IF_LEN = re.compile(r"^:if \(\[:len \[(?P<menu>/[a-z\- ]+?) find(?P<crit>(?: [^\]]*)?)\]\] "
                    r"(?P<op>=|>) 0\) do=\{(?P<body>.*)\}$")
PICK_FASTTRACK = "[:pick [/ip firewall filter find action=fasttrack-connection] 0]"
GET = re.compile(r"\[(?P<menu>/[a-z\- ]+?) get \[find(?P<crit>[^\]]*)\] (?P<prop>[a-z-]+)\]")


def evaluate(router, value):
    """A value as the router reads it: [menu get [find ...] prop], ( a . b ) joined, or as it is."""
    if isinstance(value, str) and value.startswith("(") and value.endswith(")"):
        parts = [p for p in re.findall(r'\[[^\]]*\][^\]]*\]|"(?:[^"\\]|\\.)*"|\.', value[1:-1]) if p != "."]
        return "".join(evaluate(router, unquote(p) if p.startswith('"') else p) for p in parts)
    m = GET.fullmatch(value) if isinstance(value, str) else None
    if m:
        found = router.find(m["menu"], parse_crit(m["crit"]))
        if not found:
            raise ScriptError(f"no such item: {value}")
        return str(found[0].get(m["prop"], ""))
    return value


def parse_crit(text):
    crit = {}
    text = text.strip()
    if text.startswith("where "):
        terms = []
        for term in text[6:].split(" and "):
            m = re.fullmatch(r"(\S+) in ([a-z-]+)|([a-z-]+)(!=|=|>)(\S+)", term.strip())
            if not m:
                raise Refused(f"find where {term} is not emulated")
            terms.append(("in", m[2], m[1]) if m[1] else (m[4], m[3], m[5]))
        return {"where": terms}
    for w in words(text):
        if "~" in w and ("=" not in w or w.index("~") < w.index("=")):
            k, v = w.split("~", 1)
            crit[k + "~"] = unquote(v)
        elif "=" in w:
            k, v = w.split("=", 1)
            crit[k] = unquote(v)
        else:
            raise Refused(f"find criterion {w} is not emulated")
    return crit


PARSED_GO_ON = re.compile(r':do \{:local ([A-Za-z]+) \[:parse ("(?:[^"\\]|\\.)*")\]; \$([A-Za-z]+)\} on-error=\{\}')


def run_statement(router, line, log):
    m = IF_LEN.match(line)
    if m:
        found = router.find(m["menu"], parse_crit(m["crit"]))
        hit = (len(found) == 0) if m["op"] == "=" else (len(found) > 0)
        body = m["body"].strip()
        em = re.fullmatch(r':error (".*")', body)
        if em:
            if hit:
                raise ScriptError(unquote(em[1]))
            return
        if m["menu"] == "/ip firewall filter" and m["crit"].strip() == "action=fasttrack-connection" \
                and m["op"] == ">" and body.startswith("/ip firewall filter add ") \
                and PICK_FASTTRACK in body:
            if hit:
                idx = router.items["/ip firewall filter"].index(found[0])
                menu, verb, args = split_command(body.replace(PICK_FASTTRACK, "@FT@"))
                args["place-before"] = idx
                router.add(menu, args, line)
                log.append(("add", menu, args))
            return
        if body.startswith("/") and not any(c in body for c in ";{}"):
            # A change only when the selection is (not) empty: a DHCP client or a
            # WAN member added when absent, routes set once a lease is bound.
            if hit:
                run_statement(router, body, log)
            return
        raise Refused(f"this :if form is not emulated: {line}")
    m = PARSED_GO_ON.fullmatch(line)
    if m and m[1] == m[3]:
        # A command parsed at run time, its error ignored: the undo's way past a
        # menu an older RouterOS lacks.
        try:
            run_statement(router, unquote(m[2]), log)
        except ScriptError:
            pass
        return
    m = FOREACH_RUN.match(line)
    if m:
        for item in router.find("/system script", parse_crit(m["crit"])):
            for statement in logical_lines(item.get("source", "")):
                run_statement(router, statement, log)
        return
    if line.startswith(":"):
        raise Refused(f"this command is not emulated: {line}")
    if re.match(r"^/[a-z\- ]+? remove \[find", line) and line.endswith("]"):
        menu, _, rest = line.partition(" remove ")
        router.remove(menu, parse_crit(rest[len("[find"):-1]), line)
        log.append(("remove", menu, rest))
        return
    if re.match(r"^/[a-z\- ]+? set \[find", line):
        menu, _, rest = line.partition(" set ")
        sel_end = rest.index("]") + 1
        selector = parse_crit(rest[len("[find"):sel_end - 1])
        args = {}
        for w in words(rest[sel_end:]):
            if "=" not in w:
                raise Refused(f"set {w} is not emulated: {line}")
            k, v = w.split("=", 1)
            args[k] = evaluate(router, unquote(v) if v.startswith('"') else v)
        router.set(menu, selector, args, line)
        log.append(("set", menu, args))
        return
    menu, verb, args = split_command(line)
    if verb != "add":
        raise Refused(f"{menu} {verb} is not emulated: {line}")
    router.add(menu, args, line)
    log.append(("add", menu, args))


def logical_lines(text):
    """Joins lines cut with a trailing backslash, drops comments and blank lines."""
    out, cur = [], ""
    for raw in text.splitlines():
        if cur:
            raw = raw.lstrip()
        if raw.endswith("\\") and not raw.endswith("\\\\"):
            cur += raw[:-1]
            continue
        cur += raw
        line, cur = cur.strip(), ""
        if line and not line.startswith("#"):
            out.append(line)
    return out


class Script:
    """What the lab reads from a script: its header facts and its statements."""

    def __init__(self, text):
        self.text = text
        first = text.splitlines()[0] if text else ""
        m = HEADER.match(first)
        if not m:
            raise Refused("the first line is not a tolvane 6.x/7.x header: " + first[:100])
        self.version = int(m["ver"])
        self.nlines = int(m["n"] or m["k"])
        # Each line's kind and argument; without uplinks in the header, all new PPPoE clients.
        self.kinds = [("pppoe", None)] * self.nlines
        if m["up"] is not None:
            self.kinds = []
            for u in m["up"].split(", "):
                kind, _, arg = u.partition(":")
                if kind not in KINDS:
                    raise Refused(f"the header names an uplink of no known kind: {u}")
                self.kinds.append((kind, arg))
            if len(self.kinds) != self.nlines:
                raise Refused("the header's uplinks do not match its number of lines")
        self.mode = m["mode"].lower()
        self.weights = [int(x) for x in m["w"].split(",")]
        self.kept_uplinks = []
        for line in text.splitlines():
            if not line.startswith("#"):
                continue
            um = UPLINKS.match(line)
            if um:
                self.kept_uplinks = [n.strip() for n in um["names"].split(",") if n.strip()]
        body = logical_lines(text)
        if not body or body[0] != "{" or body[-1] != "}":
            raise Refused("the commands are not one { ... } block")
        self.statements = body[1:-1]
        for s in self.statements:
            if s in ("{", "}"):
                raise Refused("nested blocks are not emulated")
        # The ports the lines dial on, read ahead so the lab router has them; a
        # virtual interface the script adds on a port is the script's to make.
        self.macvlans = dict(re.findall(r"^/interface macvlan add name=(\S+) interface=(\S+)", text, re.M))
        dials = re.findall(r"^/interface pppoe-client add .*?\binterface=(\S+)", text, re.M)
        self.wan_ports = list(dict.fromkeys(self.macvlans.get(d, d) for d in dials))
        # The interfaces the other kinds of line use, which the router has already.
        self.other_ports = [arg.split("@")[0] for kind, arg in self.kinds if kind != "pppoe"]
        if len(self.weights) != self.nlines:
            raise Refused("the header's weights do not match its number of lines")

    def apply(self, router):
        """Runs the block; returns the adds in order. ScriptError stops it, as :error does."""
        log = []
        for line in self.statements:
            run_statement(router, line, log)
        return log


def undo_statements(text):
    """The statements of an undo script: its one { ... } block."""
    first = text.splitlines()[0] if text else ""
    if not re.match(r"^# tolvane undo for RouterOS [67]\.x", first):
        raise Refused("the first line is not a tolvane undo header: " + first[:100])
    body = logical_lines(text)
    if not body or body[0] != "{" or body[-1] != "}":
        raise Refused("the undo's commands are not one { ... } block")
    return body[1:-1]


def differences(before, after):
    """What differs between two routers' items, menu by menu, as short lines."""
    out = []
    for menu in sorted(set(before) | set(after)):
        b, a = before.get(menu, []), after.get(menu, [])
        gone = [i for i in b if i not in a]
        new = [i for i in a if i not in b]
        out += [f"{menu}: lost {i}" for i in gone] + [f"{menu}: left {i}" for i in new]
    return out

