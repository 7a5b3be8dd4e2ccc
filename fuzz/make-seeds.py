#!/usr/bin/env python3
"""Writes the seed inputs of the fuzz targets into fuzz/corpus/<target>/, and the
hand-made fault inputs into fuzz/regressions/<target>/fault-*.

Usage: fuzz/make-seeds.py NGDB

NGDB is a built ngdb program. The seeds are small databases that ngdb builds from
slices of data/glossary.txt and from the tests' small glossary (the fixture file
tests/support/fixtures/small-glossary.txt: deep enough to have inner nodes, small
enough to mutate quickly), the whole sample database for the verifier, sources with
the source format's edge cases, and settings files.
Seed files are named seed-*; the fuzzers add their own findings beside them. The
fault inputs are the damage the program must survive (fuzz/regressions/README.md
says what each one is); crashes that fuzzing found are kept beside them as crash-*.
"""
import os
import struct
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CORPUS = os.path.join(ROOT, "fuzz", "corpus")
SEPARATOR = b"\xfe\xedNG"  # kPartSeparator in fuzz/support/FuzzSupport.h

# The tests' small glossary: the same file that the C++ tests build from.
with open(os.path.join(ROOT, "tests", "support", "fixtures", "small-glossary.txt"), encoding="utf-8", newline="") as f:
    SMALL_SOURCE = f.read()


# Variant lines of each kind: after and before the name, several on a line, of a
# name of several records, of an accented name, an accented variant.
VARIANT_SOURCE = (
    "SMITH\tan occupational name\tOld English\n"
    "SMYTH, Smythe: see SMITH\n"
    "MAIER, MEIER: see MEYER\n"
    "MEYER\ta steward\n"
    "MOORE\ta moor\nMoore\tan Irish name\nMOOR: see MOORE\n"
    "M\u00dcLLER\ta miller\nMUELLER, MULLER: see M\u00dcLLER\n"
    "LOPEZ\tson of Lope\nL\u00d3PEZ: see LOPEZ\n")


def write(target, name, data):
    folder = os.path.join(CORPUS, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "seed-" + name), "wb") as f:
        f.write(data)


def write_fault(target, name, data):
    folder = os.path.join(ROOT, "fuzz", "regressions", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "fault-" + name), "wb") as f:
        f.write(data)


def le(*values):
    return b"".join(struct.pack("<i", v) for v in values)


def node(entries, children):
    """One 152-byte index node: entries are (key, first, count), children offsets."""
    data = le(len(entries))
    for i in range(4):
        if i < len(entries):
            k, first, count = entries[i]
            data += le(first, count) + key(k)
        else:
            data += bytes(32)
    links = list(children) + [-1] * (5 - len(children))
    return data + le(*links)


def glossary_entries():
    with open(os.path.join(ROOT, "data", "glossary.txt"), encoding="utf-8") as f:
        return [line for line in f if line.strip() and not line.startswith("#")]


def build(ngdb, source_text, record_size=None):
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "source.txt")
        with open(src, "w", encoding="utf-8") as f:
            f.write(source_text)
        cmd = [ngdb, "build", src, "--out", os.path.join(tmp, "db")]
        if record_size:
            cmd += ["--record-size", str(record_size)]
        subprocess.run(cmd, check=True)
        files = {}
        for ext in ("tre", "cor", "ext"):
            with open(os.path.join(tmp, "db", "nmean." + ext), "rb") as f:
                files[ext] = f.read()
        return files


def key(name):
    """The key form of a code page 1252 name, in a 24-byte field."""
    raw = name.encode("cp1252")
    if len(raw) <= 16:
        raw = raw.ljust(22, b" ")
    raw = bytes(b - 32 if 0x61 <= b <= 0x7A else b for b in raw)
    return raw[:23].ljust(24, b"\0")


def op(code, argument):
    return bytes([code]) + (argument & 0xFFFFFFFF).to_bytes(4, "little")


