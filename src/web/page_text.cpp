/*
 * Reads the files of a site and gives back their text as code points. read_site_text expands
 * folders into files and hands each to read_one, which sends HTML names to html_text and decodes
 * the others strictly as UTF-8. html_text settles the encoding from the bytes, drops a byte-order
 * mark, converts to UTF-8, parses with Gumbo and walks the tree for text and visible attributes.
 * Bad bytes in HTML do not fail the read, while those in other files do, and a failure on one file
 * fails the whole call.
 */
#include "page_text.h"

#include <gumbo.h>
#include <unicode/ucnv.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <algorithm>
#include <cctype>
#include <memory>
#include <optional>
#include <vector>

#include "character_input.h"

namespace glyphkiln {
namespace {

// Changes bytes one for one, so offsets found in the result also hold in the input;
// charset_of_content depends on this. The unsigned char is needed because tolower is undefined for
// other negative values than EOF.
std::string lower(std::string_view text) {
  std::string result(text);
  std::transform(result.begin(), result.end(), result.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return result;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// An encoding ICU can decode under this label, as a browser would take it.
std::optional<std::string> known_encoding(std::string label) {
  while (!label.empty() && is_space(label.back())) label.pop_back();
  while (!label.empty() && is_space(label.front())) label.erase(label.begin());
  label = lower(label);
  if (label.empty()) return std::nullopt;
  // A page that says it is UTF-16 in ASCII bytes is not; browsers read it
  // as UTF-8, and x-user-defined as windows-1252.
  if (label.starts_with("utf-16")) return std::string("utf-8");
  if (label == "x-user-defined") return std::string("windows-1252");
  // Browsers read the Latin-1 and ASCII labels as windows-1252.
  if (label == "iso-8859-1" || label == "latin1" || label == "us-ascii" || label == "ascii")
    return std::string("windows-1252");
  UErrorCode status = U_ZERO_ERROR;
  // Opened just to learn whether ICU has a converter for the label; to_utf8 opens its own later.
  UConverter* converter = ucnv_open(label.c_str(), &status);
  if (U_FAILURE(status) || !converter) return std::nullopt;
  ucnv_close(converter);
  return label;
}

// One tag's attributes, from just after "<meta" to its '>', as the
// prescan reads them.
struct MetaAttributes {
  std::string charset, content, http_equiv;
};

// Moves `at` to the tag's '>' or to the end of the text and leaves it there, so meta_encoding
// resumes after the attributes. In charset=utf-8 the name ends at '=' and the value at the next
// space or '>'.
MetaAttributes meta_attributes(std::string_view text, std::size_t& at) {
  MetaAttributes meta;
  while (at < text.size() && text[at] != '>') {
    while (at < text.size() && (is_space(text[at]) || text[at] == '/')) ++at;
    std::size_t start = at;
    while (at < text.size() && !is_space(text[at]) && text[at] != '=' && text[at] != '>' && text[at] != '/') ++at;
    const std::string name = lower(text.substr(start, at - start));
    std::string value;
    while (at < text.size() && is_space(text[at])) ++at;
    if (at < text.size() && text[at] == '=') {
      ++at;
      while (at < text.size() && is_space(text[at])) ++at;
      // A quoted value runs to its matching quote and may hold spaces or '>'; without quotes,
      // either of these ends it.
      if (at < text.size() && (text[at] == '"' || text[at] == '\'')) {
        const char quote = text[at++];
        start = at;
        while (at < text.size() && text[at] != quote) ++at;
        value = text.substr(start, at - start);
        if (at < text.size()) ++at;
      } else {
        start = at;
        while (at < text.size() && !is_space(text[at]) && text[at] != '>') ++at;
        value = text.substr(start, at - start);
      }
    }
    if (name.empty() && start == at) {
      if (at < text.size() && text[at] != '>') ++at;  // a stray character
      continue;
    }
    // The first of each attribute counts, as in the HTML prescan.
    if (name == "charset" && meta.charset.empty()) meta.charset = value;
    if (name == "content" && meta.content.empty()) meta.content = value;
    // Lowered here because meta_encoding compares it with "content-type".
    if (name == "http-equiv" && meta.http_equiv.empty()) meta.http_equiv = lower(value);
  }
  return meta;
}

// "text/html; charset=Shift_JIS" gives "Shift_JIS".
std::string charset_of_content(std::string_view content) {
  // The search is in the lowercase copy, but the label is cut from `content` at the same offsets,
  // so it keeps its case.
  const std::string text = lower(content);
  std::size_t at = text.find("charset");
  if (at == std::string::npos) return {};
  at += 7;
  while (at < text.size() && is_space(text[at])) ++at;
  if (at >= text.size() || text[at] != '=') return {};
  ++at;
  while (at < text.size() && is_space(text[at])) ++at;
  if (at < text.size() && (text[at] == '"' || text[at] == '\'')) {
    const char quote = text[at++];
    const std::size_t end = text.find(quote, at);
    // A quote that never closes names no encoding.
    return end == std::string::npos ? std::string() : std::string(content.substr(at, end - at));
  }
  std::size_t end = at;
  while (end < text.size() && !is_space(text[end]) && text[end] != ';') ++end;
  return std::string(content.substr(at, end - at));
}

std::optional<std::string> meta_encoding(std::string_view bytes) {
  const std::string_view head = bytes.substr(0, std::min<std::size_t>(bytes.size(), 1024));
  std::size_t at = 0;
  while (at < head.size()) {
    // Tags inside a comment do not count. A comment still open at the 1,024-byte limit ends the
    // search, which leaves sniffed_html_encoding with windows-1252.
    if (head.substr(at, 4) == "<!--") {
      const std::size_t end = head.find("-->", at + 4);
      if (end == std::string_view::npos) break;
      at = end + 3;
      continue;
    }
    // Six bytes are needed: the bracket, "meta" and one more, which must be a space or a slash, so
    // that a longer name such as "metadata" does not match.
    if (head[at] == '<' && at + 6 <= head.size() && lower(head.substr(at + 1, 4)) == "meta" &&
        (is_space(head[at + 5]) || head[at + 5] == '/')) {
      at += 5;
      const MetaAttributes meta = meta_attributes(head, at);
      std::string label = meta.charset;
      if (label.empty() && meta.http_equiv == "content-type") label = charset_of_content(meta.content);
      // A label unknown to ICU does not end the search; a later meta tag may still name a usable
      // one.
      if (auto encoding = known_encoding(label)) return encoding;
      continue;
    }
    ++at;
  }
  return std::nullopt;
}

// `bytes` in `encoding`, as UTF-8; what cannot be decoded becomes U+FFFD,
// as in a browser.
std::string to_utf8(std::string_view bytes, const std::string& encoding) {
  // Qt decodes UTF-8 itself; the other encodings go through ICU to UTF-16 and from there to UTF-8.
  if (encoding == "utf-8") return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())).toStdString();
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UConverter, decltype(&ucnv_close)> converter(ucnv_open(encoding.c_str(), &status), ucnv_close);
  if (U_FAILURE(status)) return {};
  // Room for two UTF-16 units per input byte, and some to spare for short input. A result that did
  // not fit would set a failure status and give empty text.
  std::vector<UChar> text(bytes.size() * 2 + 16);
  const std::int32_t length =
      ucnv_toUChars(converter.get(), text.data(), static_cast<std::int32_t>(text.size()), bytes.data(),
                    static_cast<std::int32_t>(bytes.size()), &status);
  if (U_FAILURE(status)) return {};
  return QString::fromUtf16(reinterpret_cast<const char16_t*>(text.data()), length).toStdString();
}

bool seen_attribute(const char* name) {
  static constexpr std::string_view kSeen[] = {"alt", "title", "placeholder", "aria-label", "value"};
  return std::find(std::begin(kSeen), std::end(kSeen), std::string_view(name)) != std::end(kSeen);
}

// In document order, without recursion: a page may nest elements as deep
// as it likes, and the parser keeps every level.
std::string collect(const GumboNode* root) {
  std::string text;
  std::vector<const GumboNode*> pending{root};
  const auto push_children = [&pending](const GumboVector& children) {
    // Pushed last to first, so that the first child is popped next: a paragraph holding "a", a
    // bold "b" and "c" comes out as "abc".
    for (unsigned int i = children.length; i > 0; --i) pending.push_back(static_cast<const GumboNode*>(children.data[i - 1]));
  };
  while (!pending.empty()) {
    const GumboNode* node = pending.back();
    pending.pop_back();
    switch (node->type) {
      case GUMBO_NODE_TEXT:
      case GUMBO_NODE_CDATA:
      case GUMBO_NODE_WHITESPACE:
        text += node->v.text.text;
        continue;
      case GUMBO_NODE_DOCUMENT:
        push_children(node->v.document.children);
        continue;
      case GUMBO_NODE_COMMENT:
        continue;
      case GUMBO_NODE_ELEMENT:
      case GUMBO_NODE_TEMPLATE:
        // Gumbo keeps a template's data in v.element too, so both kinds go on below the switch.
        break;
    }
    const GumboElement& element = node->v.element;
    // Left before the children are pushed, so the code inside never reaches the text.
    if (element.tag == GUMBO_TAG_SCRIPT || element.tag == GUMBO_TAG_STYLE) continue;
    const GumboAttribute* type = gumbo_get_attribute(&element.attributes, "type");
    // A hidden input loses just its value; its title or alt, if present, is still taken.
    const bool hidden_input = element.tag == GUMBO_TAG_INPUT && type && lower(type->value) == "hidden";
    for (unsigned int i = 0; i < element.attributes.length; ++i) {
      const auto* attribute = static_cast<const GumboAttribute*>(element.attributes.data[i]);
      if (!seen_attribute(attribute->name) || (hidden_input && std::string_view(attribute->name) == "value")) continue;
      text += attribute->value;
      text += ' ';
    }
    push_children(element.children);
  }
  return text;
}

bool is_html(const QString& path) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  return suffix == QLatin1String("html") || suffix == QLatin1String("htm") || suffix == QLatin1String("xhtml");
}

bool is_read_in_folder(const QString& path) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  return is_html(path) || suffix == QLatin1String("md") || suffix == QLatin1String("markdown") ||
         suffix == QLatin1String("txt");
}

