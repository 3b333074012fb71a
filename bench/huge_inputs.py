#!/usr/bin/env python3
"""Times update runs whose network files are huge, for the memory bound of the readers.

  bench/huge_inputs.py [--runs N] [--scales 100,300]

Writes a half-size network with make_network.py (room in the record table for the long
lines), then makes SUBS.INF, VSUBS.INF, SUB_.INF and BBSLIST.NET each hold SCALE MB:
SUBS.INF and VSUBS.INF gain sub lines of 100 million characters (every line is a record,
so they cannot take many short ones), SUB_.INF and BBSLIST.NET a third of it in one long
line and the rest in short lines (copies of current sub lines, and comment lines). For
each scale it runs the update of run_bench.py with the Release binary and prints the peak
resident memory, the bytes read, MB/s and the growth from scale to scale; for comparison
it also runs the full-size network of run_bench.py.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

import run_bench

MB = 1000 * 1000
LONG = 100 * MB


def long_line(prefix, size):
    return prefix + b"x" * (size - len(prefix) - 2) + b"\r\n"


def write_short_lines(f, lines, size):
    """Writes `size` bytes of the given lines, round and round."""
    block = b"".join(lines)
    while len(block) < MB:
        block += block
    left = size
    while left >= len(block):
        f.write(block)
        left -= len(block)
    f.write(b"x" * max(left - 2, 0) + b"\r\n"[: left])


def grow(base, scale):
    net = os.path.join(base, "NET")
    size = scale * MB
    with open(os.path.join(net, "SUBS.INF"), "rb") as f:
        current = f.read().splitlines(keepends=True)
    for name, tag in (("SUBS.INF", b"HUGE"), ("VSUBS.INF", b"VHUGE")):
        with open(os.path.join(net, name), "ab") as f:
            left, n = size, 0
            while left > 0:
                part = min(LONG, left)
                f.write(long_line(tag + b"%d 2 Long line " % n, part))
                left -= part
                n += 1
    with open(os.path.join(net, "SUB_.INF"), "ab") as f:
        f.write(long_line(b"HUGE0 2 Long line ", size // 3))
        write_short_lines(f, current, size - size // 3)
    with open(os.path.join(net, "BBSLIST.NET"), "ab") as f:
        f.write(long_line(b"@65001 *L* ", size // 3))
        write_short_lines(f, [b"; a comment line of the coordinator's\r\n"], size - size // 3)


def run(base, scratch, runs):
    walls, rss, read = [], 0, 0
    for _ in range(runs):
        work = run_bench.fresh_copy(base, scratch)
        os.sync()  # the copy's writeback would otherwise be timed with the run
        out = subprocess.run([os.path.join(run_bench.BUILD, "quilmark-measure"),
                              os.path.join(run_bench.BUILD, "quilmark")] + run_bench.SWITCHES,
                             cwd=work, env=run_bench.ENV, stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL, text=True, check=True).stdout.split()
        if int(out[2]) != 0:
            sys.exit("quilmark ended with errorlevel %s on %s" % (out[2], base))
        walls.append(float(out[0]))
        rss = max(rss, int(out[1]))
        read = int(out[5])
    return statistics.median(walls), rss, read


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--scales", default="100,300")
    args = ap.parse_args()
    run_bench.build()
    make = [sys.executable, os.path.join(run_bench.HERE, "make_network.py")]
    rows = []
    with tempfile.TemporaryDirectory(prefix="quilmark-huge-") as scratch:
        full = os.path.join(scratch, "full")
        subprocess.run(make + [full, "--size", "full"], check=True)
        wall, full_rss, read = run(full, scratch, args.runs)
        rows.append(("full size, no huge file", wall, full_rss, read))
        shutil.rmtree(full)
        for scale in [int(s) for s in args.scales.split(",")]:
            base = os.path.join(scratch, "huge")
            subprocess.run(make + [base, "--size", "half"], check=True)
            grow(base, scale)
            wall, rss, read = run(base, scratch, args.runs)
            rows.append(("4 x %d MB" % scale, wall, rss, read))
            shutil.rmtree(base)
    print("| tree | wall (median) | peak RSS | read | read rate |")
    print("|---|---|---|---|---|")
    for name, wall, rss, read in rows:
        print("| %s | %.2f s | %.1f MB | %.0f MB | %.0f MB/s |" %
              (name, wall, rss / 1024.0, read / MB, read / MB / wall))
    huge = rows[1:]
    for a, b in zip(huge, huge[1:]):
        print("growth %s -> %s: bytes read x%.2f, wall x%.2f, peak RSS %+.1f MB" %
              (a[0], b[0], b[3] / a[3], b[1] / a[1], (b[2] - a[2]) / 1024.0))
    worst = max(r[2] for r in huge)
    print("peak RSS %.1f MB (limit 16 MB), %+.1f MB against the full-size run (limit 2 MB)" %
          (worst / 1024.0, (worst - full_rss) / 1024.0))


if __name__ == "__main__":
    main()
