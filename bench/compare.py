#!/usr/bin/python3
"""Every glyph's SVG document: ours beside the HarfBuzz floor, fontTools and
FontForge, run in interleaved rounds, with a table of medians, peak memory
and the ratio of each case to the floor. (The glyph table and the file tools
have benchmark programs of their own that run their peers themselves.)

usage: compare.py BUILD_DIR [RUNS]
       compare.py kit BUILD_DIR [RUNS [BENCH_KIT_ARGUMENTS...]]

The second form runs bench_kit (the web font kit beside woff2_compress of
the whole font, and a site's pages with and without --site) and prints its
lines with tables of the figures against their goals; further arguments go
to bench_kit (--site-only: the site alone).

Every case is a process of its own, process start included, ours too; after
one untimed warm-up round the cases take turns (A B C D, A B C D, ...), so a
shared machine whose load drifts treats them alike and the ratios hold even
when the absolute times do not. Peak memory is the child's own, from wait4.
Fonts come from $BENCHFONTS (bench/peers/prepare_fonts.py).
"""
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
PYTHON = "/usr/bin/python3"  # the interpreter that has fontTools and FontForge
FONTS = os.environ.get("BENCHFONTS", "/tmp/benchfonts")
CJK_FONTS = ["DroidSansFallbackFull.ttf", "NotoSansCJKsc-Regular.otf"]
REFERENCE = "HarfBuzz floor"


class Case:
    def __init__(self, font, name, argv, fresh_folder=None):
        self.font, self.name, self.argv = font, name, argv
        self.fresh_folder = fresh_folder  # emptied before every run
        self.seconds, self.peak_mb, self.failure = [], [], None

    def run_once(self):
        if self.fresh_folder:
            shutil.rmtree(self.fresh_folder, ignore_errors=True)
            os.makedirs(self.fresh_folder)
        # Standard error into a file, not a pipe: a chatty child would fill
        # a pipe and wait for a reader while we wait for it.
        with tempfile.TemporaryFile() as errors:
            start = time.perf_counter()
            child = subprocess.Popen(self.argv, stdout=subprocess.DEVNULL, stderr=errors)
            _, status, usage = os.wait4(child.pid, 0)
            elapsed = time.perf_counter() - start
            child.returncode = os.waitstatus_to_exitcode(status)
            if child.returncode != 0:
                errors.seek(0)
                tail = errors.read().decode("utf-8", "replace")[-400:].strip()
                self.failure = f"exit {child.returncode}: {tail}"
        return elapsed, usage.ru_maxrss / 1024  # Linux gives KiB


def cases(build, scratch):
    has_fontforge = subprocess.run([PYTHON, "-c", "import fontforge"],
                                   capture_output=True).returncode == 0
    out = []
    for name in CJK_FONTS:
        font = os.path.join(FONTS, name)
        ours = os.path.join(build, "bench", "bench_svg")
        out += [
            Case(name, REFERENCE, [ours, "floor", font, "1"]),
            Case(name, "glyphkiln documents", [ours, "documents", font, "1"]),
            Case(name, "fontTools", [PYTHON, os.path.join(HERE, "peers", "svg_fonttools.py"), font]),
        ]
        if has_fontforge:
            folder = os.path.join(scratch, "fontforge-" + name)
            out.append(Case(name, "FontForge (files)",
                            [PYTHON, os.path.join(HERE, "peers", "svg_fontforge.py"), font, folder],
                            fresh_folder=folder))
    return out


def run_rounds(all_cases, runs):
    for case in all_cases:  # warm-up: caches, and a failure shows before timing
        case.run_once()
    live = [case for case in all_cases if case.failure is None]
    for round_number in range(runs):
        for case in live:
            seconds, peak = case.run_once()
            case.seconds.append(seconds)
            case.peak_mb.append(peak)
        print(f"  round {round_number + 1}/{runs} done", file=sys.stderr)


def table(all_cases, runs):
    reference = {c.font: statistics.median(c.seconds) for c in all_cases
                 if c.name == REFERENCE and c.seconds}
    lines = [f"### Every glyph's SVG document (median of {runs} interleaved runs; "
             f"ratio to the {REFERENCE})", "",
             "| font | case | median s | min-max s | peak MiB | ratio |", "|---|---|---|---|---|---|"]
    for c in all_cases:
        if c.failure:
            lines.append(f"| {c.font} | {c.name} | FAILED: {c.failure} | | | |")
            continue
        median = statistics.median(c.seconds)
        ratio = f"{median / reference[c.font]:.2f}" if reference.get(c.font) else ""
        lines.append(f"| {c.font} | {c.name} | {median:.3f} | {min(c.seconds):.3f}-"
                     f"{max(c.seconds):.3f} | {max(c.peak_mb):.0f} | {ratio} |")
    return "\n".join(lines)


# The web font kit's goals: its time beside woff2_compress of the whole font
# (for the Noto face), its slices' bytes beside the whole font's WOFF2, and
# what a page of ~1,000 characters of Chinese prose loads.
KIT_TIME_FONT = "NotoSansCJKsc-Regular.otf"
KIT_TIME_GOAL = 0.60
KIT_BYTES_GOAL = 1.20
KIT_PAGE_GOAL = 0.15