def main():
    ngdb = sys.argv[1]
    entries = glossary_entries()
    names = [line.split("\t")[0] for line in entries]
    databases = {
        "small": (build(ngdb, SMALL_SOURCE), ["Smith", "moore", "ABERCROMBYSTONES", "featherstonehaugh", "Nobody"]),
        "one": (build(ngdb, entries[0]), [names[0], "A"]),
        "five": (build(ngdb, "".join(entries[:5])), names[:5:2] + ["ZZZ"]),
        "thirty": (build(ngdb, "".join(entries[:30]), 40), names[:30:7] + ["aaa"]),
        "variants": (build(ngdb, VARIANT_SOURCE), ["smythe", "Maier", "MEYER", "mueller", "Nobody"]),
    }
    for label, (db, lookups) in databases.items():
        keys = [key(n) for n in lookups][:7]
        write("index", label, bytes([len(keys)]) + b"".join(keys) + db["tre"])
        write("table", label, db["cor"] + SEPARATOR + db["ext"])
        write("table", label + "-ops", db["cor"] + SEPARATOR + db["ext"] + SEPARATOR +
              op(0, 1) + op(1, 0) + op(2, 0) + op(3 | 0x40, 0) + op(4, 0) + op(5, 0) + op(6, 2) + op(7, 1))
        names_part = "\n".join(lookups).encode("cp1252")
        write("lookup", label, db["tre"] + SEPARATOR + db["cor"] + SEPARATOR + db["ext"] + SEPARATOR + names_part)
        write("check", label, db["tre"] + SEPARATOR + db["cor"] + SEPARATOR + db["ext"])
    # Four levels (125 keys or more), and larger than the index stream's 8 KB buffer.
    deep = build(ngdb, "".join(entries[:300]))
    deep_keys = [key(n) for n in (names[0], names[77], names[150], names[299], "Q", "ZZZZ", names[200])]
    write("index", "four-levels", bytes([len(deep_keys)]) + b"".join(deep_keys) + deep["tre"])
    write("lookup", "missing-index", SEPARATOR.join([b"", databases["small"][0]["cor"], b""]))
    write("lookup", "no-files", b"")

    write("source", "small", SMALL_SOURCE.encode("utf-8"))
    write("source", "glossary-slice", "".join(entries[:20]).encode("utf-8"))
    write("source", "edges", (
        "\ufeffSMITH\tfirst\r\n"
        "# comment\n"
        "   \t \n"
        "smith\tsecond, same key\tfield\t\t\n"
        "ABCDEFGHIJKLMNOPQRSTUVW\ttwenty-three letters\n"
        "ABCDEFGHIJKLMNOP\tsixteen\n"
        "Ÿ€ŒžÿÁ\tcode page 1252 only\n"
        "NAME\t\n"
        "LAST\tno line feed at the end").encode("utf-8"))
    write("source", "variants", VARIANT_SOURCE.encode("utf-8"))
    write("source", "bad-variants", (
        "SMITH\ta smith\n"
        "SMYTH: see SMIHT\n"
        "SMITH: see SMITH\n"
        "SMYTHE: see SMYTH\n"
        "A, , B: see SMITH\n"
        "C: SMITH\n").encode("utf-8"))
    write("source", "bad-lines", (
        "NOTAB\n"
        "\tempty name\n"
        " SPACE\tleading\n"
        "TOOLONGNAMETOOLONGNAME123\tx\n"
        "CTRL\tbell\x07\n"
        "SEP\tfield with \u00ff\n"
        "CJK\t\u4e2d\n").encode("utf-8") + b"BAD\t\xc3\x28\n")

    write("settings", "full", (
        "[Lin7m]\r\nLinDir=C:\\LIN7M\r\nCDPath=D:\\\r\nCD2Path=E:\\\r\nNGPath=C:\\LIN7M\\NAMES\r\n").encode("ascii"))
    write("settings", "quoted", b'; comment\n[other]\nLinDir=x\n[ lin7m ]\n  ngpath = "/tmp/db"  \nlindir=\n')
    write("settings", "long", b"[Lin7m]\nLinDir=" + b"a" * 259 + b"\nNGPath=" + b"b" * 258 + b"\\\nCDPath=" + b"c" * 300 + b"\n")
    write("settings", "empty", b"")

    faults(databases["small"][0])
    import_seeds(ngdb, entries)
    markup_seeds()
    serve_seeds()


