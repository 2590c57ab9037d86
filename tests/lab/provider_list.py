#!/usr/bin/env python3
"""Writes a provider-style list of prefixes for the lab: OUT FIRST-OCTET COUNT [SEED].

One prefix or host a line, with comments, blank lines, duplicates, contained and
adjacent prefixes as downloaded lists have them; all inside FIRST-OCTET.0.0.0/8.
"""

import random
import sys


def main():
    out, octet, count = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    rng = random.Random(int(sys.argv[4]) if len(sys.argv) > 4 else octet)
    lines = [f"# provider list for {octet}.0.0.0/8, {count} entries", ""]
    base = octet << 24
    while len(lines) < count + 2:
        at = base + (rng.randrange(1 << 14) << 10)
        shape = rng.randrange(10)
        if shape == 0:  # a /22 and a /24 inside it
            lines += [f"{fmt(at)}/22", f"{fmt(at + 512)}/24"]
        elif shape == 1:  # two adjacent /24s that make a /23
            lines += [f"{fmt(at)}/24", f"{fmt(at + 256)}/24  # second half"]
        elif shape == 2:  # a duplicate
            lines += [f"{fmt(at)}/24", f"{fmt(at)}/24"]
        elif shape == 3:  # a single host
            lines.append(fmt(at + rng.randrange(1, 255)))
        else:
            lines.append(f"{fmt(at + 256 * rng.randrange(4))}/24")
    with open(out, "w") as f:
        f.write("\n".join(lines[:count + 2]) + "\n")


def fmt(a):
    return ".".join(str(a >> s & 255) for s in (24, 16, 8, 0))


if __name__ == "__main__":
    main()
