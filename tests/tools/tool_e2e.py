#!/usr/bin/env python3
"""End-to-end cases of the tesselmux tool on small media made with ffmpeg.

    tool_e2e.py --media DIR make_media           makes the inputs (once)
    tool_e2e.py --media DIR --tool PATH CASE     runs one case; exit 0 when it passes

Outputs are checked with ffprobe (streams, codecs, sizes, rates, frame counts,
durations within one frame) and decoded with ffmpeg, which must print nothing.
"""
import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile

SIZE = (176, 144)

# name -> ffmpeg arguments after "-y -v error" (lavfi test sources, one second).
MEDIA = {
    "xvid.avi": ["-f", "lavfi", "-i", "testsrc=size=176x144:rate=25", "-t", "1",
                 "-c:v", "mpeg4", "-vtag", "XVID"],
    "mpeg4.mp4": ["-f", "lavfi", "-i", "testsrc=size=176x144:rate=30000/1001", "-t", "1", "-c:v", "mpeg4"],
    "raw.m4v": ["-f", "lavfi", "-i", "testsrc=size=176x144:rate=25", "-t", "1", "-c:v", "mpeg4", "-f", "m4v"],
    "tone.mp2": ["-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100", "-t", "1",
                 "-ac", "2", "-c:a", "mp2"],
    "tone.mp3": ["-f", "lavfi", "-i", "sine=frequency=660:sample_rate=22050", "-t", "1",
                 "-c:a", "libmp3lame"],
    "both.avi": ["-f", "lavfi", "-i", "testsrc=size=176x144:rate=25", "-f", "lavfi",
                 "-i", "sine=sample_rate=48000", "-t", "1", "-c:v", "mpeg4", "-vtag", "DX50", "-c:a", "mp2"],
    "with_pcm.mkv": ["-f", "lavfi", "-i", "testsrc=size=176x144:rate=25", "-f", "lavfi",
                     "-i", "sine=sample_rate=8000", "-t", "1", "-c:v", "mpeg4", "-c:a", "pcm_s16le"],
    "pcm.wav": ["-f", "lavfi", "-i", "sine=sample_rate=8000", "-t", "1", "-c:a", "pcm_s16le"],
}


class CaseFailed(Exception):
    pass


def check(condition, message):
    if not condition:
        raise CaseFailed(message)


def run(args, **kw):
    return subprocess.run(args, capture_output=True, text=True, **kw)


def probe_streams(path):
    """Every stream of path with its packet count."""
    r = run(["ffprobe", "-v", "error", "-count_packets", "-show_streams", "-show_format", "-of", "json", path])
    check(r.returncode == 0, "ffprobe failed on %s: %s" % (path, r.stderr))
    return json.loads(r.stdout)["streams"]


def first_packet_bytes(path, stream):
    """The first bytes of the first packet of stream `stream` (index) of path."""
    r = run(["ffprobe", "-v", "error", "-select_streams", str(stream), "-show_packets", "-show_data",
             "-read_intervals", "%+#1", "-of", "json", path])
    check(r.returncode == 0, "ffprobe -show_data failed: " + r.stderr)
    data = json.loads(r.stdout)["packets"][0]["data"]
    hexdigits = "".join(line.split(":", 1)[1][:40].replace(" ", "") for line in data.strip().splitlines())
    return bytes.fromhex(hexdigits[:16])


def duration(stream):
    return float(stream.get("duration", "nan"))


def rate(text):
    num, den = text.split("/")
    return float(num) / float(den)


def frame_length(stream):
    if stream["codec_type"] == "video":
        num, den = stream["avg_frame_rate"].split("/")
        return float(den) / float(num)
    per_frame = 1152 if stream["codec_name"] == "mp2" or int(stream["sample_rate"]) >= 32000 else 576
    return per_frame / float(stream["sample_rate"])


def expected_streams(media, inputs):
    """The MPEG-4 video and MPEG audio streams of the inputs, in order."""
    streams = []
    for name in inputs:
        for s in probe_streams(os.path.join(media, name)):
            if s["codec_name"] in ("mpeg4", "mp1", "mp2", "mp3"):
                streams.append(s)
    return streams


