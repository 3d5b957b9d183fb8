#pragma once
// An open font: immutable and shared. It owns its sfnt bytes, so a glyph
// handle that keeps the font alive stays usable after the file on disk is
// closed, rewritten or deleted.

#include <hb.h>

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "byte_io.h"
#include "container.h"
#include "result.h"
#include "sfnt.h"
#include "tables.h"

namespace glyphkiln {

class Font;
using FontPtr = std::shared_ptr<const Font>;

// Which font of a file: its path and, for a collection, the face (counted
// from 0). A path alone names a file that holds one font.
struct FontSource {
  FontSource(QString font_path, std::optional<std::uint32_t> face_index = std::nullopt)  // NOLINT
      : path(std::move(font_path)), face(face_index) {}
  QString path;
  std::optional<std::uint32_t> face;
};

class Font {
 public:
  // Reads and opens the font at `source` (plain sfnt, WOFF or WOFF2, or a
  // face of a collection, bare or in WOFF2).
  static Result<FontPtr> open(const FontSource& source);
  // Opens a font held in memory, in any supported container.
  static Result<FontPtr> from_bytes(Bytes file, std::optional<std::uint32_t> face = std::nullopt);

  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // The path the font was opened from; empty for a font opened from memory.
  const QString& source_path() const { return source_path_; }
  Container container() const { return container_; }
  // The font as plain sfnt; for a face of a collection, its tables alone.
  Bytes sfnt() const { return *sfnt_; }
  // Which face of a collection the font is; none for a single font.
  std::optional<std::uint32_t> face_index() const { return face_index_; }
  const SfntDirectory& directory() const { return directory_; }
  std::optional<Bytes> table(std::uint32_t table_tag) const;

  std::uint32_t glyph_count() const { return glyph_count_; }
  std::uint32_t units_per_em() const;

  const UnicodeMap& unicode_map() const { return unicode_map_; }
  // By glyph ID, the lowest code point that maps to the glyph, or
  // kNoCodePoint where none does.
  static constexpr char32_t kNoCodePoint = 0xFFFFFFFF;
  std::vector<char32_t> lowest_code_points() const;
  // Read in place from the font's bytes; a record's text is decoded when
  // asked for.
  const NameTable& names() const { return names_; }
  // The first record with this name, platform and encoding ID, stored order.
  std::optional<NameRecord> find_name(std::uint16_t name_id, std::uint16_t platform_id,
                                      std::uint16_t encoding_id) const;
  const std::optional<Os2Metrics>& os2() const { return os2_; }
  const HheaMetrics& hhea() const { return hhea_; }

  // One name per glyph in glyph order, unique within the font: the stored
  // post/CFF names; where none is stored, "uniXXXX"/"uXXXXX" for mapped
  // glyphs and "glyphNNNNN" for others; repeats get "#1", "#2", ...
  // Built on each call (it reads every glyph's name), so call it once.
  std::vector<std::string> glyph_names() const;

  std::uint16_t advance_width(std::uint32_t glyph) const;
  // Appends the glyph's outline as SVG path data in font units, y up.
  void append_path_data(std::uint32_t glyph, std::string& out) const;

  hb_font_t* hb() const { return hb_font_; }

 private:
  friend class FontFile;
  Font() = default;
  Status load();

  std::shared_ptr<const ByteBuffer> sfnt_;
  QString source_path_;
  Container container_ = Container::Sfnt;
  std::optional<std::uint32_t> face_index_;
  SfntDirectory directory_;
  hb_face_t* hb_face_ = nullptr;
  hb_font_t* hb_font_ = nullptr;
  std::uint32_t glyph_count_ = 0;
  UnicodeMap unicode_map_;
  NameTable names_;
  std::optional<Os2Metrics> os2_;
  HheaMetrics hhea_;
};

// What Font::open asks of a font beyond its table directory: an 'hhea'
// table, an 'hmtx' table as long as 'hhea' says, and glyphs (as HarfBuzz
// counts them from 'maxp'). Of those tables `sfnt` needs to hold 'hhea' and
// 'maxp' alone: 'hmtx' is judged by `hmtx_length` (none: no 'hmtx'), so a
// face can be judged from its small tables (read_face_tables).
Status check_metrics(Bytes sfnt, const SfntDirectory& directory,
                     std::optional<std::size_t> hmtx_length);

// A glyph of an open font; keeps the font alive.
struct GlyphHandle {
  FontPtr font;
  std::uint32_t id = 0;

  std::uint16_t advance_width() const { return font->advance_width(id); }
  std::string path_data() const {
    std::string out;
    font->append_path_data(id, out);
    return out;
  }
};

}  // namespace glyphkiln
