#!/usr/bin/env python3
"""tesselmux.exe in Wine beside the native tool.

    tool_wine.py --exe EXE --native TOOL --media DIR compare
        the sample and media made by tool_e2e.py, through both tools: ffprobe must
        show the same streams and packets (times, sizes, flags); prints whether the
        files are byte-identical
    tool_wine.py --exe EXE --module AX module_beside
        with the multiplexer not registered: the executable alone fails with one
        error line naming the module beside it; with the module copied beside it,
        it runs
"""
import argparse
import filecmp
import json
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
import tool_e2e  # noqa: E402
from tool_e2e import CaseFailed, check, run  # noqa: E402

SAMPLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "samples", "sample.avi")

# Inputs and options, each run through both tools.
RUNS = [
    ([SAMPLE], []),
    (["xvid.avi", "tone.mp2", "tone.mp3"], []),
    (["xvid.avi", "tone.mp2", "tone.mp3"], ["--pass-through"]),
    (["mpeg4.mp4", "raw.m4v", "both.avi"], []),
]


def probe(path):
    r = run(["ffprobe", "-v", "error", "-show_streams", "-show_packets", "-of", "json", path])
    check(r.returncode == 0, "ffprobe failed on %s: %s" % (path, r.stderr))
    doc = json.loads(r.stdout)
    return doc["streams"], doc["packets"]


def compare(exe, native, media):
    work = tempfile.mkdtemp(prefix="tesselmux_wine_")
    try:
        for n, (inputs, options) in enumerate(RUNS):
            paths = [i if os.path.isabs(i) else os.path.join(media, i) for i in inputs]
            outs = {}
            for name, command in (("native", [native]), ("windows", ["wine", exe])):
                outs[name] = os.path.join(work, "%d.%s.mp4" % (n, name))
                r = run(command + paths + options + ["-q", "-o", outs[name]], cwd=work)
                check(r.returncode == 0 and r.stderr == "",
                      "%s tool on %s: exit %d: %s" % (name, inputs, r.returncode, r.stderr))
            tool_e2e.check_output(outs["windows"], tool_e2e.expected_streams(media, paths))
            native_streams, native_packets = probe(outs["native"])
            windows_streams, windows_packets = probe(outs["windows"])
            check(windows_streams == native_streams, "%s: streams differ" % inputs)
            check(len(windows_packets) == len(native_packets), "%s: packet counts differ" % inputs)
            for a, b in zip(windows_packets, native_packets):
                check(a == b, "%s: packet differs: %s / native %s" % (inputs, a, b))
            same = filecmp.cmp(outs["native"], outs["windows"], shallow=False)
            print("%s %s: %d packets alike; files %s" % (" ".join(os.path.basename(i) for i in inputs),
                  " ".join(options), len(native_packets), "byte-identical" if same else "differ in bytes"))
    finally:
        shutil.rmtree(work, ignore_errors=True)


def module_beside(exe, module):
    work = tempfile.mkdtemp(prefix="tesselmux_wine_")
    try:
        alone = os.path.join(work, "tesselmux.exe")
        shutil.copy(exe, alone)
        r = run(["wine", alone, "--version"], cwd=work)
        lines = r.stderr.splitlines()
        check(r.returncode == 1 and len(lines) == 1, "alone: exit %d, stderr %r" % (r.returncode, r.stderr))
        check(lines[0].startswith("tesselmux: error: cannot create the multiplexer from ") and
              lines[0].lower().find("tesselmux.ax") > 0, "alone: " + lines[0])
        shutil.copy(module, os.path.join(work, "tesselmux.ax"))
        r = run(["wine", alone, "--version"], cwd=work)
        check(r.returncode == 0 and r.stdout.startswith("tesselmux ") and r.stderr == "",
              "with the module beside it: exit %d: %r %r" % (r.returncode, r.stdout, r.stderr))
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True)
    parser.add_argument("--native")
    parser.add_argument("--media")
    parser.add_argument("--module")
    parser.add_argument("case", choices=["compare", "module_beside"])
    args = parser.parse_args()
    try:
        if args.case == "compare":
            if not args.native or not os.path.exists(args.native):
                print("skipped: the native tool is not built (%s)" % args.native)
                return 77
            compare(args.exe, args.native, args.media)
        else:
            module_beside(args.exe, args.module)
    except CaseFailed as failure:
        print("FAILED: %s" % failure)
        return 1
    print("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
