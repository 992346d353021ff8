#!/usr/bin/env python3
"""A reverse-name (PTR) DNS server for the tests and the benchmark, on 127.0.0.1 over UDP.

Prints "PORT <n>" once it listens. Every query for d.c.b.a.in-addr.arpa is answered as the table
(--table, a JSON file {"a.b.c.d": {...}}) says for the address a.b.c.d, or by the default rule:
  {"name": "host.example"}   the name (any text: blanks, control characters and digits are sent as given)
  {"nxdomain": true}          "no such name"
  {"silent": true}            no answer at all
  {"delay": 0.25}             seconds before the answer (answers leave out of order)
Without a table entry: --default-name FORMAT ("{a}-{b}-{c}-{d}.example"), or NXDOMAIN when it is empty;
--delay seconds for every answer; --nxdomain-percent and --silent-per-mille pick addresses by a hash.
Every query's address is appended to --log, one a line.
"""
import argparse
import heapq
import json
import select
import socket
import sys
import time
import zlib

from dnslib import DNSRecord, DNSLabel, RR, PTR, QTYPE, RCODE


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--table")
    ap.add_argument("--default-name", default="")
    ap.add_argument("--delay", type=float, default=0.0)
    ap.add_argument("--nxdomain-percent", type=int, default=0)
    ap.add_argument("--silent-per-mille", type=int, default=0)
    ap.add_argument("--log")
    args = ap.parse_args()
    table = {}
    if args.table:
        with open(args.table) as f:
            table = json.load(f)
    log = open(args.log, "a", buffering=1) if args.log else None

    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.bind(("127.0.0.1", 0))
    print("PORT %d" % sock.getsockname()[1], flush=True)

    due = []   # (time, sequence, packet, peer)
    seq = 0
    while True:
        timeout = max(0.0, due[0][0] - time.monotonic()) if due else None
        readable, _, _ = select.select([sock], [], [], timeout)
        now = time.monotonic()
        while due and due[0][0] <= now:
            _, _, packet, peer = heapq.heappop(due)
            sock.sendto(packet, peer)
        if not readable:
            continue
        data, peer = sock.recvfrom(4096)
        try:
            request = DNSRecord.parse(data)
        except Exception:
            continue
        qname = str(request.q.qname).rstrip(".")
        labels = qname.split(".")
        reply = request.reply()
        rule = None
        address = None
        if request.q.qtype == QTYPE.PTR and len(labels) == 6 and qname.lower().endswith(".in-addr.arpa"):
            address = ".".join(reversed(labels[:4]))
            if log:
                log.write(address + "\n")
            rule = dict(table.get(address, {}))
            if not rule:
                h = zlib.crc32(address.encode())
                if h % 1000 < args.silent_per_mille:
                    rule = {"silent": True}
                elif (h // 1000) % 100 < args.nxdomain_percent or not args.default_name:
                    rule = {"nxdomain": True}
                else:
                    a, b, c, d = address.split(".")
                    rule = {"name": args.default_name.format(a=a, b=b, c=c, d=d)}
        if rule is None or rule.get("nxdomain"):
            reply.header.rcode = RCODE.NXDOMAIN
        elif rule.get("silent"):
            continue
        else:
            name = rule["name"]
            label = DNSLabel([part.encode("latin-1") for part in name.split(".")] if name else [])
            reply.add_answer(RR(request.q.qname, QTYPE.PTR, rdata=PTR(label), ttl=60))
        delay = (rule or {}).get("delay", args.delay)
        seq += 1
        heapq.heappush(due, (time.monotonic() + delay, seq, reply.pack(), peer))


if __name__ == "__main__":
    try:
        main()
    except KeyboardInterrupt:
        sys.exit(0)