def kit_table(lines):
    def judged(value, goal):
        return f"{value:.2f} ({'met' if value <= goal else 'MISSED'} ≤ {goal:.2f})"

    out = ["### Web font kit beside woff2_compress of the whole font", "",
           "| font | slicing | kit s (cpu s) | woff2_compress s (cpu s) | time ratio | slices "
           "| slice bytes / WOFF2 bytes | page slices | page bytes / WOFF2 bytes | peak MiB kit / peer |",
           "|---|---|---|---|---|---|---|---|---|---|"]
    for r in lines:
        if not r.get("ok"):
            out.append(f"| {r['font']} | {r.get('slicing', '')} | FAILED: {r.get('error', '')} "
                       "| | | | | | | |")
            continue
        time_ratio = (judged(r["time_ratio"], KIT_TIME_GOAL) if r["font"] == KIT_TIME_FONT
                      else f"{r['time_ratio']:.2f}")
        page = ("", "")
        if "page_fraction" in r:
            page = (f"{r['page_slices']} of {r['slices']}",
                    f"{r['page_bytes']:,} = {judged(r['page_fraction'], KIT_PAGE_GOAL)}")
        out.append(
            f"| {r['font']} | {r['slicing']} | {r['seconds']:.1f} ({r['cpu_seconds']:.1f}) "
            f"| {r['woff2_compress_seconds']:.1f} ({r['woff2_compress_cpu_seconds']:.1f}) "
            f"| {time_ratio} | {r['slices']} "
            f"| {r['slice_bytes']:,} / {r['woff2_bytes']:,} = {judged(r['bytes_ratio'], KIT_BYTES_GOAL)} "
            f"| {page[0]} | {page[1]} | {r['peak_rss_mb']:.0f} / {r['woff2_compress_peak_rss_mb']:.0f} |")
    return "\n".join(out)


# A site's pages with --site: each at most a third of the bytes it loads
# without, and no page denied a glyph the font has.
KIT_SITE_GOAL = 1 / 3


def kit_site_table(lines):
    out = ["### A site's pages (zh_CN manuals as groff HTML) without and with --site", "",
           "| page | distinct characters | bytes (slices) without | bytes (slices) with | of them site slices "
           "| bytes ratio | missing |", "|---|---|---|---|---|---|---|"]
    for r in lines:
        if not r.get("ok"):
            out.append(f"| {r.get('page', '')} | FAILED: {r.get('error', '')} | | | | | |")
            continue
        met = "met" if r["ratio"] <= KIT_SITE_GOAL else "MISSED"
        out.append(
            f"| {r['page']} | {r['page_characters']} "
            f"| {r['bytes_without_site']:,} ({r['slices_without_site']}) "
            f"| {r['bytes_with_site']:,} ({r['slices_with_site']}) | {r['site_slices_with_site']} "
            f"| {r['ratio']:.3f} ({met} ≤ 1/3) "
            f"| {r['missing']} ({'met' if r['missing'] == 0 else 'MISSED'} = 0) |")
    if lines and lines[0].get("ok"):
        r = lines[0]
        out += ["", f"{r['font']}: kit with --site {r['seconds']:.1f} s ({r['cpu_seconds']:.1f} cpu s, "
                f"{r['peak_rss_mb']:.0f} MiB), without {r['seconds_without_site']:.1f} s "
                f"({r['cpu_seconds_without_site']:.1f} cpu s, {r['peak_rss_mb_without_site']:.0f} MiB); {r['kit_site_slices']} site slices; "
                f"median of {r['runs']}"]
    return "\n".join(out)


def run_kit(build, runs, arguments):
    program = os.path.join(build, "bench", "bench_kit")
    result = subprocess.run([program, "--runs", str(runs)] + arguments, stdout=subprocess.PIPE, text=True)
    lines = [json.loads(line) for line in result.stdout.splitlines() if line.startswith("{")]
    print(result.stdout, end="")
    fonts = [r for r in lines if r["bench"] == "kit"]
    site = [r for r in lines if r["bench"] == "kit_site"]
    if fonts:
        print(kit_table(fonts))
    if site:
        if fonts:
            print()
        print(kit_site_table(site))
    return result.returncode


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    if sys.argv[1] == "kit" and len(sys.argv) >= 3:
        sys.exit(run_kit(os.path.abspath(sys.argv[2]), int(sys.argv[3]) if len(sys.argv) > 3 else 1,
                         sys.argv[4:]))
    build = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    # Output files go to memory, so that the disk is not what is measured.
    scratch_root = "/dev/shm" if os.path.isdir("/dev/shm") else None
    with tempfile.TemporaryDirectory(prefix="glyphkiln-compare-", dir=scratch_root) as scratch:
        all_cases = cases(build, scratch)
        run_rounds(all_cases, runs)
    print(table(all_cases, runs))


if __name__ == "__main__":
    main()