def markup_seeds():
    """StarDict's marked-up entries (HTML, Pango, XDXF), and the long runs that a search
    which is not linear would take seconds over."""
    write("markup", "html", b"<b>Smith</b><br><br>An occupational name&nbsp;for a smith&apos;s son.<br>"
          b"<p>Common in <i>England</i> &amp; Wales.</p><div>&#233;&#xE9;&#x10FFFF;&#xD800;&unknown;</div>")
    write("markup", "pango-xdxf", b"<span foreground='red'>SMITH</span> &lt;x&gt;<k>smith</k><def>a smith"
          b"<ex>the smith</ex></def><dtrn>Schmied</dtrn><blockquote>q</blockquote>&quot;")
    write("markup", "cut", b"& &; &#; &#x; &amp &#38 <b <br")
    write("markup", "ampersands", b"&" * 4096 + b";")
    write("markup", "open-tags", b"<" * 4096 + b">")
    write_fault("markup", "ampersand-run", b"&" * 32768 + b"amp;")


def export(ngdb, source_text, fmt, compress=True):
    """The files of `ngdb export` of a source: {suffix: bytes}."""
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "source.txt")
        with open(src, "w", encoding="utf-8") as f:
            f.write(source_text)
        cmd = [ngdb, "export", src, "--format", fmt, "--out", os.path.join(tmp, "out"), "--quiet"]
        if not compress:
            cmd.append("--no-compress")
        subprocess.run(cmd, check=True)
        files = {}
        for name in os.listdir(tmp):
            if name.startswith("out"):
                with open(os.path.join(tmp, name), "rb") as f:
                    files[name[3:]] = f.read()
        return files


def import_seeds(ngdb, entries):
    """Seeds and fault inputs of the importers' targets: exports of small glossaries."""
    for label, text in (("small", SMALL_SOURCE), ("slice", "".join(entries[:12]))):
        sd = export(ngdb, text, "stardict", compress=False)
        write("stardict", label, SEPARATOR.join([sd[".ifo"], sd[".idx"], sd[".dict"]]))
        dd = export(ngdb, text, "dictd", compress=False)
        write("dictd", label, dd[".index"] + SEPARATOR + dd[".dict"])
        write("tsv", label, export(ngdb, text, "tsv")[""])
    sd = export(ngdb, SMALL_SOURCE, "stardict")
    write("stardict", "small-dz", SEPARATOR.join([sd[".ifo"], sd[".idx"], sd[".dict.dz"]]))
    typed = (b"h<b>SMITH</b> a smith&amp;co<br>x\0P\0\0\0\x03PNGrimg.png\0", b"mplain\0gPango &lt;i&gt;\0")
    idx = b"JONES\0" + struct.pack(">II", 0, len(typed[1])) + b"SMITH\0" + struct.pack(">II", len(typed[1]), len(typed[0]))
    ifo = b"StarDict's dict ifo file\nversion=2.4.2\nbookname=t\nwordcount=2\nidxfilesize=%d\n" % len(idx)
    write("stardict", "typed-fields", SEPARATOR.join([ifo, idx, typed[1] + typed[0]]))
    write("tsv", "edges", "\ufeffSMITH\tfirst\r\n# comment\n#HASH\tx\nKOWALSKI\t\u0142\nLI\t\t\t\n".encode("utf-8"))

    small = export(ngdb, SMALL_SOURCE, "stardict", compress=False)
    ifo, idx, text = small[".ifo"], small[".idx"], small[".dict"]
    write_fault("stardict", "offset-past-end", SEPARATOR.join([ifo, idx, text[:-5]]))
    write_fault("stardict", "word-count-lies", SEPARATOR.join([ifo.replace(b"wordcount=", b"wordcount=9"), idx, text]))
    write_fault("stardict", "truncated-dz", SEPARATOR.join([sd[".ifo"], sd[".idx"], sd[".dict.dz"][:-30]]))
    write_fault("stardict", "idx-out-of-order", SEPARATOR.join([ifo, b"Z" + idx[1:], text]))
    write_fault("stardict", "no-nul-in-word", SEPARATOR.join([ifo.replace(b"idxfilesize=", b"idxfilesize=1"), b"A" * 300, text]))
    dd = export(ngdb, SMALL_SOURCE, "dictd", compress=False)
    index, text = dd[".index"], dd[".dict"]
    write_fault("dictd", "bad-base64", index.replace(b"\t", b"\t*", 1) + SEPARATOR + text)
    write_fault("dictd", "offset-past-end", index + SEPARATOR + text[:-5])
    write_fault("dictd", "invalid-utf8", index + SEPARATOR + text.replace(b"M\xc3\xbc", b"M\xc3\x28"))
    write_fault("tsv", "invalid-utf8", b"SMITH\ta \xc3\x28 smith\n")


