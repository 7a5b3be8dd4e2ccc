#!/usr/bin/env python3
"""Writes a dictd database whose .dict.dz inflates far beyond what its index needs:
the benchmark of ngdb import's memory on such a file (scripts/bench).

Usage: bench/make-gzip-bomb.py OUT MIB OFFSET

OUT.dict.dz is one gzip member of MIB MiB of text: zero bytes, with one entry
("SMITH", its explanation) at byte OFFSET; its stated length (the trailer's ISIZE)
is zeroed, so that a reader gets no hint of the size and must grow its buffer.
OUT.index names that entry alone: the import needs OFFSET plus 27 bytes of text.
Prints the bytes the index needs.
"""
import sys
import zlib

DIGITS = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"
ENTRY = b"SMITH\nan occupational name\n"


def base64_number(value):
    digits = ""
    while True:
        digits = DIGITS[value & 63] + digits
        value >>= 6
        if value == 0:
            return digits


def main():
    out, mib, offset = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    total = mib << 20
    if offset + len(ENTRY) > total:
        sys.exit("make-gzip-bomb.py: the entry must lie within the text")
    compressor = zlib.compressobj(9, zlib.DEFLATED, 31)  # 31: a gzip member
    block = bytes(1 << 20)
    parts = []
    written = 0
    while written < total:
        chunk = block
        if written <= offset < written + len(block) or written < offset + len(ENTRY) <= written + len(block):
            text = bytearray(block)
            start = max(offset - written, 0)
            piece = ENTRY[max(written - offset, 0):][: len(block) - start]
            text[start:start + len(piece)] = piece
            chunk = bytes(text)
        parts.append(compressor.compress(chunk))
        written += len(chunk)
    parts.append(compressor.flush())
    member = bytearray(b"".join(parts))
    member[-4:] = bytes(4)
    with open(out + ".dict.dz", "wb") as f:
        f.write(member)
    with open(out + ".index", "w") as f:
        f.write("smith\t%s\t%s\n" % (base64_number(offset), base64_number(len(ENTRY))))
    print(offset + len(ENTRY))


if __name__ == "__main__":
    main()
