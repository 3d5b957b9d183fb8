/*
 * Turns a glyph outline into SVG path text while HarfBuzz walks it. Each segment calls one of the
 * callbacks below, which appends a command to the string that append_svg_path passed as draw data.
 * The callback table is shared between calls; the string belongs to the caller.
 */
#include "svg_path.h"

#include <charconv>
#include <cmath>

namespace glyphkiln {
namespace {

void append_number(std::string& out, float value) {
  // Wide enough for both forms below, so the conversion's error code is not looked at.
  char digits[32];
  std::to_chars_result end{};
  // Outlines are mostly whole font units: write those without a fraction.
  if (value == std::trunc(value) && std::fabs(value) < 1e9f) {
    // The bound keeps the cast within a 32-bit long and sends infinities to the other branch.
    // Going through an integer also writes 100000 in full, where the float conversion may pick
    // 1e+05.
    end = std::to_chars(digits, digits + sizeof digits, static_cast<long>(value));
  } else {
    end = std::to_chars(digits, digits + sizeof digits, value);
  }
  out.append(digits, end.ptr);
}

void append_command(std::string& out, char command, std::initializer_list<float> numbers) {
  out.push_back(command);
  bool first = true;
  for (float number : numbers) {
    // Spaces go just between numbers, since a command letter separates by itself: M10 20L30 40.
    if (!first) out.push_back(' ');
    append_number(out, number);
    first = false;
  }
}

// `data` must be the std::string pointer given to hb_font_get_glyph_shape.
std::string& path_of(void* data) {
  return *static_cast<std::string*>(data);
}

void move_to(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float x, float y, void*) {
  append_command(path_of(data), 'M', {x, y});
}
void line_to(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float x, float y, void*) {
  append_command(path_of(data), 'L', {x, y});
}
void quadratic_to(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float cx, float cy, float x,
                  float y, void*) {
  append_command(path_of(data), 'Q', {cx, cy, x, y});
}
void cubic_to(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float c1x, float c1y, float c2x,
              float c2y, float x, float y, void*) {
  append_command(path_of(data), 'C', {c1x, c1y, c2x, c2y, x, y});
}
void close_path(hb_draw_funcs_t*, void* data, hb_draw_state_t*, void*) {
  path_of(data).push_back('Z');
}

hb_draw_funcs_t* make_draw_funcs() {
  hb_draw_funcs_t* funcs = hb_draw_funcs_create();
  hb_draw_funcs_set_move_to_func(funcs, move_to, nullptr, nullptr);
  hb_draw_funcs_set_line_to_func(funcs, line_to, nullptr, nullptr);
  hb_draw_funcs_set_quadratic_to_func(funcs, quadratic_to, nullptr, nullptr);
  hb_draw_funcs_set_cubic_to_func(funcs, cubic_to, nullptr, nullptr);
  hb_draw_funcs_set_close_path_func(funcs, close_path, nullptr, nullptr);
  hb_draw_funcs_make_immutable(funcs);
  return funcs;
}

}  // namespace

void append_svg_path(hb_font_t* font, std::uint32_t glyph, std::string& out) {
  // Immutable after creation, so one set serves every thread; it lives as
  // long as the process.
  static hb_draw_funcs_t* const funcs = make_draw_funcs();
  hb_font_get_glyph_shape(font, glyph, funcs, &out);
}

}  // namespace glyphkiln
