#!/usr/bin/python3
"""Writes the frequency orders of Han ideographs that the slice planner
uses, one per region, as a C++ header, from Debian's Unihan files
(package unicode-data). Run by CMake at build time; its output lives in the
build folder only.

    make_han_order.py UNIHAN_DIR OUTPUT_HEADER

Each order lists the characters the data says something about, most used
first; the planner follows it with the legacy character sets' everyday
repertoires (from ICU's converters) and then code point order.

- Simplified Chinese: kHanyuPinlu counts (a frequency dictionary of modern
  Mandarin text, 3,799 characters) by count; then the rest of the 2013
  general standard list (kTGH) level by level, each level by the kFrequency
  class of the character or its traditional form.
- Traditional Chinese (Taiwan, Hong Kong): kFrequency classes 1-5 (counts
  of traditional-form text), within a class by the Pinlu count of the
  simplified form; then kGradeLevel (Hong Kong school grades).
- Japanese: the Joyo kanji (kJoyoKanji), by the Pinlu count of the
  character or its simplified form, then by kFrequency class. No Unihan
  field counts Japanese text; the common core of the two languages'
  everyday characters is what these counts rank first.
- Korean: the education hanja (kKoreanEducationHanja) ordered as the
  Japanese list. Hangul syllables have no frequency in Unihan; the planner
  takes the KS X 1001 repertoire first.
"""

import bz2
import os
import sys

FIELDS = {"kHanyuPinlu", "kTGH", "kFrequency", "kGradeLevel", "kJoyoKanji",
          "kKoreanEducationHanja", "kSimplifiedVariant", "kTraditionalVariant",
          "kGB0", "kBigFive"}
FILES = ("Unihan_Readings.txt.bz2", "Unihan_OtherMappings.txt.bz2",
         "Unihan_DictionaryLikeData.txt.bz2", "Unihan_Variants.txt.bz2")


def code_point(text):
    return int(text[2:].split("<")[0], 16)


def read_fields(unihan_dir):
    fields = {name: {} for name in FIELDS}
    for name in FILES:
        with bz2.open(os.path.join(unihan_dir, name), "rt", encoding="utf-8") as lines:
            for line in lines:
                if line.startswith("#") or not line.strip():
                    continue
                cp, field, value = line.rstrip("\n").split("\t", 2)
                if field in fields:
                    fields[field][code_point(cp)] = value
    return fields


class Data:
    def __init__(self, fields):
        self.f = fields
        # "de(75596) dì(157)": the counts of every reading together.
        self.pinlu = {cp: sum(int(r.split("(")[1].rstrip(")")) for r in v.split())
                      for cp, v in fields["kHanyuPinlu"].items()}
        self.freq = {cp: int(v) for cp, v in fields["kFrequency"].items()}

    def variants(self, field, cp):
        return [code_point(v) for v in self.f[field].get(cp, "").split()]

    def simplified_count(self, cp):
        """The Pinlu count of the character or of its simplified form: the
        counts come from simplified text, where a traditional character is
        written in its simplified form."""
        forms = [cp] + self.variants("kSimplifiedVariant", cp)
        return max(self.pinlu.get(form, 0) for form in forms)

    def traditional_class(self, cp):
        forms = [cp] + self.variants("kTraditionalVariant", cp)
        return min(self.freq.get(form, 9) for form in forms)


def simplified_order(data):
    # The Pinlu counts are given to both forms of a character; the
    # traditional one (outside GB 2312 and the general list) follows the
    # standard list's first level instead.
    simplified = set(data.f["kTGH"]) | set(data.f["kGB0"])
    counted = sorted((cp for cp in data.pinlu if cp in simplified),
                     key=lambda cp: (-data.pinlu[cp], cp))
    order, seen = list(counted), set(counted)
    levels = {}
    for cp, value in data.f["kTGH"].items():
        index = int(value.split(":")[1])
        level = 1 if index <= 3500 else 2 if index <= 6500 else 3
        levels.setdefault(level, []).append((data.traditional_class(cp), index, cp))
    for level in sorted(levels):
        for _, _, cp in sorted(levels[level]):
            if cp not in seen:
                order.append(cp)
                seen.add(cp)
        if level == 1:
            rest = sorted((cp for cp in data.pinlu if cp not in seen),
                          key=lambda cp: (-data.pinlu[cp], cp))
            order += rest
            seen.update(rest)
    return order


def traditional_order(data):
    # kFrequency ranks simplified forms too; those outside Big5 come last.
    big5 = data.f["kBigFive"]
    ranked = {cp: (cp not in big5, level) for cp, level in data.freq.items()}
    for cp, grade in data.f["kGradeLevel"].items():
        ranked.setdefault(cp, (cp not in big5, 5 + int(grade)))
    return sorted(ranked, key=lambda cp: (ranked[cp], -data.simplified_count(cp), cp))


def by_shared_counts(data, characters):
    return sorted(characters,
                  key=lambda cp: (-data.simplified_count(cp), data.traditional_class(cp), cp))


def japanese_order(data):
    joyo = set(data.f["kJoyoKanji"])
    # A few entries name the character's other form instead of a year: both
    # forms are in use.
    joyo |= {code_point(v) for v in data.f["kJoyoKanji"].values() if v.startswith("U+")}
    return by_shared_counts(data, joyo)


def korean_order(data):
    return by_shared_counts(data, data.f["kKoreanEducationHanja"])


def write_array(out, name, order):
    out.write(f"inline constexpr char32_t {name}[] = {{\n")
    for start in range(0, len(order), 12):
        out.write("    " + " ".join(f"0x{cp:X}," for cp in order[start:start + 12]) + "\n")
    out.write("};\n")


def main():
    unihan_dir, output = sys.argv[1], sys.argv[2]
    data = Data(read_fields(unihan_dir))
    with open(output + ".tmp", "w", encoding="ascii") as out:
        out.write("// Generated at build time by src/web/make_han_order.py from Debian's\n"
                  "// Unihan files (unicode-data); see that script for each order.\n"
                  "#pragma once\n\nnamespace glyphkiln::han_order_data {\n\n")
        write_array(out, "kSimplified", simplified_order(data))
        write_array(out, "kTraditional", traditional_order(data))
        write_array(out, "kJapanese", japanese_order(data))
        write_array(out, "kKorean", korean_order(data))
        out.write("\n}  // namespace glyphkiln::han_order_data\n")
    os.replace(output + ".tmp", output)


if __name__ == "__main__":
    main()
