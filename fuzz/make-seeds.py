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


if __name__ == "__main__":
    iap_reply_seeds()