def faults(small):
    """The damage the program must survive, one input each."""
    tre, cor, ext = small["tre"], small["cor"], small["ext"]
    hill = [("HILL", 0, 1)]
    keys = bytes([2]) + key("HILL") + key("ZZZ")
    # Index: links that form cycles, offsets at the edges of the file and of int32.
    write_fault("index", "self-cycle", keys + le(8, -1) + node(hill, [8, 8]) + b"\x04")
    write_fault("index", "two-node-cycle", keys + le(8, -1) + node([("M", 0, 1)], [160, 160]) + node([("N", 1, 1)], [8, 8]) + b"\x04")
    write_fault("index", "root-into-mark", keys + le(9, -1) + node(hill, []) + b"\x04")
    write_fault("index", "root-int-max", keys + le(0x7FFFFFFF, -1) + node(hill, []) + b"\x04")
    write_fault("index", "child-int-min", keys + le(8, -1) + node([("M", 0, 1)], [-0x80000000, 0x7FFFFF68]) + b"\x04")
    write_fault("index", "off-grid-gap", keys + le(13, -1) + bytes(5) + node([("HILL", 3, 2)], [-1, 165]) + node([("ZZZ", 7, 1)], []) + b"\x04")
    write_fault("index", "key-without-nul", keys + le(8, -1) + node(hill, [])[:12] + b"H" * 24 + node(hill, [])[36:] + b"\x04")
    write_fault("index", "mark-only", bytes([0]) + b"\x04")
    # Whole lookups: a cycle, a line longer than every buffer, records beyond the file.
    cycle = le(8, -1) + node([("SMITH", 0, 1)], [8, 8]) + b"\x04"
    write_fault("lookup", "index-cycle", SEPARATOR.join([cycle, cor, ext, b"Smith\nAbsent"]))
    long_line = b"a" * 6000 + b"\xff" + b"b" * 100 + b"\xff\n"
    one = le(8, -1) + node([("LONG", 0, 1), ("SMITH", 1, 2_000_000_000)], []) + b"\x04"
    records = le(0) + b"LONG".ljust(24, b"\0") + le(6200) + b"SMITH".ljust(24, b"\0") + le(24)
    write_fault("lookup", "long-line-huge-range", SEPARATOR.join([one, records, long_line, b"long\nsmith"]))
    no_nul = le(0) + b"N" * 256 + le(256)
    beyond = le(8, -1) + node([("A", 0, 1), ("B", 1, 1), ("C", -5, 3), ("D", 0x7FFFFFFF, 0x7FFFFFFF)], []) + b"\x04"
    write_fault("lookup", "record-without-nul-and-beyond", SEPARATOR.join([beyond, no_nul, b"x\xff\n", b"a\nb\nc\nd"]))
    write_fault("lookup", "record-size-too-big", SEPARATOR.join([tre, cor[:-4] + le(100000), ext, b"Smith"]))
    # Found: ngdb lookup --all walked a range from -2^31 record by record (a hang).
    below = le(8, -1) + node([("SMITH", -0x80000000, 0x7FFFFFFF)], []) + b"\x04"
    write_fault("lookup", "ngdb-all-range-below-zero", SEPARATOR.join([below, le(0) + b"SMITH".ljust(24, b"\0") + le(24),
                                                                      b"a smith\xff\n", b"smith"]))
    write_fault("lookup", "wrong-mark-appended", SEPARATOR.join([tre[:-1] + b"\x03", cor, ext, b"Smith"]))
    # Record and text reads: no line feed at the end, a text line longer than the buffers.
    write_fault("table", "long-line-no-lf", le(0) + b"X\0\0\0" + le(4) + SEPARATOR + b"z" * 9000 + SEPARATOR +
                bytes([2]) + le(0) + bytes([3 | 0xF8]) + le(0) + bytes([1]) + le(8990) + bytes([4]) + le(0))
    write_fault("table", "short-record-file", b"\x18\0" + SEPARATOR + ext)
    # The verifier: a cycle, overlapping nodes, three empty files.
    write_fault("check", "cycle", SEPARATOR.join([cycle, cor, ext]))
    overlap = le(8, -1) + node([("M", 0, 1)], [20, -1]) + bytes(20) + b"\x04"
    write_fault("check", "overlap", SEPARATOR.join([overlap, cor, ext]))
    write_fault("check", "empty-files", SEPARATOR.join([b"", b"", b""]))
    # Sources: a line longer than the viewer reads, a name at the limits.
    write_fault("source", "long-line", ("LONG\t" + "x" * 5100 + "\nOK\tfine\n").encode("utf-8"))
    write_fault("source", "answer-limit", ("A" * 19 + "\t" + "y" * 4929 + "\n").encode("utf-8"))
    # Settings: values of 259 characters or more, a missing file, no section.
    write_fault("settings", "values-259", b"[Lin7m]\nLinDir=" + b"L" * 259 + b"\nCDPath=" + b"C" * 259 +
                b"\nCD2Path=" + b"D" * 258 + b"\\\nNGPath=" + b"N" * 253 + b"\n")
    write_fault("settings", "values-huge", b"[Lin7m]\nNGPath=" + b"\\" * 5000 + b"\nLinDir=\"\"\n")


