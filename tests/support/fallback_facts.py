#!/usr/bin/python3
"""The figures of a fallback rule, computed with fontTools from the two
fonts' own tables, as a check on the kit's: size-adjust is the ratio of the
fonts' average advance widths (in ems), each character weighed by how often
the text uses it (runs of white space as one space, controls left out), over
the characters both fonts map; the overrides are the web font's ascent,
descent and line gap over (units per em x size-adjust), with 'hhea', or the
OS/2 typo metrics when USE_TYPO_METRICS is set. Prints percentages as JSON.
  fallback_facts.py WEB_FONT WEB_FACE LOCAL_FONT LOCAL_FACE TEXT_FILE"""
import collections
import json
import re
import sys

from fontTools.ttLib import TTFont

web_path, web_face, local_path, local_face, text_path = sys.argv[1:]
web = TTFont(web_path, fontNumber=int(web_face), lazy=True)
local = TTFont(local_path, fontNumber=int(local_face), lazy=True)
with open(text_path, encoding="utf-8") as f:
    text = re.sub(r"[ \t\n\r\f]+", " ", f.read())
counts = collections.Counter(c for c in text if ord(c) >= 0x20 and not 0x7F <= ord(c) < 0xA0)


def average(font, chars):
    cmap, hmtx, upem = font.getBestCmap(), font["hmtx"], font["head"].unitsPerEm
    return sum(counts[c] * hmtx[cmap[ord(c)]][0] / upem for c in chars)


both = [c for c in counts if ord(c) in web.getBestCmap() and ord(c) in local.getBestCmap()]
size_adjust = average(web, both) / average(local, both)
os2, hhea = web["OS/2"], web["hhea"]
if os2.fsSelection & (1 << 7):
    ascent, descent, gap = os2.sTypoAscender, -os2.sTypoDescender, os2.sTypoLineGap
else:
    ascent, descent, gap = hhea.ascent, -hhea.descent, hhea.lineGap
em = web["head"].unitsPerEm * size_adjust
print(json.dumps({"size_adjust": 100 * size_adjust, "ascent_override": 100 * ascent / em,
                  "descent_override": 100 * descent / em, "line_gap_override": 100 * max(gap, 0) / em}))
