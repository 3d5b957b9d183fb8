#include "fallback_faces.h"

#include <hb-ot.h>

#include <QFileInfo>
#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <span>

#include "container.h"
#include "fallback_fonts_data.h"
#include "subset_font.h"
#include "text_weights_data.h"

namespace glyphkiln {
namespace {

using fallback_data::kAdvanceRuns;
using fallback_data::kMeasuredFonts;
using fallback_data::MeasuredFont;

enum class Region { None, SC, TC, HK, JP, KR };

// A metric-compatible font under another name: what Windows and macOS
// install, whose widths and heights Liberation's fonts are built to.
struct StyleNames {
  std::array<const char*, 4> full;        // regular, bold, italic, bold italic
  std::array<const char*, 4> postscript;  // the same faces
};

constexpr StyleNames kArial{{"Arial", "Arial Bold", "Arial Italic", "Arial Bold Italic"},
                            {"ArialMT", "Arial-BoldMT", "Arial-ItalicMT", "Arial-BoldItalicMT"}};
constexpr StyleNames kTimesNewRoman{
    {"Times New Roman", "Times New Roman Bold", "Times New Roman Italic", "Times New Roman Bold Italic"},
    {"TimesNewRomanPSMT", "TimesNewRomanPS-BoldMT", "TimesNewRomanPS-ItalicMT", "TimesNewRomanPS-BoldItalicMT"}};
constexpr StyleNames kCourierNew{
    {"Courier New", "Courier New Bold", "Courier New Italic", "Courier New Bold Italic"},
    {"CourierNewPSMT", "CourierNewPS-BoldMT", "CourierNewPS-ItalicMT", "CourierNewPS-BoldItalicMT"}};

// A local family a fallback face may name, by the family its measured
// fonts carry, and the metric-compatible font of Windows and macOS it
// stands for.
struct LocalFamily {
  std::string measured;
  const StyleNames* also = nullptr;
};

// Chromium takes the last rule whose local() font a visitor has, so each
// list ends with the most widely installed: the fonts of Windows and
// macOS, through Liberation's figures, or for CJK Linux's own.
std::vector<LocalFamily> local_families(FallbackKind kind, bool cjk, Region region) {
  if (cjk) {
    const std::string code = region == Region::TC   ? "TC"
                             : region == Region::HK ? "HK"
                             : region == Region::JP ? "JP"
                             : region == Region::KR ? "KR"
                                                    : "SC";
    return {{"Droid Sans Fallback"}, {(kind == FallbackKind::Serif ? "Noto Serif CJK " : "Noto Sans CJK ") + code}};
  }
  switch (kind) {
    case FallbackKind::Serif: return {{"Noto Serif"}, {"DejaVu Serif"}, {"Liberation Serif", &kTimesNewRoman}};
    case FallbackKind::Mono: return {{"Noto Sans Mono"}, {"DejaVu Sans Mono"}, {"Liberation Mono", &kCourierNew}};
    case FallbackKind::Sans: break;
  }
  return {{"Noto Sans"}, {"DejaVu Sans"}, {"Liberation Sans", &kArial}};
}

// ---- the web font

class FontHolder {
 public:
  explicit FontHolder(hb_face_t* face) : font_(hb_font_create(face)) {}
  ~FontHolder() { hb_font_destroy(font_); }
  FontHolder(const FontHolder&) = delete;
  FontHolder& operator=(const FontHolder&) = delete;
  // 0: not mapped.
  unsigned int advance(char32_t c) const {
    hb_codepoint_t glyph = 0;
    if (!hb_font_get_nominal_glyph(font_, c, &glyph)) return 0;
    return static_cast<unsigned int>(hb_font_get_glyph_h_advance(font_, glyph));
  }
  bool maps(char32_t c) const {
    hb_codepoint_t glyph = 0;
    return hb_font_get_nominal_glyph(font_, c, &glyph);
  }

