#!/usr/bin/env python3
"""The MP4 File Writer in Wine's filter graph, through mp4graph.exe (our source for
a file -> tesselmux.ax -> tesselmp4.ax, built through COM).

    mp4graph.py --graph EXE --tool EXE --media DIR complete
        the sample and media made by tool_e2e.py, in both of the multiplexer's modes:
        the run completes, the MP4 has the input's streams and decodes silently, no
        temporary file is left, and it has the same streams and packets as
        tesselmux.exe's output, at the same times; the input's tags and stream
        details (time base, frame rate, bit rate, ...), which the tool copies, the
        graph does not have (byte identity printed)
    mp4graph.py --graph EXE --media DIR write_failure
        an output in a folder that does not exist: an error event, and no file
"""
import argparse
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
EC_ERRORABORT = 3


# What the tool takes from its inputs beyond the multiplexer's track table (the
# time base, and with it every tick count, the frame rates, nominal bit rate,
# aspect ratio, field order, disposition) and the graph's writer, which sees only
# the multiplexer's stream, cannot have: compared apart (see same_times).
STREAM_DETAILS = ("time_base", "r_frame_rate", "avg_frame_rate", "bit_rate", "sample_aspect_ratio",
                  "display_aspect_ratio", "field_order", "disposition", "duration_ts", "duration", "start_pts",
                  "start_time", "max_bit_rate", "extradata_size")
PACKET_TICKS = ("pts", "dts", "duration", "pts_time", "dts_time", "duration_time")


def packets(path):
    """The streams without their tags and details, the packets without their
    ticks, the streams' tags, and each packet's times (seconds)."""
    r = run(["ffprobe", "-v", "error", "-show_streams", "-show_packets", "-of", "json", path])
    check(r.returncode == 0, "ffprobe failed on %s: %s" % (path, r.stderr))
    doc = json.loads(r.stdout)
    tags = [stream.pop("tags", {}) for stream in doc["streams"]]
    for stream in doc["streams"]:
        for key in STREAM_DETAILS:
            stream.pop(key, None)
    times = [tuple(float(p.get(k, "nan")) for k in ("pts_time", "dts_time")) for p in doc["packets"]]
    for p in doc["packets"]:
        for key in PACKET_TICKS:
            p.pop(key, None)
    return doc["streams"], doc["packets"], tags, times


def same_times(mine, theirs):
    """Every packet at the same times within the comparison's tolerance (the
    graph's time base is the track table's rate, the tool's the input's)."""
    return len(mine) == len(theirs) and all(
        abs(a - b) <= tool_e2e.TIME_TOLERANCE for p, q in zip(mine, theirs) for a, b in zip(p, q))


# Inputs and the multiplexer's mode. In pass-through mode the sources' packets
# reach the writer as their threads deliver them; the writer puts them in decode
# order itself, as the tool does.
# Each with the output's extension (which chooses the file's format).
RUNS = [([SAMPLE], [], "mp4"), (["xvid.avi"], [], "mp4"), (["both.avi"], [], "mp4"), (["mpeg4.mp4"], [], "mp4"),
        (["bframes.mkv"], [], "mp4"), (["xvid.avi", "tone.mp2", "tone.mp3"], [], "mp4"),
        (["bframes.mkv"], ["--pass-through"], "mp4"), (["xvid.avi", "tone.mp2", "tone.mp3"], ["--pass-through"], "mp4"),
        (["h264_adts.ts", "raw.aac"], [], "mp4"), (["cif_h263.3gp", "nb.amr", "h264.mkv"], [], "3gp")]


def complete(graph, tool, media, work):
    for n, (names, options, ext) in enumerate(RUNS):
        paths = [name if os.path.isabs(name) else os.path.join(media, name) for name in names]
        label = " ".join([os.path.basename(name) for name in names] + options)
        folder = os.path.join(work, str(n))
        os.mkdir(folder)
        out = os.path.join(folder, "out." + ext)
        r = run(["wine", graph] + options + [out] + paths, cwd=work)
        check(r.returncode == 0 and r.stdout.strip() == "complete",
              "%s: exit %d: %r %r" % (label, r.returncode, r.stdout, r.stderr))
        check(os.listdir(folder) == ["out." + ext], "%s: files left: %s" % (label, os.listdir(folder)))
        tool_e2e.check_output(out, tool_e2e.expected_streams(media, paths))
        by_tool = os.path.join(work, "%d.tool.%s" % (n, ext))
        r = run(["wine", tool] + paths + options + ["-q", "-o", by_tool], cwd=work)
        check(r.returncode == 0, "tesselmux.exe on %s: %s" % (label, r.stderr))
        streams, pkts, tags, times = packets(out)
        tool_streams, tool_pkts, tool_tags, tool_times = packets(by_tool)
        check(streams == tool_streams and pkts == tool_pkts and same_times(times, tool_times),
              "%s: not what tesselmux.exe writes" % label)
        # The tool copies the input's tags; in a graph the writer sees only the
        # multiplexer's stream, which carries none, so its tags are libavformat's own.
        for got, want in zip(tags, tool_tags):
            extra = set(got) - set(want)
            check(not extra, "%s: tags the tool does not write: %s" % (label, sorted(extra)))
        if filecmp.cmp(out, by_tool, shallow=False):
            bytes_note = "byte-identical"
        elif tags != tool_tags:
            missing = [sorted(set(want) - set(got)) for got, want in zip(tags, tool_tags)]
            bytes_note = "differ in bytes: the tool's copies the input's stream tags %s" % missing
        else:
            bytes_note = "differ in bytes"
        print("%s: complete; the same streams and packets as tesselmux.exe, files %s" % (label, bytes_note))


def write_failure(graph, media, work):
    out = os.path.join(work, "no_such_folder", "out.mp4")
    r = run(["wine", graph, out, os.path.join(media, "xvid.avi")], cwd=work)
    check(r.returncode == 2 and r.stdout.startswith("error event %d " % EC_ERRORABORT),
          "exit %d: %r %r" % (r.returncode, r.stdout, r.stderr))
    check(os.listdir(work) == [], "files left: %s" % os.listdir(work))
    print(r.stdout.strip())


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--graph", required=True)
    parser.add_argument("--tool")
    parser.add_argument("--media", required=True)
    parser.add_argument("case", choices=["complete", "write_failure"])
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="tesselmp4_wine_")
    try:
        if args.case == "complete":
            complete(args.graph, args.tool, args.media, work)
        else:
            write_failure(args.graph, args.media, work)
    except CaseFailed as failure:
        print("FAILED: %s" % failure)
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
