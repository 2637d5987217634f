#!/usr/bin/env python3
"""Counts the inputs each fuzz target tries in its time and writes the count into fuzz/*.targets.

CI fuzzes each target for a fixed number of inputs from a fixed seed, so that a run anywhere
tries the same inputs: a time bound alone lets a faster machine reach inputs a developer's run
never tried. Run this after adding a target or changing its time:

    scripts/calibrate_fuzz.py build/fuzz [target ...]

Each named target (all when none is named) runs for its seconds, as CI runs it; its line becomes
"name seconds runs". Comments and order are kept.
"""
import concurrent.futures
import glob
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def count_runs(build, name, seconds):
    binary = os.path.join(build, "fuzz", name + "_fuzz")
    corpus = os.path.join(ROOT, "tests", "data", "fuzz", name)
    findings = tempfile.mkdtemp(prefix=name + "-")
    with tempfile.TemporaryDirectory() as scratch:
        args = [binary, "-seed=1", "-max_total_time=%d" % seconds, "-timeout=10",
                "-rss_limit_mb=2048", "-artifact_prefix=%s/" % findings, scratch]
        if os.path.isdir(corpus):
            args.append(corpus)
        result = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                text=True, errors="replace")
    done = re.findall(r"Done (\d+) runs", result.stdout)
    if result.returncode != 0 or not done:
        print("%s_fuzz found a fault (its input is in %s):\n%s"
              % (name, findings, result.stdout[-3000:]))
        return None
    os.rmdir(findings)
    return int(done[-1])


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    build, wanted = sys.argv[1], set(sys.argv[2:])
    files = sorted(glob.glob(os.path.join(ROOT, "fuzz", "*.targets")))
    lines = {path: open(path).read().splitlines() for path in files}
    jobs = []
    for path in files:
        for index, line in enumerate(lines[path]):
            fields = line.split()
            if not fields or fields[0].startswith("#"):
                continue
            if not wanted or fields[0] in wanted:
                jobs.append((path, index, fields[0], int(fields[1])))
    parallel = max(1, len(os.sched_getaffinity(0)))
    with concurrent.futures.ThreadPoolExecutor(parallel) as pool:
        counts = list(pool.map(lambda job: count_runs(build, job[2], job[3]), jobs))
    for (path, index, name, seconds), runs in zip(jobs, counts):
        if runs is not None:
            lines[path][index] = "%s %d %d" % (name, seconds, runs)
            print("%s: %d runs in %d s" % (name, runs, seconds))
    for path in files:
        with open(path, "w") as out:
            out.write("\n".join(lines[path]) + "\n")
    if None in counts:
        sys.exit("a target found a fault: mend it and count that target again")


if __name__ == "__main__":
    main()
