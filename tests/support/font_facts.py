#!/usr/bin/python3
"""Prints, as one JSON object, what the tests compare between fonts, read by
fontTools so that our own reader is not checking itself:
  font_facts.py [--face N] [--digests] FONT [CHARS]
With --face, FONT is a collection and N the face read (fontTools'
fontNumber); without it, fontTools refuses a collection, so the facts of a
file say it holds a single font.
flavor ("sfnt", "woff" or "woff2"), glyph order, best cmap (code point ->
glyph name), hmtx, the vertical metrics of head/hhea/OS/2, a digest of every
glyph's outline, the GSUB and GPOS feature tags, whether .notdef has an
outline, which of CHARS the font maps, the table tags, every 'name' record
(platform, encoding, language, name ID, stored bytes in hex) and every
'kern' pair (left glyph name, right glyph name, value). With --digests,
also the SHA-256 of every table as stored ('head' without its
checkSumAdjustment, which is the file's, not the table's)."""
import hashlib
import json
import sys

from fontTools.pens.svgPathPen import SVGPathPen
from fontTools.ttLib import TTFont

args = sys.argv[1:]
face = -1
if args[:1] == ["--face"]:
    face, args = int(args[1]), args[2:]
digests = args[:1] == ["--digests"]
if digests:
    args = args[1:]
font = TTFont(args[0], fontNumber=face)
chars = args[1] if len(args) > 1 else ""
order = font.getGlyphOrder()
glyphs = font.getGlyphSet()
cmap = font.getBestCmap() or {}

outlines = hashlib.sha256()
notdef_outline = False
for name in order:
    pen = SVGPathPen(glyphs)
    glyphs[name].draw(pen)
    commands = pen.getCommands()
    outlines.update((name + "\t" + commands + "\n").encode())
    if name == order[0]:
        notdef_outline = bool(commands)

features = set()
for tag in ("GSUB", "GPOS"):
    if tag in font and font[tag].table.FeatureList is not None:
        features.update(r.FeatureTag for r in font[tag].table.FeatureList.FeatureRecord)

os2 = font["OS/2"] if "OS/2" in font else None


def table_digest(tag):
    data = bytearray(font.reader[tag])
    if tag == "head" and len(data) >= 12:
        data[8:12] = bytes(4)
    return hashlib.sha256(data).hexdigest()

print(json.dumps({
    "flavor": font.flavor or "sfnt",
    "outline_format": "CFF" if "CFF " in font else "glyf" if "glyf" in font else "other",
    "glyph_order": order,
    "cmap": {str(cp): name for cp, name in sorted(cmap.items())},
    "hmtx": {name: list(font["hmtx"][name]) for name in order},
    "metrics": [font["head"].unitsPerEm, font["hhea"].ascent, font["hhea"].descent,
                font["hhea"].lineGap, os2.usWinAscent if os2 else None,
                os2.usWinDescent if os2 else None],
    "outlines": outlines.hexdigest(),
    "features": sorted(features),
    "notdef_outline": notdef_outline,
    "mapped": "".join(c for c in dict.fromkeys(chars) if ord(c) in cmap),
    "tables": sorted(font.reader.keys()),
    "names": sorted([r.platformID, r.platEncID, r.langID, r.nameID, r.toBytes().hex()]
                    for r in font["name"].names) if "name" in font else [],
    "kern": sorted([left, right, value] for table in font["kern"].kernTables
                   for (left, right), value in table.kernTable.items()) if "kern" in font else [],
    **({"table_digests": {tag: table_digest(tag) for tag in sorted(font.reader.keys())}}
       if digests else {}),
}))
