#!/usr/bin/env python3
"""Times full update runs on a quarter-, half- and full-size network.

  bench/run_bench.py [--runs N] [--sizes quarter,half,full] [--no-callgrind]

Builds a Release binary in build-bench/, writes each network with make_network.py, and
for each size prints the median wall time of N runs, the instructions counted by
callgrind, the peak resident memory, and the I/O floor: the median time of a program
that only reads every input file and writes files of the sizes the run wrote.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(HERE)
BUILD = os.path.join(TOP, "build-bench")
SWITCHES = ["/N:BENCHNET", "/A:0", "/R", "/E", "/O", "/S", "/M", "/L", "/V", "/I+"]
ENV = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "TZ": "UTC", "LANG": "C",
       "QUILMARK_CLOCK": "1797768000"}


def build():
    subprocess.run(["cmake", "-S", TOP, "-B", BUILD, "-DCMAKE_BUILD_TYPE=Release",
                    "-DQUILMARK_TESTS=OFF", "-DQUILMARK_BENCH=ON"], check=True,
                   stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", BUILD, "-j%d" % os.cpu_count()], check=True,
                   stdout=subprocess.DEVNULL)


def snapshot(root):
    files = {}
    for d, _, names in os.walk(root):
        for n in names:
            p = os.path.join(d, n)
            st = os.stat(p)
            files[os.path.relpath(p, root)] = (st.st_size, st.st_mtime_ns)
    return files


def timed(argv, cwd):
    """Runs argv with stdout to /dev/null; returns (seconds, peak RSS in KiB, status)."""
    out = subprocess.run([os.path.join(BUILD, "quilmark-measure")] + argv, cwd=cwd, env=ENV,
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                         check=True).stdout.split()
    return float(out[0]), int(out[1]), int(out[2])


def fresh_copy(base, scratch):
    work = os.path.join(scratch, "run")
    shutil.rmtree(work, ignore_errors=True)
    shutil.copytree(base, work)
    return work


def instructions(base, scratch):
    work = fresh_copy(base, scratch)
    out = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null",
                          os.path.join(BUILD, "quilmark")] + SWITCHES, cwd=work, env=ENV,
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    for line in out.stderr.splitlines():
        if "Collected :" in line:
            return int(line.split(":")[-1].strip())
    return None


def measure(size, runs, scratch, use_callgrind):
    base = os.path.join(scratch, "base-" + size)
    subprocess.run([sys.executable, os.path.join(HERE, "make_network.py"), base,
                    "--size", size], check=True)
    before = snapshot(base)
    walls, rss = [], 0
    written = []
    for _ in range(runs):
        work = fresh_copy(base, scratch)
        wall, peak, status = timed([os.path.join(BUILD, "quilmark")] + SWITCHES, work)
        if status != 0:
            sys.exit("quilmark ended with errorlevel %d on the %s network" % (status, size))
        walls.append(wall)
        rss = max(rss, peak)
        after = snapshot(work)
        written = [sz for rel, (sz, mt) in after.items() if before.get(rel) != (sz, mt)]
    inputs = [os.path.join(base, rel) for rel in before]
    floor_dir = os.path.join(scratch, "floor")
    floors = []
    for _ in range(runs):
        shutil.rmtree(floor_dir, ignore_errors=True)
        os.makedirs(floor_dir)
        wall, _, _ = timed([os.path.join(BUILD, "quilmark-io-floor"), floor_dir] +
                           [str(s) for s in written] + ["--"] + inputs, scratch)
        floors.append(wall)
    instr = instructions(base, scratch) if use_callgrind else None
    return {"size": size, "wall": statistics.median(walls), "floor": statistics.median(floors),
            "instr": instr, "rss": rss, "records": None}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--sizes", default="quarter,half,full")
    ap.add_argument("--no-callgrind", action="store_true")
    args = ap.parse_args()
    use_callgrind = not args.no_callgrind and shutil.which("valgrind") is not None
    build()
    rows = []
    with tempfile.TemporaryDirectory(prefix="quilmark-bench-") as scratch:
        for size in args.sizes.split(","):
            rows.append(measure(size, args.runs, scratch, use_callgrind))
    print("| size | wall (median) | I/O floor | wall / floor | instructions | peak RSS |")
    print("|---|---|---|---|---|---|")
    for r in rows:
        instr = "%.1f M" % (r["instr"] / 1e6) if r["instr"] else "n/a"
        print("| %s | %.1f ms | %.1f ms | %.1f | %s | %.1f MB |" %
              (r["size"], r["wall"] * 1e3, r["floor"] * 1e3, r["wall"] / r["floor"], instr,
               r["rss"] / 1024.0))
    for a, b in zip(rows, rows[1:]):
        wall_ratio = b["wall"] / a["wall"]
        instr_ratio = (b["instr"] / a["instr"]) if a["instr"] and b["instr"] else float("nan")
        print("growth %s -> %s: wall x%.2f, instructions x%.2f" %
              (a["size"], b["size"], wall_ratio, instr_ratio))


if __name__ == "__main__":
    main()
