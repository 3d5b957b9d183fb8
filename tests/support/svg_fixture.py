#!/usr/bin/python3
"""A font with an 'SVG ' table, and the check of its subsets, by fontTools:

  svg_fixture.py build SOURCE OUT
    SOURCE (DejaVu Sans) with documents added: 'A' alone; one document for
    the range B..E whose elements point at each other ('#glyphN'); 'a'
    gzip-compressed; one document shared by the records of 'x' and 'z'; 'Q'
    alone; and decoy names that are no glyph ID ("glyph012", "glyph5x").

  svg_fixture.py compare SOURCE SUBSET
    Prints one JSON object: "documents", the glyph names that have a document
    in SUBSET; "compressed", those whose document is still gzip-compressed;
    "shared", groups of glyph names whose records share one stored document;
    "differences", every way SUBSET departs from SOURCE: for each kept glyph,
    its record must cover exactly the kept glyphs of its source record, and
    its document must read as the source's once every glyph ID in both is
    written as the glyph's name (a dropped glyph's renamed ID as its source
    name)."""
import json
import re
import struct
import sys

from fontTools.ttLib import TTFont, newTable
from fontTools.ttLib.tables.S_V_G_ import SVGDocument

SVG_OPEN = '<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink">'


def build(source, out):
    font = TTFont(source)
    gid = {name: i for i, name in enumerate(font.getGlyphOrder())}

    def element(name, body):
        return f'<g id="glyph{gid[name]}">{body}</g>'

    square = '<path d="M0 0h500v700h-500z" fill="#c00"/>'
    docs = [
        SVGDocument(SVG_OPEN + element("A", square) +
                    f'<g id="glyph0{gid["A"]}"/><g id="glyph{gid["A"]}x"/></svg>',
                    gid["A"], gid["A"]),
        SVGDocument(SVG_OPEN + "<defs><style>#glyph%d{opacity:.5}</style></defs>" % gid["C"] +
                    element("B", square) +
                    element("C", '<use xlink:href="#glyph%d"/>' % gid["B"]) +
                    element("D", '<use href="#glyph%d" fill="url(#glyph%d)"/>' % (gid["C"], gid["B"])) +
                    element("E", square) + "</svg>",
                    gid["B"], gid["E"]),
        SVGDocument(SVG_OPEN + element("a", square * 40) + "</svg>", gid["a"], gid["a"],
                    compressed=True),
        SVGDocument(SVG_OPEN + element("Q", square) + "</svg>", gid["Q"], gid["Q"]),
    ]
    shared = SVG_OPEN + element("x", square) + element("z", square) + "</svg>"
    docs += [SVGDocument(shared, gid["x"], gid["x"]), SVGDocument(shared, gid["z"], gid["z"])]
    docs.sort(key=lambda doc: doc.startGlyphID)
    table = newTable("SVG ")
    table.docList = docs
    font["SVG "] = table
    font.save(out)


def records(font):
    """(first, last, offset, length) of each stored record."""
    data = font.reader["SVG "]
    start = struct.unpack(">I", data[2:6])[0]
    count = struct.unpack(">H", data[start:start + 2])[0]
    return [struct.unpack(">HHII", data[start + 2 + 12 * i:start + 14 + 12 * i]) for i in range(count)]


def named(text, order, source_order):
    """The document with glyph IDs written as names: "glyph[B]"."""
    def name(ids, number):
        number = int(number)
        return "glyph[%s]" % (ids[number] if number < len(ids) else "?%d" % number)
    text = re.sub(r"dropped\d*-glyph(\d+)", lambda m: name(source_order, m.group(1)), text)
    return re.sub(r"(?<=[#\"'])glyph([1-9]\d*|0)(?=[\"'){\s])", lambda m: name(order, m.group(1)),
                  text)


def documents(font, source_order):
    order = font.getGlyphOrder()
    out = {}
    for doc in font["SVG "].docList:
        names = order[doc.startGlyphID:doc.endGlyphID + 1]
        for glyph in names:
            out[glyph] = {"names": names, "text": named(doc.data, order, source_order),
                          "compressed": doc.compressed}
    return out


def compare(source_path, subset_path):
    source, subset = TTFont(source_path), TTFont(subset_path)
    source_order = source.getGlyphOrder()
    kept = set(subset.getGlyphOrder())
    before, after = documents(source, source_order), documents(subset, source_order)
    differences = []
    for glyph in sorted(kept):
        if glyph not in before:
            if glyph in after:
                differences.append(f"{glyph} has a document it did not have")
            continue
        if glyph not in after:
            differences.append(f"{glyph} lost its document")
            continue
        expected_names = [name for name in before[glyph]["names"] if name in kept]
        if after[glyph]["names"] != expected_names:
            differences.append(f"{glyph}'s record covers {after[glyph]['names']}, "
                               f"expected {expected_names}")
        if after[glyph]["text"] != before[glyph]["text"]:
            differences.append(f"{glyph}'s document reads\n{after[glyph]['text']}\nexpected\n"
                               f"{before[glyph]['text']}")
    order = subset.getGlyphOrder()
    by_offset = {}
    for first, last, offset, _ in records(subset):
        by_offset.setdefault(offset, []).append(order[first:last + 1])
    print(json.dumps({
        "documents": sorted(after),
        "compressed": sorted(glyph for glyph, doc in after.items() if doc["compressed"]),
        "shared": sorted(sum(ranges, []) for ranges in by_offset.values() if len(ranges) > 1),
        "differences": differences,
    }))


if __name__ == "__main__":
    if sys.argv[1] == "build":
        build(sys.argv[2], sys.argv[3])
    else:
        compare(sys.argv[2], sys.argv[3])
