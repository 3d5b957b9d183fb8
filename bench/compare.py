#!/usr/bin/python3
"""Runs Glyphkiln's SVG benchmark beside the peer scripts, interleaved in the
same rounds, and prints one table per workload with the ratio of every case
to the reference peer of its group. (The file tools and the glyph table have
programs of their own that run their peers themselves.)

usage: compare.py BUILD_DIR [RUNS] [WORKLOAD...]
The peers' runner and scripts live in the shared bench folder (SHARED_BENCH).
Wall times include process start for every case, ours too.
"""
import os
import sys

sys.path.insert(0, os.environ["SHARED_BENCH"])
import benchlib as B  # noqa: E402

BUILD = os.path.abspath(sys.argv[1])
RUNS = int(sys.argv[2]) if len(sys.argv) > 2 else 3
ONLY = set(sys.argv[3:])
CJK_FONTS = ["DroidSansFallbackFull.ttf", "NotoSansCJKsc-Regular.otf"]


def ours(*parts):
    return os.path.join(BUILD, *parts)


def svg_cases():
    out = []
    for name in CJK_FONTS:
        f = B.font(name)
        out += [
            B.Case(name, "HarfBuzz floor", [ours("bench", "bench_svg"), "floor", f, "1"]),
            B.Case(name, "glyphkiln documents", [ours("bench", "bench_svg"), "documents", f, "1"]),
            B.Case(name, "fontTools mem",
                   [B.PY, os.path.join(B.HERE, "svg_fonttools.py"), f]),
        ]
    return out


WORKLOADS = {
    "svg": (svg_cases, "HarfBuzz floor"),
}


def main():
    for workload, (make_cases, ref) in WORKLOADS.items():
        if ONLY and workload not in ONLY:
            continue
        cases = B.run("glyphkiln-" + workload, make_cases(), RUNS)
        print(f"\n### {workload} (median of {RUNS} interleaved runs; ratio vs {ref})\n")
        print(B.table(cases, ref_peer=ref))
        fails = B.failures(cases)
        if fails:
            print("\nFailures:\n" + fails)


if __name__ == "__main__":
    main()