def check_output(out, expected):
    """The output has one stream per expected stream, alike, and decodes cleanly."""
    got = probe_streams(out)
    check(len(got) == len(expected), "%d streams in the output, %d expected" % (len(got), len(expected)))
    for n, (g, e) in enumerate(zip(got, expected)):
        where = "stream %d" % n
        check(g["codec_type"] == e["codec_type"], where + ": type " + g["codec_type"])
        if e["codec_type"] == "video":
            check(g["codec_name"] == "mpeg4", where + ": codec " + g["codec_name"])
            check((g["width"], g["height"]) == (e["width"], e["height"]), where + ": size")
            # The track table counts frames per 1000 seconds: 30000/1001 becomes 29.970.
            if e["avg_frame_rate"] != "0/0":
                check(abs(rate(g["avg_frame_rate"]) / rate(e["avg_frame_rate"]) - 1) < 1e-4,
                      where + ": frame rate %s, input %s" % (g["avg_frame_rate"], e["avg_frame_rate"]))
        else:
            # MP4 names every MPEG-1/2 audio layer by one object type; ffprobe calls it
            # mp3. The first payload bytes are the frame header with the input's layer.
            check(g["codec_name"] in ("mp2", "mp3"), where + ": codec " + g["codec_name"])
            check(g["sample_rate"] == e["sample_rate"], where + ": sample rate " + g["sample_rate"])
            check(g["channels"] == e["channels"], where + ": channels %d" % g["channels"])
            header = first_packet_bytes(out, n)
            check(header[0] == 0xFF and header[1] & 0xE0 == 0xE0, where + ": no frame sync at the payload start")
            layer = 4 - ((header[1] >> 1) & 3)
            check(layer == {"mp1": 1, "mp2": 2, "mp3": 3}[e["codec_name"]], where + ": layer %d" % layer)
        check(g["nb_read_packets"] == e["nb_read_packets"],
              where + ": %s frames, input has %s" % (g["nb_read_packets"], e["nb_read_packets"]))
        if "duration" in e:
            check(abs(duration(g) - duration(e)) <= frame_length(e) + 1e-6,
                  where + ": duration %s, input %s" % (g.get("duration"), e.get("duration")))
    r = run(["ffmpeg", "-v", "error", "-i", out, "-f", "null", "-"])
    check(r.returncode == 0 and r.stdout == "" and r.stderr == "", "decoding printed: " + r.stderr)


