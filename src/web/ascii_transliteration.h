#pragma once
// Names for files and folders in plain ASCII, whatever script a font's
// names are in: "思源黑体" is "si yuan hei ti", "Шрифт" is "Srift".

#include <QString>

namespace glyphkiln {

// ICU's "Any-Latin; Latin-ASCII" transform of `text`: every script ICU
// knows is romanised, then accents and Latin letters beyond ASCII are
// folded. What has no romanisation (an emoji) stays as it is, for the
// caller's own filter to drop. ASCII text comes back unchanged.
QString ascii_transliteration(const QString& text);

}  // namespace glyphkiln
