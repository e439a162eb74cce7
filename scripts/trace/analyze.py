#!/usr/bin/env python3
"""Counts what one traced Receive went through (see scripts/trace-sample-path).

    analyze.py EXECUTABLE EVENTS

EVENTS holds "E|X offset" lines. Each function is put in the folder of the file
that defines it (src/<folder>/ or include/<folder>/). Printed: the distinct
functions and the calls, the folders, the returns into another folder than the
callee's (a return into a folder the path had left); then the same for the
sample path's own folders (without platform and base), with the folder path and
every function by folder with its calls.
"""
import collections
import re
import subprocess
import sys


def resolve(exe, addrs):
    out = subprocess.run(["addr2line", "-f", "-C", "-e", exe] + ["0x" + a for a in addrs],
                         capture_output=True, text=True, check=True).stdout.splitlines()
    info = {}
    for i, a in enumerate(addrs):
        m = re.search(r"/(?:src|include)/([^/]+)/", out[2 * i + 1])
        info[a] = (out[2 * i].split("(")[0], m.group(1) if m else "?")
    return info


def count(events, info, skip):
    stack, calls, returns, path, names = [], 0, 0, [], collections.Counter()
    for kind, a in events:
        name, folder = info[a]
        if folder in skip:
            continue
        if kind == "E":
            if not stack or stack[-1][1] != folder:
                path.append(folder)
            stack.append((a, folder))
            calls += 1
            names[(folder, name)] += 1
        else:
            stack.pop()
            if stack and stack[-1][1] != folder:
                returns += 1
                path.append(stack[-1][1])
    collapsed = [p for i, p in enumerate(path) if i == 0 or p != path[i - 1]]
    return names, calls, returns, collapsed


def main():
    exe, ev = sys.argv[1], sys.argv[2]
    events = [line.split() for line in open(ev)]
    info = resolve(exe, sorted({a for _, a in events}))
    for title, skip in (("all folders", set()), ("without platform and base", {"platform", "base"})):
        names, calls, returns, path = count(events, info, skip)
        folders = sorted({f for f, _ in names})
        print("%s: %d functions, %d calls, %d folders (%s), %d returns into a folder left before" %
              (title, len(names), calls, len(folders), " ".join(folders), returns))
        if skip:
            print("  folder path: " + " > ".join(path))
            for (folder, name), n in sorted(names.items()):
                print("  %-9s %s x%d" % (folder, name, n))


if __name__ == "__main__":
    main()