class Case:
    def __init__(self, tool, media):
        self.tool = tool
        self.media = media
        self.work = tempfile.mkdtemp(prefix="tesselmux_e2e_")

    def close(self):
        shutil.rmtree(self.work, ignore_errors=True)

    def tesselmux(self, *args):
        return run([self.tool] + [self.input(a) for a in args], cwd=self.work)

    def input(self, arg):
        path = os.path.join(self.media, arg)
        return path if not arg.startswith("-") and os.path.exists(path) else arg

    def out(self, name="out.mp4"):
        return os.path.join(self.work, name)

    def leftovers(self):
        return sorted(os.listdir(self.work))

    def mux_and_check(self, inputs, *options):
        r = self.tesselmux(*(list(inputs) + list(options) + ["-q", "-o", self.out()]))
        check(r.returncode == 0, "exit %d: %s" % (r.returncode, r.stderr))
        check(r.stderr == "", "stderr: " + r.stderr)
        check(self.leftovers() == ["out.mp4"], "files left: %s" % self.leftovers())
        check_output(self.out(), expected_streams(self.media, inputs))

    def expect_error(self, args, message):
        r = self.tesselmux(*args)
        check(r.returncode != 0, "exit 0 for " + " ".join(args))
        lines = r.stderr.splitlines()
        check(len(lines) == 1, "stderr has %d lines: %r" % (len(lines), r.stderr))
        check(lines[0].startswith("tesselmux: error: ") and message in lines[0], "error line: " + lines[0])
        return lines[0]

    # ---- the cases -------------------------------------------------------------------

    def three_inputs_queued(self):
        self.mux_and_check(["xvid.avi", "tone.mp2", "tone.mp3"])

    def three_inputs_pass_through(self):
        self.mux_and_check(["xvid.avi", "tone.mp2", "tone.mp3"], "--pass-through")

    def containers_and_raw_stream(self):
        # MPEG-4 in MP4 (no FourCC: the private subtype), a raw elementary stream,
        # and an AVI with video (DX50) and MP2 audio.
        self.mux_and_check(["mpeg4.mp4", "raw.m4v", "both.avi"])

    def inspect(self, *options):
        inputs = ["xvid.avi", "mpeg4.mp4", "tone.mp2"]
        r = self.tesselmux(*(list(options) + inputs))
        check(r.returncode == 0, "exit %d: %s" % (r.returncode, r.stderr))
        check(self.leftovers() == [], "files written: %s" % self.leftovers())
        return r.stdout, expected_streams(self.media, inputs)

    def inspect_text(self):
        text, expected = self.inspect("--inspect")
        lines = text.splitlines()
        check(lines[0].startswith("[TrackTable]") and "count=3" in lines[0], "table line: " + lines[0])
        tracks = [l for l in lines if l.strip().startswith("[Track]")]
        check(len(tracks) == 3, "%d track lines" % len(tracks))
        check("streamType=0" in tracks[0] and "rate=25000" in tracks[0] and "width=176" in tracks[0], tracks[0])
        check("rate=29970" in tracks[1], tracks[1])
        check("streamType=8" in tracks[2] and "rate=44100" in tracks[2] and "configSize=3" in tracks[2], tracks[2])
        packets = [l for l in lines if l.startswith("[Packet]")]
        check(len(packets) == sum(int(s["nb_read_packets"]) for s in expected), "%d packet lines" % len(packets))
        for field in ("streamId=", "size=", "start=", "stop=", "sync=", "timeBlock="):
            check(field in packets[0], "packet line lacks " + field)

    def inspect_json(self):
        text, expected = self.inspect("--json")
        doc = json.loads(text)
        check([t["streamId"] for t in doc["tracks"]] == [1, 2, 3], "track ids")
        check([t["streamType"] for t in doc["tracks"]] == [0, 0, 8], "track types")
        check(doc["tracks"][0]["config"].startswith("000001b0"), "video configuration")
        packets = doc["packets"]
        check(doc["packetCount"] == len(packets), "packetCount")
        for n, e in enumerate(expected, start=1):
            mine = [p for p in packets if p["streamId"] == n]
            check(len(mine) == int(e["nb_read_packets"]), "stream %d: %d packets" % (n, len(mine)))
            # FourCC video and MPEG audio carry the time block; the private subtype does not.
            timed = [p["timeBlock"] is not None for p in mine]
            check(all(timed) if n != 2 else not any(timed), "stream %d: time blocks %s" % (n, timed[:3]))
            check(all(p["size"] - p["payloadSize"] == (18 if n != 2 else 2) for p in mine), "head sizes")
            check(mine[0]["sync"], "stream %d: first packet is no sync point" % n)
        # Queued mode: the packets leave in start time order.
        starts = [p["start"] for p in packets]
        check(starts == sorted(starts), "packets not in start time order")

    def warning_for_unsupported_stream(self):
        r = self.tesselmux("with_pcm.mkv", "-q", "-o", self.out())
        check(r.returncode == 0, "exit %d: %s" % (r.returncode, r.stderr))
        lines = r.stderr.splitlines()
        check(len(lines) == 1 and "with_pcm.mkv" in lines[0] and "stream 1" in lines[0] and "pcm_s16le" in lines[0],
              "warning: %r" % r.stderr)
        check_output(self.out(), expected_streams(self.media, ["with_pcm.mkv"]))

    def error_missing_file(self):
        self.expect_error(["xvid.avi", "no_such_file.avi", "-o", self.out()], "no_such_file.avi")
        check(self.leftovers() == [], "files left: %s" % self.leftovers())

    def error_no_usable_stream(self):
        self.expect_error(["pcm.wav", "-o", self.out()], "pcm_s16le")
        check(self.leftovers() == [], "files left: %s" % self.leftovers())

    def error_unwritable_output(self):
        self.expect_error(["xvid.avi", "-o", self.out("no_dir/out.mp4")], "cannot write")
        open(self.out("plain_file"), "w").close()
        self.expect_error(["xvid.avi", "-o", self.out("plain_file/out.mp4")], "cannot write")
        check(self.leftovers() == ["plain_file"], "files left: %s" % self.leftovers())

    def readme_sample(self):
        # The README's example: the sample the repository ships.
        sample = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "samples", "sample.avi")
        r = run([self.tool, sample, "-q", "-o", self.out()])
        check(r.returncode == 0 and r.stderr == "", "exit %d: %s" % (r.returncode, r.stderr))
        expected = [s for s in probe_streams(sample)]
        check([s["codec_type"] for s in expected] == ["video", "audio"], "the sample has video and audio")
        check_output(self.out(), expected)

    def progress_on_terminal(self):
        # Standard error on a terminal: the bar is drawn and ends at 100%; -q draws nothing.
        import pty
        for quiet, expect_bar in ((False, True), (True, False)):
            master, slave = pty.openpty()
            args = [self.tool, self.input("xvid.avi"), "-o", self.out()] + (["-q"] if quiet else [])
            r = subprocess.run(args, stdout=subprocess.PIPE, stderr=slave, cwd=self.work)
            os.close(slave)
            seen = b""
            try:
                while True:
                    chunk = os.read(master, 4096)
                    if not chunk:
                        break
                    seen += chunk
            except OSError:
                pass
            os.close(master)
            check(r.returncode == 0, "exit %d" % r.returncode)
            if expect_bar:
                check(b"] 100%" in seen and seen.endswith(b"\r\n"), "no finished bar: %r" % seen[-80:])
            else:
                check(seen == b"", "-q drew: %r" % seen[:80])

    def help_and_version(self):
        r = self.tesselmux("--help")
        check(r.returncode == 0 and r.stdout.startswith("usage: tesselmux"), "help: " + r.stdout[:80])
        for option in ("-o", "--pass-through", "--inspect", "--json", "-q", "--version", "--help"):
            check(option in r.stdout, "help lacks " + option)
        r = self.tesselmux("--version")
        check(r.returncode == 0 and r.stdout.startswith("tesselmux ") and len(r.stdout.strip()) > 10,
              "version: %r" % r.stdout)


def make_media(media):
    os.makedirs(media, exist_ok=True)
    for name, args in MEDIA.items():
        r = run(["ffmpeg", "-y", "-v", "error"] + args + [os.path.join(media, name)])
        check(r.returncode == 0, "ffmpeg could not make %s: %s" % (name, r.stderr))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--media", required=True)
    parser.add_argument("--tool")
    parser.add_argument("case")
    args = parser.parse_args()
    try:
        if args.case == "make_media":
            make_media(args.media)
        else:
            case = Case(args.tool, args.media)
            try:
                getattr(case, args.case)()
            finally:
                case.close()
    except CaseFailed as failure:
        print("FAILED: %s" % failure)
        return 1
    print("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
