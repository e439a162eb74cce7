#!/usr/bin/env python3
"""tesselmux.exe in Wine beside the native tool.

    tool_wine.py --exe EXE --native TOOL --media DIR compare
        the sample and media made by tool_e2e.py (every row the native tier compares
        with ffmpeg's copy), through both tools: ffprobe must show the same streams,
        packets (times, sizes, flags) and file fields, and the files must be
        byte-identical
    tool_wine.py --exe EXE --module AX module_beside
        with the multiplexer not registered: the executable alone fails with one
        error line naming the module beside it; with the module copied beside it,
        it runs
"""
import argparse
import concurrent.futures
import filecmp
import json
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
import tool_e2e  # noqa: E402
from tool_e2e import CaseFailed, check, run  # noqa: E402

SAMPLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "samples", "sample.avi")

# Inputs and options, each run through both tools: the sample and the tool's own
# cases (their output checked as the tool's cases check it: streams like the
# input's, a silent decode), then every row that the native tier compares with
# ffmpeg's copy or, for B-frames in AVI, its unpacked copy (the native output is
# that copy; decoding must print what the native output's decode prints).
# Each with the output's extension.
CHECKED_RUNS = [([SAMPLE], [], "mp4"),
                (["xvid.avi", "tone.mp2", "tone.mp3"], [], "mp4"),
                (["xvid.avi", "tone.mp2", "tone.mp3"], ["--pass-through"], "mp4"),
                (["mpeg4.mp4", "raw.m4v", "both.avi"], [], "mp4")]
RUNS = CHECKED_RUNS + [(inputs, options, ext) for inputs, options, _, ext in tool_e2e.REFERENCE_CASES
                       if (inputs, options, ext) not in CHECKED_RUNS] + \
    [(inputs, options, "mp4") for inputs, options, _ in tool_e2e.BFRAME_CASES] + \
    [([name], [], "mp4") for name, _, _ in tool_e2e.WARNED_INPUTS]


def probe(path):
    r = run(["ffprobe", "-v", "error", "-show_streams", "-show_packets", "-show_format", "-of", "json", path])
    check(r.returncode == 0, "ffprobe failed on %s: %s" % (path, r.stderr))
    doc = json.loads(r.stdout)
    doc["format"].pop("filename")
    return doc["streams"], doc["packets"], doc["format"]


def compare_row(exe, native, media, work, n):
    """One row through both tools: its line of the report; raises CaseFailed."""
    inputs, options, ext = RUNS[n]
    label = " ".join([os.path.basename(i) for i in inputs] + options + ["-> ." + ext])
    paths = [i if os.path.isabs(i) else os.path.join(media, i) for i in inputs]
    outs = {}
    warnings = {}
    for name, command in (("native", [native]), ("windows", ["wine", exe])):
        outs[name] = os.path.join(work, "%d.%s.%s" % (n, name, ext))
        r = run(command + paths + options + ["-q", "-o", outs[name]], cwd=work)
        check(r.returncode == 0, "%s: %s tool: exit %d: %s" % (label, name, r.returncode, r.stderr))
        warnings[name] = r.stderr.replace("\r\n", "\n")
    # The inputs with a stream left out warn of it, in the same words on both.
    check(warnings["windows"] == warnings["native"],
          "%s: the tools warned %r / native %r" % (label, warnings["windows"], warnings["native"]))
    check(RUNS[n] not in CHECKED_RUNS or warnings["native"] == "", "%s: warned %r" % (label, warnings["native"]))
    if RUNS[n] in CHECKED_RUNS:
        tool_e2e.check_output(outs["windows"], tool_e2e.expected_streams(media, paths))
    else:
        decoded = tool_e2e.decode_messages(outs["windows"])
        check(decoded == tool_e2e.decode_messages(outs["native"]), "%s: decoding printed %r" % (label, decoded))
    native_streams, native_packets, native_format = probe(outs["native"])
    windows_streams, windows_packets, windows_format = probe(outs["windows"])
    check(windows_streams == native_streams, "%s: streams differ" % label)
    check(windows_format == native_format, "%s: file-level fields differ: %s / native %s" %
          (label, windows_format, native_format))
    check(len(windows_packets) == len(native_packets), "%s: packet counts differ" % label)
    for a, b in zip(windows_packets, native_packets):
        check(a == b, "%s: packet differs: %s / native %s" % (label, a, b))
    check(filecmp.cmp(outs["native"], outs["windows"], shallow=False),
          "%s: %d packets alike, but the files differ in bytes" % (label, len(native_packets)))
    return "%s: %d packets alike; files byte-identical" % (label, len(native_packets))


def compare(exe, native, media):
    work = tempfile.mkdtemp(prefix="tesselmux_wine_")

    def row(n):
        try:
            return True, compare_row(exe, native, media, work, n)
        except CaseFailed as failure:
            return False, str(failure)

    try:
        # Two rows at a time: most of the time goes into starting the programs.
        with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
            results = list(pool.map(row, range(len(RUNS))))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for ok, line in results:
        print(line if ok else "FAILED: " + line)
    check(all(ok for ok, _ in results), "%d of %d rows failed" % (sum(not ok for ok, _ in results), len(results)))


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
