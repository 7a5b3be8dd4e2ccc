#!/usr/bin/env python3
"""Checks a glossary source (data/glossary.txt by default) against the rules of `ngdb build`
and the house rules for the sample texts, and prints a short summary. Variant lines,
"VARIANT[, VARIANT...]: see NAME" (no tab), must name a name of the source and give
spellings that are no name and no other variant.

Exit status: 0 when every entry is sound, 1 when an error was found, 2 when the file cannot be read.
Warnings (explanations of unusual length) do not change the exit status.
"""

import re
import sys
from collections import OrderedDict

MAX_NAME = 23          # key field of an index entry: 23 characters and a NUL
NAME_BOX_LIMIT = 19    # the viewer reads at most 19 characters from the name box
PAD_LIMIT = 16         # names of up to 16 characters get a padded key
LINE_LIMIT = 4000      # keep a line well inside the viewer's 5000-byte buffers
LABEL = ", is thought to have been derived from: "  # label 0 of the names table


def normalise(name):
    """The key as the engine builds it: only a-z are upper-cased."""
    return "".join(chr(ord(c) - 32) if "a" <= c <= "z" else c for c in name)


def check(path):
    try:
        with open(path, "rb") as f:
            raw = f.read()
    except OSError as e:
        print(f"{path}: {e}", file=sys.stderr)
        return 2

    errors = []
    warnings = []
    records = OrderedDict()  # key -> list of line numbers
    single_amp = []
    double_amp = []
    lengths = []
    variants = []  # (line number, variant, the key of its name)

    try:
        text = raw.decode("utf-8")
    except UnicodeDecodeError as e:
        print(f"{path}: not valid UTF-8 at byte {e.start}", file=sys.stderr)
        return 1

    for number, line in enumerate(text.split("\n"), start=1):
        if line.endswith("\r"):
            errors.append((number, "carriage return at the end of the line"))
            line = line[:-1]
        if not line or line.startswith("#"):
            continue

        where = number
        if "\u00ff" in line:
            errors.append((where, "holds 'ÿ', the field separator of the text file"))
        try:
            encoded = line.encode("cp1252")
        except UnicodeEncodeError as e:
            errors.append((where, f"character {line[e.start]!r} (U+{ord(line[e.start]):04X}) is not in code page 1252"))
            encoded = line.encode("cp1252", "replace")
        if len(encoded) >= LINE_LIMIT:
            errors.append((where, f"line of {len(encoded)} bytes, limit {LINE_LIMIT - 1}"))

        fields = line.split("\t")
        if len(fields) < 2:
            listed, see, name = line.partition(":")
            words = name.split(None, 1)
            if not see or len(words) != 2 or words[0] != "see":
                errors.append((where, "no explanation field (nor a variant line VARIANT[, VARIANT...]: see NAME)"))
                continue
            for variant in (v.strip() for v in listed.split(",")):
                if not variant or len(variant) > NAME_BOX_LIMIT:
                    errors.append((where, f"variant {variant!r} is empty or longer than the name box's {NAME_BOX_LIMIT}"))
                elif any(c.islower() for c in variant):
                    errors.append((where, f"variant {variant!r} is not written fully in capitals"))
                variants.append((where, variant, normalise(words[1].strip())))
            continue
        name, explanation = fields[0], fields[1]

        if not name:
            errors.append((where, "empty name"))
            continue
        if len(name) > MAX_NAME:
            errors.append((where, f"name of {len(name)} characters, limit {MAX_NAME}"))
        elif len(name) > NAME_BOX_LIMIT:
            errors.append((where, f"name of {len(name)} characters cannot be typed whole into the name box ({NAME_BOX_LIMIT})"))
        if name != name.strip():
            errors.append((where, "space before or after the name"))
        if any(c.islower() for c in name):
            errors.append((where, f"name {name!r} is not written fully in capitals"))

        if not explanation:
            errors.append((where, f"{name}: empty explanation"))
        elif explanation[0].isspace():
            errors.append((where, f"{name}: explanation begins with a space (the viewer would show nothing)"))
        elif not explanation[0].islower():
            errors.append((where, f"{name}: explanation should begin with a lower-case word: {explanation[:20]!r}"))
        if explanation != explanation.rstrip():
            warnings.append((where, f"{name}: space at the end of the explanation"))
        for i, field in enumerate(fields[2:], start=3):
            if not field:
                warnings.append((where, f"{name}: field {i} is empty"))

        composed = len(("The name, " + name + LABEL + " " + explanation).encode("cp1252", "replace"))
        if composed > 4999:
            errors.append((where, f"{name}: answer of {composed} characters does not fit the viewer's 4999"))

        n = len(explanation)
        lengths.append(n)
        if n < 50:
            warnings.append((where, f"{name}: short explanation ({n} characters)"))
        elif n > 900:
            warnings.append((where, f"{name}: very long explanation ({n} characters)"))

        singles = re.sub("&&", "", explanation)
        if "&" in singles:
            single_amp.append(name)
        if "&&" in explanation:
            double_amp.append(name)

        records.setdefault(normalise(name), []).append(where)

    given = {}
    for where, variant, name_key in variants:
        key = normalise(variant)
        if name_key not in records:
            errors.append((where, f"variant {variant!r}: its name is no name of the source"))
        if key in records:
            errors.append((where, f"variant {variant!r} is a name of its own"))
        elif key in given:
            errors.append((where, f"variant {variant!r} is given already on line {given[key]}"))
        given.setdefault(key, where)
    errors.sort(key=lambda error: error[0])

    for number, message in errors:
        print(f"{path}:{number}: error: {message}")
    for number, message in warnings:
        print(f"{path}:{number}: warning: {message}")

    names = list(records)
    by_length = {}
    for key in names:
        by_length.setdefault(len(key), []).append(key)
    multi = [k for k, lines in records.items() if len(lines) > 1]
    accented = [k for k in names if any(ord(c) > 127 for c in k)]
    long_texts = sorted(n for n in lengths if n >= 400)

    print(f"{len(names)} names, {sum(len(v) for v in records.values())} records")
    print(f"names with several records: {', '.join(multi) or 'none'}")
    print(f"variants: {len(variants)}")
    for length in (1, PAD_LIMIT, PAD_LIMIT + 1, 18, 19):
        print(f"names of {length} characters: {', '.join(by_length.get(length, [])) or 'none'}")
    print(f"accented names: {len(accented)} ({', '.join(accented[:8])} ...)")
    print(f"explanations: shortest {min(lengths)}, longest {max(lengths)}, "
          f"median {sorted(lengths)[len(lengths) // 2]}, 400 or more: {len(long_texts)}")
    print(f"single '&': {', '.join(single_amp) or 'none'}; '&&': {', '.join(double_amp) or 'none'}")
    print(f"{len(errors)} errors, {len(warnings)} warnings")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(check(sys.argv[1] if len(sys.argv) > 1 else "data/glossary.txt"))
