"""Servers that log what arrives and clients that send real TCP, UDP and ICMP.

  python3 -m tlab.traffic server LOG --tcp 5001,5003 --udp 5002 [--icmp]
  python3 -m tlab.traffic batch  < flows.json      (prints results as JSON)
  python3 -m tlab.traffic stream JOB.json           (a long-lived TCP/UDP flow)
Every loop is bounded in packets and time.
"""

import argparse
import concurrent.futures
import json
import os
import select
import socket
import struct
import sys
import threading
import time


def log_line(f, lock, **rec):
    rec["t"] = round(time.time(), 3)
    with lock:
        f.write(json.dumps(rec) + "\n")
        f.flush()


def serve(args):
    f = open(args.log, "a")
    lock = threading.Lock()

    def tcp_conn(conn, peer, port):
        conn.settimeout(120)
        buf = b""
        try:
            while True:
                data = conn.recv(4096)
                if not data:
                    break
                buf += data
                while b"\n" in buf:
                    line, buf = buf.split(b"\n", 1)
                    dst = conn.getsockname()
                    log_line(f, lock, proto="tcp", src=peer[0], sport=peer[1], dst=dst[0], dport=port,
                             tag=line.decode(errors="replace"))
                    conn.sendall(b"ok " + line + b"\n")
        except OSError:
            pass
        finally:
            conn.close()

    def tcp_loop(port):
        s = socket.socket()
        s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        s.bind(("0.0.0.0", port))
        s.listen(512)
        while True:
            conn, peer = s.accept()
            threading.Thread(target=tcp_conn, args=(conn, peer, port), daemon=True).start()

    def udp_loop(port):
        s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        s.bind(("0.0.0.0", port))
        s.setsockopt(socket.IPPROTO_IP, 8, 1)  # IP_PKTINFO: which of our addresses it was sent to
        while True:
            data, anc, _, peer = s.recvmsg(2048, 256)
            dst = None
            for level, typ, val in anc:
                if level == socket.IPPROTO_IP and typ == 8:
                    dst = socket.inet_ntoa(val[8:12])
            log_line(f, lock, proto="udp", src=peer[0], sport=peer[1], dst=dst, dport=port,
                     tag=data.decode(errors="replace"))
            # Answer from the address asked, as a real server does, not the route's source.
            info = struct.pack("I4s4s", 0, socket.inet_aton(dst or "0.0.0.0"), b"\0" * 4)
            s.sendmsg([b"ok " + data], [(socket.IPPROTO_IP, 8, info)], 0, peer)

    def icmp_loop():
        s = socket.socket(socket.AF_INET, socket.SOCK_RAW, socket.IPPROTO_ICMP)
        while True:
            data, peer = s.recvfrom(2048)
            ihl = (data[0] & 0x0F) * 4
            if data[ihl] == 8:
                dst = socket.inet_ntoa(data[16:20])
                ident, seq = struct.unpack("!HH", data[ihl + 4:ihl + 8])
                log_line(f, lock, proto="icmp", src=peer[0], dst=dst, id=ident, seq=seq)

    threads = [threading.Thread(target=tcp_loop, args=(int(p),), daemon=True) for p in args.tcp.split(",") if p]
    threads += [threading.Thread(target=udp_loop, args=(int(p),), daemon=True) for p in args.udp.split(",") if p]
    if args.icmp:
        threads.append(threading.Thread(target=icmp_loop, daemon=True))
    for t in threads:
        t.start()
    print("ready", flush=True)
    while True:
        time.sleep(3600)


def one_flow(fl):
    """One connection: send the tag, wait for the answer.  Returns what happened."""
    res = dict(fl)
    timeout = fl.get("timeout", 5.0)
    try:
        if fl["proto"] == "tcp":
            s = socket.socket()
            s.settimeout(timeout)
            s.bind((fl.get("src", ""), fl.get("sport", 0)))
            res["sport"] = s.getsockname()[1]
            t0 = time.monotonic()
            s.connect((fl["dst"], fl["port"]))
            res["connect_s"] = round(time.monotonic() - t0, 3)
            s.sendall(fl["tag"].encode() + b"\n")
            data = s.recv(256)
            s.close()
            res["ok"] = data.startswith(b"ok")
        else:
            s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
            s.bind((fl.get("src", ""), fl.get("sport", 0)))
            res["sport"] = s.getsockname()[1]
            res["ok"] = False
            deadline = time.monotonic() + timeout
            while time.monotonic() < deadline and not res["ok"]:
                s.sendto(fl["tag"].encode(), (fl["dst"], fl["port"]))
                r, _, _ = select.select([s], [], [], min(1.0, max(0.05, deadline - time.monotonic())))
                if r:
                    res["ok"] = s.recv(256).startswith(b"ok")
            s.close()
    except OSError as e:
        res["ok"] = False
        res["error"] = str(e)
    return res


def batch(_args):
    flows = json.load(sys.stdin)
    with concurrent.futures.ThreadPoolExecutor(max_workers=24) as ex:
        out = list(ex.map(one_flow, flows))
    json.dump(out, sys.stdout)


def stream(args):
    """A flow that lives on: a packet every interval until the stop file appears or time runs out."""
    job = json.load(open(args.job_file))
    out = open(job["progress"], "a")
    deadline = time.monotonic() + job.get("max_seconds", 120)
    socks = []
    for fl in job["flows"]:
        try:
            if fl["proto"] == "tcp":
                s = socket.socket()
                s.settimeout(5)
                s.bind((fl["src"], 0))
                s.connect((fl["dst"], fl["port"]))
                s.setblocking(False)
            else:
                s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
                s.bind((fl["src"], 0))
                s.setblocking(False)
            socks.append((fl, s, s.getsockname()[1]))
            out.write(json.dumps({"tag": fl["tag"], "sport": s.getsockname()[1], "open": True}) + "\n")
        except OSError as e:
            out.write(json.dumps({"tag": fl["tag"], "open": False, "error": str(e)}) + "\n")
        out.flush()
    seq = 0
    while time.monotonic() < deadline and not os.path.exists(job["stop"]):
        seq += 1
        for fl, s, sport in socks:
            msg = f"{fl['tag']} {seq}".encode()
            try:
                if fl["proto"] == "tcp":
                    s.send(msg + b"\n")
                    try:
                        s.recv(4096)
                    except BlockingIOError:
                        pass
                else:
                    s.sendto(msg, (fl["dst"], fl["port"]))
                    try:
                        while s.recv(4096):
                            pass
                    except BlockingIOError:
                        pass
            except OSError as e:
                out.write(json.dumps({"tag": fl["tag"], "seq": seq, "error": str(e)}) + "\n")
                out.flush()
        time.sleep(job.get("interval", 0.5))


def main():
    ap = argparse.ArgumentParser()
    sub = ap.add_subparsers(dest="cmd", required=True)
    s = sub.add_parser("server")
    s.add_argument("log")
    s.add_argument("--tcp", default="")
    s.add_argument("--udp", default="")
    s.add_argument("--icmp", action="store_true")
    sub.add_parser("batch")
    st = sub.add_parser("stream")
    st.add_argument("job_file")
    args = ap.parse_args()
    {"server": serve, "batch": batch, "stream": stream}[args.cmd](args)


if __name__ == "__main__":
    main()
