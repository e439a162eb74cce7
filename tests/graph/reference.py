#!/usr/bin/env python3
"""Derives the stored references of mux_graph_test.cpp from its sample lists and
the stream's framing rules, without any of the multiplexer's code:

    python3 tests/graph/reference.py

prints the track table (hex), each input's packet digest and the queued
stream's digest. A packet is the stream id, a zero byte, the time value
T = rate * start / 10^7 twice (signed 64-bit little endian; every input here has
the time block), then the sample's bytes. The digest is FNV-1a (64-bit) over the
packets one after another. The configurations are the bytes the multiplexer
gives each track; the video one is checked here for the fields that matter (the
layer's time resolution, width and height).
"""
import struct

# (stream id, type, rate, width, height, configuration, count, step, payload)
VOS_VO_VOL = bytes.fromhex("000001b003000001b509000001000000012000c888b0d450b042414103")
INPUTS = [
    (1, 0, 25000, 352, 288, VOS_VO_VOL, 10, 400000, 700),   # XVID, 25 frames/s
    (2, 8, 44100, 0, 0, bytes.fromhex("ea1600"), 15, 261224, 417),  # MPEG-1 Layer II
    (3, 1, 8000, 0, 0, bytes.fromhex("1122"), 8, 500000, 33),  # private audio kind 1, timed
]


def fnv1a(data, h=14695981039346656037):
    for b in data:
        h = ((h ^ b) * 1099511628211) & 0xFFFFFFFFFFFFFFFF
    return h


def bits(data, start, count):
    value = int.from_bytes(data, "big")
    return (value >> (len(data) * 8 - start - count)) & ((1 << count) - 1)


def check_video_layer(config, rate, width, height):
    """The layer after its start code 00 00 01 20: time resolution, width, height."""
    layer = config[config.index(b"\x00\x00\x01\x20") + 4:]
    # random_accessible_vol 1, type 8, is_object_layer_identifier 1, verid 4,
    # priority 3, aspect 4, vol_control 1, shape 2, marker 1 = 25 bits.
    assert bits(layer, 25, 16) == rate & 0xFFFF, "time resolution"
    # marker 1, fixed_vop_rate 1, marker 1, then width 13, marker 1, height 13.
    assert bits(layer, 44, 13) == width, "width"
    assert bits(layer, 58, 13) == height, "height"


def packets(index, stream_id, rate, count, step, payload):
    for n in range(count):
        start = n * step
        t = rate * start // 10**7
        body = bytes((index * 31 + n * 7 + k) & 0xFF for k in range(payload))
        yield start, bytes([stream_id, 0]) + struct.pack("<qq", t, t) + body


def main():
    table = bytes([len(INPUTS)])
    for sid, kind, rate, width, height, config, *_ in INPUTS:
        table += struct.pack("<BBIIII", sid, kind, rate, width, height, len(config)) + config
    check_video_layer(VOS_VO_VOL, 25000, 352, 288)
    print("table  ", table.hex())
    merged = []
    for index, (sid, _, rate, _, _, _, count, step, payload) in enumerate(INPUTS):
        digest = 14695981039346656037
        for start, packet in packets(index, sid, rate, count, step, payload):
            digest = fnv1a(packet, digest)
            merged.append((start, index, packet))
        print("input%d  %016x" % (index + 1, digest))
    digest = 14695981039346656037
    for _, _, packet in sorted(merged, key=lambda p: (p[0], p[1])):
        digest = fnv1a(packet, digest)
    print("queued  %016x" % digest)


if __name__ == "__main__":
    main()
