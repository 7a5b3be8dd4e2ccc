#!/usr/bin/env python3
"""Drops the given files' pages from the page cache (posix_fadvise DONTNEED), so that
the next process to read them reads from the disk: a cold first lookup without
dropping every other program's pages as well (which needs root)."""
import os
import sys

for path in sys.argv[1:]:
    fd = os.open(path, os.O_RDONLY)
    try:
        os.fdatasync(fd)
        os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
    finally:
        os.close(fd)