 private:
  hb_font_t* font_;
};

int mapped_in(const FontHolder& font, char32_t first, char32_t last) {
  int count = 0;
  for (char32_t c = first; c <= last; ++c) count += font.maps(c) ? 1 : 0;
  return count;
}

QString last_word(const QString& family) { return family.section(QLatin1Char(' '), -1).toUpper(); }

// The region a CJK face is drawn for: by the name it gives itself
// ("Noto Sans CJK SC", "Source Han Serif TW"), else by what it maps.
Region cjk_region(const FontHolder& font, const FontFaceDescriptors& descriptors) {
  const QString word = last_word(descriptors.family);
  if (word == QLatin1String("SC") || word == QLatin1String("CN")) return Region::SC;
  if (word == QLatin1String("TC") || word == QLatin1String("TW")) return Region::TC;
  if (word == QLatin1String("HK")) return Region::HK;
  if (word == QLatin1String("JP") || word == QLatin1String("J")) return Region::JP;
  if (word == QLatin1String("KR") || word == QLatin1String("K")) return Region::KR;
  if (mapped_in(font, 0xAC00, 0xD7A3) >= 1000 && mapped_in(font, 0x4E00, 0x9FFF) < 1000) return Region::KR;
  // 这 is in GB 2312 alone; 這 in Big5 (and JIS); kana in Japanese sets.
  if (font.maps(U'\u8FD9')) return Region::SC;
  if (mapped_in(font, 0x3041, 0x30FA) >= 80) return Region::JP;
  if (font.maps(U'\u9019')) return Region::TC;
  return Region::SC;
}

bool is_cjk(const FontHolder& font) {
  return mapped_in(font, 0x4E00, 0x9FFF) >= 1000 || mapped_in(font, 0xAC00, 0xD7A3) >= 1000;
}

FallbackKind kind_of(hb_face_t* face, const FontFaceDescriptors& descriptors) {
  const FaceClass c = face_class(face);
  constexpr int kLatinText = 2, kMonospaced = 9;
  if (c.fixed_pitch || (c.panose_family == kLatinText && c.panose_proportion == kMonospaced))
    return FallbackKind::Mono;
  // OS/2 family classes 1-5 and 7 are serifs (oldstyle, transitional,
  // modern, clarendon, slab, freeform); 8 is sans serif.
  if ((c.family_class >= 1 && c.family_class <= 5) || c.family_class == 7) return FallbackKind::Serif;
  if (c.family_class == 8) return FallbackKind::Sans;
  // PANOSE serif styles 2-10 have serifs; 11-15 are sans.
  if (c.panose_family == kLatinText && c.panose_serif >= 2 && c.panose_serif <= 10) return FallbackKind::Serif;
  if (c.panose_family == kLatinText && c.panose_serif >= 11) return FallbackKind::Sans;
  const QString family = descriptors.family;
  if (family.contains(QLatin1String("Mono"), Qt::CaseInsensitive) ||
      family.contains(QLatin1String("Code"), Qt::CaseInsensitive))
    return FallbackKind::Mono;
  if (family.contains(QLatin1String("Serif"), Qt::CaseInsensitive) &&
      !family.contains(QLatin1String("Sans"), Qt::CaseInsensitive))
    return FallbackKind::Serif;
  return FallbackKind::Sans;
}

QString generic_of(FallbackKind kind) {
  switch (kind) {
    case FallbackKind::Serif: return QStringLiteral("serif");
    case FallbackKind::Mono: return QStringLiteral("monospace");
    case FallbackKind::Sans: break;
  }
  return QStringLiteral("sans-serif");
}

// ---- character weights

using Weights = std::vector<std::pair<char32_t, double>>;

struct WeightedText {
  Weights weights;
  QString source;
};

Weights weights_of(std::span<const weights_data::CharacterCount> counts) {
  Weights weights;
  for (const auto& [c, n] : counts) weights.emplace_back(c, static_cast<double>(n));
  return weights;
}

// As a browser sets it: a run of white space is one space; controls set
// nothing.
Weights weights_of_text(const std::u32string& text) {
  std::map<char32_t, double> counts;
  bool space = false;
  for (const char32_t c : text) {
    const bool white = c == U' ' || c == U'\t' || c == U'\n' || c == U'\r' || c == U'\f';
    if (white) {
      if (!space) counts[U' '] += 1;
      space = true;
      continue;
    }
    space = false;
    if (c < 0x20 || (c >= 0x7F && c < 0xA0)) continue;
    counts[c] += 1;
  }
  return {counts.begin(), counts.end()};
}

// ---- local fonts

// The advance of `c` in a measured font, 0 where it is not mapped.
unsigned int measured_advance(const MeasuredFont& font, char32_t c) {
  const auto* first = kAdvanceRuns + font.first_run;
  const auto* last = first + font.run_count;
  const auto* run = std::upper_bound(first, last, c, [](char32_t value, const auto& r) { return value < r.first; });
  if (run == first) return 0;
  --run;
  return c <= run->last ? run->advance : 0;
}

const MeasuredFont* measured_font(const std::string& family, bool bold, bool italic) {
  const MeasuredFont* best = nullptr;
  int best_score = -1;
  for (const MeasuredFont& font : kMeasuredFonts) {
    if (std::string_view(font.family) != family) continue;
    const bool font_bold = font.weight >= 600;
    const int score = (font_bold == bold ? 2 : 0) + (font.italic == italic ? 1 : 0);
    if (score > best_score) best = &font, best_score = score;
  }
  return best;
}

// What a fallback rule is computed from: a measured font of the table, or
// the user's own file.
struct LocalFont {
  QString measured;
  QStringList names;
  int units_per_em = 1000;
  std::function<unsigned int(char32_t)> advance;
};

struct Average {
  double web = 0, local = 0;  // em fractions, weighted
  double weight = 0;          // of the characters both fonts map
};

Average average_advances(const Weights& weights, const FontHolder& web, int web_upem, const LocalFont& local) {
  Average average;
  for (const auto& [c, w] : weights) {
    const unsigned int a = web.advance(c), b = local.advance(c);
    if (a == 0 || b == 0) continue;
    average.web += w * a / web_upem;
    average.local += w * b / local.units_per_em;
    average.weight += w;
  }
  return average;
}

// Of the text's characters from `first` on, but the space, the share the
// web font maps.
double mapped_share(const Weights& weights, const FontHolder& web, char32_t first) {
  double mapped = 0, total = 0;
  for (const auto& [c, w] : weights) {
    if (c == U' ' || c < first) continue;
    total += w;
    if (web.maps(c)) mapped += w;
  }
  return total > 0 ? mapped / total : 0;
}

// Every character of the measured ranges the web font maps, each once: the
// weights for a face whose language no counted text is in.
Weights own_characters(const FontHolder& web) {
  static constexpr std::pair<char32_t, char32_t> kRanges[] = {
      {0x0020, 0x017F}, {0x0370, 0x03FF}, {0x0400, 0x045F}, {0x2010, 0x203A}, {0x3000, 0x30FF},
      {0x4E00, 0x9FFF}, {0xAC00, 0xD7A3}, {0xFF00, 0xFFEF}};
  Weights weights;
  for (const auto& [first, last] : kRanges)
    for (char32_t c = first; c <= last; ++c)
      if (web.maps(c)) weights.emplace_back(c, 1.0);
  return weights;
}

std::optional<FallbackRule> rule_for(const LocalFont& local, const Weights& weights, const FontHolder& web,
                                     const LineMetrics& metrics) {
  const Average average = average_advances(weights, web, metrics.units_per_em, local);
  // A local font that lacks most of the text would hand it on to the
  // generic family anyway.
  double web_weight = 0;
  for (const auto& [c, w] : weights)
    if (web.maps(c)) web_weight += w;
  if (average.weight <= 0 || average.local <= 0 || average.weight < 0.8 * web_weight) return std::nullopt;
  FallbackRule rule;
  rule.measured = local.measured;
  rule.local_names = local.names;
  const double size_adjust = average.web / average.local;
  const double em = metrics.units_per_em * size_adjust;
  rule.overrides = {size_adjust, metrics.ascent / em, metrics.descent / em, metrics.line_gap / em};
  return rule;
}

LocalFont table_font(const LocalFamily& family, bool bold, bool italic) {
  const MeasuredFont* font = measured_font(family.measured, bold, italic);
  LocalFont local;
  if (!font) return local;
  local.measured = QString::fromLatin1(font->full_name);
  local.units_per_em = font->units_per_em;
  local.advance = [font](char32_t c) { return measured_advance(*font, c); };
  if (family.also) {
    // The style of the metric-compatible font that the measured face is.
    const std::size_t style = (font->weight >= 600 ? 1u : 0u) + (font->italic ? 2u : 0u);
    local.names << QString::fromLatin1(family.also->full[style]) << QString::fromLatin1(family.also->postscript[style]);
  }
  local.names << QString::fromLatin1(font->full_name) << QString::fromLatin1(font->postscript_name);
  local.names.removeDuplicates();
  return local;
}

QString name_of(hb_face_t* face, hb_ot_name_id_t id) {
  char text[512] = {};
  unsigned int size = sizeof text;
  if (hb_ot_name_get_utf8(face, id, hb_language_from_string("en", -1), &size, text) == 0) return {};
  return QString::fromUtf8(text).trimmed();
}

bool same_family(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

}  // namespace

FallbackChoice fallback_choice_from_text(const QString& text) {
  const QString t = text.trimmed();
  if (t.isEmpty() || t == QLatin1String("auto")) return {};
  if (t == QLatin1String("sans")) return {FallbackChoice::Mode::Sans, {}};
  if (t == QLatin1String("serif")) return {FallbackChoice::Mode::Serif, {}};
  if (t == QLatin1String("mono")) return {FallbackChoice::Mode::Mono, {}};
  if (t == QLatin1String("none")) return {FallbackChoice::Mode::None, {}};
  return {FallbackChoice::Mode::File, text};
}

QString fallback_choice_text(const FallbackChoice& choice) {
  switch (choice.mode) {
    case FallbackChoice::Mode::Auto: return QStringLiteral("auto");
    case FallbackChoice::Mode::Sans: return QStringLiteral("sans");
    case FallbackChoice::Mode::Serif: return QStringLiteral("serif");
    case FallbackChoice::Mode::Mono: return QStringLiteral("mono");
    case FallbackChoice::Mode::None: return QStringLiteral("none");
    case FallbackChoice::Mode::File: return choice.file;
  }
  return {};
}

Result<FallbackResult> fallback_face(hb_face_t* face, const FontFaceDescriptors& descriptors,
                                     const FallbackChoice& choice, const std::u32string& text) {
  FallbackResult result;
  const FontHolder web(face);
  FallbackKind kind = kind_of(face, descriptors);
  if (choice.mode == FallbackChoice::Mode::Sans) kind = FallbackKind::Sans;
  if (choice.mode == FallbackChoice::Mode::Serif) kind = FallbackKind::Serif;
  if (choice.mode == FallbackChoice::Mode::Mono) kind = FallbackKind::Mono;
  result.generic = generic_of(kind);
  if (choice.mode == FallbackChoice::Mode::None) {
    result.note = "no fallback faces (--fallback=none)";
    return result;
  }
  if (descriptors.symbol) {
    result.note = "no fallback face: a symbol font's characters have no local stand-in";
    return result;
  }

  // The user's own font, opened before anything is measured so that a
  // file that is not a font fails whatever the web font is.
  std::optional<ByteBuffer> user_file;
  std::unique_ptr<subset::SourceFont> user_font;
  if (choice.mode == FallbackChoice::Mode::File) {
    auto bytes = read_file(choice.file);
    if (!bytes) return Failure{"--fallback: " + bytes.reason()};
    user_file = std::move(bytes).value();
    auto source = subset::open_source(*user_file, std::nullopt);
    if (!source) return Failure{"--fallback: " + choice.file.toStdString() + ": " + source.reason()};
    user_font = std::move(source).value();
  }

  const LineMetrics metrics = line_metrics(face);
  const bool cjk = is_cjk(web);
  const Region region = cjk ? cjk_region(web, descriptors) : Region::None;

  WeightedText weighted;
  if (!text.empty()) {
    weighted = {weights_of_text(text), QStringLiteral("the kit's text")};
  } else if (cjk && (region == Region::TC || region == Region::HK)) {
    weighted = {weights_of(weights_data::kTraditionalChinese),
                QStringLiteral("Traditional Chinese text (%1)").arg(QLatin1String(weights_data::kTraditionalChineseSource))};
  } else if (cjk) {
    weighted = {weights_of(weights_data::kSimplifiedChinese),
                QStringLiteral("Simplified Chinese text (%1)").arg(QLatin1String(weights_data::kSimplifiedChineseSource))};
  } else {
    weighted = {weights_of(weights_data::kEnglish),
                QStringLiteral("English text (%1)").arg(QLatin1String(weights_data::kEnglishSource))};
  }
  // A face that draws little of that text (Greek or Cyrillic alone, say)
  // is weighed by its own characters, each once.
  // (A CJK face's own script, not the Latin words among it, says so.)
  if (mapped_share(weighted.weights, web, cjk ? 0x0250 : 0) < 0.5) {
    weighted = {own_characters(web), QStringLiteral("the face's own characters, each once")};
    if (weighted.weights.size() < 20) {
      result.note = "no fallback face: the face draws too few letters for a local font to stand in for it";
      return result;
    }
  }

  FallbackFace fallback;
  fallback.kind = kind;
  fallback.family = descriptors.family + QStringLiteral(" Fallback");
  fallback.generic = result.generic;
  fallback.weights_source = weighted.source;
  fallback.web_metrics = metrics;
  const auto add_rules = [&](const std::vector<LocalFont>& locals, const Weights& weights, const QString& range) {
    for (const LocalFont& local : locals) {
      if (auto rule = rule_for(local, weights, web, metrics)) {
        rule->unicode_range = range;
        fallback.rules.push_back(std::move(*rule));
      }
    }
  };

  if (user_font) {
    LocalFont local;
    hb_face_t* user_face = user_font->face.get();
    local.measured = name_of(user_face, HB_OT_NAME_ID_FULL_NAME);
    for (const hb_ot_name_id_t id : {HB_OT_NAME_ID_FULL_NAME, HB_OT_NAME_ID_POSTSCRIPT_NAME})
      if (const QString name = name_of(user_face, id); !name.isEmpty()) local.names << name;
    local.names.removeDuplicates();
    if (local.names.isEmpty())
      return Failure{"--fallback: " + choice.file.toStdString() + " has neither a full nor a PostScript name for local()"};
    local.units_per_em = static_cast<int>(hb_face_get_upem(user_face));
    auto holder = std::make_shared<FontHolder>(user_face);
    local.advance = [holder](char32_t c) { return holder->advance(c); };
    add_rules({local}, weighted.weights, {});
  } else {
    const FaceClass style = face_class(face);
    const bool bold = style.weight_class >= 600;
    const bool italic = style.italic || descriptors.style != QLatin1String("normal");
    const auto table_fonts = [&](const std::vector<LocalFamily>& families) {
      std::vector<LocalFont> locals;
      for (const LocalFamily& family : families) {
        // Never the web font itself: a visitor's installed copy, maybe of
        // another version, would be taken for the fallback.
        if (same_family(QString::fromStdString(family.measured), descriptors.family)) continue;
        LocalFont local = table_font(family, bold, italic);
        if (!local.advance) continue;
        if (std::any_of(local.names.begin(), local.names.end(),
                        [&](const QString& name) { return same_family(name, descriptors.family); }))
          continue;
        locals.push_back(std::move(local));
      }
      return locals;
    };
    if (cjk) {
      // A browser takes the last rule whose unicode-range holds a
      // character and whose font has it: the CJK fonts' rules first, the
      // Latin fonts' after them for Latin letters alone.
      constexpr char32_t kLatinEnd = 0x024F;
      Weights latin, others;
      for (const auto& entry : weighted.weights) (entry.first <= kLatinEnd ? latin : others).push_back(entry);
      add_rules(table_fonts(local_families(kind, true, region)), others, {});
      if (!fallback.rules.empty() && !latin.empty()) {
        std::u32string latin_range;
        for (char32_t c = 0; c <= kLatinEnd; ++c) latin_range += c;
        add_rules(table_fonts(local_families(kind, false, Region::None)), latin, unicode_range_text(latin_range));
      }
    } else {
      add_rules(table_fonts(local_families(kind, false, Region::None)), weighted.weights, {});
    }
  }
  if (fallback.rules.empty()) {
    result.note = user_font ? "no fallback face: " + choice.file.toStdString() + " lacks most of the face's text"
                            : "no fallback face: none of the local fonts measured here draws most of the face's text";
    return result;
  }
  result.face = std::move(fallback);
  return result;
}

std::optional<MetricOverrides> web_font_line_overrides(const LineMetrics& metrics) {
  if (!metrics.windows_differs) return std::nullopt;
  const double em = metrics.units_per_em;
  return MetricOverrides{1, metrics.ascent / em, metrics.descent / em, metrics.line_gap / em};
}

QString fallback_css(const FallbackFace& face, const FontFaceDescriptors& descriptors) {
  QString css;
  for (const FallbackRule& rule : face.rules) {
    FontFaceDescriptors d = descriptors;
    d.family = face.family;
    d.overrides = rule.overrides;
    std::vector<FontFaceSource> sources;
    for (const QString& name : rule.local_names) sources.push_back({name, {}, true});
    css += font_face_rule(d, sources, rule.unicode_range, {});
  }
  return css;
}

QString font_family_stack(const QString& family, const FallbackResult& fallback) {
  QString stack = css_string(family);
  if (fallback.face) stack += QStringLiteral(", ") + css_string(fallback.face->family);
  return stack + QStringLiteral(", ") + fallback.generic;
}

}  // namespace glyphkiln
