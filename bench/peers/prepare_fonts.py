#!/usr/bin/python3
"""Makes the benchmark font set from Debian's font packages (installed by
`scripts/install-deps bench`), into $BENCHFONTS (default /tmp/benchfonts):

  DroidSansFallbackFull.ttf   TrueType, 49,382 glyphs, 4 MB (fonts-droid-fallback)
  NotoSansCJKsc-Regular.otf   the Simplified Chinese face of fonts-noto-cjk's
                              collection: CID-keyed CFF, 65,535 glyphs, 16 MB
  text-cjk3500.txt            3,500 common Chinese characters, the subset text

Files already there are left alone, so a second run costs nothing. The face
is written without a new timestamp, so the set is the same on every machine
with the same package versions. Prints one line per file: name, bytes,
glyphs and the first 16 hex digits of its SHA-256.
"""
import hashlib
import os
import shutil
import sys

from fontTools.ttLib import TTCollection, TTFont

OUT = os.environ.get("BENCHFONTS", "/tmp/benchfonts")
DROID = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf"
NOTO_COLLECTION = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"
NOTO_FAMILY = "Noto Sans CJK SC"
FONTS = ("DroidSansFallbackFull.ttf", "NotoSansCJKsc-Regular.otf")


def copy_droid(target):
    shutil.copyfile(DROID, target)


def extract_noto_sc(target):
    collection = TTCollection(NOTO_COLLECTION, recalcTimestamp=False)
    for face in collection.fonts:
        if face["name"].getDebugName(1) == NOTO_FAMILY:
            face.save(target)
            return
    sys.exit(f"prepare_fonts: {NOTO_COLLECTION} has no face named {NOTO_FAMILY!r}")


def common_hanzi(count=3500):
    """The first `count` characters of GB 2312's level-1 hanzi (rows 16 to
    55, the 3,755 most used characters, in the standard's order), taken from
    Python's own codec so that nothing is downloaded."""
    chars = []
    for row in range(16, 56):
        for cell in range(1, 95):
            try:
                chars.append(bytes([0xA0 + row, 0xA0 + cell]).decode("gb2312"))
            except UnicodeDecodeError:
                pass  # the last row stops short of cell 94
    return "".join(chars[:count])


def write_text(target):
    text = common_hanzi()
    for name in FONTS:
        cmap = TTFont(os.path.join(OUT, name), lazy=True).getBestCmap()
        missing = [c for c in text if ord(c) not in cmap]
        if missing:
            sys.exit(f"prepare_fonts: {name} lacks {len(missing)} characters of the text")
    with open(target, "w", encoding="utf-8") as out:
        out.write(text)


def make(name, maker):
    target = os.path.join(OUT, name)
    if os.path.exists(target):
        return
    part = target + ".part"
    maker(part)
    os.replace(part, target)  # never a half-made file under the real name


def describe(name):
    path = os.path.join(OUT, name)
    with open(path, "rb") as data:
        digest = hashlib.sha256(data.read()).hexdigest()[:16]
    glyphs = "-" if name.endswith(".txt") else TTFont(path, lazy=True)["maxp"].numGlyphs
    return f"{name}\t{os.path.getsize(path)}\t{glyphs}\t{digest}"


def main():
    os.makedirs(OUT, exist_ok=True)
    make(FONTS[0], copy_droid)
    make(FONTS[1], extract_noto_sc)
    make("text-cjk3500.txt", write_text)
    for name in FONTS + ("text-cjk3500.txt",):
        print(describe(name))


if __name__ == "__main__":
    main()
