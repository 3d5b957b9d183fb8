#!/usr/bin/python3
"""Small valid fonts, built by fontTools, each showing a way HarfBuzz 6.0's
subsetter turns a font OTS accepts into one OTS refuses (or into no font):

  valid_font_faults.py KIND OUT

  odd-gvar    A variable TrueType font (one 'wght' axis) whose 'gvar' stores
              the variation data of 'A' in 19 bytes, right before that of
              'B', under 32-bit offsets, and whose 'GSUB' has feature
              variations. HarfBuzz writes the subset's offsets halved, so
              'B's data is read a byte early; OTS then drops every variation
              table and refuses the 'GSUB'.
  long-cff    A CFF font whose 'A' is one CharString of 12,000 operands and
              operators. HarfBuzz stops reading a CharString after 10,000
              and writes it cut short; OTS refuses the 'CFF ' table.
  cmap12      A TrueType font whose Unicode (0,3) subtable is of format 12,
              beside a (3,1) format 4 one. HarfBuzz writes no 'cmap' at all
              for it."""
import struct
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.t2CharStringPen import T2CharStringPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont
from fontTools.ttLib.tables import _c_m_a_p
from fontTools.ttLib.tables.DefaultTable import DefaultTable

NAMES = {"familyName": "Fault", "styleName": "Regular"}
ORDER = [".notdef", "space", "A", "B"]
CMAP = {0x20: "space", 0x41: "A", 0x42: "B"}


def triangle(pen):
    pen.moveTo((100, 0))
    pen.lineTo((500, 0))
    pen.lineTo((300, 600))
    pen.closePath()


def truetype_builder():
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(ORDER)
    fb.setupCharacterMap(CMAP)
    glyphs = {}
    for name in ORDER:
        pen = TTGlyphPen(None)
        if name != "space":
            triangle(pen)
        glyphs[name] = pen.glyph()
    fb.setupGlyf(glyphs)
    fb.setupHorizontalMetrics({name: (600, 0) for name in ORDER})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable(NAMES)
    fb.setupOS2()
    fb.setupPost()
    return fb


def glyph_variations(x_delta):
    """One tuple at wght=1.0 for all 3 points and 4 phantom points: x moves
    by x_delta, y stays. 19 bytes: odd."""
    deltas = bytes([0x06]) + bytes([x_delta & 0xFF] * 7) + bytes([0x86])
    header = struct.pack(">HH", 1, 4 + 6)  # one tuple, data after the headers
    tuple_header = struct.pack(">HHh", len(deltas), 0x8000, 0x4000)  # embedded peak
    return header + tuple_header + deltas


def odd_gvar(out):
    fb = truetype_builder()
    fb.setupFvar([("wght", 100, 400, 900, "Weight")], [])
    # Source-written 'gvar': 32-bit offsets, so data of odd length is legal.
    data = [b"", b"", glyph_variations(40), glyph_variations(-30)]
    offsets = [0]
    for glyph in data:
        offsets.append(offsets[-1] + len(glyph))
    header_size = 20 + 4 * len(offsets)
    gvar = DefaultTable("gvar")
    gvar.data = (struct.pack(">HHHHIHHI", 1, 0, 1, 0, header_size, len(ORDER), 1, header_size) +
                 b"".join(struct.pack(">I", o) for o in offsets) + b"".join(data))
    fb.font["gvar"] = gvar
    from fontTools.varLib.featureVars import addFeatureVariations
    addFeatureVariations(fb.font, [([{"wght": (0.5, 1.0)}], {"A": "B"})])
    fb.font.save(out)


def long_cff(out):
    fb = FontBuilder(1000, isTTF=False)
    fb.setupGlyphOrder(ORDER)
    fb.setupCharacterMap(CMAP)
    charstrings = {}
    for name in ORDER:
        pen = T2CharStringPen(600, None)
        if name == "A":
            pen.moveTo((0, 0))
            for i in range(6000):  # 12,000 operands, in rlineto of 24 pairs
                pen.lineTo((i % 2, i // 2))
            pen.closePath()
        elif name != "space":
            triangle(pen)
        charstrings[name] = pen.getCharString()
    fb.setupCFF("FaultCFF", {"FullName": "Fault"}, charstrings, {})
    fb.setupHorizontalMetrics({name: (600, 0) for name in ORDER})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable(NAMES)
    fb.setupOS2()
    fb.setupPost()
    fb.font.save(out)


def cmap12(out):
    fb = truetype_builder()
    unicode_full = _c_m_a_p.CmapSubtable.newSubtable(12)
    unicode_full.platformID, unicode_full.platEncID, unicode_full.language = 0, 3, 0
    unicode_full.cmap = dict(CMAP)
    windows_bmp = _c_m_a_p.CmapSubtable.newSubtable(4)
    windows_bmp.platformID, windows_bmp.platEncID, windows_bmp.language = 3, 1, 0
    windows_bmp.cmap = dict(CMAP)
    fb.font["cmap"].tables = [unicode_full, windows_bmp]
    fb.font.save(out)


KINDS = {"odd-gvar": odd_gvar, "long-cff": long_cff, "cmap12": cmap12}

if __name__ == "__main__":
    KINDS[sys.argv[1]](sys.argv[2])
