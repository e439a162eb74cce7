#!/usr/bin/env python3
"""End-to-end cases of the tesselmux tool on small media made with ffmpeg.

    tool_e2e.py --media DIR make_media           makes the inputs (once)
    tool_e2e.py --media DIR --tool PATH CASE     runs one case; exit 0 when it passes

Outputs are checked against stored references (the sample's --inspect and
--json output), with ffprobe (streams, codecs, sizes, rates, frame counts)
and against ffmpeg's copy of the same streams (`ffmpeg -i IN -map ... -c copy`):
the same packets and sizes, presentation times and durations within 2 ms, the
same tags and decoder configuration, and a decode that prints what the
reference's prints (nothing, as a rule).
"""
import argparse
import concurrent.futures
import hashlib
import io
import json
import os
import re
import shutil
import signal
import stat
import struct
import subprocess
import sys
import tempfile
import time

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
    # What users have most often, each compared with ffmpeg's copy (REFERENCE_CASES).
    "bframes.mp4": ["-f", "lavfi", "-i", "testsrc=size=176x144:rate=25", "-t", "1", "-c:v", "mpeg4", "-bf", "2"],
    "bframes.mkv": ["-f", "lavfi", "-i", "testsrc=size=176x144:rate=25", "-f", "lavfi",
                    "-i", "sine=sample_rate=44100", "-t", "1", "-c:v", "mpeg4", "-bf", "2", "-c:a", "libmp3lame"],
    "bframes.avi": ["-f", "lavfi", "-i", "testsrc=size=176x144:rate=25", "-t", "1", "-c:v", "mpeg4", "-bf", "2",
                    "-vtag", "DIVX"],
    # Three seconds (the VOPs' time codes carry into the next second twice), at a
    # rate whose time resolution (30000) is no power of two; packed in PACKED.
    "bframes_3s.avi": ["-f", "lavfi", "-i", "testsrc=size=176x144:rate=30000/1001", "-t", "3", "-c:v", "mpeg4",
                       "-bf", "2", "-vtag", "DIVX"],
    "offset.ts": ["-f", "lavfi", "-i", "testsrc=size=176x144:rate=25", "-f", "lavfi", "-i", "sine=sample_rate=44100",
                  "-t", "1", "-c:v", "mpeg4", "-c:a", "mp2", "-output_ts_offset", "10000"],
    "program.mpg": ["-f", "lavfi", "-i", "testsrc=size=176x144:rate=25", "-f", "lavfi", "-i", "sine=sample_rate=48000",
                    "-t", "1", "-c:v", "mpeg4", "-c:a", "mp2", "-f", "mpeg"],
    # A program stream of MPEG-1 video (left out) and MP3.
    "mpeg1_video.mpg": ["-f", "lavfi", "-i", "testsrc=size=176x144:rate=25", "-f", "lavfi",
                        "-i", "sine=sample_rate=44100", "-t", "1", "-c:v", "mpeg1video", "-c:a", "libmp3lame",
                        "-f", "mpeg"],
    "tags.mp3": ["-f", "lavfi", "-i", "sine=sample_rate=44100", "-t", "1", "-c:a", "libmp3lame",
                 "-metadata", "title=A Title", "-metadata", "artist=An Artist", "-metadata", "album=An Album",
                 "-metadata", "date=2019", "-metadata", "genre=Folk", "-metadata", "track=4/12",
                 "-metadata", "comment=A comment"],
    "mpeg25_8k.mp3": ["-f", "lavfi", "-i", "sine=sample_rate=8000", "-t", "1", "-c:a", "libmp3lame"],
    "mpeg25_11k.mp3": ["-f", "lavfi", "-i", "sine=sample_rate=11025", "-t", "1", "-c:a", "libmp3lame"],
    "mpeg25_12k.mp3": ["-f", "lavfi", "-i", "sine=sample_rate=12000", "-t", "1", "-c:a", "libmp3lame"],
    "stream_tags.mkv": ["-f", "lavfi", "-i", "testsrc=size=176x144:rate=25", "-t", "1", "-c:v", "mpeg4",
                        "-metadata", "title=Film", "-metadata:s:v", "language=ger"],
    # Broadcast timestamps: captures whose times wrap around 2^33 or are all 0;
    # segments of a capture made at other offsets, joined end to end (JOINED); an
    # audio stream that starts 15 s after the video's end; an AC-3 stream (left
    # out, see warning_for_unsupported_stream) that starts before the streams taken.
    "wrap.ts": ["-f", "lavfi", "-i", "testsrc=size=176x144:rate=25", "-f", "lavfi", "-i", "sine=sample_rate=44100",
                "-t", "1", "-c:v", "mpeg4", "-c:a", "mp2", "-output_ts_offset", "95443"],
    "zero.ts": ["-f", "lavfi", "-i", "testsrc=size=176x144:rate=25", "-f", "lavfi", "-i", "sine=sample_rate=44100",
                "-t", "1", "-c:v", "mpeg4", "-c:a", "mp2", "-bsf:v", "setts=ts=0", "-bsf:a", "setts=ts=0"],
    "at_10100.ts": ["-f", "lavfi", "-i", "testsrc=size=176x144:rate=25", "-f", "lavfi", "-i", "sine=sample_rate=44100",
                    "-t", "1", "-c:v", "mpeg4", "-c:a", "mp2", "-output_ts_offset", "10100"],
    "at_10004.ts": ["-f", "lavfi", "-i", "testsrc=size=176x144:rate=25", "-f", "lavfi", "-i", "sine=sample_rate=44100",
                    "-t", "1", "-c:v", "mpeg4", "-c:a", "mp2", "-output_ts_offset", "10004"],
    "at_10002.ts": ["-f", "lavfi", "-i", "testsrc=size=176x144:rate=25", "-f", "lavfi", "-i", "sine=sample_rate=44100",
                    "-t", "1", "-c:v", "mpeg4", "-c:a", "mp2", "-output_ts_offset", "10002"],
    "at_5000.ts": ["-f", "lavfi", "-i", "testsrc=size=176x144:rate=25", "-f", "lavfi", "-i", "sine=sample_rate=44100",
                   "-t", "1", "-c:v", "mpeg4", "-c:a", "mp2", "-output_ts_offset", "5000"],
    "late_stream.ts": ["-f", "lavfi", "-i", "testsrc=size=176x144:rate=25", "-itsoffset", "15", "-f", "lavfi",
                       "-i", "sine=sample_rate=44100", "-t", "1", "-c:v", "mpeg4", "-c:a", "mp2"],
    "early_ac3.ts": ["-itsoffset", "0.5", "-f", "lavfi", "-i", "testsrc=size=176x144:rate=25", "-itsoffset", "0.5",
                     "-f", "lavfi", "-i", "sine=sample_rate=44100", "-f", "lavfi", "-i", "sine=sample_rate=48000",
                     "-t", "1", "-map", "0", "-map", "1", "-map", "2", "-c:v", "mpeg4", "-c:a:0", "mp2",
                     "-c:a:1", "ac3"],
    # Streams 14 s apart in one file (the late one cut where the other ends).
    "late_audio_14s.mkv": ["-f", "lavfi", "-i", "testsrc=size=176x144:rate=25", "-itsoffset", "14", "-f", "lavfi",
                           "-i", "sine=sample_rate=44100", "-t", "16", "-c:v", "mpeg4", "-c:a", "mp2"],
    "late_video_14s.mkv": ["-itsoffset", "14", "-f", "lavfi", "-i", "testsrc=size=176x144:rate=25", "-f", "lavfi",
                           "-i", "sine=sample_rate=44100", "-t", "16", "-c:v", "mpeg4", "-c:a", "mp2"],
    # One second of noise at about 9 Mbit/s, repeated in COPIES for memory_bounded_at_offsets.
    "noise_1s.mkv": ["-f", "lavfi", "-i", "testsrc=size=640x360:rate=25,noise=alls=30:allf=t", "-t", "1",
                     "-c:v", "mpeg4", "-b:v", "9M", "-g", "12"],
    # Two frames of noise at 2560x1440 and the finest quantiser: over 6 MB each,
    # more than the multiplexer's default output buffer holds.
    # Fragments of 12 frames: the last one's track fragment names a track the file
    # lacks (see make_media), read on a pipe, so found only while streaming.
    "fragments.mp4": ["-f", "lavfi", "-i", "testsrc=size=176x144:rate=25", "-t", "2", "-c:v", "mpeg4",
                      "-movflags", "frag_keyframe+empty_moov"],
    # The multiplexer's private kinds: H.264 with B-frames and open GOPs and AAC-LC
    # (its encoder delay an edit list) in the containers that hold them, ADTS in
    # MPEG-TS, raw H.264 and ADTS streams, H.263 at QCIF (raw) and CIF (3GPP).
    "h264.mp4": ["-f", "lavfi", "-i", "testsrc=size=176x144:rate=25", "-f", "lavfi", "-i", "sine=sample_rate=48000",
                 "-t", "1", "-pix_fmt", "yuv420p", "-c:v", "libx264", "-bf", "2", "-x264-params",
                 "open-gop=1:keyint=12", "-c:a", "aac"],
    "h264.mkv": ["-f", "lavfi", "-i", "testsrc=size=176x144:rate=25", "-f", "lavfi", "-i", "sine=sample_rate=44100",
                 "-t", "1", "-pix_fmt", "yuv420p", "-c:v", "libx264", "-bf", "3", "-x264-params",
                 "open-gop=1:keyint=12", "-c:a", "aac"],
    "h264_adts.ts": ["-f", "lavfi", "-i", "testsrc=size=176x144:rate=25", "-f", "lavfi", "-i",
                     "sine=sample_rate=44100", "-t", "1", "-c:v", "libx264", "-bf", "2", "-x264-params",
                     "open-gop=1:keyint=12", "-c:a", "aac", "-output_ts_offset", "10000"],
    "h264.avi": ["-f", "lavfi", "-i", "testsrc=size=176x144:rate=25", "-f", "lavfi", "-i", "sine=sample_rate=44100",
                 "-t", "1", "-pix_fmt", "yuv420p", "-c:v", "libx264", "-bf", "0", "-c:a", "mp2"],
    "h264.flv": ["-f", "lavfi", "-i", "testsrc=size=176x144:rate=25", "-f", "lavfi", "-i", "sine=sample_rate=44100",
                 "-t", "1", "-pix_fmt", "yuv420p", "-c:v", "libx264", "-bf", "2", "-c:a", "aac"],
    "raw.264": ["-f", "lavfi", "-i", "testsrc=size=176x144:rate=25", "-t", "1", "-c:v", "libx264", "-bf", "2"],
    "raw.aac": ["-f", "lavfi", "-i", "sine=sample_rate=44100", "-t", "1", "-ac", "2", "-c:a", "aac"],
    "qcif.h263": ["-f", "lavfi", "-i", "testsrc=size=176x144:rate=25", "-t", "1", "-c:v", "h263"],
    "cif_h263.3gp": ["-f", "lavfi", "-i", "testsrc=size=352x288:rate=25", "-f", "lavfi", "-i",
                     "sine=sample_rate=22050", "-t", "1", "-c:v", "h263", "-c:a", "aac", "-ac", "1"],
    # 20 s with a video sync sample every second, fed slowly (fragments_survive_a_kill).
    "keyframes_20s.ts": ["-f", "lavfi", "-i", "testsrc=size=176x144:rate=25", "-f", "lavfi",
                         "-i", "sine=sample_rate=44100", "-t", "20", "-c:v", "mpeg4", "-g", "25", "-c:a", "mp2"],
    # Variable bit rate MP3 in Matroska (millisecond times, the frames 26.12 ms
    # long), and video at 30000/1001 frames per second in Matroska.
    "vbr_mp3.mkv": ["-f", "lavfi", "-i", "sine=sample_rate=44100", "-t", "2", "-c:a", "libmp3lame", "-q:a", "4"],
    "ntsc.mkv": ["-f", "lavfi", "-i", "testsrc=size=176x144:rate=30000/1001", "-t", "1", "-c:v", "mpeg4"],
    "large_frames.avi": ["-f", "rawvideo", "-pix_fmt", "yuv420p", "-s", "2560x1440", "-r", "25", "-i", "/dev/urandom",
                         "-frames:v", "2", "-c:v", "mpeg4", "-q:v", "1", "-vtag", "XVID"],
}

