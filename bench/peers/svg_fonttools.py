#!/usr/bin/python3
"""The fontTools peer of `bench_svg documents`: every glyph's five-line SVG
document, the font opened once, the documents kept in memory.

  svg_fonttools.py FONT

The same document Glyphkiln builds (viewBox from OS/2's typo ascender and
descender and the advance width, SVGPathPen's path data), so both sides do
the same work. Prints the number of documents and their total size.
"""
import sys

from fontTools.pens.svgPathPen import SVGPathPen
from fontTools.ttLib import TTFont


def documents(path):
    font = TTFont(path, lazy=True)
    glyph_set = font.getGlyphSet()
    os2 = font["OS/2"]
    ascender, descender = os2.sTypoAscender, os2.sTypoDescender
    widths = font["hmtx"].metrics
    for name in font.getGlyphOrder():
        pen = SVGPathPen(glyph_set)
        glyph_set[name].draw(pen)
        yield (f'<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 {-ascender} '
               f'{widths[name][0]} {ascender - descender}">\n'
               '    <g transform="scale(1, -1)">\n'
               f'        <path d="{pen.getCommands()}"/>\n'
               '    </g>\n'
               '</svg>\n')


def main():
    kept = list(documents(sys.argv[1]))
    print(f"{len(kept)} documents, {sum(map(len, kept))} characters")


if __name__ == "__main__":
    main()
