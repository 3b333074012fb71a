#!/usr/bin/env python3
"""Times full update runs on a small, quarter-, half- and full-size network.

  bench/run_bench.py [--runs N] [--sizes small,quarter,half,full] [--no-callgrind]

Builds a Release binary in build-bench/, writes each network with make_network.py, and
for each size prints the median wall time of N runs, the median user and system time, the
system calls counted by strace, the instructions counted by callgrind, the peak resident
memory, and the I/O floor: the median time of a program started the same way in a copy of
the same tree that only reads each directory once and each input file whole, and writes
what the run wrote, each file in one write, the log one write a line. The run and the floor
take turns, so both see the same load. It ends with the targets and whether each is met.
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
APPENDED = ("QUILMARK.LOG", os.path.join("NET", "P100.NET"))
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
    """Runs argv with stdout to /dev/null; returns (seconds, peak RSS in KiB, status, user
    seconds, system seconds)."""
    out = subprocess.run([os.path.join(BUILD, "quilmark-measure")] + argv, cwd=cwd, env=ENV,
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                         check=True).stdout.split()
    return float(out[0]), int(out[1]), int(out[2]), float(out[3]), float(out[4])


def syscalls(argv, cwd, scratch):
    """Counts the system calls of argv and its children with strace -c; returns (total,
    [(calls, errors, name)] most calls first), or None without strace."""
    if shutil.which("strace") is None:
        return None
    report = os.path.join(scratch, "strace.txt")
    subprocess.run(["strace", "-c", "-f", "-o", report] + argv, cwd=cwd, env=ENV,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    total, calls = 0, []
    with open(report) as f:
        for line in f:
            fields = line.split()
            if len(fields) < 5 or not fields[0][0].isdigit():
                continue
            errors = int(fields[4]) if len(fields) == 6 else 0
            if fields[-1] == "total":
                total = int(fields[3])
            else:
                calls.append((int(fields[3]), errors, fields[-1]))
    return total, sorted(calls, reverse=True)


def floor_ops(base, work, before):
    """What the floor does for the run that turned `base` into `work`: read each directory
    and input once, then write each changed file once (the log one write a line, appended
    files appended), rename a file the run moved and delete one it removed."""
    after = snapshot(work)

    def content(root, rel):
        with open(os.path.join(root, rel), "rb") as f:
            return f.read()

    gone = {rel: content(base, rel) for rel in before if rel not in after}
    dirs = sorted({os.path.dirname(rel) or "." for rel in list(before) + list(after)})
    ops = [a for d in dirs for a in ("-d", d)] + [a for rel in sorted(before) for a in ("-r", rel)]
    for rel in sorted(after):
        if before.get(rel) == after[rel]:
            continue
        new = content(work, rel)
        moved = [src for src, data in gone.items() if data == new]
        if moved:
            ops += ["-m", moved[0], rel]
            del gone[moved[0]]
            continue
        old = content(base, rel) if rel in before else None
        if old is not None and new.startswith(old):
            mode, data = "-a", new[len(old):]
        else:
            mode, data = ("-a" if old is None and rel in APPENDED else "-w"), new
        writes = data.count(b"\n") if rel == "QUILMARK.LOG" else 1
        ops += [mode, rel, str(len(data)), str(max(writes, 1))]
    return ops + [a for rel in sorted(gone) for a in ("-x", rel)]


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
    run_argv = [os.path.join(BUILD, "quilmark")] + SWITCHES
    work = fresh_copy(base, scratch)
    calls = syscalls(run_argv, work, scratch)
    floor_argv = [os.path.join(BUILD, "quilmark-io-floor")] + floor_ops(base, work, before)
    floor_calls = syscalls(floor_argv, fresh_copy(base, scratch), scratch)
    runs_, floors, rss = [], [], 0
    for _ in range(runs):
        wall, peak, status, user, system = timed(run_argv, fresh_copy(base, scratch))
        if status != 0:
            sys.exit("quilmark ended with errorlevel %d on the %s network" % (status, size))
        runs_.append((wall, user, system))
        rss = max(rss, peak)
        wall, _, status, _, _ = timed(floor_argv, fresh_copy(base, scratch))
        if status != 0:
            sys.exit("the I/O floor failed on the %s network" % size)
        floors.append(wall)
    instr = instructions(base, scratch) if use_callgrind else None
    med = [statistics.median(r[k] for r in runs_) for k in range(3)]
    return {"size": size, "wall": med[0], "user": med[1], "sys": med[2],
            "floor": statistics.median(floors), "calls": calls, "floor_calls": floor_calls,
            "instr": instr, "rss": rss}


def targets(rows):
    """The targets of the full-size and the small network, each with whether it is met."""
    by_size = {r["size"]: r for r in rows}
    full, small = by_size.get("full"), by_size.get("small")
    out = []
    if full:
        out.append(("full: wall at most 3 x the I/O floor", "%.1f x" % (full["wall"] / full["floor"]),
                    full["wall"] <= 3 * full["floor"]))
        if full["calls"]:
            out.append(("full: at most 1,200 system calls", "{:,}".format(full["calls"][0]),
                        full["calls"][0] <= 1200))
        else:
            out.append(("full: at most 1,200 system calls", "not counted (no strace)", None))
        if full["instr"]:
            out.append(("full: under 40 M instructions", "%.1f M" % (full["instr"] / 1e6),
                        full["instr"] < 40e6))
        else:
            out.append(("full: under 40 M instructions", "not counted (no callgrind)", None))
        out.append(("full: peak RSS under 8 MB", "%.1f MB" % (full["rss"] / 1024.0),
                    full["rss"] < 8 * 1024))
    if small:
        out.append(("small: wall at most 2 x the I/O floor",
                    "%.1f x" % (small["wall"] / small["floor"]), small["wall"] <= 2 * small["floor"]))
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--sizes", default="small,quarter,half,full")
    ap.add_argument("--no-callgrind", action="store_true")
    args = ap.parse_args()
    use_callgrind = not args.no_callgrind and shutil.which("valgrind") is not None
    build()
    rows = []
    with tempfile.TemporaryDirectory(prefix="quilmark-bench-") as scratch:
        for size in args.sizes.split(","):
            rows.append(measure(size, args.runs, scratch, use_callgrind))
    print("| size | wall (median) | I/O floor | wall / floor | system calls (floor) "
          "| user / system | instructions | peak RSS |")
    print("|---|---|---|---|---|---|---|---|")
    for r in rows:
        instr = "%.1f M" % (r["instr"] / 1e6) if r["instr"] else "n/a"
        calls = ("{:,} ({:,})".format(r["calls"][0], r["floor_calls"][0])
                 if r["calls"] and r["floor_calls"] else "n/a")
        print("| %s | %.1f ms | %.1f ms | %.1f | %s | %.1f / %.1f ms | %s | %.1f MB |" %
              (r["size"], r["wall"] * 1e3, r["floor"] * 1e3, r["wall"] / r["floor"], calls,
               r["user"] * 1e3, r["sys"] * 1e3, instr, r["rss"] / 1024.0))
    for a, b in zip(rows, rows[1:]):
        wall_ratio = b["wall"] / a["wall"]
        instr_ratio = (b["instr"] / a["instr"]) if a["instr"] and b["instr"] else float("nan")
        print("growth %s -> %s: wall x%.2f, instructions x%.2f" %
              (a["size"], b["size"], wall_ratio, instr_ratio))
    if rows[-1]["calls"]:
        print("system calls of the %s run (calls, failed): %s" % (rows[-1]["size"], ", ".join(
            "%s %d%s" % (name, n, " (%d)" % err if err else "")
            for n, err, name in rows[-1]["calls"][1])))
    else:
        print("system calls not counted: strace is not installed")
    print("targets:")
    for what, figure, met in targets(rows):
        print("  %-40s %-26s %s" % (what, figure, "n/a" if met is None else
                                    "met" if met else "NOT met"))


if __name__ == "__main__":
    main()
