#!/usr/bin/env python3
"""Writes a BBS tree with a network of a given size, for timing whole update runs.

  bench/make_network.py OUT_DIR [--size small|quarter|half|full] [--seed N]

A full-size network fills the tables: 4000 node entries over BBSLIST.NET and three
numbered files (some nodes listed twice) and 5000 records (3960 SUBS.INF lines, 990
VSUBS.INF lines and 50 subs deleted since SUB_.INF and VSUB_.INF, which differ from the
current files in a tenth of their lines), 60 categories, a VULGAR.TXT of 300 words and a
few per cent of every fault. Quarter and half size scale every count; a small network has
100 node entries and 200 records (the categories and VULGAR.TXT stay the same).
"""
import argparse
import os
import random
import struct

# node entries, SUBS.INF lines, VSUBS.INF lines, subs and vsubs deleted since the last update
FULL = (4000, 3960, 990, 40, 10)
SIZES = {"small": (100, 158, 40, 2, 0),
         "quarter": tuple(int(n * 0.25) for n in FULL),
         "half": tuple(int(n * 0.5) for n in FULL),
         "full": FULL}
NET_NAME = "BENCHNET"

WORDS = ("general chat programming modems games music movies science fiction fantasy "
         "trading news politics religion philosophy jokes ansi art books pets sports "
         "school logic social life writing poetry history cooking travel weather radio "
         "satellite hardware software linux dos windows unix network coordinator sysop "
         "support help questions answers reviews drivers graphics sound tips tricks "
         "humor trivia cars bikes boats flying gardening photos video comics anime").split()


def cstr(text, size):
    data = text.encode("cp437")[: size - 1]
    return data + b"\0" * (size - len(data))


def write_config(root, sysop):
    raw = bytearray(5660)
    raw[123:123 + 81] = cstr("GFILES\\", 81)
    raw[204:204 + 81] = cstr("DATA\\", 81)
    raw[836:836 + 51] = cstr(sysop, 51)
    with open(os.path.join(root, "CONFIG.DAT"), "wb") as f:
        f.write(raw)
    rec = bytearray(100)
    rec[1:17] = cstr(NET_NAME, 16)
    rec[17:86] = cstr("NET\\", 69)
    rec[86:88] = struct.pack("<H", 1)
    with open(os.path.join(root, "DATA", "NETWORKS.DAT"), "wb") as f:
        f.write(rec)


def dos(lines):
    return "".join(line + "\r\n" for line in lines).encode("cp437")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("out")
    ap.add_argument("--size", choices=SIZES, default="full")
    ap.add_argument("--seed", type=int, default=1995)
    args = ap.parse_args()
    rnd = random.Random(args.seed)

    n_entries, n_subs, n_vsubs, *n_deleted = SIZES[args.size]
    n_cats = 60
    n_words = 300

    root = args.out
    for d in ("DATA", "NET", "GFILES"):
        os.makedirs(os.path.join(root, d), exist_ok=True)
    write_config(root, "Bench Sysop")
    net = os.path.join(root, "NET")

    # Nodes: distinct numbers, a few listed twice, spread over four files.
    n_dup = n_entries // 40
    nodes = rnd.sample(range(1, 30000), n_entries - n_dup)
    nodes[0] = 1
    entries = nodes + rnd.sample(nodes, n_dup)
    chunk = (len(entries) + 3) // 4
    for i, name in enumerate(("BBSLIST.NET", "BBSLIST.1", "BBSLIST.2", "BBSLIST.3")):
        part = entries[i * chunk:(i + 1) * chunk]
        lines = ["~%d" % (700000000 + i), ""]
        for n in part:
            mark = "&" if n == 1 else " "
            lines.append("@%-5d%s *555-%03d-%04d #33600 !   [%05d]  \"BBS number %d\"" %
                         (n, mark, n % 1000, n, n % 99999, n))
        with open(os.path.join(net, name), "wb") as f:
            f.write(dos(lines))

    cats = ["%d.   Category number %d" % (c, c) for c in range(1, n_cats + 1)]
    with open(os.path.join(net, "CATEG.NET"), "wb") as f:
        f.write(dos(["0.   Not Categorized"] + cats))

    vulgar = ["zq%sx" % w for w in rnd.sample(WORDS, 40)]
    vulgar += ["vz%04d" % i for i in range(n_words - len(vulgar))]
    with open(os.path.join(root, "GFILES", "VULGAR.TXT"), "wb") as f:
        f.write(dos(vulgar))

    counter = [0]

    def sub_line(host=None, desc=None, cat=None, typ=None):
        counter[0] += 1
        typ = typ or "T%06d" % counter[0]
        host = host if host is not None else rnd.choice(nodes)
        opts = "".join(c for c in "RTNAG" if rnd.random() < 0.2)
        if desc is None:
            desc = " ".join(rnd.choice(WORDS).capitalize() for _ in range(rnd.randint(2, 6)))
            desc = ("%s %d" % (desc, counter[0]))[:60]
        cat = cat if cat is not None else rnd.randint(1, n_cats)
        return "%-7s %5u %-5s %s~%u" % (typ, host, opts, desc, cat)

    def with_faults(count):
        lines = [sub_line() for _ in range(count)]
        k = max(1, count // 100)  # about one per cent of each fault
        for i in rnd.sample(range(count), k):       # unknown host
            lines[i] = sub_line(host=30000 + i)
        for i in rnd.sample(range(count), k):       # type of another host
            lines[i] = sub_line(typ=lines[rnd.randrange(count)][:7].strip())
        for i in rnd.sample(range(count), k):       # description of another sub
            other = lines[rnd.randrange(count)].split("~")[0][20:]
            lines[i] = sub_line(desc=other)
        for i in rnd.sample(range(count), k):       # missing description
            lines[i] = sub_line(desc="")
        for i in rnd.sample(range(count), k):       # a listed word
            lines[i] = sub_line(desc="The %s corner" % rnd.choice(vulgar))
        for i in rnd.sample(range(count), k):       # category 0 or above the highest
            lines[i] = sub_line(cat=rnd.choice((0, n_cats + 5)))
        return lines

    def previous(current, deleted):
        """The copy of the last update: a tenth of the lines differ from today's."""
        old = list(current)
        changed = rnd.sample(range(len(old)), len(old) // 10)
        half = len(changed) // 2
        for i in changed[:half]:        # new since then: absent from the old copy
            old[i] = None
        for i in changed[half:]:        # description changed after the key: same sub
            old[i] = old[i][:20] + "Old text " + old[i][29:]
        old = [line for line in old if line is not None]
        old += [sub_line() for _ in range(deleted)]  # gone since then
        rnd.shuffle(old)
        return old

    subs = with_faults(n_subs)
    vsubs = with_faults(n_vsubs)
    for name, lines in (("SUBS.INF", subs), ("VSUBS.INF", vsubs),
                        ("SUB_.INF", previous(subs, n_deleted[0])),
                        ("VSUB_.INF", previous(vsubs, n_deleted[1]))):
        with open(os.path.join(net, name), "wb") as f:
            f.write(dos(lines))


if __name__ == "__main__":
    main()
