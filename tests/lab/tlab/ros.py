"""Reads a 6.x/7.x script as RouterOS would and keeps the router's items per menu.

Only the commands the generator writes are accepted; anything else stops the run
with a line naming it, so a new command cannot reach a router untested here.
"""

import re

HEADER = re.compile(
    r"^# tolvane for RouterOS (?P<ver>[67])\.x: PPPoE lines (?P<n>\d+), "
    r"new LAN connections balanced by (?P<mode>nth|PCC), weights (?P<w>[\d,]+)")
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
    "/ip firewall address-list": {"list", "address", "comment"},
    "/ip firewall mangle": {"chain", "action", "in-interface", "out-interface", "src-address-list",
                            "dst-address-list", "dst-address-type", "connection-state",
                            "connection-mark", "nth", "per-connection-classifier",
                            "new-connection-mark", "new-routing-mark", "passthrough", "comment"},
    "/ip firewall nat": {"chain", "action", "out-interface", "ipsec-policy", "comment"},
    "/ip firewall filter": {"chain", "action", "connection-state", "connection-mark", "place-before",
                            "comment"},
    "/ip route": {"dst-address", "gateway", "distance", "routing-mark", "routing-table", "scope",
                  "target-scope", "check-gateway", "comment"},
}
FLAGS = {"/routing table": {"fib"}}
FINDABLE = {"/interface", "/interface bridge port", "/routing table", "/ip route",
            "/ip firewall address-list", "/interface list", "/interface list member",
            "/ip firewall filter", "/ip firewall mangle", "/ip firewall nat",
            "/interface pppoe-client"}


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
        if k == "comment~":
            if not re.search(v, item.get("comment", "")):
                return False
        elif str(item.get(k, "")) != v:
            return False
    return True


class Router:
    """The router's items per menu, as the script sees them."""

    def __init__(self, version, interfaces, wan_members, uplinks):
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
            {"dst-address": "0.0.0.0/0", "gateway": u, "distance": "1", "dynamic": True,
             "comment": ""} for u in uplinks]
        self.uplinks = list(uplinks)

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
            table = args.get("routing-table")
            if table and not self.find("/routing table", {"name": table}):
                raise ScriptError(f"input does not match any value of routing-table: {table}")
        if menu == "/ip firewall mangle" and self.version == 7 and "new-routing-mark" in args:
            if not self.find("/routing table", {"name": args["new-routing-mark"]}):
                raise ScriptError(f"input does not match any value of routing-mark: {args['new-routing-mark']}")
        if menu in ("/interface pppoe-client",):
            if not self.find("/interface", {"name": args.get("interface", "")}):
                raise ScriptError(f"no interface {args.get('interface')}")
            if self.find("/interface bridge port", {"interface": args.get("interface", "")}):
                raise ScriptError(f"{args['interface']} is a bridge port; a PPPoE client does not work there")
            self.items["/interface"].append({"name": args["name"], "comment": args.get("comment", "")})
        if menu == "/interface list member":
            if not self.find("/interface list", {"name": args["list"]}):
                raise ScriptError(f"no interface list {args['list']}")
        item = dict(args)
        if menu == "/ip firewall filter" and "place-before" in item:
            pos = item.pop("place-before")
            lst = self.items[menu]
            lst.insert(pos, item)
            return
        self.items.setdefault(menu, []).append(item)


IF_LEN = re.compile(r"^:if \(\[:len \[(?P<menu>/[a-z\- ]+?) find(?P<crit>(?: [^\]]*)?)\]\] "
                    r"(?P<op>=|>) 0\) do=\{(?P<body>.*)\}$")
PICK_FASTTRACK = "[:pick [/ip firewall filter find action=fasttrack-connection] 0]"


def parse_crit(text):
    crit = {}
    for w in words(text.strip()):
        if "~" in w and ("=" not in w or w.index("~") < w.index("=")):
            k, v = w.split("~", 1)
            crit[k + "~"] = unquote(v)
        elif "=" in w:
            k, v = w.split("=", 1)
            crit[k] = unquote(v)
        else:
            raise Refused(f"find criterion {w} is not emulated")
    return crit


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
        raise Refused(f"this :if form is not emulated: {line}")
    if line.startswith(":"):
        raise Refused(f"this command is not emulated: {line}")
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
        self.nlines = int(m["n"])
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
        # The ports the lines dial on, read ahead so the lab router has them.
        self.wan_ports = re.findall(r"^/interface pppoe-client add .*?\binterface=(\S+)", text, re.M)
        if len(self.weights) != self.nlines:
            raise Refused("the header's weights do not match its number of lines")

    def apply(self, router):
        """Runs the block; returns the adds in order. ScriptError stops it, as :error does."""
        log = []
        for line in self.statements:
            run_statement(router, line, log)
        return log
