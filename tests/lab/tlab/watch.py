"""The router's scheduler for the lines' watchers, run inside the router namespace.

Each scheduler's on-event is read as RouterOS reads a script, with the few commands
the watchers use: :global, :local, :set, :if, :do on-error, :log, :len, :typeof,
/ip route find, /system clock get, /tool fetch and /tool e-mail send.  A route is
active while the route daemon has it chosen in its table.  The lab runs one look
per `tick` seconds instead of the scheduler's interval: the watchers count looks,
not seconds.  python3 -m tlab.watch CONFIG
"""

import json
import os
import re
import sys
import time
import urllib.request

ESC = {'"': '"', "\\": "\\", "$": "$", "?": "?", "_": " ", "n": "\n", "r": "\r", "t": "\t"}


class Unknown(Exception):
    """A command or form the lab does not carry out."""


class Reader:
    def __init__(self, text):
        self.s, self.i = text, 0

    def blanks(self):
        while self.i < len(self.s) and self.s[self.i] in " \t\r\n":
            self.i += 1

    def peek(self):
        self.blanks()
        return self.s[self.i] if self.i < len(self.s) else ""

    def string(self):
        assert self.s[self.i] == '"'
        self.i += 1
        out = []
        while self.s[self.i] != '"':
            c = self.s[self.i]
            if c == "\\":
                n = self.s[self.i + 1]
                if n in ESC:
                    out.append(ESC[n])
                    self.i += 2
                    continue
                out.append(chr(int(self.s[self.i + 1:self.i + 3], 16)))
                self.i += 3
                continue
            if c == "$":
                raise Unknown("substitution inside a string")
            out.append(c)
            self.i += 1
        self.i += 1
        return ("str", "".join(out))

    def group(self, open_, close):
        """The text between matching brackets, quotes skipped."""
        depth, start = 0, self.i
        while True:
            c = self.s[self.i]
            if c == '"':
                self.string()
                continue
            if c == open_:
                depth += 1
            elif c == close:
                depth -= 1
                if depth == 0:
                    self.i += 1
                    return self.s[start + 1:self.i - 1]
            self.i += 1

    def word(self):
        start = self.i
        while self.i < len(self.s) and self.s[self.i] not in " \t\r\n;}=\"[(){":
            self.i += 1
        return self.s[start:self.i]

    def value(self):
        c = self.peek()
        if c == '"':
            return self.string()
        if c == "(":
            return ("expr", self.group("(", ")"))
        if c == "[":
            return ("cmd", self.group("[", "]"))
        if c == "{":
            return ("block", self.group("{", "}"))
        if c == "$":
            self.i += 1
            if self.peek() == '"':
                return ("var", self.string()[1])
            return ("var", self.word())
        return ("word", self.word())

    def statements(self):
        """Splits a script at ; and line ends outside brackets and quotes."""
        out, start, depth = [], 0, 0
        while self.i < len(self.s):
            c = self.s[self.i]
            if c == '"':
                self.string()
                continue
            if c in "([{":
                depth += 1
            elif c in ")]}":
                depth -= 1
            elif c in ";\n" and depth == 0:
                out.append(self.s[start:self.i])
                start = self.i + 1
            self.i += 1
        out.append(self.s[start:])
        return [x.strip() for x in out if x.strip()]


def arguments(text):
    """The words and name=value pairs after a command."""
    r, args, bare = Reader(text), {}, []
    while r.peek():
        if r.s[r.i] in "\"([{$":
            bare.append(r.value())
            continue
        w = r.word()
        if r.i < len(r.s) and r.s[r.i] == "=":
            r.i += 1
            args[w] = r.value()
        elif w:
            bare.append(("word", w))
        else:
            raise Unknown(f"cannot read {text[r.i:r.i + 40]!r}")
    return bare, args