Result<SiteText> read_one(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return Failure{"cannot read " + QDir::toNativeSeparators(path).toStdString() + ": " + file.errorString().toStdString()};
  const QByteArray bytes = file.readAll();
  if (is_html(path))
    return SiteText{path, html_text(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))), true};
  // As --text-file reads its file: a sequence cut short at the end too is
  // no UTF-8.
  auto text = subset::decode_characters(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  if (!text) return Failure{QDir::toNativeSeparators(path).toStdString() + " is not UTF-8 text"};
  return SiteText{path, std::move(*text), false};
}

}  // namespace

Result<std::vector<SiteText>> read_site_text(const QStringList& paths, const QString& passed_over) {
  // The trailing slash keeps the match to whole folder names: with /site/kit passed over,
  // /site/kit2/a.html is still read.
  const QString skipped =
      passed_over.isEmpty() ? QString() : QFileInfo(passed_over).absoluteFilePath() + QLatin1Char('/');
  std::vector<SiteText> texts;
  for (const QString& path : paths) {
    const QFileInfo info(path);
    if (!info.exists()) return Failure{QDir::toNativeSeparators(path).toStdString() + " does not exist"};
    QStringList files;
    if (info.isDir()) {
      QDirIterator it(path, QDir::Files | QDir::Readable, QDirIterator::Subdirectories);
      while (it.hasNext()) {
        const QString file = it.next();
        if (!skipped.isEmpty() && QFileInfo(file).absoluteFilePath().startsWith(skipped)) continue;
        if (is_read_in_folder(file)) files << file;
      }
      // The directory iterator promises no order, so sorting makes the same folder give the same
      // sequence each time. Each folder is sorted by itself; the order of `paths` stays.
      files.sort();
    } else {
      files << path;
    }
    for (const QString& file : files) {
      auto text = read_one(file);
      // Texts already read are dropped with the failure; the caller never gets a partial list.
      if (!text) return Failure{text.reason()};
      texts.push_back(std::move(text).value());
    }
  }
  return texts;
}

