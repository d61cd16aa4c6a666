#!/usr/bin/env python3
"""Time to the first screen of `lstore browse` against `lstore count`.

    bench/browse_first_screen.py [--build DIR] [--records N] [--runs K]

Runs `lstore browse FILE` on a pseudo-terminal of 120 x 40 cells and
measures the wall time from the start of the program to the moment its
status line ("record 1 of N") has been written to the terminal; then the
wall time of `lstore count FILE` on the same file. The two are alternated
K times (default 7) and the medians compared. FILE is a table of N records
(default 10^6) made in the build folder's bench data on the first run.
"""
import argparse
import os
import pty
import select
import statistics
import struct
import subprocess
import sys
import termios
import time
import fcntl


def make_table(path, records):
    if os.path.exists(path):
        return
    cities = ["Oslo", "Berlin", "Paris", "Madrid", "Vienna", "Prague", "Lisbon"]
    with open(path + ".part", "w") as out:
        out.write("id\tname\tcity\tage\tnote\n")
        for i in range(1, records + 1):
            out.write(f"{i}\tname {i}\t{cities[i % 7]}\t{18 + i % 70}\tnote number {i}\n")
    os.rename(path + ".part", path)


def first_screen(lstore, path, records):
    """Seconds until the first screen is out, then quits the program."""
    wanted = f"record 1 of {records}".encode()
    start = time.perf_counter()
    pid, fd = pty.fork()
    if pid == 0:
        fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 40, 120, 0, 0))
        os.environ["TERM"] = "xterm-256color"
        os.execv(lstore, [lstore, "browse", path])
    seen = b""
    elapsed = None
    while elapsed is None:
        ready, _, _ = select.select([fd], [], [], 60)
        if not ready:
            raise SystemExit("no first screen within 60 s")
        try:
            chunk = os.read(fd, 65536)
        except OSError:
            raise SystemExit("browse ended before its first screen")
        seen = seen[-len(wanted):] + chunk
        if wanted in seen:
            elapsed = time.perf_counter() - start
    os.write(fd, b"q")
    # Drain until the program ends.
    while True:
        try:
            if not os.read(fd, 65536):
                break
        except OSError:
            break
    os.waitpid(pid, 0)
    os.close(fd)
    return elapsed


def count(lstore, path):
    start = time.perf_counter()
    subprocess.run([lstore, "count", path], check=True, stdout=subprocess.DEVNULL)
    return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build-release")
    parser.add_argument("--records", type=int, default=1000000)
    parser.add_argument("--runs", type=int, default=7)
    args = parser.parse_args()
    lstore = os.path.abspath(os.path.join(args.build, "bin", "lstore"))
    data = os.path.join(args.build, "bench", "data")
    os.makedirs(data, exist_ok=True)
    path = os.path.join(data, f"browse-{args.records}.txt")
    make_table(path, args.records)
    count(lstore, path)  # the file in the page cache for both
    browse_times, count_times = [], []
    for _ in range(args.runs):
        browse_times.append(first_screen(lstore, path, args.records))
        count_times.append(count(lstore, path))
    b = statistics.median(browse_times)
    c = statistics.median(count_times)
    print(f"records {args.records}: first screen of browse {b * 1000:.1f} ms, "
          f"count {c * 1000:.1f} ms, ratio {b / c:.2f} (medians of {args.runs})")


if __name__ == "__main__":
    sys.exit(main())
