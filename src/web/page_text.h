#pragma once
// The text people see on a site's pages, for a kit limited to a site's
// characters or led by them. HTML is parsed as browsers parse it (Gumbo,
// the HTML5 parsing algorithm) after its encoding is found as browsers find
// it without a server's word, and decoded with ICU: Gumbo takes UTF-8 only.
// Text a style sheet's `content:` or a script adds is not seen.

#include <QString>
#include <QStringList>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"

namespace glyphkiln {

// The encoding a browser reads a page's bytes in when no server names one:
// a byte-order mark's, else the one a <meta charset> or <meta http-equiv=
// "Content-Type" content="...; charset=..."> in the first 1,024 bytes names,
// else windows-1252. A label no decoder knows counts as none, and a <meta>
// that says UTF-16 means UTF-8, as browsers take it.
std::string sniffed_html_encoding(std::string_view bytes);

// What a reader of the page sees: its text (entities resolved, white
// space as it stands) and the attributes people see (alt, title,
// placeholder, aria-label, and value but for hidden inputs), each followed
// by a space; never the content of script or style. A broken page gives
// what a browser would make of it.
std::u32string html_text(std::string_view bytes);

// One file's text, as read for a kit.
struct SiteText {
  QString path;  // as found: a given path, or one under a given folder
  std::u32string text;
  bool html = false;  // read as HTML
};

// The text of every page under `paths`, files or folders (searched all the
// way down, in name order): HTML (.html, .htm, .xhtml) as above, Markdown
// (.md, .markdown) and text (.txt) as UTF-8. A file named itself is read
// as HTML or as UTF-8 text by its name whatever its extension; in a folder,
// files of other kinds are passed over, and so is everything under
// `passed_over` (the kit's own folder, whose preview is no page of the
// site). Fails on a path that is missing or unreadable, or a Markdown or
// text file that is not UTF-8.
Result<std::vector<SiteText>> read_site_text(const QStringList& paths, const QString& passed_over = {});

}  // namespace glyphkiln