// The mark is tested before the meta tags, so it wins over a tag that disagrees. It is also the
// one source of a name starting with "utf-16", since known_encoding turns such labels into
// "utf-8".
std::string sniffed_html_encoding(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) return "utf-8";
  if (bytes.starts_with("\xFE\xFF")) return "utf-16be";
  if (bytes.starts_with("\xFF\xFE")) return "utf-16le";
  if (auto encoding = meta_encoding(bytes)) return *encoding;
  return "windows-1252";
}

std::u32string html_text(std::string_view bytes) {
  // Settled before the mark is removed, because the mark is part of the evidence.
  const std::string encoding = sniffed_html_encoding(bytes);
  // The mark is no text.
  if (encoding == "utf-8" && bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  else if (encoding.starts_with("utf-16") && (bytes.starts_with("\xFE\xFF") || bytes.starts_with("\xFF\xFE")))
    bytes.remove_prefix(2);
  const std::string utf8 = to_utf8(bytes, encoding);
  // The parser keeps, with every parse error, a copy of the stack of open
  // elements: a page of many unclosed elements (thousands of <div> never
  // closed) would cost time and memory by the square of their number. The
  // text needs no error, so none is kept.
  GumboOptions options = kGumboDefaultOptions;
  options.max_errors = 0;
  GumboOutput* output = gumbo_parse_with_options(&options, utf8.data(), utf8.size());
  // The text is copied out of the tree before gumbo_destroy_output frees it.
  const std::string text = collect(output->document);
  gumbo_destroy_output(&options, output);
  return QString::fromStdString(text).toStdU32String();
}

}  // namespace glyphkiln
