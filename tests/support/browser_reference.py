#!/usr/bin/python3
"""The whole source font as a browser can take it, for the pages a kit's
pages are compared with:

  browser_reference.py SOURCE FACE_INDEX OUTPUT

- A face of a collection is written alone: a page cannot name a face of a
  collection in @font-face.
- A 'kern' format 0 subtable longer than its 16-bit length can say (Open
  Sans 1.10: 18,694 pairs, 112,178 bytes) is refused by the sanitizer every
  browser runs on web fonts, which then drops the whole table: the source
  served as it is sets its text unkerned. Its pairs are written again as
  several subtables that each fit; HarfBuzz adds the subtables' values, and
  every pair is in one subtable only, so the kerning is the source's own.

Every other table is copied as it is. Prints one line per change made.
"""
import sys

from fontTools.ttLib import TTFont
from fontTools.ttLib.tables._k_e_r_n import KernTable_format_0

# 10,000 pairs are 60,000 bytes: with the 14-byte header, under 65,536.
PAIRS_PER_SUBTABLE = 10_000


def split_kern(font):
    kern = font["kern"]
    subtables = []
    for old in kern.kernTables:
        pairs = sorted(old.kernTable.items(),
                       key=lambda item: (font.getGlyphID(item[0][0]), font.getGlyphID(item[0][1])))
        if getattr(old, "format", None) != 0 or len(pairs) <= PAIRS_PER_SUBTABLE:
            subtables.append(old)
            continue
        for start in range(0, len(pairs), PAIRS_PER_SUBTABLE):
            part = KernTable_format_0()
            part.version, part.format, part.coverage = old.version, 0, old.coverage
            part.tupleIndex = getattr(old, "tupleIndex", None)
            part.kernTable = dict(pairs[start:start + PAIRS_PER_SUBTABLE])
            subtables.append(part)
        print(f"kern: {len(pairs)} pairs in {-(-len(pairs) // PAIRS_PER_SUBTABLE)} subtables")
    kern.kernTables = subtables


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    source, face, output = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    font = TTFont(source, fontNumber=face, recalcTimestamp=False)
    if "kern" in font:
        split_kern(font)
    font.save(output)


if __name__ == "__main__":
    main()
