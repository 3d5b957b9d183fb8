#!/usr/bin/python3
"""Writes the emoji sequences of Unicode's emoji data as a C++ header for the
slice planner, from Debian's copy of it (package unicode-data,
/usr/share/unicode/emoji). Run by CMake at build time; its output lives in
the build folder only.

    make_emoji_order.py EMOJI_DIR OUTPUT_HEADER

- emoji-test.txt gives the order (CLDR's, the one keyboards show), the group
  and subgroup of each emoji, the Unicode emoji version that brought it, and
  which sequences are fully qualified. Only the fully-qualified sequences and
  the components (skin tones, hair styles) are written: the other forms of an
  emoji differ from them only in variation selectors, which the planner
  leaves out of every unicode-range anyway.
- emoji-sequences.txt and emoji-zwj-sequences.txt say how each sequence is
  built (a basic emoji, a keycap, a flag, a tag sequence, a skin-tone
  modifier sequence, a ZWJ sequence). A fully-qualified emoji they do not
  list is a build error: the files then disagree.
"""

import os
import re
import sys

KINDS = ("Basic_Emoji", "Emoji_Keycap_Sequence", "RGI_Emoji_Flag_Sequence",
         "RGI_Emoji_Tag_Sequence", "RGI_Emoji_Modifier_Sequence", "RGI_Emoji_ZWJ_Sequence",
         "component")


def sequence_of(field):
    return tuple(int(cp, 16) for cp in field.split())


def read_kinds(emoji_dir):
    """Every RGI sequence (a tuple of code points) and its kind."""
    kinds = {}
    for name in ("emoji-sequences.txt", "emoji-zwj-sequences.txt"):
        with open(os.path.join(emoji_dir, name), encoding="utf-8") as lines:
            for line in lines:
                line = line.split("#", 1)[0].strip()
                if not line:
                    continue
                fields = [f.strip() for f in line.split(";")]
                kind = fields[1]
                if kind not in KINDS:
                    sys.exit(f"{name}: unknown kind {kind}")
                if ".." in fields[0]:
                    first, last = (int(cp, 16) for cp in fields[0].split(".."))
                    for cp in range(first, last + 1):
                        kinds[(cp,)] = kind
                else:
                    kinds[sequence_of(fields[0])] = kind
    return kinds


LINE = re.compile(r"^([0-9A-F ]+?)\s*;\s*([a-z-]+)\s*#\s*\S+\s+E(\d+)\.(\d+)\s")


def read_tests(emoji_dir, kinds):
    """The data's version, and (code points, group, subgroup, kind, version in
    tenths) in the file's order."""
    entries, group, subgroup, unicode_version = [], None, None, None
    with open(os.path.join(emoji_dir, "emoji-test.txt"), encoding="utf-8") as lines:
        for number, line in enumerate(lines, 1):
            if line.startswith("# Version:"):
                unicode_version = line.split(":", 1)[1].strip()
            elif line.startswith("# group:"):
                group = line.split(":", 1)[1].strip()
            elif line.startswith("# subgroup:"):
                subgroup = line.split(":", 1)[1].strip()
            elif line.strip() and not line.startswith("#"):
                match = LINE.match(line)
                if not match:
                    sys.exit(f"emoji-test.txt:{number}: not understood")
                status = match.group(2)
                if status not in ("fully-qualified", "component"):
                    continue
                sequence = sequence_of(match.group(1))
                kind = "component" if status == "component" else kinds.get(sequence)
                if kind is None:
                    sys.exit(f"emoji-test.txt:{number}: a fully-qualified emoji that "
                             "emoji-sequences.txt and emoji-zwj-sequences.txt do not list")
                version = int(match.group(3)) * 10 + int(match.group(4))
                entries.append((sequence, group, subgroup, kind, version))
    if unicode_version is None:
        sys.exit("emoji-test.txt: no version")
    return unicode_version, entries


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    emoji_dir, output = sys.argv[1], sys.argv[2]
    unicode_version, entries = read_tests(emoji_dir, read_kinds(emoji_dir))
    groups, subgroups = [], []
    for _, group, subgroup, _, _ in entries:
        if group not in groups:
            groups.append(group)
        if (group, subgroup) not in subgroups:
            subgroups.append((group, subgroup))
    with open(output + ".tmp", "w", encoding="ascii") as out:
        out.write("// Generated at build time by src/web/make_emoji_order.py from Debian's\n"
                  "// emoji data (unicode-data); see that script.\n"
                  "#pragma once\n\n#include <cstdint>\n\nnamespace glyphkiln::emoji_order_data {\n\n")
        out.write(f'inline constexpr const char* kVersion = "{unicode_version}";\n')
        out.write("inline constexpr const char* kGroups[] = {\n")
        out.write("".join(f'    "{g}",\n' for g in groups) + "};\n")
        out.write("// Each subgroup's name and group.\n")
        out.write("struct Subgroup { const char* name; std::uint8_t group; };\n")
        out.write("inline constexpr Subgroup kSubgroups[] = {\n")
        out.write("".join(f'    {{"{s}", {groups.index(g)}}},\n' for g, s in subgroups) + "};\n")
        out.write("inline constexpr const char* kKinds[] = {\n")
        out.write("".join(f'    "{k}",\n' for k in KINDS) + "};\n")
        out.write("// The sequences in emoji-test.txt's order, each ended by 0.\n")
        out.write("inline constexpr char32_t kCodePoints[] = {\n")
        for sequence, *_ in entries:
            out.write("    " + " ".join(f"0x{cp:X}," for cp in sequence) + " 0,\n")
        out.write("};\n")
        out.write("struct Sequence { std::uint16_t subgroup; std::uint8_t kind; std::uint16_t version; };\n")
        out.write("inline constexpr Sequence kSequences[] = {\n")
        for _, group, subgroup, kind, version in entries:
            out.write(f"    {{{subgroups.index((group, subgroup))}, {KINDS.index(kind)}, {version}}},\n")
        out.write("};\n\n}  // namespace glyphkiln::emoji_order_data\n")
    os.replace(output + ".tmp", output)


if __name__ == "__main__":
    main()
