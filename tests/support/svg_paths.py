#!/usr/bin/python3
"""Prints every glyph's outline as SVG path data with fontTools' SVGPathPen,
one line per glyph in glyph order: NAME, a tab, the path data. Used by the
tests as a reader independent of ours."""
import sys

from fontTools.pens.svgPathPen import SVGPathPen
from fontTools.ttLib import TTFont

font = TTFont(sys.argv[1], lazy=True)
glyphs = font.getGlyphSet()
out = []
for name in font.getGlyphOrder():
    pen = SVGPathPen(glyphs)
    glyphs[name].draw(pen)
    out.append(name + "\t" + pen.getCommands())
sys.stdout.write("\n".join(out) + "\n")