# AMR made with the AMR encoders' libraries by amrtone.c (ffmpeg has no AMR
# encoder here; see make_media): name -> its arguments (band, seconds).
AMR_MEDIA = {"nb.amr": ["nb", "1"], "wb.amr": ["wb", "1.5"]}
AMR_TONE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "amrtone.c")

# The codecs of the streams the tool takes (ffprobe's names).
TAKEN_CODECS = ("mpeg4", "mp1", "mp2", "mp3", "h264", "aac", "h263", "amr_nb", "amr_wb")

# Made from other media after MEDIA (see make_media): an XVID AVI whose headers
# are a visual object and its layer in the first frame, without the visual object
# sequence, so that the multiplexer would make its own configuration.
VOL_ONLY_AVI = "vol_only.avi"
# raw.264 without its sequence and picture parameter sets (see make_media).
NO_PARAMETER_SETS_264 = "no_parameter_sets.264"
# fragments.mp4 with its last track fragment naming track 99 (see make_media).
BAD_FRAGMENT_MP4 = "bad_fragment.mp4"
# AVI files rewritten as DivX 5 writes them (see make_media): name -> (source, the
# width of its VOPs' vop_time_increment, whether the file is cut right after its
# last packed pair, before the placeholder that would follow). Each B-frame goes into the packet of the
# reference frame before it, each later B-frame of the run moves up one packet,
# and an N-VOP (an uncoded VOP) fills the slot left; the first frame gets DivX's
# user data with the packed flag 'p'. Without B-frames only the user data changes.
PACKED = {
    "packed.avi": ("bframes_3s.avi", 15, False),  # resolution 30000
    "packed_cut.avi": ("bframes_3s.avi", 15, True),
    "divx_no_bframes.avi": ("xvid.avi", 5, False),  # resolution 25
}
DIVX_USER_DATA = b"DivX503b1393p"
# Two chapters in ffmpeg's metadata format, for the chapter media of COPIES.
CHAPTERS_METADATA = "chapters.ffmeta"
CHAPTERS_TEXT = (";FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=400\ntitle=First\n"
                 "[CHAPTER]\nTIMEBASE=1/1000\nSTART=400\nEND=1000\ntitle=Second\n")
# Copies of other media (see make_media): name -> (ffmpeg arguments before the
# output, with the media folder for {media}). Audio 1.5 s after the video in one
# file (the offset between a file's streams stays), and gapless MP3 in MP4 (the
# encoder delay as the input's edit list, a first packet before 0).
COPIES = {
    # Packed B-frames beside MP2 audio (the AVI muxer copies the packets as they are).
    "packed_audio.avi": ["-i", "{media}/packed.avi", "-f", "lavfi", "-i", "sine=sample_rate=44100", "-t", "3",
                         "-map", "0:v", "-map", "1:a", "-c:v", "copy", "-c:a", "mp2"],
    "late_audio.mkv": ["-i", "{media}/bframes.mkv", "-itsoffset", "1.5", "-i", "{media}/bframes.mkv",
                       "-map", "0:v", "-map", "1:a", "-c", "copy"],
    "mp3_in.mp4": ["-i", "{media}/tone.mp3", "-c", "copy"],
    # Chapters (CHAPTERS_METADATA) in each container that holds them: ID3v2
    # chapters of an MP3, Matroska's, MP4's.
    "chapters.mp3": ["-i", "{media}/tone.mp3", "-i", "{media}/" + CHAPTERS_METADATA, "-map", "0",
                     "-map_chapters", "1", "-c", "copy"],
    "chapters.mkv": ["-i", "{media}/bframes.mkv", "-i", "{media}/" + CHAPTERS_METADATA, "-map", "0",
                     "-map_chapters", "1", "-c", "copy"],
    "chapters.mp4": ["-i", "{media}/h264.mp4", "-i", "{media}/" + CHAPTERS_METADATA, "-map", "0",
                     "-map_chapters", "1", "-c", "copy"],
    # 48 s of that noise, and the same with 48 s of MP2 audio 45 s later or 45 s
    # earlier (then the video goes on 45 s after the audio has ended).
    "noise_48s.mkv": ["-stream_loop", "47", "-i", "{media}/noise_1s.mkv", "-c", "copy"],
    "noise_late_audio.mkv": ["-i", "{media}/noise_48s.mkv", "-itsoffset", "45", "-f", "lavfi", "-i",
                             "sine=sample_rate=44100", "-map", "0:v", "-map", "1:a", "-c:v", "copy", "-c:a", "mp2",
                             "-t", "48"],
    "noise_late_video.mkv": ["-itsoffset", "45", "-i", "{media}/noise_48s.mkv", "-f", "lavfi", "-t", "48", "-i",
                             "sine=sample_rate=44100", "-map", "0:v", "-map", "1:a", "-c:v", "copy", "-c:a", "mp2"],
}

