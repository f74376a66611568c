#!/usr/bin/env python3
"""Writes a long pi-history.csv of valid lines, for timing the readers.

Usage: scripts/make-history.py LINES [FILE]

The lines cycle through the ten digit counts of the list with times spread
around a typical run, one in fifty unverified, as years of runs would leave.
FILE defaults to pi-history.csv in the current folder; it is overwritten.
"""
import random
import sys


def main() -> int:
    if len(sys.argv) not in (2, 3):
        print(__doc__, file=sys.stderr)
        return 2
    lines = int(sys.argv[1])
    path = sys.argv[2] if len(sys.argv) == 3 else "pi-history.csv"
    rng = random.Random(1)
    cpu = "Intel(R) Xeon(R) Platinum 8375C CPU @ 2.90GHz"
    with open(path, "wb") as out:
        out.write(b"start,digits,first_pass_seconds,total_seconds,kernel,"
                  b"threads,cpu,verified,version\r\n")
        chunk = []
        for i in range(lines):
            digits = 10000 * (i % 10 + 1)
            base = 0.08 * (digits / 10000) ** 2
            total = base * rng.uniform(0.95, 1.10)
            first = total * 0.56
            day = 1 + i // 100000 % 28
            verified = "false" if i % 50 == 49 else "true"
            chunk.append(
                f"2024-05-{day:02d}T12:{i // 60 % 60:02d}:{i % 60:02d}+09:00,"
                f"{digits},{first:.6f},{total:.6f},avx3,1,\"{cpu}\","
                f"{verified},1.0.0\r\n")
            if len(chunk) == 10000:
                out.write("".join(chunk).encode("ascii"))
                chunk = []
        out.write("".join(chunk).encode("ascii"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
