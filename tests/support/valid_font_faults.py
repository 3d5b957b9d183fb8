#!/usr/bin/python3
"""Small valid fonts with unusual data, built by fontTools:

  valid_font_faults.py KIND OUT

Each of the first three shows a way HarfBuzz 6.0's subsetter turns a font
OTS accepts into one OTS refuses (or into no font):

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
              for it.

The others hold data that a font's CSS must describe with care:

  regular     The upright font the others are made from.
  wght-0-1100 A variable font whose 'wght' axis runs from 0 to 1100, past
              the 1 to 1000 that CSS's font-weight takes; 'A' and 'B' lean
              right as the weight grows.
  italic-slnt An italic font (fsSelection and macStyle say so), its 'A'
              and 'B' narrower than the others', with a 'slnt' axis from
              -10 to 0 that slants them further.
  ital-upright, ital-italic
              A font with an 'ital' axis from 0 to 1, its default 0 or 1.
  symbol      A symbol-encoded font: its only 'cmap' subtable is (3,0),
              mapping U+F020, U+F041 and U+F042, as such fonts do for the
              characters of their 8-bit encoding.
  full-name-only, postscript-name-only, no-names
              Fonts without a family name (name IDs 1 and 16): with only a
              full name (ID 4, "Fault Full"), only a PostScript name (ID 6,
              "Fault-PS"), or no name at all."""

import struct
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.t2CharStringPen import T2CharStringPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont, newTable
from fontTools.ttLib.tables.TupleVariation import TupleVariation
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


def shift(x_by_point):
    """Deltas for the triangle's 3 points and 4 phantom points."""
    return [(dx, 0) for dx in x_by_point] + [(0, 0)] * 4


def wght_0_1100(out):
    fb = truetype_builder()
    fb.setupFvar([("wght", 0, 400, 1100, "Weight")], [])
    lean = TupleVariation({"wght": (0, 1.0, 1.0)}, shift([0, 0, 200]))
    fb.setupGvar({"A": [lean], "B": [lean]})
    fb.font.save(out)


def italic_slnt(out):
    fb = truetype_builder()
    glyphs = {}
    for name in ORDER:
        pen = TTGlyphPen(None)
        if name != "space":  # an italic design: narrower, leaning right
            pen.moveTo((100, 0))
            pen.lineTo((350, 0))
            pen.lineTo((450, 600))
            pen.closePath()
        glyphs[name] = pen.glyph()
    fb.setupGlyf(glyphs)
    fb.setupFvar([("slnt", -10, 0, 0, "Slant")], [])
    # The apex, 600 units up, moves by 600 * tan(10 degrees) at -10.
    slant = TupleVariation({"slnt": (-1.0, -1.0, 0)}, shift([0, 0, 106]))
    fb.setupGvar({"A": [slant], "B": [slant]})
    fb.font["OS/2"].fsSelection = 0x01  # ITALIC
    fb.font["head"].macStyle = 0x02  # italic
    fb.font.save(out)


def regular(out):
    truetype_builder().font.save(out)


def ital_axis(default):
    def build(out):
        fb = truetype_builder()
        fb.setupFvar([("ital", 0, default, 1, "Italic")], [])
        fb.font.save(out)
    return build


def symbol(out):
    fb = truetype_builder()
    table = _c_m_a_p.CmapSubtable.newSubtable(4)
    table.platformID, table.platEncID, table.language = 3, 0, 0
    table.cmap = {0xF000 + c: name for c, name in CMAP.items()}
    fb.font["cmap"].tables = [table]
    fb.font.save(out)


def only_names(records):
    def build(out):
        fb = truetype_builder()
        name = newTable("name")
        name.names = []
        for name_id, text in records.items():
            name.setName(text, name_id, 3, 1, 0x409)
        fb.font["name"] = name
        fb.font.save(out)
    return build


KINDS = {"odd-gvar": odd_gvar, "long-cff": long_cff, "cmap12": cmap12,
         "regular": regular, "wght-0-1100": wght_0_1100, "italic-slnt": italic_slnt,
         "ital-upright": ital_axis(0), "ital-italic": ital_axis(1), "symbol": symbol,
         "full-name-only": only_names({2: "Regular", 4: "Fault Full"}),
         "postscript-name-only": only_names({2: "Regular", 6: "Fault-PS"}),
         "no-names": only_names({2: "Regular"})}

if __name__ == "__main__":
    KINDS[sys.argv[1]](sys.argv[2])