def serve_seeds():
    """ngdb serve's session: what clients send, cut into receives at SEPARATOR."""
    write("serve", "define", b'DEFINE * smith\r\nDEFINE ! SMITH\r\nDEFINE names JONES\r\nDEFINE more "JONES"\r\nQUIT\r\n')
    write("serve", "match", b'MATCH * prefix "SM"\r\nMATCH names . abc\r\nMATCH more lev \'a b\'\r\n'
          b'MATCH * soundex x\\"y\r\nMATCH * near ""\r\nMATCH * bad x\r\n')
    write("serve", "show", b"SHOW DB\r\nSHOW DATABASES\r\nSHOW STRAT\r\nSHOW STRATEGIES\r\nSHOW INFO names\r\n"
          b"SHOW INFO *\r\nSHOW SERVER\r\nSHOW\r\n")
    write("serve", "others", b'CLIENT "x y"\r\nSTATUS\r\nHELP\r\nOPTION MIME\r\nDEFINE * SMITH\r\nAUTH a b\r\n'
          b"SASLAUTH x\r\nFOO\r\n\r\n")
    write("serve", "split", SEPARATOR.join([b"DEF", b"INE * SM", b"ITH\r", b"\nSTATUS"]))
    write("serve", "line-limit", b"CLIENT " + b"x" * 1015 + b"\r\nCLIENT " + b"x" * 1016 + b"\r\nSTATUS\r\n" +
          SEPARATOR + b"y" * 2000 + SEPARATOR + b"\nHELP\r\n")
    write("serve", "bad-words", b'DEFINE * "unterminated\r\nDEFINE * end\\\r\nDEFINE * sm\x00th\r\n\x01\x02\xff\r\n'
          b"DEFINE * \xc3(\r\nDEFINE * \xc5\x81\r\n")
    write("serve", "quit-first", b"QUIT\r\nHELP\r\n" + SEPARATOR + b"STATUS\r\n")
    write_fault("serve", "overlong-lines", (b"D" * 5000 + SEPARATOR) * 10 + b"\r\n")


if __name__ == "__main__":
    main()