# Made from other media after COPIES (see make_media): name -> the files joined
# end to end, as `cat` joins them. A capture jumping forward by 100 s, one jumping
# back by 5000 s (which libavformat takes as a wrap), one jumping 4 s forward and
# 2 s back; a raw stream joined to itself (its times start again at 0).
JOINED = {
    "jump_forward.ts": ["offset.ts", "at_10100.ts"],
    "jump_back.ts": ["offset.ts", "at_5000.ts"],
    "jitter.ts": ["offset.ts", "at_10004.ts", "at_10002.ts"],
    "joined.m4v": ["raw.m4v", "raw.m4v"],
}

# One table: inputs (and tool options) whose MP4 must match ffmpeg's copy of the
# same streams; True where ffmpeg needs "-strict -1" (MPEG-2.5 audio in MP4).
REFERENCE_CASES = [
    (["xvid.avi"], [], False, "mp4"),
    (["divx_no_bframes.avi"], [], False, "mp4"),
    (["mpeg4.mp4", "raw.m4v", "both.avi"], [], False, "mp4"),
    (["bframes.mp4"], [], False, "mp4"),
    (["bframes.mkv"], [], False, "mp4"),
    (["bframes.mkv"], ["--pass-through"], False, "mp4"),
    (["offset.ts"], [], False, "mp4"),
    (["program.mpg"], [], False, "mp4"),
    (["tags.mp3"], [], False, "mp4"),
    (["tone.mp3"], [], False, "mp4"),
    (["mpeg25_8k.mp3"], [], True, "mp4"),
    (["mpeg25_11k.mp3"], [], True, "mp4"),
    (["mpeg25_12k.mp3"], [], True, "mp4"),
    (["stream_tags.mkv"], [], False, "mp4"),
    (["large_frames.avi"], [], False, "mp4"),
    ([VOL_ONLY_AVI], [], False, "mp4"),
    (["late_audio.mkv"], [], False, "mp4"),
    (["late_audio.mkv"], ["--pass-through"], False, "mp4"),
    (["mp3_in.mp4"], [], False, "mp4"),
    (["tags.mp3", "offset.ts", "bframes.mp4"], [], False, "mp4"),
    (["offset.ts", "tone.mp3"], ["--pass-through"], False, "mp4"),
    (["wrap.ts"], [], False, "mp4"),
    (["zero.ts"], [], False, "mp4"),
    (["jump_forward.ts"], [], False, "mp4"),
    (["jump_back.ts"], [], False, "mp4"),
    (["jitter.ts"], [], False, "mp4"),
    (["jitter.ts"], ["--pass-through"], False, "mp4"),
    (["joined.m4v"], [], False, "mp4"),
    (["late_stream.ts"], [], False, "mp4"),
    (["late_audio_14s.mkv"], [], False, "mp4"),
    (["late_audio_14s.mkv"], ["--pass-through"], False, "mp4"),
    (["late_video_14s.mkv"], ["--pass-through"], False, "mp4"),
    (["h264.mp4"], [], False, "mp4"),
    (["h264.mkv"], [], False, "mp4"),
    (["h264.mkv"], ["--pass-through"], False, "mp4"),
    (["h264_adts.ts"], [], False, "mp4"),
    (["h264.avi"], [], False, "mp4"),
    (["h264.flv"], [], False, "mp4"),
    (["raw.264", "raw.aac"], [], False, "mp4"),
    (["raw.aac"], [], False, "m4a"),
    (["h264.mp4"], [], False, "3gp"),
    (["qcif.h263", "nb.amr"], [], False, "3gp"),
    (["cif_h263.3gp", "wb.amr"], [], False, "3gp"),
    (["h264_adts.ts", "tone.mp3", "xvid.avi", "late_audio.mkv"], [], False, "mp4"),
    (["raw.264", "mpeg4.mp4", "qcif.h263", "nb.amr", "raw.aac", "wb.amr"], ["--pass-through"], False, "3gp"),
    # Fragmented recordings, their index rewritten at the end, and fast start.
    (["bframes.mkv"], ["--fragment", "0.3"], False, "mp4"),
    (["late_audio.mkv"], ["--fragment", "0.5", "--pass-through"], False, "mp4"),
    (["tags.mp3", "offset.ts", "bframes.mp4"], ["--fragment", "0.2"], False, "mp4"),
    (["tone.mp3"], ["--fragment", "0.1"], False, "mp4"),
    (["bframes.mkv"], ["--faststart"], False, "mp4"),
    (["mpeg25_8k.mp3"], ["--faststart"], True, "mp4"),
    (["h264_adts.ts", "qcif.h263", "nb.amr"], ["--fragment", "0.3"], False, "3gp"),
    (["h264.mkv"], ["--faststart"], False, "mp4"),
    # Chapters (kept from the first input that has them), MP3 frames on a
    # millisecond clock, 30000/1001 frames per second from Matroska and MP4.
    (["chapters.mp3"], [], False, "mp4"),
    (["chapters.mkv"], [], False, "mp4"),
    (["chapters.mp4"], [], False, "mp4"),
    (["tone.mp3", "chapters.mkv", "chapters.mp3"], ["--faststart"], False, "mp4"),
    (["chapters.mp4"], ["--fragment", "0.3"], False, "mp4"),
    (["vbr_mp3.mkv"], [], False, "mp4"),
    (["ntsc.mkv"], [], False, "mp4"),
    (["mpeg4.mp4"], [], False, "mp4"),
]
# MPEG-4 video with B-frames in AVI (decode times only), unpacked and packed, and
# the tool's options: the MP4 must hold ffmpeg's copy through mpeg4_unpack_bframes
# and present each frame at the time its VOP's time code gives (BFRAME_CASES is
# checked by bframes_in_avi, not against ffmpeg's plain copy, which presents
# every frame at its decode time). The last number: the VOPs the tool gives after
# the reference's last one (the filter drops the VOP still packed at the end).
BFRAME_CASES = [
    (["bframes.avi"], [], 0),
    (["packed.avi"], [], 0),
    (["packed_audio.avi"], [], 0),
    (["packed_audio.avi"], ["--pass-through"], 0),
    (["packed_cut.avi"], [], 1),
]
# Inputs with a stream that is left out with a warning: the file, the stream's
# index and its codec as the warning names them.
WARNED_INPUTS = [("with_pcm.mkv", 1, "pcm_s16le"), ("early_ac3.ts", 2, "ac3"), ("mpeg1_video.mpg", 0, "mpeg1video")]
# Times and durations may differ by this much from the reference (seconds).
TIME_TOLERANCE = 0.002

# Stored references for the sample the repository ships (samples/sample.avi), in
# queued mode: what --inspect prints (reference/sample.inspect.txt, checked
# against ffprobe's packets of the sample when it was stored: each payload the
# sample's packet, each packet 18 bytes longer, T the start in the track's rate;
# the audio's times later made sample-exact, each stop the nearest 100 ns of a
# whole sample count, which moved some stops by 100 ns and nothing else) and the
# SHA-256 of what --json prints. Not recomputed by the code under test.
HERE = os.path.dirname(os.path.abspath(__file__))
SAMPLE = os.path.join(HERE, "..", "..", "samples", "sample.avi")
SAMPLE_INSPECT = os.path.join(HERE, "reference", "sample.inspect.txt")
SAMPLE_JSON_SHA256 = "298cae7f4461f66b493c82af60a4149b2c940d146027bb7e2946646b1c4ea36a"


class CaseFailed(Exception):
    pass


def check(condition, message):
    if not condition:
        raise CaseFailed(message)


