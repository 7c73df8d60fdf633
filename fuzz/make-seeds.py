#!/usr/bin/env python3
"""Writes the seed corpora in corpus/: a few well-formed inputs (and near misses) per target,
from which the fuzzer mutates. Run again after changing it; the output is committed."""

import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def crc16_xmodem(data):
    crc = 0
    for byte in data:
        crc ^= byte << 8
        for _ in range(8):
            crc = ((crc << 1) ^ 0x1021) if crc & 0x8000 else crc << 1
            crc &= 0xFFFF
    return crc


def write(corpus, name, data):
    folder = os.path.join(HERE, "corpus", corpus)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(bytes(data))


# Loader replies: device type byte, then sync, 5, 5, code, value (LE), [id], CRC high, low.
LOADERS = {  # device type: (reply sync, has id byte)
    30: (b"\xCD\x85", True),
    31: (b"\x8B\x6A", True),
    14: (b"\x5E\x37", False),
    0: (b"\xEB\x90", False),
}


def loader_reply(device_type, code, value, device_id=0x07):
    sync, has_id = LOADERS[device_type]
    body = bytes([code]) + struct.pack("<I", value) + (bytes([device_id]) if has_id else b"")
    frame = sync + b"\x05\x05" + body
    crc = crc16_xmodem(frame[4:])
    return bytes([device_type]) + frame + bytes([crc >> 8, crc & 0xFF])


def iap_reply_seeds():
    for device_type in LOADERS:
        write("iapreply", f"connect-ack-{device_type}", loader_reply(device_type, 1, 0))
    write("iapreply", "retry-30", loader_reply(30, 22, 0x12345678, 0x5A))
    write("iapreply", "image-size-ack-31", loader_reply(31, 3, 0x0001F000, 0xFF))
    bad_crc = bytearray(loader_reply(0, 5, 0))
    bad_crc[-1] ^= 0x01
    write("iapreply", "bad-crc-other", bad_crc)
    wrong_sync = bytearray(loader_reply(14, 6, 0))
    wrong_sync[1] = 0xEB
    write("iapreply", "wrong-sync-14", wrong_sync)
    write("iapreply", "short-30", loader_reply(30, 1, 0)[:7])


# Framing scripts (see fuzz_framing.cpp): a step byte whose low two bits are 0 places a frame
# (bit 4: a version byte follows; then result, type and payload seed), any other step copies
# (step >> 2) + 1 bytes of noise.
def noise(data):
    assert 1 <= len(data) <= 64
    return bytes([((len(data) - 1) << 2) | 1]) + bytes(data)


def frame(result, kind, seed, version=None):
    if version is None:
        return bytes([0x00, result, kind, seed])
    return bytes([0x10, version, result, kind, seed])


def device_frame(result, kind, payload):
    body = b"\x8E\xA7\x40\x01" + bytes([result, kind]) + bytes(payload).ljust(56, b"\0")
    crc = crc16_xmodem(body)
    return body + bytes([crc >> 8, crc & 0xFF])


def framing_seeds():
    write("framing", "one-live-frame", frame(0x00, 0x21, 1))
    write("framing", "three-frames", frame(0x00, 0x21, 1) + frame(0x01, 0x11, 2) + frame(0x81, 0x01, 3))
    write("framing", "false-starts", noise(b"\x8E\x8E\x41\xA7\x8E") + frame(0x00, 0x21, 4))
    write("framing", "open-frame-then-frame", noise(b"\x8E\xA7\x40\x01\x00") + frame(0x02, 0x21, 5))
    write("framing", "short-length-bytes", noise(b"\x8E\xA7\x00\x8E\xA7\x03\x01") + frame(0x00, 0x21, 6))
    write("framing", "version-mismatch", frame(0x00, 0x21, 7, version=2) + frame(0x00, 0x21, 8))
    write("framing", "frame-inside-noise",
          noise(device_frame(0x03, 0x21, range(56))) + frame(0x00, 0x21, 9))
    write("framing", "longest-length", noise(b"\x8E\xA7\xFF") + noise(bytes(64)) + frame(0x00, 0x21, 10))


if __name__ == "__main__":
    iap_reply_seeds()
    framing_seeds()
