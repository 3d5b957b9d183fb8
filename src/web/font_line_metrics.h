#pragma once
// A font's figures that decide how much room its text takes: the vertical
// metrics a browser lays lines out with, and the advance width of each
// character. Read through HarfBuzz; no Qt, so that the build-time tool that
// measures the local fallback fonts (measure_fallback_fonts.cpp) reads them
// with exactly the code that reads a kit's own fonts.

#include <hb.h>

#include <cstdint>

namespace glyphkiln {

// In font units.
struct LineMetrics {
  int units_per_em = 1000;
  // As Chromium and Safari read them on Linux and macOS: 'hhea', or the
  // OS/2 typo metrics when USE_TYPO_METRICS is set (and, as FreeType does,
  // the typo metrics when 'hhea' has neither ascent nor descent). Descent
  // is positive.
  int ascent = 0;
  int descent = 0;
  int line_gap = 0;
  // Windows reads usWinAscent/usWinDescent instead unless USE_TYPO_METRICS
  // is set: true when that gives other lines than the figures above.
  bool windows_differs = false;
};

LineMetrics line_metrics(hb_face_t* face);

// The face's weight and slant, the 'post' table's isFixedPitch, the OS/2 family class (high byte) and
// the PANOSE family type, serif style and proportion: what says whether a
// face is a sans, a serif or a monospaced face. Zero where a table is
// missing.
struct FaceClass {
  int weight_class = 400;  // OS/2 usWeightClass
  bool italic = false;     // OS/2 fsSelection ITALIC or OBLIQUE
  bool fixed_pitch = false;
  int family_class = 0;
  int panose_family = 0;
  int panose_serif = 0;
  int panose_proportion = 0;
};

FaceClass face_class(hb_face_t* face);

}  // namespace glyphkiln
