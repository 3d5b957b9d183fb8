#!/usr/bin/python3
"""Counts how often real text uses each character, for the widths a kit's
fallback faces are matched on (fallback_faces.cpp), from text Debian ships:

  English              /usr/share/common-licenses/GPL-3 (base-files)
  Simplified Chinese   the zh_CN manual pages (manpages-zh)
  Traditional Chinese  the zh_TW manual pages (manpages-zh)

usage: make_text_weights.py OUTPUT.h ENGLISH_TEXT ZH_CN_MAN_DIR ZH_TW_MAN_DIR

A manual page's requests (lines that start with '.' or "'") and escapes are
left out; runs of white space count as one space, as a browser sets them.
"""
import collections
import gzip
import os
import re
import sys

# Escapes of roff: fonts and sizes (\fB, \f[I], \s-1), special characters
# (\(em, \[...]), strings (\*x, \*(xx), and single-character ones.
ESCAPES = re.compile(r'\\(f(\[[^\]]*\]|\(..|.)|s[-+]?\d+|\(..|\[[^\]]*\]|\*(\(..|\[[^\]]*\]|.)|.)')
KEEP = {'\\-': '-', '\\e': '\\', '\\ ': ' ', '\\~': ' '}


def count_text(text, counts):
    for c in re.sub(r'\s+', ' ', text):
        if ord(c) >= 0x20 and not 0x7F <= ord(c) < 0xA0:
            counts[c] += 1


def man_text(raw):
    lines = []
    for line in raw.splitlines():
        if line.startswith(('.', "'")):
            continue
        lines.append(ESCAPES.sub(lambda m: KEEP.get(m.group(0), ''), line))
    return ' '.join(lines)


def count_man_pages(folder):
    counts = collections.Counter()
    pages = 0
    for root, _, files in sorted(os.walk(folder)):
        for name in sorted(files):
            path = os.path.join(root, name)
            opener = gzip.open if name.endswith('.gz') else open
            try:
                with opener(path, 'rb') as f:
                    raw = f.read().decode('utf-8')
            except (OSError, UnicodeDecodeError):
                continue  # a link to another page, or a page in another encoding
            count_text(man_text(raw), counts)
            pages += 1
    if pages == 0:
        sys.exit(f'make_text_weights.py: no manual pages in {folder}')
    return counts, pages


def table(name, counts, limit):
    rows = sorted(counts.most_common(limit))
    body = ''.join(f'    {{0x{ord(c):04X}, {n}}},\n' for c, n in rows)
    return f'inline constexpr CharacterCount {name}[] = {{\n{body}}};\n'


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    output, english, zh_cn, zh_tw = sys.argv[1:]
    counts = collections.Counter()
    with open(english, encoding='utf-8') as f:
        count_text(f.read(), counts)
    simplified, cn_pages = count_man_pages(zh_cn)
    traditional, tw_pages = count_man_pages(zh_tw)
    with open(output, 'w', encoding='utf-8') as out:
        out.write('// Made at build time by make_text_weights.py from text Debian ships.\n'
                  '#pragma once\n#include <cstdint>\n\nnamespace glyphkiln::weights_data {\n\n'
                  'struct CharacterCount {\n  char32_t code_point;\n  std::uint32_t count;\n};\n\n')
        out.write(f'inline constexpr const char* kEnglishSource = "{english}";\n')
        out.write(f'inline constexpr const char* kSimplifiedChineseSource = "{cn_pages} zh_CN manual pages";\n')
        out.write(f'inline constexpr const char* kTraditionalChineseSource = "{tw_pages} zh_TW manual pages";\n\n')
        # Every character of the English text; the 6,000 commonest of the
        # Chinese pages, which hold all but a sliver of their text.
        out.write(table('kEnglish', counts, None))
        out.write(table('kSimplifiedChinese', simplified, 6000))
        out.write(table('kTraditionalChinese', traditional, 6000))
        out.write('\n}  // namespace glyphkiln::weights_data\n')


main()
