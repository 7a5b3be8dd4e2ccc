"""Writes a block of benchmark results into a page of the docs, between its markers."""
import os


def write_block(path, begin, end, table):
    """Puts table between the lines begin and end of the page at path (in their
    place when the page has them, else at its end; a page that is not there is made)."""
    doc = ""
    if os.path.exists(path):
        with open(path) as f:
            doc = f.read()
    block = begin + "\n" + table + end
    if begin in doc and end in doc:
        doc = doc[: doc.index(begin)] + block + doc[doc.index(end) + len(end) :]
    else:
        doc = doc.rstrip("\n") + "\n\n" + block + "\n"
    with open(path, "w") as f:
        f.write(doc)
