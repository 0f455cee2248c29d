#!/usr/bin/env python3
"""Writes the fuzzers' seed corpora, one input a file: tests/fuzz/corpus/ holds one datagram
a file for the packet target, tests/fuzz/stream-corpus/ streams of datagrams, updates, redraws
and presses for the stream target.

The replay tests read the names: a datagram named malformed-* or unsupported-* must leave the
scene untouched, tuio-* must lay trail points, tilt-* must set the tilt; a stream named frames-*
must draw and keep trail points, mixed-* keep its good datagrams' effects among bad ones,
backlog-* drain a backlog of a thousand messages or more, full-* reach the queue's bound and
take messages again afterwards, leftover-* end with messages queued. Run it again after changing
a seed; the files are checked in so that the replays need no Python.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "corpus")
STREAM_CORPUS = os.path.join(HERE, "stream-corpus")


def osc_string(text):
    data = text.encode() + b"\0"
    return data + b"\0" * (-len(data) % 4)


def argument(value):
    if isinstance(value, bytes):  # a raw argument: its type tag, then its bytes
        return value[:1].decode(), value[1:]
    if isinstance(value, bool):
        return ("T" if value else "F"), b""
    if isinstance(value, int):
        return "i", struct.pack(">i", value)
    if isinstance(value, float):
        return "f", struct.pack(">f", value)
    return "s", osc_string(value)


def message(address, *values):
    tags = ","
    body = b""
    for value in values:
        tag, data = argument(value)
        tags += tag
        body += data
    return osc_string(address) + osc_string(tags) + body


def bundle(*elements, time_tag=1):
    data = osc_string("#bundle") + struct.pack(">Q", time_tag)
    for element in elements:
        data += struct.pack(">I", len(element)) + element
    return data


def raw_bundle(*sized_elements):
    """A bundle whose element sizes are given, not measured."""
    data = osc_string("#bundle") + struct.pack(">Q", 1)
    for size, element in sized_elements:
        data += struct.pack(">I", size) + element
    return data


ACCEL = "/msaremote/accelerometer"
TUIO = "/tuio/2Dcur"


def tuio_set(cursor, x, y):
    return message(TUIO, "set", cursor, x, y, 0.0, 0.0, 0.0)


def largest_packet():
    """A well-formed accelerometer message of exactly 4096 bytes: three floats, then padding
    floats that the drain never reads."""
    head = osc_string(ACCEL)
    count = 3
    while True:
        size = len(head) + len(osc_string("," + "f" * count)) + 4 * count
        if size == 4096:
            break
        if size > 4096:
            raise SystemExit("no float count gives 4096 bytes")
        count += 1
    return message(ACCEL, 0.1, 0.2, 0.3, *([0.5] * (count - 3)))


def largest_bundle():
    """A bundle of TUIO "set" messages filling 4096 bytes exactly, the last one stretched by a
    string argument."""
    elements = []
    while len(bundle(*elements, tuio_set(len(elements), 0.5, 0.5))) <= 4096 - 64:
        elements.append(tuio_set(len(elements), 0.01 * len(elements), 0.5))
    for length in range(0, 128):
        last = message(TUIO, "set", 99, 0.5, 0.5, 0.0, 0.0, 0.0, "x" * length)
        if len(bundle(*elements, last)) == 4096:
            return bundle(*elements, last)
    raise SystemExit("no padding gives a 4096-byte bundle")


good_accel = message(ACCEL, 0.25, -0.5, 0.75)

SEEDS = {
    # Messages the drain acts on.
    "tilt-accelerometer": good_accel,
    "tilt-accelerometer-one-float": message(ACCEL, 0.3),
    "tilt-accelerometer-int32": message(ACCEL, 1, 2, 3),
    "tilt-accelerometer-four-values": message(ACCEL, 0.1, 0.2, 0.3, 0.4),
    "tilt-accelerometer-string-then-float": message(ACCEL, "up", 0.5, 0.5),
    "accepted-accelerometer-no-arguments": message(ACCEL),
    "tuio-set": tuio_set(7, 0.5, 0.25),
    "tuio-set-negative": tuio_set(1, -0.002, 1.5),
    "tuio-set-huge-coordinates": tuio_set(2, 3.0e38, -3.0e38),
    "tuio-set-not-a-number": message(TUIO, "set", 3, b"f\x7f\xc0\x00\x00", b"f\xff\x80\x00\x00",
                                     0.0, 0.0, 0.0),
    "tuio-four-floats": message(TUIO, 1.0, 2.0, 0.5, 0.5),
    "ignored-tuio-alive-ids": message(TUIO, "alive", 3, 5, 9),
    "ignored-tuio-fseq": message(TUIO, "fseq", 12),
    "ignored-tuio-three-arguments": message(TUIO, "set", 1, 0.5),
    "ignored-other-address": message("/tuio/2Dobj", "set", 1, 2, 0.5, 0.5, 0.0),
    "ignored-other-address-case": message("/TUIO/2dcur", "set", 1, 0.5, 0.5, 0.0, 0.0, 0.0),
    "ignored-other-address-wildcard": message("/tuio/*", "set", 1, 0.5, 0.5, 0.0, 0.0, 0.0),
    "ignored-other-address-trailing-slash": message(ACCEL + "/", 0.1, 0.2, 0.3),
    "ignored-other-address-empty": message("", 0.1),
    # Bundles.
    "tuio-frame": bundle(
        message(TUIO, "source", "tracker@127.0.0.1"),
        message(TUIO, "alive", 1, 2),
        tuio_set(1, 0.25, 0.25),
        tuio_set(2, 0.75, 0.5),
        message(TUIO, "fseq", 41),
    ),
    "tuio-nested-bundles": bundle(tuio_set(1, 0.1, 0.1),
                                  bundle(tuio_set(2, 0.2, 0.2), bundle(tuio_set(3, 0.3, 0.3))),
                                  good_accel),
    "tuio-future-time-tag": bundle(tuio_set(4, 0.4, 0.4), time_tag=0xFFFFFFFF00000000),
    "ignored-bundle-empty": bundle(),
    "ignored-bundle-of-empty-bundles": bundle(bundle(), bundle(bundle())),
    "tilt-largest-message": largest_packet(),
    "tuio-largest-bundle": largest_bundle(),
    # Well formed, with argument types the message record cannot hold.
    "unsupported-blob": message(ACCEL, b"b" + struct.pack(">I", 3) + b"abc\0"),
    "unsupported-double": message(ACCEL, b"d" + struct.pack(">d", 0.5), 0.1, 0.2),
    "unsupported-int64-timetag": message(ACCEL, b"h" + struct.pack(">q", 1),
                                         b"t" + struct.pack(">Q", 1)),
    "unsupported-bool-nil-impulse": message(ACCEL, True, False, b"N", b"I", 0.1),
    "unsupported-char-colour-midi-symbol": message(TUIO, b"c\0\0\0A", b"r\1\2\3\4", b"m\0\x90\x40\x7f",
                                                   b"S" + osc_string("sym")),
    "unsupported-array": message(ACCEL, b"[", 0.1, b"]"),
    "unsupported-blob-size-huge": message(ACCEL, b"b" + struct.pack(">I", 0xFFFFFFF0) + b"abcd"),
    # Each malformed kind.
    "malformed-empty": b"",
    "malformed-length-not-multiple-of-four": good_accel + b"\0\0",
    "malformed-one-byte": b"/",
    "malformed-unterminated-address": b"/msaremote/accel",
    "malformed-no-type-tags": osc_string(ACCEL),
    "malformed-type-tags-without-comma": osc_string(ACCEL) + osc_string("fff") + b"\0" * 12,
    "malformed-unterminated-type-tags": osc_string(ACCEL) + b",fff",
    "malformed-arguments-past-end": message(ACCEL, 0.1, 0.2, 0.3)[:-4],
    "malformed-unterminated-string-argument": osc_string(TUIO) + osc_string(",s") + b"seta",
    "malformed-unknown-type-tag": message(ACCEL, b"x\0\0\0\0", 0.1),
    "malformed-padding-not-nul": osc_string(ACCEL)[:-1] + b"x" + osc_string(",f") + b"\0" * 4,
    "malformed-bundle-short-header": b"#bundle\0",
    "malformed-bundle-wrong-tag": b"#bundlx\0" + struct.pack(">Q", 1),
    "malformed-bundle-element-size-zero": raw_bundle((0, b"")),
    "malformed-bundle-element-size-too-large": raw_bundle((64, good_accel)),
    "malformed-bundle-element-size-wraps": raw_bundle((0xFFFFFFFC, good_accel)),
    "malformed-bundle-element-size-not-multiple-of-four": raw_bundle((len(good_accel) - 2,
                                                                      good_accel)),
    "malformed-bundle-truncated-size": bundle(good_accel) + b"\0\0",
    "malformed-bundle-bad-element-after-good": bundle(good_accel, b"/bad"),
    "malformed-nested-bundle-bad-size": bundle(tuio_set(1, 0.5, 0.5),
                                               raw_bundle((0xFFFFFFFC, good_accel))),
    "malformed-oversize-datagram": message(ACCEL, *([0.5] * 1500)),
    "malformed-random-bytes": bytes((i * 37 + 11) % 256 for i in range(64)),
}


# The stream target's steps (osc_stream_target.h): a control byte, and for a datagram its
# 16-bit big-endian length and bytes.
def datagram(data, sender=0):
    return bytes([8 * sender]) + struct.pack(">H", len(data)) + data


def again(times):
    """The last datagram fed again, 1 + 8k times for k from 0 to 31."""
    assert (times - 1) % 8 == 0 and 1 <= times <= 249, times
    return bytes([8 * ((times - 1) // 8) + 1])


UPDATE = b"\x02"
DRAW = b"\x03"
PRESS = b"\x04"
FRAME = b"\x05"  # an update, then a redraw


def filled_bundle(element):
    """A bundle holding as many copies of the element as fit in 4096 bytes."""
    elements = []
    while len(bundle(*elements, element)) <= 4096:
        elements.append(element)
    return bundle(*elements)


cursor_bundle = filled_bundle(tuio_set(5, 0.5, 0.5))
# The smallest message there is, at an address nothing acts on: the most messages a datagram
# can carry.
bare_bundle = filled_bundle(message("/"))
mixed_bundle = bundle(*[tuio_set(i, 0.01 * i, 0.5) if i % 3 else good_accel for i in range(60)])


def between_good(prefix):
    """Every seed datagram whose name starts with prefix, each followed by a good cursor."""
    data = b""
    for name, seed in sorted(SEEDS.items()):
        if name.startswith(prefix):
            data += datagram(seed, len(data) % 4) + datagram(tuio_set(1, 0.5, 0.5))
    return data + datagram(good_accel) + FRAME


STREAM_SEEDS = {
    "frames-cursor-per-datagram":
        b"".join(datagram(tuio_set(i, 0.1 * i, 0.5), i % 4) + FRAME for i in range(6)),
    "frames-tuio-frames-from-every-sender":
        b"".join(datagram(SEEDS["tuio-frame"], sender) + FRAME for sender in range(4))
        + datagram(good_accel) + FRAME + FRAME,
    "frames-press-then-more-cursors":
        datagram(tuio_set(1, 0.5, 0.5)) + FRAME + PRESS + datagram(tuio_set(2, 0.25, 0.75))
        + again(9) + UPDATE + DRAW + DRAW,
    "frames-press-before-the-first-frame":
        datagram(tuio_set(1, 0.5, 0.5)) + UPDATE + PRESS + DRAW,
    "frames-largest-packets": datagram(SEEDS["tuio-largest-bundle"]) + FRAME
        + datagram(SEEDS["tilt-largest-message"], 2) + again(17) + FRAME,
    "mixed-malformed-between-good": between_good("malformed-"),
    "mixed-unsupported-between-good": between_good("unsupported-"),
    "mixed-ignored-between-good": between_good("ignored-"),
    "backlog-cursors-before-one-frame":
        datagram(cursor_bundle) + again(25) + UPDATE + DRAW + FRAME,
    "backlog-cursors-and-tilts-from-two-senders":
        datagram(mixed_bundle) + again(17) + datagram(mixed_bundle, 3) + again(9)
        + FRAME + FRAME,
    # Updates enough to take the full queue a frame's share at a time.
    "full-bare-messages": datagram(bare_bundle) + again(249) + FRAME * 9
        + datagram(tuio_set(1, 0.5, 0.5)) + FRAME,
    "full-cursors": datagram(cursor_bundle) + again(249) + again(249) + again(249) + FRAME * 9
        + datagram(tuio_set(1, 0.5, 0.5)) + FRAME,
    "leftover-backlog-at-the-end":
        datagram(cursor_bundle) + again(49) + FRAME + again(49),
    "leftover-full-queue-at-the-end": datagram(bare_bundle) + again(249),
}


def write_corpus(directory, seeds):
    os.makedirs(directory, exist_ok=True)
    for name in os.listdir(directory):
        os.remove(os.path.join(directory, name))
    for name, data in sorted(seeds.items()):
        with open(os.path.join(directory, name), "wb") as out:
            out.write(data)
    print(f"{len(seeds)} seeds in {directory}")


def main():
    assert len(SEEDS["tilt-largest-message"]) == 4096
    assert len(SEEDS["tuio-largest-bundle"]) == 4096
    assert len(SEEDS["malformed-oversize-datagram"]) > 4098
    # libFuzzer reads seeds only as far as the stream target's -max_len in tools/fuzz.sh.
    assert all(len(seed) <= 16384 for seed in STREAM_SEEDS.values())
    write_corpus(CORPUS, SEEDS)
    write_corpus(STREAM_CORPUS, STREAM_SEEDS)


if __name__ == "__main__":
    main()
