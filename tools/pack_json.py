#!/usr/bin/env python3
"""Packs JSON files into the binary form the game reads in their place:
X.json -> X.jsonbin beside it (the format is described in
engine/assets/packed_json.h). The generators of the big templates (levels,
backdrops, fragment meshes) call pack_file on what they write; run it by hand
on a file you edit:

    python3 tools/pack_json.py assets/Resources/Levels/Level_A.json

What is packed is the file's own text as parsed, so the game gets the tree it
would have read from the source. The output is the same for the same input.
"""
import json
import struct
import sys
from pathlib import Path

MAGIC = b"DHJB"
VERSION = 1
NULL, FALSE, TRUE, UNSIGNED, NEGATIVE, DOUBLE, FLOAT, STRING, ARRAY, OBJECT = range(10)


def varint(out, v):
    while v >= 0x80:
        out.append((v & 0x7F) | 0x80)
        v >>= 7
    out.append(v)


def pack(value):
    """The bytes of one JSON tree (as json.loads gives it)."""
    body = bytearray()
    index = {}
    table = []

    def string(s):
        i = index.get(s)
        if i is None:
            i = index[s] = len(table)
            table.append(s)
        varint(body, i)

    def put(v):
        if v is None:
            body.append(NULL)
        elif v is True:
            body.append(TRUE)
        elif v is False:
            body.append(FALSE)
        elif isinstance(v, int):
            if v >= 0:
                body.append(UNSIGNED)
                varint(body, v)
            else:
                body.append(NEGATIVE)
                varint(body, ((v << 1) ^ (v >> 63)) & 0xFFFFFFFFFFFFFFFF)
        elif isinstance(v, float):
            try:
                single = struct.pack("<f", v)
            except OverflowError:
                single = None
            if single is not None and struct.unpack("<f", single)[0] == v:
                body.append(FLOAT)
                body.extend(single)
            else:
                body.append(DOUBLE)
                body.extend(struct.pack("<d", v))
        elif isinstance(v, str):
            body.append(STRING)
            string(v)
        elif isinstance(v, list):
            body.append(ARRAY)
            varint(body, len(v))
            for e in v:
                put(e)
        elif isinstance(v, dict):
            body.append(OBJECT)
            varint(body, len(v))
            # In byte order of their UTF-8, which is the reader's map order.
            for key in sorted(v, key=lambda k: k.encode("utf-8")):
                string(key)
                put(v[key])
        else:
            raise TypeError(f"cannot pack {type(v).__name__}")

    put(value)
    out = bytearray(MAGIC)
    out.extend(struct.pack("<I", VERSION))
    varint(out, len(table))
    for s in table:
        b = s.encode("utf-8")
        varint(out, len(b))
        out.extend(b)
    out.extend(body)
    return bytes(out)


def packed_path(path):
    path = Path(path)
    return path.with_name(path.name + "bin")


def pack_file(path):
    """Writes X.jsonbin beside X.json; returns its path."""
    path = Path(path)
    target = packed_path(path)
    target.write_bytes(pack(json.loads(path.read_text())))
    return target


def main(argv):
    if not argv:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    for name in argv:
        print("wrote", pack_file(name))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
