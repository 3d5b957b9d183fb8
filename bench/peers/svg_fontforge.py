#!/usr/bin/python3
"""The FontForge peer of the SVG workload: FontForge's own export of every
glyph to an SVG file (its layout, not our five-line document), through its
Python module, the font opened once.

  svg_fontforge.py FONT FOLDER

A CID-keyed CFF font keeps its glyphs in sub-fonts; each is exported in turn.
"""
import os
import sys

import fontforge


def main():
    path, folder = sys.argv[1], sys.argv[2]
    font = fontforge.open(path)
    subfonts = font.cidsubfontcnt if font.cidfontname else 0
    count = 0
    for subfont in range(max(subfonts, 1)):
        if subfonts:
            font.cidsubfont = subfont
        for glyph in font.glyphs():
            glyph.export(os.path.join(folder, f"{count}.svg"))
            count += 1
    # Not font.close(): Debian 12's FontForge (20230101) can crash closing a
    # font after many exports, and the process ends here anyway.
    print(f"{count} files")


if __name__ == "__main__":
    main()