def run(args, timeout=None, **kw):
    """Runs args to the program's own end: its stdout and stderr (text, as
    subprocess gives them) go through temporary files, not pipes. A pipe ends
    only when every holder of it has closed it, and under Wine the wineserver and
    the helper programs (services.exe, explorer.exe, ...) that a program starts
    keep its standard handles for as long as they live: with pipes, a run that
    started them did not end before Wine's other runs had. timeout (seconds)
    bounds the program's run (subprocess.TimeoutExpired after it is killed)."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        r = subprocess.run(args, stdout=out, stderr=err, timeout=timeout, **kw)
        return subprocess.CompletedProcess(args, r.returncode, read_text(out), read_text(err))


def peak_memory(args, timeout=60, **kw):
    """The peak resident set (KiB) of a run of args, which must succeed."""
    with tempfile.TemporaryFile() as err:
        with open(os.devnull, "wb") as null:
            p = subprocess.Popen(args, stdout=null, stderr=err, **kw)
        deadline = time.monotonic() + timeout
        while True:
            pid, status, usage = os.wait4(p.pid, os.WNOHANG)
            if pid:
                break
            if time.monotonic() > deadline:
                p.kill()
                os.wait4(p.pid, 0)
                raise CaseFailed("%s: no end after %d s" % (" ".join(args), timeout))
            time.sleep(0.01)
        p.returncode = os.waitstatus_to_exitcode(status)  # reaped here, not by Popen
        check(p.returncode == 0, "%s: exit %d: %s" % (" ".join(args), p.returncode, read_text(err)))
    return usage.ru_maxrss


def read_text(f):
    """What was written to the temporary file f, as text mode reads it."""
    f.seek(0)
    return io.TextIOWrapper(f).read()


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


def rate(text):
    num, den = text.split("/")
    return float(num) / float(den)


def expected_streams(media, inputs):
    """The streams of the inputs that the tool takes, in order."""
    streams = []
    for name in inputs:
        for s in probe_streams(os.path.join(media, name)):
            if s["codec_name"] in TAKEN_CODECS:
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
            check(g["codec_name"] == e["codec_name"], where + ": codec " + g["codec_name"])
            check((g["width"], g["height"]) == (e["width"], e["height"]), where + ": size")
            # The track table counts frames per 1000 seconds: 30000/1001 becomes 29.970.
            if e["avg_frame_rate"] != "0/0":
                check(abs(rate(g["avg_frame_rate"]) / rate(e["avg_frame_rate"]) - 1) < 1e-4,
                      where + ": frame rate %s, input %s" % (g["avg_frame_rate"], e["avg_frame_rate"]))
        elif e["codec_name"] not in ("mp1", "mp2", "mp3"):
            check(g["codec_name"] == e["codec_name"], where + ": codec " + g["codec_name"])
            check(g["sample_rate"] == e["sample_rate"], where + ": sample rate " + g["sample_rate"])
            check(g["channels"] == e["channels"], where + ": channels %d" % g["channels"])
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
    r = run(["ffmpeg", "-v", "error", "-i", out, "-f", "null", "-"])
    check(r.returncode == 0 and r.stdout == "" and r.stderr == "", "decoding printed: " + r.stderr)


def make_reference(media, inputs, strict, out, options=()):
    """ffmpeg's copy of the inputs' streams that the tool takes (with its index
    first where the tool's options ask for fast start)."""
    args = ["ffmpeg", "-y", "-v", "error"]
    for name in inputs:
        args += ["-i", os.path.join(media, name)]
    for n, name in enumerate(inputs):
        for s in probe_streams(os.path.join(media, name)):
            if s["codec_name"] in TAKEN_CODECS:
                args += ["-map", "%d:%d" % (n, s["index"])]
    args += ["-c", "copy"] + (["-strict", "-1"] if strict else [])
    args += (["-movflags", "+faststart"] if "--faststart" in options else []) + [out]
    r = run(args)
    check(r.returncode == 0, "ffmpeg could not copy %s: %s" % (inputs, r.stderr))


def make_unpacked_reference(media, inputs, out):
    """ffmpeg's copy of the inputs' streams, their MPEG-4 video unpacked."""
    args = ["ffmpeg", "-y", "-v", "error"]
    for name in inputs:
        args += ["-i", os.path.join(media, name)]
    args += ["-c", "copy", "-bsf:v", "mpeg4_unpack_bframes", out]
    r = run(args)
    check(r.returncode == 0, "ffmpeg could not unpack %s: %s" % (inputs, r.stderr))


def parser_presentation_times(path, stream, work):
    """The presentation times that libavcodec's MPEG-4 video parser gives stream
    `stream` of path from its VOPs' time codes (in decode order): the stream
    copied to a raw elementary stream and read back."""
    raw = os.path.join(work, "parsed.m4v")
    r = run(["ffmpeg", "-y", "-v", "error", "-i", path, "-map", "0:%d" % stream, "-c", "copy", "-f", "m4v", raw])
    check(r.returncode == 0, "ffmpeg could not copy %s to a raw stream: %s" % (path, r.stderr))
    r = run(["ffprobe", "-v", "error", "-show_entries", "packet=pts_time", "-of", "json", raw])
    check(r.returncode == 0, "ffprobe failed on %s: %s" % (raw, r.stderr))
    os.remove(raw)
    return [float(p["pts_time"]) for p in json.loads(r.stdout)["packets"]]


def bframe_differences(out, ref, frame_rates, extra, work):
    """How out differs from ref, ffmpeg's unpacked copy: packets (count, bytes,
    order; `extra` more video packets at the end), decoder configuration, audio
    times; video presentation times against the parser's, one frame apart in
    presentation order; a silent decode."""
    got, want = probe_all(out), probe_all(ref)
    if len(got["streams"]) != len(want["streams"]):
        return ["%d streams, reference %d" % (len(got["streams"]), len(want["streams"]))]
    found = []
    for g, w in zip(got["streams"], want["streams"]):
        where = "stream %d (%s)" % (w["index"], w["codec_type"])
        if g.get("extradata_hash") != w.get("extradata_hash"):
            found.append("%s: decoder configuration differs" % where)
        mine = [p for p in got["packets"] if p["stream_index"] == g["index"]]
        theirs = [p for p in want["packets"] if p["stream_index"] == w["index"]]
        more = extra if w["codec_type"] == "video" else 0
        if len(mine) != len(theirs) + more or [p["data_hash"] for p in mine[:len(theirs)]] != [
                p["data_hash"] for p in theirs]:
            found.append("%s: %d packets %s, reference %d (+%d) %s" % (
                where, len(mine), [p["size"] for p in mine][:12], len(theirs), more, [p["size"] for p in theirs][:12]))
        times = [float(p["pts_time"]) for p in mine]
        if w["codec_type"] == "video":
            expected = parser_presentation_times(ref, w["index"], work)
            frame = 1 / rate(frame_rates[w["index"]])
            ordered = sorted(times)
            gaps = [b - a for a, b in zip(ordered, ordered[1:])]
            if any(abs(gap - frame) > TIME_TOLERANCE for gap in gaps):
                found.append("%s: presented %s apart, not %.4f" % (where, sorted(set(round(x, 4) for x in gaps)),
                                                                   frame))
        else:
            expected = [float(p["pts_time"]) for p in theirs]
        if len(times) != len(expected) + more or any(abs(a - b) > TIME_TOLERANCE for a, b in zip(times, expected)):
            found.append("%s: presented at %s, expected %s" % (where, times[:8], expected[:8]))
    messages = decode_messages(out)
    if messages:
        found.append("decoding printed %r" % messages[:300])
    return found


def probe_all(path):
    """Streams (with a hash of the extradata), format and packets (with a hash of
    their bytes, their ticks and file positions) of path."""
    r = run(["ffprobe", "-v", "error", "-show_data_hash", "CRC32", "-show_entries",
             "packet=stream_index,pts,dts,duration,pos,pts_time,size,data_hash:"
             "stream=index,codec_type,time_base,duration,extradata_hash:"
             "stream_tags:format=duration:format_tags", "-of", "json", path])
    check(r.returncode == 0, "ffprobe failed on %s: %s" % (path, r.stderr))
    return json.loads(r.stdout)


# Boxes holding other boxes (stsd: after its entry count; an entry: after its
# fields, see SAMPLE_ENTRY_FIELDS), and the sizes of the fields before the boxes
# of a sample entry (video 78 bytes, sound 28, 3GPP/MP4 text and others 8).
CONTAINER_BOXES = {b"moov", b"trak", b"mdia", b"minf", b"stbl", b"dinf", b"edts", b"udta", b"tref", b"mvex",
                   b"moof", b"traf"}
SAMPLE_ENTRY_FIELDS = {b"mp4v": 78, b"avc1": 78, b"s263": 78, b"mp4a": 28, b"samr": 28, b"sawb": 28}
# Chunk tables and the media data: where the packets lie, which the order of the
# packets across streams decides (see box_differences).
CHUNK_BOXES = {"stco", "co64", "stsc", "mdat"}


def read_boxes(data, start=0, end=None, path=()):
    """The boxes of data[start:end] and those inside them, in file order: each
    (path of box types from the top, body bytes). Only the boxes above hold
    others; a sample entry's body is its fields, its boxes are listed after it."""
    end = len(data) if end is None else end
    boxes = []
    while start + 8 <= end:
        size, kind = int.from_bytes(data[start:start + 4], "big"), data[start + 4:start + 8]
        head = 8
        if size == 1:
            size, head = int.from_bytes(data[start + 8:start + 16], "big"), 16
        elif size == 0:
            size = end - start
        check(size >= head and start + size <= end, "box %r at %d has a bad size %d" % (kind, start, size))
        body_start, body_end, here = start + head, start + size, path + (kind.decode("latin-1"),)
        if kind in CONTAINER_BOXES:
            boxes.append((here, b""))
            boxes += read_boxes(data, body_start, body_end, here)
        elif kind == b"stsd":
            boxes.append((here, data[body_start:body_start + 8]))
            boxes += read_boxes(data, body_start + 8, body_end, here)
        elif kind in SAMPLE_ENTRY_FIELDS and len(path) and path[-1] == "stsd":
            fields = SAMPLE_ENTRY_FIELDS[kind]
            boxes.append((here, data[body_start:body_start + fields]))
            boxes += read_boxes(data, body_start + fields, body_end, here)
        else:
            boxes.append((here, data[body_start:body_end]))
        start = body_end
    return boxes


# Inputs whose AAC's nominal bit rate libavformat estimates while probing: with
# a decoder (ffmpeg's) from the decoded frames, without (our build has none)
# from the parser's, so the maxBitrate of esds and btrt (which take the larger
# of it and the average) may differ; everything else of them is compared.
ESTIMATED_BIT_RATE_INPUTS = {"h264_adts.ts"}
# Where those fields are: esds after its descriptor heads (4-byte lengths), btrt
# after bufferSizeDB.
MAX_BIT_RATE_FIELDS = {"esds": slice(22, 26), "btrt": slice(4, 8)}


def without_max_bit_rate(path, body):
    """body with the maxBitrate field of an AAC entry's esds or btrt zeroed."""
    field = MAX_BIT_RATE_FIELDS.get(path[-1]) if len(path) > 1 and path[-2] == "mp4a" else None
    if field is None:
        return body
    masked = bytearray(body)
    masked[field] = bytes(field.stop - field.start)
    return bytes(masked)


def box_differences(out, ref, options, same_packet_order, estimated_bit_rate=False):
    """How the box tree of out differs from ref's: the same boxes (types, nesting,
    order) with the same contents, but for the chunk tables and media data
    (CHUNK_BOXES) where the packets lie in another order across streams (the
    multiplexer interleaves by start time, ffmpeg by decode time and its own
    queue), and the free boxes a fragmented recording leaves where its fragments
    were, with its index after them (the top level is then not compared, nor the
    chunk tables)."""
    with open(out, "rb") as f:
        mine = read_boxes(f.read())
    with open(ref, "rb") as f:
        theirs = read_boxes(f.read())
    fragmented = "--fragment" in options
    skip = {"free"} | ({"mdat"} if fragmented else set())
    mine = [b for b in mine if b[0][0] not in skip]
    theirs = [b for b in theirs if b[0][0] not in skip]
    if fragmented:
        mine, theirs = sorted(mine, key=lambda b: b[0][0] != "ftyp"), sorted(theirs, key=lambda b: b[0][0] != "ftyp")
    tree = lambda boxes: ["/".join(p) for p, _ in boxes]
    if tree(mine) != tree(theirs):
        first = next((n for n, (a, b) in enumerate(zip(tree(mine), tree(theirs))) if a != b),
                     min(len(mine), len(theirs)))
        return ["box tree differs at box %d: %s, reference %s" %
                (first, tree(mine)[first:first + 3], tree(theirs)[first:first + 3])]
    free_chunks = fragmented or not same_packet_order
    found = []
    for (path, a), (_, b) in zip(mine, theirs):
        if path[-1] in CHUNK_BOXES and free_chunks or path[-1] == "mdat":
            continue
        if estimated_bit_rate:
            a, b = without_max_bit_rate(path, a), without_max_bit_rate(path, b)
        if a != b:
            at = next((n for n, (x, y) in enumerate(zip(a, b)) if x != y), min(len(a), len(b)))
            found.append("box %s: %d bytes, reference %d, first difference at byte %d (%s, reference %s)" %
                         ("/".join(path), len(a), len(b), at, a[at:at + 8].hex(), b[at:at + 8].hex()))
    return found


def packet_order(probe):
    """The streams of the packets in the order the file holds them."""
    return [p["stream_index"] for p in sorted(probe["packets"], key=lambda p: int(p["pos"]))]


def differences(out, ref, options=(), inputs=()):
    """How out differs from ref: packets (count, bytes, ticks: pts, dts and
    duration in the same time base), durations, tags, decoder configuration, the
    box tree (see box_differences); an empty list when it does not."""
    got, want = probe_all(out), probe_all(ref)
    found = []

    def near(a, b):
        return a is not None and b is not None and abs(float(a) - float(b)) <= TIME_TOLERANCE

    if not near(got["format"].get("duration"), want["format"].get("duration")):
        found.append("duration %s, reference %s" % (got["format"].get("duration"), want["format"].get("duration")))
    if got["format"].get("tags") != want["format"].get("tags"):
        found.append("tags %s, reference %s" % (got["format"].get("tags"), want["format"].get("tags")))
    if len(got["streams"]) != len(want["streams"]):
        return found + ["%d streams, reference %d" % (len(got["streams"]), len(want["streams"]))]
    for g, w in zip(got["streams"], want["streams"]):
        where = "stream %d (%s)" % (w["index"], w["codec_type"])
        for key in ("codec_type", "time_base", "extradata_hash", "tags"):
            if g.get(key) != w.get(key):
                found.append("%s: %s %s, reference %s" % (where, key, g.get(key), w.get(key)))
        if not near(g.get("duration"), w.get("duration")):
            found.append("%s: duration %s, reference %s" % (where, g.get("duration"), w.get("duration")))
        mine = [p for p in got["packets"] if p["stream_index"] == g["index"]]
        theirs = [p for p in want["packets"] if p["stream_index"] == w["index"]]
        if len(mine) != len(theirs):
            found.append("%s: %d packets, reference %d" % (where, len(mine), len(theirs)))
        ticks = lambda p: (p.get("pts"), p.get("dts"), p.get("duration"))
        for n, (p, q) in enumerate(zip(mine, theirs)):
            if p["data_hash"] != q["data_hash"] or ticks(p) != ticks(q):
                found.append("%s: packet %d has %s bytes at pts, dts, duration %s, reference %s at %s" %
                             (where, n, p["size"], ticks(p), q["size"], ticks(q)))
                break
    found += box_differences(out, ref, options, packet_order(got) == packet_order(want),
                             bool(ESTIMATED_BIT_RATE_INPUTS.intersection(inputs)))
    # A silent decode, or, where the reference itself is not decoded silently (B-frames
    # in AVI carry decode times only), the same complaints.
    mine, theirs = decode_messages(out), decode_messages(ref)
    if mine != theirs:
        found.append("decoding printed %r, the reference %r" % (mine[:300], theirs[:300]))
    return found


def decode_messages(path):
    """What decoding path prints, without the addresses of libav's objects."""
    r = run(["ffmpeg", "-v", "error", "-i", path, "-f", "null", "-"])
    return re.sub(r" @ 0x[0-9a-f]+", "", r.stderr) + ("" if r.returncode == 0 else "exit %d" % r.returncode)


class Case:
    def __init__(self, tool, media):
        self.tool = tool
        self.media = media
        self.work = tempfile.mkdtemp(prefix="tesselmux_e2e_")

    def close(self):
        shutil.rmtree(self.work, ignore_errors=True)

    def tesselmux(self, *args, timeout=None):
        return run([self.tool] + [self.input(a) for a in args], cwd=self.work, timeout=timeout)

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
        self.check_against_reference(inputs, self.out())

    def check_against_reference(self, inputs, out, strict=False):
        """out is ffmpeg's copy of the inputs' streams: durations, packets, tags."""
        ref = self.out("reference.mp4")
        make_reference(self.media, inputs, strict, ref)
        found = differences(out, ref, (), inputs)
        os.remove(ref)
        check(not found, "; ".join(found))

    def expect_error(self, args, message, timeout=None):
        r = self.tesselmux(*args, timeout=timeout)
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

    def matches_reference(self):
        # Every row of REFERENCE_CASES: the tool's MP4 against ffmpeg's copy (two
        # rows at a time: most of the time goes into starting ffmpeg and ffprobe).
        with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
            found = pool.map(self.reference_row, range(len(REFERENCE_CASES)))
        failures = [line for lines in found for line in lines]
        check(not failures, "\n  ".join([""] + failures))

    def reference_row(self, n):
        inputs, options, strict, ext = REFERENCE_CASES[n]
        out, ref = self.out("out%d.%s" % (n, ext)), self.out("ref%d.%s" % (n, ext))
        label = " ".join(inputs + options)
        try:
            r = self.tesselmux(*(list(inputs) + list(options) + ["-q", "-o", out]), timeout=30)
        except subprocess.TimeoutExpired:
            return ["%s: no end after 30 s" % label]
        if r.returncode != 0 or r.stderr:
            return ["%s: exit %d: %s" % (label, r.returncode, r.stderr.strip())]
        make_reference(self.media, inputs, strict, ref, options)
        return ["%s: %s" % (label, d) for d in differences(out, ref, options, inputs)]

    def bframes_in_avi(self):
        # Every row of BFRAME_CASES against ffmpeg's unpacked copy.
        failures = []
        for n, (inputs, options, extra) in enumerate(BFRAME_CASES):
            label = " ".join(inputs + options)
            out, ref = self.out("out%d.mp4" % n), self.out("ref%d.mp4" % n)
            r = self.tesselmux(*(list(inputs) + list(options) + ["-q", "-o", out]), timeout=30)
            if r.returncode != 0 or r.stderr:
                failures.append("%s: exit %d: %s" % (label, r.returncode, r.stderr.strip()))
                continue
            make_unpacked_reference(self.media, inputs, ref)
            rates = [s["avg_frame_rate"] for name in inputs for s in probe_streams(self.input(name))]
            failures += ["%s: %s" % (label, d) for d in bframe_differences(out, ref, rates, extra, self.work)]
        check(not failures, "\n  ".join([""] + failures))

    def memory_bounded_at_offsets(self):
        # Video 45 s before its audio, and after it (going on 45 s after the audio's
        # end): the tool's peak memory stays within 1.25 times ffmpeg's for the same
        # copy (ffmpeg's interleaving waits at most 10 s for a stream; so does the
        # source). Not the late video in pass-through mode: each frame after the
        # audio's end waits there 100 ms (see README).
        for name, options in (("noise_late_audio.mkv", []), ("noise_late_audio.mkv", ["--pass-through"]),
                              ("noise_late_video.mkv", [])):
            ref = self.out("reference.mp4")
            ffmpeg_peak = peak_memory(["ffmpeg", "-y", "-v", "error", "-i", self.input(name), "-c", "copy", ref])
            peak = peak_memory([self.tool, self.input(name)] + options + ["-q", "-o", self.out()], cwd=self.work)
            check(peak <= 1.25 * ffmpeg_peak, "%s %s: peak %.1f MB, ffmpeg's %.1f MB" %
                  (name, " ".join(options), peak / 1024.0, ffmpeg_peak / 1024.0))

    def run_ends_with_the_program(self):
        # run() returns when the program ends, with what it wrote, though a program
        # it started still holds its stdout and stderr (as the wineserver and Wine's
        # helper programs hold those of the Wine program that started them).
        try:
            r = run(["sh", "-c", "sleep 20 & echo $!; echo note >&2"], timeout=10)
        except subprocess.TimeoutExpired:
            raise CaseFailed("run() did not end with the program: it waited for the program's child")
        child = r.stdout.strip()
        if child.isdigit():
            os.kill(int(child), signal.SIGTERM)
        check(r.returncode == 0 and child.isdigit() and r.stderr == "note\n",
              "exit %d, stdout %r, stderr %r" % (r.returncode, r.stdout, r.stderr))

    def sample_stored_reference(self):
        r = self.tesselmux("--inspect", SAMPLE)
        check(r.returncode == 0 and r.stderr == "", "exit %d: %s" % (r.returncode, r.stderr))
        with open(SAMPLE_INSPECT) as f:
            want = f.read().splitlines()
        got = r.stdout.splitlines()
        for n, (g, w) in enumerate(zip(got, want)):
            check(g == w, "--inspect line %d: %r, stored %r" % (n + 1, g, w))
        check(len(got) == len(want), "--inspect printed %d lines, stored %d" % (len(got), len(want)))
        r = self.tesselmux("--json", SAMPLE)
        check(r.returncode == 0 and r.stderr == "", "exit %d: %s" % (r.returncode, r.stderr))
        digest = hashlib.sha256(r.stdout.replace("\r\n", "\n").encode()).hexdigest()
        check(digest == SAMPLE_JSON_SHA256, "--json has SHA-256 %s, stored %s" % (digest, SAMPLE_JSON_SHA256))

    def warning_for_unsupported_stream(self):
        # The stream left out is warned of; the MP4 is ffmpeg's copy of the others
        # (in MPEG-TS the AC-3 stream starts first: the others' start becomes 0).
        for name, stream, codec in WARNED_INPUTS:
            r = self.tesselmux(name, "-q", "-o", self.out())
            check(r.returncode == 0, "%s: exit %d: %s" % (name, r.returncode, r.stderr))
            lines = r.stderr.splitlines()
            check(len(lines) == 1 and name in lines[0] and "stream %d" % stream in lines[0] and codec in lines[0],
                  "warning: %r" % r.stderr)
            check_output(self.out(), expected_streams(self.media, [name]))
            self.check_against_reference([name], self.out())

    def error_private_kinds(self):
        # A kind the output's format does not hold: one line naming the extension
        # that does; H.264 without its parameter sets: one line naming the stream.
        # Nothing written.
        for inputs, name, message in ((["qcif.h263"], "out.mp4", "H.263, which a .mp4 file does not hold: name the "
                                       "output .3gp"),
                                      (["raw.aac", "nb.amr"], "out.mp4", "AMR, which a .mp4 file does not hold: "
                                       "name the output .3gp"),
                                      (["h264.mp4"], "out.m4a", "H.264, which a .m4a file does not hold: name the "
                                       "output .mp4"),
                                      (["tone.mp3"], "out.3gp", "MPEG audio, which a .3gp file does not hold: "
                                       "name the output .mp4"),
                                      ([NO_PARAMETER_SETS_264], "out.mp4", NO_PARAMETER_SETS_264 + " stream 0 is "
                                       "H.264 without its sequence and picture parameter sets")):
            self.expect_error(inputs + ["-q", "-o", self.out(name)], message)
            check(self.leftovers() == [], "files left: %s" % self.leftovers())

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
        # A directory in the output's place: found at the end, when the finished
        # file is renamed; the run ends with the error instead of waiting on.
        os.mkdir(self.out("a_dir.mp4"))
        try:
            self.expect_error(["xvid.avi", "-o", self.out("a_dir.mp4")], "cannot write", timeout=60)
        except subprocess.TimeoutExpired:
            raise CaseFailed("no end after 60 s with a directory as the output")
        check(self.leftovers() == ["a_dir.mp4", "plain_file"], "files left: %s" % self.leftovers())

    def output_checks(self):
        # The output is an input (by name, hard link or symbolic link), a FIFO, a
        # character device or standard output: one error line, nothing written,
        # the input and the FIFO as they were.
        source = self.out("in.avi")
        shutil.copy(self.input("xvid.avi"), source)
        with open(source, "rb") as f:
            digest = hashlib.sha256(f.read()).hexdigest()
        os.link(source, self.out("hard.avi"))
        os.symlink("in.avi", self.out("sym.mp4"))
        os.mkfifo(self.out("fifo.mp4"))
        seek_back = "needs an output mode that does not seek back"
        for output, message in ((source, "the output %s is the input %s" % (source, source)),
                                (self.out("hard.avi"), "is the input " + source),
                                (self.out("sym.mp4"), "the output %s is the input %s" % (self.out("sym.mp4"), source)),
                                (self.out("fifo.mp4"), seek_back), ("/dev/null", seek_back), ("-", seek_back)):
            self.expect_error([source, "-q", "-o", output], message)
        with open(source, "rb") as f:
            check(hashlib.sha256(f.read()).hexdigest() == digest, "the input changed")
        check(stat.S_ISFIFO(os.lstat(self.out("fifo.mp4")).st_mode), "the FIFO was replaced")
        check(stat.S_ISCHR(os.stat("/dev/null").st_mode), "/dev/null was replaced")
        check(self.leftovers() == ["fifo.mp4", "hard.avi", "in.avi", "sym.mp4"], "files left: %s" % self.leftovers())

    def output_through_link_and_long_name(self):
        # A symbolic link as the output: its target (in another folder) gets the MP4,
        # written beside it, and the link stays. A name of 255 bytes is written too.
        os.mkdir(self.out("sub"))
        os.symlink("sub/real.mp4", self.out("link.mp4"))
        long_name = "a" * 251 + ".mp4"
        for output in ("link.mp4", long_name):
            r = self.tesselmux("xvid.avi", "-q", "-o", output)
            check(r.returncode == 0 and r.stderr == "", "-o %s...: exit %d: %s" % (output[:20], r.returncode, r.stderr))
        check(os.readlink(self.out("link.mp4")) == "sub/real.mp4", "the link was replaced")
        check(os.listdir(self.out("sub")) == ["real.mp4"], "beside the target: %s" % os.listdir(self.out("sub")))
        check(self.leftovers() == sorted([long_name, "link.mp4", "sub"]), "files left: %s" % self.leftovers())
        for output in (self.out("sub/real.mp4"), self.out(long_name)):
            check_output(output, expected_streams(self.media, ["xvid.avi"]))

    def error_read_names_the_cause(self):
        # libavformat's own words, not its bare result ("Invalid argument"): while
        # opening, and on the source's streaming thread (the fragments are read on
        # a pipe, so the bad one is met only while streaming).
        id3_only = self.out("id3_only.mp3")
        with open(id3_only, "wb") as f:
            f.write(b"ID3\x03\x00\x00\x00\x00\x10\x00")  # a tag of 2048 bytes, and no more
        self.expect_error([id3_only, "-o", self.out()], "id3_only.mp3: Failed to read frame size: Could not seek to 1026")
        with open(os.path.join(self.media, BAD_FRAGMENT_MP4), "rb") as f:
            r = run([self.tool, "pipe:0", "-q", "-o", self.out()], stdin=f, cwd=self.work)
        check(r.returncode == 1 and r.stderr == "tesselmux: error: cannot read pipe:0: trun track id unknown, "
              "no tfhd was found\n", "exit %d: %r" % (r.returncode, r.stderr))
        check(self.leftovers() == ["id3_only.mp3"], "files left: %s" % self.leftovers())

    def error_standard_output_unwritable(self):
        # --inspect and --json to a full device, a closed standard output and a pipe
        # closed at once (SIGPIPE ignored): the write error, not what stopping the
        # graph then makes the sources say. Each twice: the other line came from
        # thread timing.
        def closed_stdout():
            os.close(1)

        def ignore_sigpipe():
            signal.signal(signal.SIGPIPE, signal.SIG_IGN)

        for option in ("--inspect", "--json"):
            for attempt in range(2):
                with open("/dev/full", "w") as full:
                    r = subprocess.run([self.tool, option, SAMPLE], stdout=full, stderr=subprocess.PIPE, text=True)
                self.check_write_error(r, option + " >/dev/full")
                r = subprocess.run([self.tool, option, SAMPLE], stdout=None, stderr=subprocess.PIPE, text=True,
                                   preexec_fn=closed_stdout)
                self.check_write_error(r, option + " >&-")
                reader, writer = os.pipe()
                os.close(reader)
                r = subprocess.run([self.tool, option, SAMPLE], stdout=writer, stderr=subprocess.PIPE, text=True,
                                   preexec_fn=ignore_sigpipe)
                os.close(writer)
                self.check_write_error(r, option + " | (closed)")

    def check_write_error(self, r, label):
        check(r.returncode == 1 and r.stderr == "tesselmux: error: cannot write to standard output\n",
              "%s: exit %d: %r" % (label, r.returncode, r.stderr))

    def interrupt_while_making_the_temporary_file(self):
        # The temporary name made a FIFO beforehand (the shell's pid is the tool's
        # after exec): opening it blocks, so the signal comes while the file is made.
        # SIGINT removes it and ends the run by the signal; with SIGHUP ignored by
        # the caller (nohup) a SIGHUP changes nothing, and a SIGTERM then removes it.
        script = 'mkfifo ".out.mp4.$$.part" && exec "$0" "$1" -q -o out.mp4'
        for signals, ignored in (([signal.SIGINT], None), ([signal.SIGHUP, signal.SIGTERM], signal.SIGHUP)):
            def preexec():
                if ignored:
                    signal.signal(ignored, signal.SIG_IGN)
            p = subprocess.Popen(["sh", "-c", script, self.tool, self.input("xvid.avi")], cwd=self.work,
                                 stderr=subprocess.DEVNULL, preexec_fn=preexec)
            try:
                check(self.wait_in_fifo_open(p.pid), "the tool did not come to open its temporary file")
                for sig in signals:
                    p.send_signal(sig)
                    if sig == ignored:
                        check(not self.ended_within(p, 0.3), "the ignored signal %d ended the run" % sig)
                check(self.ended_within(p, 10), "no end after the signal")
            finally:
                if p.poll() is None:
                    p.kill()
                    p.wait()
            check(p.returncode == -signals[-1], "exit %d, not by signal %d" % (p.returncode, signals[-1]))
            check(self.leftovers() == [], "files left: %s" % self.leftovers())

    def fragments_survive_a_kill(self):
        # The input comes on a pipe: the first 60% at once, then nothing, so the run
        # is mid-recording. Once the tool has written what it can, SIGKILL leaves
        # the temporary file, which decodes cleanly up to within one fragment (1 s)
        # of the video fed (and no further); SIGINT leaves nothing.
        name = "keyframes_20s.ts"
        with open(self.input(name), "rb") as f:
            data = f.read()
        cut = len(data) * 6 // 10
        r = run(["ffprobe", "-v", "error", "-select_streams", "0", "-show_entries", "packet=pts_time,pos",
                 "-of", "json", self.input(name)])
        packets = [(float(p["pts_time"]), int(p["pos"])) for p in json.loads(r.stdout)["packets"] if "pos" in p]
        start = packets[0][0]
        # A packet is complete once the next one has begun.
        fed = max(t for (t, pos), (_, following) in zip(packets, packets[1:]) if following < cut) - start
        for sig in (signal.SIGKILL, signal.SIGINT):
            reader, writer = os.pipe()
            p = subprocess.Popen([self.tool, "pipe:0", "-q", "--fragment", "1", "-o", "out.mp4"], stdin=reader,
                                 cwd=self.work, stderr=subprocess.DEVNULL)
            os.close(reader)
            try:
                os.write(writer, data[:cut])
                part = ".out.mp4.%d.part" % p.pid
                check(self.settled(self.out(part), 20), "the temporary file %s did not settle: %s" %
                      (part, self.leftovers()))
                p.send_signal(sig)
                check(self.ended_within(p, 10), "no end after signal %d" % sig)
            finally:
                os.close(writer)
                if p.poll() is None:
                    p.kill()
                    p.wait()
            check(p.returncode == -sig, "exit %d, not by signal %d" % (p.returncode, sig))
            if sig == signal.SIGINT:
                check(self.leftovers() == [], "files left after SIGINT: %s" % self.leftovers())
                continue
            check(self.leftovers() == [part], "files left after SIGKILL: %s" % self.leftovers())
            r = run(["ffprobe", "-v", "error", "-select_streams", "0", "-show_entries", "packet=pts_time",
                     "-of", "json", self.out(part)])
            check(r.returncode == 0, "ffprobe failed on the left file: " + r.stderr)
            times = [float(q["pts_time"]) for q in json.loads(r.stdout)["packets"]]
            check(times and fed - 1.0 - 0.2 <= max(times) <= fed,
                  "video up to %s s in the left file, %.2f s fed" % (max(times) if times else None, fed))
            messages = decode_messages(self.out(part))
            check(messages == "", "decoding the left file printed: " + messages)
            os.remove(self.out(part))

    @staticmethod
    def settled(path, seconds):
        """True once path exists and its size has not changed for 1 s (within seconds)."""
        last, since = None, time.monotonic()
        deadline = since + seconds
        while time.monotonic() < deadline:
            size = os.path.getsize(path) if os.path.exists(path) else None
            if size != last:
                last, since = size, time.monotonic()
            elif size and time.monotonic() - since >= 1.0:
                return True
            time.sleep(0.05)
        return False

    @staticmethod
    def wait_in_fifo_open(pid):
        """True once process pid waits in the opening of a FIFO (within 10 s)."""
        for _ in range(1000):
            try:
                with open("/proc/%d/wchan" % pid) as f:
                    if f.read().strip() == "wait_for_partner":
                        return True
            except OSError:
                return False
            time.sleep(0.01)
        return False

    @staticmethod
    def ended_within(p, seconds):
        try:
            p.wait(timeout=seconds)
            return True
        except subprocess.TimeoutExpired:
            return False

    def readme_sample(self):
        # The README's example: the sample the repository ships.
        sample = SAMPLE
        r = run([self.tool, sample, "-q", "-o", self.out()])
        check(r.returncode == 0 and r.stderr == "", "exit %d: %s" % (r.returncode, r.stderr))
        expected = [s for s in probe_streams(sample)]
        check([s["codec_type"] for s in expected] == ["video", "audio"], "the sample has video and audio")
        check_output(self.out(), expected)
        self.check_against_reference([sample], self.out())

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
        for option in ("-o", "--pass-through", "--fragment", "--faststart", "--inspect", "--json", "-q", "--version",
                       "--help"):
            check(option in r.stdout, "help lacks " + option)
        for words in ("Timestamps:", "Tags:"):
            check(words in r.stdout, "help does not say how it treats " + words)
        r = self.tesselmux("--version")
        check(r.returncode == 0 and r.stdout.startswith("tesselmux ") and len(r.stdout.strip()) > 10,
              "version: %r" % r.stdout)


def avi_chunks(data, start, end):
    """(fourcc, payload offset, size) of the RIFF chunks in data[start:end]."""
    at = start
    while at + 8 <= end:
        fourcc, size = data[at:at + 4], struct.unpack("<I", data[at + 4:at + 8])[0]
        yield fourcc, at + 8, size
        at += 8 + size + (size & 1)


def read_avi_video(path):
    """The headers (avih, strh, strf) of an AVI with one video stream, its frames
    and their key-frame flags."""
    with open(path, "rb") as f:
        data = f.read()
    avi = {"frames": [], "keys": []}

    def walk(start, end):
        for fourcc, at, size in avi_chunks(data, start, end):
            if fourcc == b"LIST" and data[at:at + 4] == b"movi":
                avi["frames"] += [data[p:p + s] for c, p, s in avi_chunks(data, at + 4, at + size) if c == b"00dc"]
            elif fourcc == b"LIST":
                walk(at + 4, at + size)
            elif fourcc in (b"avih", b"strh", b"strf"):
                avi[fourcc] = bytearray(data[at:at + size])
            elif fourcc == b"idx1":
                entries = [data[p:p + 16] for p in range(at, at + size, 16)]
                avi["keys"] = [struct.unpack("<I", e[4:8])[0] & 0x10 != 0 for e in entries if e[:4] == b"00dc"]
    walk(12, len(data))
    check(len(avi["frames"]) == len(avi["keys"]), "%s: frames and index disagree" % path)
    return avi


def riff_chunk(fourcc, payload):
    return fourcc + struct.pack("<I", len(payload)) + payload + (b"\0" if len(payload) & 1 else b"")


def write_avi_video(path, avi, frames, keys):
    """An AVI with the headers of avi and the frames (an index, no OpenDML)."""
    struct.pack_into("<I", avi[b"avih"], 16, len(frames))  # dwTotalFrames
    struct.pack_into("<I", avi[b"strh"], 32, len(frames))  # dwLength
    strl = b"strl" + riff_chunk(b"strh", bytes(avi[b"strh"])) + riff_chunk(b"strf", bytes(avi[b"strf"]))
    hdrl = b"hdrl" + riff_chunk(b"avih", bytes(avi[b"avih"])) + riff_chunk(b"LIST", strl)
    movi, index = b"movi", b""
    for frame, key in zip(frames, keys):
        index += b"00dc" + struct.pack("<III", 0x10 if key else 0, len(movi), len(frame))
        movi += riff_chunk(b"00dc", frame)
    body = b"AVI " + riff_chunk(b"LIST", hdrl) + riff_chunk(b"LIST", movi) + riff_chunk(b"idx1", index)
    with open(path, "wb") as f:
        f.write(riff_chunk(b"RIFF", body))


VOP = b"\0\0\1\xb6"


def vop_type(frame):
    """The coding type of the frame's first VOP: 0 I, 1 P, 2 B."""
    return frame[frame.index(VOP) + 4] >> 6


def n_vop(frame, increment_bits):
    """An N-VOP at the time of the frame's first VOP: a P-VOP header with its
    modulo_time_base and vop_time_increment, vop_coded 0 and stuffing."""
    at = frame.index(VOP) + 4
    bits = "".join(format(b, "08b") for b in frame[at:at + 8])[2:]
    modulo = bits[:bits.index("0") + 1]
    increment = bits[len(modulo) + 1:len(modulo) + 1 + increment_bits]
    header = "01" + modulo + "1" + increment + "1" + "0"
    header += "0" + "1" * (-(len(header) + 1) % 8)
    return VOP + int(header, 2).to_bytes(len(header) // 8, "big")


def pack_bframes(frames, keys, increment_bits):
    """The frames (in decode order) packed as DivX 5 packs them."""
    packed = []
    i = 0
    while i < len(frames):
        j = i + 1
        while j < len(frames) and vop_type(frames[j]) == 2:
            j += 1
        if j == i + 1:
            packed.append((frames[i], keys[i]))
        else:
            packed.append((frames[i] + frames[i + 1], keys[i]))
            packed += [(frame, False) for frame in frames[i + 2:j]]
            packed.append((n_vop(frames[i], increment_bits), False))
        i = j
    first = packed[0][0]
    at = first.index(VOP)
    packed[0] = (first[:at] + b"\0\0\1\xb2" + DIVX_USER_DATA + first[at:], packed[0][1])
    return [f for f, _ in packed], [k for _, k in packed]


def make_media(media):
    os.makedirs(media, exist_ok=True)
    for name, args in MEDIA.items():
        r = run(["ffmpeg", "-y", "-v", "error"] + args + [os.path.join(media, name)])
        check(r.returncode == 0, "ffmpeg could not make %s: %s" % (name, r.stderr))
    tone = os.path.join(media, "amrtone")
    r = run(["cc", "-std=c99", "-D_DEFAULT_SOURCE", "-o", tone, AMR_TONE, "-lopencore-amrnb", "-lvo-amrwbenc", "-lm"])
    check(r.returncode == 0, "cannot build amrtone (scripts/install-deps installs the AMR encoders): " + r.stderr)
    for name, args in AMR_MEDIA.items():
        r = run([tone] + args + [os.path.join(media, name)])
        check(r.returncode == 0, "amrtone could not make %s: %s" % (name, r.stderr))
    with open(os.path.join(media, "raw.m4v"), "rb") as f:
        raw = f.read()
    headless = os.path.join(media, "vol_only.m4v")
    with open(headless, "wb") as f:
        f.write(raw[raw.index(b"\x00\x00\x01\x00"):])  # from the visual object on
    r = run(["ffmpeg", "-y", "-v", "error", "-i", headless, "-c", "copy", "-vtag", "XVID",
             os.path.join(media, VOL_ONLY_AVI)])
    check(r.returncode == 0, "ffmpeg could not make %s: %s" % (VOL_ONLY_AVI, r.stderr))
    with open(os.path.join(media, "raw.264"), "rb") as f:
        units = f.read().split(b"\x00\x00\x01")
    with open(os.path.join(media, NO_PARAMETER_SETS_264), "wb") as f:
        f.write(b"\x00\x00\x01".join(u for u in units if not u or u[0] & 0x1F not in (7, 8)))
    with open(os.path.join(media, "fragments.mp4"), "rb") as f:
        fragments = bytearray(f.read())
    at = fragments.rindex(b"tfhd") + 8  # after the box type, version and flags
    fragments[at:at + 4] = (99).to_bytes(4, "big")
    with open(os.path.join(media, BAD_FRAGMENT_MP4), "wb") as f:
        f.write(fragments)
    for name, (source, increment_bits, cut) in PACKED.items():
        avi = read_avi_video(os.path.join(media, source))
        frames, keys = pack_bframes(avi["frames"], avi["keys"], increment_bits)
        if cut:
            last_pair = max(n for n, frame in enumerate(frames) if frame.count(VOP) == 2)
            frames, keys = frames[:last_pair + 1], keys[:last_pair + 1]
        write_avi_video(os.path.join(media, name), avi, frames, keys)
    with open(os.path.join(media, CHAPTERS_METADATA), "w") as f:
        f.write(CHAPTERS_TEXT)
    for name, args in COPIES.items():
        args = [a.replace("{media}", media) for a in args]
        r = run(["ffmpeg", "-y", "-v", "error"] + args + [os.path.join(media, name)])
        check(r.returncode == 0, "ffmpeg could not make %s: %s" % (name, r.stderr))
    for name, parts in JOINED.items():
        with open(os.path.join(media, name), "wb") as joined:
            for part in parts:
                with open(os.path.join(media, part), "rb") as f:
                    joined.write(f.read())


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
