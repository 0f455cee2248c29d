#!/usr/bin/env python3
"""Writes the recording fuzzer's seeds, one recording file a file, into
tests/fuzz/recording-corpus/.

The replay test reads the names: a recording named accepted-* is read to its end and replayed
without a fault, refused-* is refused, by the reader or by the replay. Run it again after
changing a seed; the files are checked in so that the replays need no Python.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "recording-corpus")


def osc_string(text):
    data = text.encode() + b"\0"
    return data + b"\0" * (-len(data) % 4)


def message(address, *values):
    tags = ","
    body = b""
    for value in values:
        if isinstance(value, int):
            tags += "i"
            body += struct.pack(">i", value)
        elif isinstance(value, float):
            tags += "f"
            body += struct.pack(">f", value)
        else:
            tags += "s"
            body += osc_string(value)
    return osc_string(address) + osc_string(tags) + body


def bundle(*elements):
    data = b"#bundle\0" + struct.pack(">Q", 1)
    for element in elements:
        data += struct.pack(">I", len(element)) + element
    return data


def framed(packet):
    return struct.pack(">I", len(packet)) + packet


def header(seed=42, width=320, height=240, version=1):
    return framed(message("/embertrail/recording", version, seed, width, height))


def frame(number, pointer=(), messages=()):
    elements = [message("/embertrail/frame", number, len(pointer))]
    elements += [message("/embertrail/pointer", *event) for event in pointer]
    elements += list(messages)
    return framed(bundle(*elements))


def end(frames):
    return framed(message("/embertrail/end", frames))


CURSOR = message("/tuio/2Dcur", "set", 7, 0.5, 0.25, 0.0, 0.0, 0.0)
TILT = message("/msaremote/accelerometer", 0.01, -0.02, 0.5)
CLEAR = message("/embertrail/clear")
KINDS = message("/any/kinds", -2147483648, 0.1, "text")
DRAG = [("press", 10, 10, 0), ("drag", 20, 15, 0), ("drag", 30, 20, 0), ("release", 30, 20, 0)]

EVERY_KIND = (header() + frame(1, messages=[CURSOR]) + frame(3, pointer=DRAG) +
              frame(4, messages=[TILT, KINDS]) + frame(6, messages=[CLEAR, CURSOR]) + end(9))

SEEDS = {
    "accepted-every-kind": EVERY_KIND,
    "accepted-header-only": header(),
    "accepted-no-end": EVERY_KIND[:-len(end(9))],
    "accepted-flood-in-one-frame": header() + frame(0, messages=[CURSOR] * 500) + end(2),
    "accepted-frame-after-many-empty": header() + frame(40, messages=[CURSOR]) + end(50),
    "refused-empty": b"",
    "refused-foreign": b"\x89PNG\r\n\x1a\n\0\0\0\rIHDR",
    "refused-version-2": header(version=2) + end(1),
    "refused-window-0": header(width=0),
    "refused-truncated-frame": EVERY_KIND[:len(header()) + 30],
    "refused-garbled-bundle": EVERY_KIND.replace(b"#bundle", b"#bungle", 1),
    "refused-frames-out-of-order": header() + frame(5) + frame(3) + end(9),
    "refused-after-end": header() + end(2) + frame(3),
    "refused-nested-bundle": header() + framed(bundle(message("/embertrail/frame", 1, 0),
                                                      bundle(CURSOR))),
    "refused-pointer-count-too-large": header() + framed(bundle(message("/embertrail/frame", 1, 9))),
    "refused-huge-size": header() + struct.pack(">I", 0x7FFFFFFC) + b"\0" * 64,
    "refused-double-argument": header() + framed(bundle(
        message("/embertrail/frame", 1, 0),
        osc_string("/msaremote/accelerometer") + osc_string(",d") + struct.pack(">d", 0.5))),
}


def main():
    os.makedirs(CORPUS, exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(CORPUS, name), "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main()