class Router:
    def __init__(self, cfg):
        self.cfg = cfg
        self.globals = {}
        self.log_path = cfg["log"]

    def log(self, topic, message):
        with open(self.log_path, "a") as f:
            f.write(json.dumps({"t": time.time(), "topics": f"script,{topic}", "message": message}) + "\n")

    def active_routes(self, crit):
        try:
            chosen = json.load(open(self.cfg["status"]))["chosen"]
        except (OSError, ValueError):
            chosen = {}
        found = []
        for r in self.cfg["routes"]:
            if any(r.get(k) != v for k, v in crit.items() if k != "active"):
                continue
            pick = chosen.get(f"{r['table']} {r['dst']}")
            active = bool(pick) and pick[1] == r["comment"]
            if crit.get("active", "yes") == ("yes" if active else "no"):
                found.append(r)
        return found

    # -- values ---------------------------------------------------------------------------
    def value(self, v, local):
        kind, text = v
        if kind in ("str", "word"):
            return int(text) if kind == "word" and re.fullmatch(r"-?\d+", text) else text
        if kind == "var":
            if text in local:
                return local[text]
            return self.globals.get(text)
        if kind == "expr":
            return self.expression(text, local)
        if kind == "cmd":
            return self.command(text, local)
        raise Unknown(f"value {kind}")

    def expression(self, text, local):
        r, parts = Reader(text), []
        while r.peek():
            c = r.s[r.i]
            m = re.match(r"!=|=|>|<|\.|\+|-(?!\d)", r.s[r.i:])
            if m and c not in '"$[(':
                parts.append(("op", m[0]))
                r.i += len(m[0])
            else:
                parts.append(("val", self.value(r.value(), local)))
        for cmp in ("!=", "=", ">", "<"):
            for k, p in enumerate(parts):
                if p == ("op", cmp):
                    a = self.fold(parts[:k])
                    b = self.fold(parts[k + 1:])
                    return {"!=": a != b, "=": a == b, ">": a > b, "<": a < b}[cmp]
        return self.fold(parts)

    @staticmethod
    def fold(parts):
        acc = parts[0][1]
        for k in range(1, len(parts), 2):
            op, val = parts[k][1], parts[k + 1][1]
            if op == ".":
                acc = f"{'' if acc is None else acc}{'' if val is None else val}"
            elif op == "+":
                acc = acc + val
            elif op == "-":
                acc = acc - val
        return acc

    def command(self, text, local):
        text = text.strip()
        if text.startswith(":len "):
            v = self.value(Reader(text[5:]).value(), local)
            return len(v) if v is not None else 0
        if text.startswith(":typeof "):
            v = self.value(Reader(text[8:]).value(), local)
            return {type(None): "nothing", str: "str", int: "num", bool: "bool", list: "array"}[type(v)]
        if text.startswith("/ip route find "):
            _, args = arguments(text[len("/ip route find "):])
            return self.active_routes({k: self.value(v, local) for k, v in args.items()})
        m = re.fullmatch(r"/system clock get (date|time)", text)
        if m:
            return time.strftime("%Y-%m-%d" if m[1] == "date" else "%H:%M:%S")
        raise Unknown(f"command [{text}]")

    # -- statements -------------------------------------------------------------------------
    def run(self, text, local):
        for st in Reader(text).statements():
            self.statement(st, local)

    def statement(self, st, local):
        head, _, rest = st.partition(" ")
        if head == ":global":
            self.globals.setdefault(rest.strip(), None)
            local.pop(rest.strip(), None)
            return
        if head == ":local":
            name, _, value = rest.strip().partition(" ")
            local[name] = self.value(Reader(value).value(), local) if value else None
            return
        if head == ":set":
            name, _, value = rest.strip().partition(" ")
            v = self.value(Reader(value).value(), local)
            if name in local:
                local[name] = v
            else:
                self.globals[name] = v
            return
        if head == ":if":
            bare, args = arguments(rest)
            if self.value(bare[0], local) is True:
                self.run(args["do"][1], local)
            elif "else" in args:
                self.run(args["else"][1], local)
            return
        if head == ":do":
            bare, args = arguments(rest)
            try:
                self.run(bare[0][1], local)
            except (OSError, ValueError):
                self.run(args["on-error"][1], local)
            return
        if head == ":log":
            bare, _ = arguments(rest)
            self.log(bare[0][1], str(self.value(bare[1], local)))
            return
        if st.startswith("/tool fetch "):
            _, args = arguments(st[len("/tool fetch "):])
            vals = {k: self.value(v, local) for k, v in args.items()}
            if vals.get("http-method") != "post" or vals.get("output") != "none":
                raise Unknown(f"fetch other than a post: {st}")
            headers = {}
            if "http-header-field" in vals:
                name, _, value = vals["http-header-field"].partition(":")
                headers[name.strip()] = value.strip()
            req = urllib.request.Request(vals["url"], data=str(vals["http-data"]).encode(), headers=headers,
                                         method="POST")
            urllib.request.urlopen(req, timeout=5).read()
            return
        if st.startswith("/tool e-mail send "):
            _, args = arguments(st[len("/tool e-mail send "):])
            self.log("e-mail", json.dumps({k: self.value(v, local) for k, v in args.items()}))
            return
        raise Unknown(f"statement {st[:80]}")


def main():
    cfg = json.load(open(sys.argv[1]))
    router = Router(cfg)
    looks = 0
    while not os.path.exists(cfg["stop"]):
        for s in cfg["schedulers"]:
            try:
                router.run(s["on-event"], {})
            except Unknown as e:
                router.log("error", f"the lab cannot run {s['name']}: {e}")
        looks += 1
        tmp = cfg["state"] + ".tmp"
        with open(tmp, "w") as f:
            json.dump({"looks": looks, "globals": router.globals}, f)
        os.replace(tmp, cfg["state"])
        time.sleep(cfg["tick"])


if __name__ == "__main__":
    main()
