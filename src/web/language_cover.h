#pragma once
// Which languages a kit draws whole, and which of its slices a page in each
// one loads, from ICU's locale data: each language's letters (its standard
// exemplar set) as the text of a page.

#include <string>
#include <vector>

#include "slice_plan.h"

namespace glyphkiln {

// The characters of a language's letters as ICU lists them, both cases and
// those of its letters written as several characters, ascending; empty where
// ICU has no data for `language` ("vi", "cs").
std::u32string exemplar_characters(const char* language);

// Each language whose letters (in lower case, as ICU lists them) the slices
// declare whole, grouped by the slices a page of those letters loads, as
// page_slices finds them: ICU's languages, of every locale it has data for.
std::vector<LanguageCover> cover_languages(const std::vector<PlannedSlice>& slices);

// "Czech" for "cs": ICU's English name of a language, or the code itself.
std::string language_name(const std::string& code);

// How many languages cover_languages looks at: all of ICU's.
std::size_t languages_checked();

}  // namespace glyphkiln
