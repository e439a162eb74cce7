#!/usr/bin/env python3
"""The command-line tool against ffmpeg's remux and a plain cp, on long inputs (a benchmark, not a test).

    bench/tool_bench.py [--tool PATH] [--baseline PATH] [--media DIR] [--output-dir DIR] [--rounds N] [--cpus LIST]
                        [--minutes LIST]

Makes the inputs once with ffmpeg (kept in --media): a 1280x720 MPEG-4 Part 2 + MP2
AVI of 10 minutes and of 1 minute, and beside each an MPEG-4 elementary stream
(.m4v), an .mp3 and a 1280x720 H.264 + AAC MP4 of the same length; and 16 MP3
files of 30 seconds. For each case (the AVI alone; the AVI, the .m4v and the .mp3
as three inputs; the H.264 MP4 alone; each at 1 and at 10 minutes; the 16 MP3
files as 16 inputs) it runs, in turn and pinned to the
same CPUs with taskset, the tool (queued), the tool with --pass-through, the tool
recording in fragments of 2 s (--fragment 2: each fragment written at once, the
index rewritten at the end), the tool with --faststart (the media data moved behind
the index at the end), `ffmpeg -v error -i IN... -c copy OUT.mp4` (for several
inputs also with `-map` of every input, since ffmpeg alone copies one video and
one audio stream), `cp IN... DIR` (the same bytes read and written once: the
physical limit), bench/lavf_remux (libavformat alone doing the tool's work, with
the same FFmpeg: every stream copied, the inputs read in step, each packet
written at once; what the tool spends above it is its own), and with --baseline another build of the tool (queued) to compare
with, --rounds times. It prints the medians of wall time, of CPU time (user and
system of the child) and of peak RSS, CPU over wall time, the ratios of wall time
to cp's and ffmpeg's and of RSS (fragments and fast start against the plain tool,
as ratios of medians of the same interleaved rounds), and, from one run of each
under strace, the bytes read from the inputs per byte of input. It also times the
tool on a 1-second MP3 (its start-up: loading the libraries, probing, the graph)
and prints what share of each tool figure that is. The outputs go to --output-dir
(default: the media directory); on a machine whose disk is shared, a tmpfs such
as /dev/shm keeps the write-back of other work out of the times.
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

VIDEO = ["-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=25"]
AUDIO = ["-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100"]


def make_media(media, minutes):
    """The three inputs of `minutes` minutes; returns their paths (AVI, m4v, mp3)."""
    os.makedirs(media, exist_ok=True)
    avi = os.path.join(media, "long%d.avi" % minutes)
    m4v = os.path.join(media, "long%d.m4v" % minutes)
    mp3 = os.path.join(media, "long%d.mp3" % minutes)
    seconds = str(60 * minutes)
    steps = [
        (avi, VIDEO + AUDIO + ["-t", seconds, "-c:v", "mpeg4", "-q:v", "3", "-vtag", "XVID",
                               "-c:a", "mp2", "-b:a", "192k", "-ac", "2"]),
        # The same pictures as an elementary stream, copied out of the AVI.
        (m4v, ["-i", avi, "-map", "0:v", "-c", "copy", "-f", "m4v"]),
        (mp3, ["-f", "lavfi", "-i", "sine=frequency=660:sample_rate=44100", "-t", seconds,
               "-c:a", "libmp3lame", "-b:a", "128k"]),
    ]
    for path, args in steps:
        if os.path.exists(path):
            continue
        print("making %s ..." % path, flush=True)
        # Under another name until complete (the extension still names the format).
        part = os.path.join(media, "partial-" + os.path.basename(path))
        subprocess.run(["ffmpeg", "-y", "-v", "error"] + args + [part], check=True)
        os.rename(part, path)
    return avi, m4v, mp3


def make_h264(media, minutes):
    """A 1280x720 H.264 (libx264, B-frames) + AAC MP4 of `minutes` minutes; its path."""
    os.makedirs(media, exist_ok=True)
    path = os.path.join(media, "h264_%d.mp4" % minutes)
    if not os.path.exists(path):
        print("making %s ..." % path, flush=True)
        part = os.path.join(media, "partial-" + os.path.basename(path))
        subprocess.run(["ffmpeg", "-y", "-v", "error"] + VIDEO + AUDIO +
                       ["-t", str(60 * minutes), "-c:v", "libx264", "-preset", "ultrafast", "-bf", "2", "-g", "50",
                        "-c:a", "aac", "-b:a", "128k", part], check=True)
        os.rename(part, path)
    return path


def make_short_mp3s(media, name, count, seconds):
    """count MP3 files of `seconds` seconds (each its own tone), named name00.mp3 on;
    returns their paths."""
    os.makedirs(media, exist_ok=True)
    paths = []
    for n in range(count):
        path = os.path.join(media, "%s%02d.mp3" % (name, n))
        paths.append(path)
        if os.path.exists(path):
            continue
        part = os.path.join(media, "partial-" + os.path.basename(path))
        subprocess.run(["ffmpeg", "-y", "-v", "error", "-f", "lavfi", "-i",
                        "sine=frequency=%d:sample_rate=44100" % (300 + 20 * n), "-t", str(seconds),
                        "-c:a", "libmp3lame", "-b:a", "128k", part], check=True)
        os.rename(part, path)
    return paths


def measure(command):
    """Runs command; returns (wall seconds, peak RSS in KiB, CPU seconds)."""
    start = time.perf_counter()
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    wall = time.perf_counter() - start
    if status != 0:
        sys.exit("failed (%d): %s" % (status, " ".join(command)))
    return wall, usage.ru_maxrss, usage.ru_utime + usage.ru_stime


def bytes_read(command, inputs):
    """Bytes the command reads from the input files, counted by strace."""
    names = set(os.path.realpath(p) for p in inputs)
    call = re.compile(r"^(\d+) +(?:read|pread64|readv|preadv)\(\d+<([^>]*)>")
    resumed = re.compile(r"^(\d+) +<\.\.\. (?:read|pread64|readv|preadv) resumed>")
    result = re.compile(r"= (\d+)$")
    with tempfile.NamedTemporaryFile(suffix=".strace") as log:
        subprocess.run(["strace", "-f", "-y", "-s", "0", "-e", "trace=read,pread64,readv,preadv",
                        "-o", log.name] + command, check=True, stdout=subprocess.DEVNULL)
        total = 0
        pending = {}  # thread -> file of its unfinished read
        with open(log.name, errors="replace") as lines:
            for line in lines:
                line = line.rstrip()
                match = call.match(line)
                if match:
                    path = match.group(2)
                    if line.endswith("<unfinished ...>"):
                        pending[match.group(1)] = path
                        continue
                else:
                    match = resumed.match(line)
                    if not match:
                        continue
                    path = pending.pop(match.group(1), None)
                done = result.search(line)
                if done and path in names:
                    total += int(done.group(1))
    return total


def median(values):
    return statistics.median(values)


def run_case(name, inputs, args, out_dir, startup):
    """Runs the peers on inputs; returns the tool's median peak RSS."""
    out = os.path.join(out_dir, "out.mp4")
    copies = os.path.join(out_dir, "copies")
    pin = ["taskset", "-c", args.cpus]
    peers = {
        "tool": pin + [args.tool, "-q"] + inputs + ["-o", out],
        "tool --pass-through": pin + [args.tool, "-q", "--pass-through"] + inputs + ["-o", out],
        "tool --fragment 2": pin + [args.tool, "-q", "--fragment", "2"] + inputs + ["-o", out],
        "tool --faststart": pin + [args.tool, "-q", "--faststart"] + inputs + ["-o", out],
        "ffmpeg": pin + ["ffmpeg", "-y", "-v", "error"] + sum((["-i", p] for p in inputs), []) +
                  ["-c", "copy", out],
    }
    if len(inputs) > 1:
        peers["ffmpeg -map all"] = (pin + ["ffmpeg", "-y", "-v", "error"] + sum((["-i", p] for p in inputs), []) +
                                    sum((["-map", str(n)] for n in range(len(inputs))), []) + ["-c", "copy", out])
    if args.baseline:
        peers["baseline tool"] = pin + [args.baseline, "-q"] + inputs + ["-o", out]
    if os.path.exists(args.lavf_remux):
        peers["libavformat alone"] = pin + [args.lavf_remux] + inputs + [out]
    peers["cp"] = pin + ["cp"] + inputs + [copies]
    results = {peer: [] for peer in peers}
    for _ in range(args.rounds):
        for peer, command in peers.items():
            if peer == "cp":
                os.mkdir(copies)
            results[peer].append(measure(command))
            if peer == "cp":
                shutil.rmtree(copies)
            else:
                os.remove(out)
    size = sum(os.path.getsize(p) for p in inputs)
    walls = {peer: median([w for w, _, _ in r]) for peer, r in results.items()}
    rss = {peer: median([m for _, m, _ in r]) for peer, r in results.items()}
    cpu = {peer: median([c for _, _, c in r]) for peer, r in results.items()}
    print("\n%s (%d inputs, %.1f MB; pinned to %s)" % (name, len(inputs), size / 1e6, args.cpus))
    print("  %-22s %9s %9s %9s %10s %9s" % ("", "wall s", "CPU s", "CPU/wall", "peak MiB", "wall/cp"))
    for peer in peers:
        print("  %-22s %9.3f %9.3f %9.2f %10.1f %9.2f" % (peer, walls[peer], cpu[peer], cpu[peer] / walls[peer],
                                                         rss[peer] / 1024, walls[peer] / walls["cp"]))
    ffmpeg_peers = [p for p in peers if p.startswith("ffmpeg")]
    for peer in ffmpeg_peers:
        print("  tool / %-15s wall %.2fx  RSS %.2fx   (pass-through: wall %.2fx  RSS %.2fx)" % (
            peer, walls["tool"] / walls[peer], rss["tool"] / rss[peer],
            walls["tool --pass-through"] / walls[peer], rss["tool --pass-through"] / rss[peer]))
    print("  pass-through / queued wall %.2fx" % (walls["tool --pass-through"] / walls["tool"]))
    print("  --fragment 2 / plain wall %.2fx   --faststart / plain wall %.2fx" % (
        walls["tool --fragment 2"] / walls["tool"], walls["tool --faststart"] / walls["tool"]))
    if "libavformat alone" in peers:
        print("  tool / libavformat alone wall %.2fx  CPU %.2fx   (pass-through: wall %.2fx)" % (
            walls["tool"] / walls["libavformat alone"], cpu["tool"] / cpu["libavformat alone"],
            walls["tool --pass-through"] / walls["libavformat alone"]))
    if args.baseline:
        print("  tool / baseline tool wall %.2fx  CPU %.2fx" % (walls["tool"] / walls["baseline tool"],
                                                             cpu["tool"] / cpu["baseline tool"]))
    print("  tool start-up %.3f s: %.0f%% of the tool's wall time, %.0f%% of pass-through's" % (
        startup, 100 * startup / walls["tool"], 100 * startup / walls["tool --pass-through"]))
    if args.strace:
        for peer in ["tool"] + ffmpeg_peers:
            read = bytes_read([c for c in peers[peer][3:]], inputs)
            os.remove(out)
            print("  bytes read per byte of input, %-15s %.3f" % (peer + ":", read / size))
    return rss["tool"]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--tool", default=os.path.join(ROOT, "build", "native", "tools", "tesselmux"))
    parser.add_argument("--baseline", help="another build of the tool to run beside it (queued)")
    parser.add_argument("--lavf-remux", default=os.path.join(ROOT, "build", "native", "bench", "lavf_remux"),
                        help="libavformat alone doing the tool's work (run when it exists)")
    parser.add_argument("--media", default=os.path.join(ROOT, "build", "native", "bench", "tool_media"))
    parser.add_argument("--output-dir", help="where the outputs are written (default: the media directory)")
    parser.add_argument("--rounds", type=int, default=5, help="runs of each peer per case (at least 5)")
    parser.add_argument("--cpus", default="2-3", help="taskset CPU list for every run")
    parser.add_argument("--minutes", default="1,10", help="input lengths to run, of 1 and 10 minutes")
    parser.add_argument("--no-strace", dest="strace", action="store_false", help="skip counting bytes read")
    args = parser.parse_args()
    if not os.path.exists(args.tool):
        sys.exit("no tool at %s: build the native configuration first" % args.tool)
    print("load average before: %.2f %.2f %.2f on %d CPUs; pinned to %s" % (os.getloadavg() + (os.cpu_count(),
                                                                                  args.cpus)))
    lengths = [int(m) for m in args.minutes.split(",")]
    mp3s = make_short_mp3s(args.media, "short", 16, 30)
    tiny = make_short_mp3s(args.media, "second", 1, 1)
    with tempfile.TemporaryDirectory(dir=args.output_dir or args.media) as out_dir:
        out = os.path.join(out_dir, "out.mp4")
        startup_runs = []
        for _ in range(args.rounds):
            startup_runs.append(measure(["taskset", "-c", args.cpus, args.tool, "-q"] + tiny + ["-o", out])[0])
            os.remove(out)
        startup = median(startup_runs)
        print("tool start-up (a 1 s MP3): %.3f s" % startup)
        rss = {}
        for minutes in lengths:
            inputs = make_media(args.media, minutes)
            rss[(minutes, 1)] = run_case("AVI, %d min" % minutes, [inputs[0]], args, out_dir, startup)
            rss[(minutes, 3)] = run_case("AVI + m4v + mp3, %d min" % minutes, list(inputs), args, out_dir, startup)
            run_case("H.264 + AAC MP4, %d min" % minutes, [make_h264(args.media, minutes)], args, out_dir, startup)
        run_case("16 MP3 files of 30 s", mp3s, args, out_dir, startup)
    if 1 in lengths and 10 in lengths:
        print("\ntool peak RSS, 10 min / 1 min: AVI %.2fx, three inputs %.2fx" % (
            rss[(10, 1)] / rss[(1, 1)], rss[(10, 3)] / rss[(1, 3)]))
    print("load average after: %.2f %.2f %.2f" % os.getloadavg())


if __name__ == "__main__":
    main()
