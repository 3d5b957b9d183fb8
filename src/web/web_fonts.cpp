#include "web_fonts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>
#include <algorithm>
#include <array>
#include <set>

#include "font_face_css.h"
#include "font_file.h"

namespace glyphkiln {
namespace {

constexpr std::uint16_t kSubfamilyNameId = 2;
constexpr std::uint16_t kTypographicSubfamilyNameId = 17;

// A face's style as people name it: its typographic subfamily, else its
// subfamily, else what the descriptors say.
QString style_name(const NameTable& names, const FontFaceDescriptors& descriptors) {
  for (std::uint16_t id : {kTypographicSubfamilyNameId, kSubfamilyNameId}) {
    if (const std::optional<NameRecord> name = preferred_name(names, id)) {
      const QString text = QString::fromStdU16String(name->text).simplified();
      if (!text.isEmpty()) return text;
    }
  }
  return QStringLiteral("%1 %2").arg(descriptors.weight, descriptors.style);
}

// Which file of one face to list: a plain file holds the face as it was
// made, and of the web containers WOFF2 is the one the kit reads fastest.
int container_rank(Container container) {
  switch (container) {
    case Container::Sfnt:
      return 0;
    case Container::Woff2:
      return 1;
    default:
      return 2;
  }
}

// The same face in another container has the same PostScript name; a face
// without one is told apart by its descriptors.
QString face_key(const FontFaceDescriptors& d) {
  if (!d.postscript_name.isEmpty()) return d.postscript_name;
  return d.weight + QLatin1Char('|') + d.style + QLatin1Char('|') + d.stretch;
}

struct Candidate {
  FamilyFont font;
  QString key;
  int rank = 0;
};

// The tables font_face_descriptors reads.
constexpr std::array<std::uint32_t, 4> kDescriptorTables{tag("name"), tag("OS/2"), tag("head"),
                                                         tag("fvar")};

// The face of `path` the kit would take with `face`, when it is one of
// `family`; nothing for a file of another kind or family. Its few small
// tables are read, not the face: the folder of fonts-noto-cjk holds four
// collections of 16 MB faces.
std::optional<Candidate> candidate(const QString& path, std::optional<std::uint32_t> face,
                                   const QString& family) {
  const Result<FaceTables> tables = read_face_tables(path, face, kDescriptorTables);
  if (!tables || tables->collection != face.has_value()) return std::nullopt;
  auto descriptors = font_face_descriptors(tables->sfnt, tables->directory);
  if (!descriptors || descriptors->family != family) return std::nullopt;
  NameTable names;
  if (const auto name = tables->directory.table(tables->sfnt, tag("name"))) {
    if (auto read = NameTable::read(*name)) names = std::move(read).value();
  }
  return Candidate{{path, style_name(names, *descriptors), false},
                   face_key(*descriptors),
                   container_rank(tables->container)};
}

// A relative reference names a file of the kit; one with a scheme
// ("https:", "data:"), a rooted path or a fragment does not.
bool names_kit_file(const QString& url) {
  return !url.isEmpty() && !url.startsWith(QLatin1Char('/')) && !url.startsWith(QLatin1Char('#')) &&
         QUrl(url).scheme().isEmpty();
}

QString kit_slicing_argument(const QString& slicing) {
  return QStringLiteral("--slicing=") + (slicing.isEmpty() ? QStringLiteral("auto") : slicing);
}

}  // namespace

std::vector<FamilyFont> family_fonts(const FontSource& chosen, const Font& chosen_font) {
  auto descriptors = font_face_descriptors(chosen_font.sfnt(), chosen_font.directory());
  const QString style = descriptors ? style_name(chosen_font.names(), *descriptors) : QString();
  std::vector<FamilyFont> fonts{{chosen.path, style, true}};
  if (!descriptors) return fonts;

  const QFileInfo chosen_file(chosen.path);
  const QStringList patterns{QStringLiteral("*.ttf"),  QStringLiteral("*.otf"),
                             QStringLiteral("*.woff"), QStringLiteral("*.woff2"),
                             QStringLiteral("*.ttc"),  QStringLiteral("*.otc")};
  std::vector<Candidate> found;
  for (const QFileInfo& info :
       chosen_file.dir().entryInfoList(patterns, QDir::Files | QDir::Readable, QDir::Name)) {
    if (info.absoluteFilePath() == chosen_file.absoluteFilePath()) continue;
    if (auto c = candidate(info.filePath(), chosen.face, descriptors->family)) found.push_back(*c);
  }
  // The best file of each face first, then each face once, in file-name order.
  std::stable_sort(found.begin(), found.end(),
                   [](const Candidate& a, const Candidate& b) { return a.rank < b.rank; });
  std::set<QString> listed{face_key(*descriptors)};
  std::vector<FamilyFont> others;
  for (const Candidate& c : found)
    if (listed.insert(c.key).second) others.push_back(c.font);
  std::sort(others.begin(), others.end(), [](const FamilyFont& a, const FamilyFont& b) {
    return QFileInfo(a.path).fileName() < QFileInfo(b.path).fileName();
  });
  fonts.insert(fonts.end(), others.begin(), others.end());
  return fonts;
}

QStringList kit_arguments(const WebKitRequest& request) {
  QStringList arguments;
  arguments << QStringLiteral("--output-dir=") + request.output_dir
            << kit_slicing_argument(request.slicing)
            << (request.woff ? QStringLiteral("--formats=woff2,woff")
                             : QStringLiteral("--formats=woff2"))
            << QStringLiteral("--display=") + request.display;
  if (request.strict) arguments << QStringLiteral("--strict");
  if (!request.family.trimmed().isEmpty())
    arguments << QStringLiteral("--family=") + request.family.trimmed();
  if (request.face) arguments << QStringLiteral("--face-index=%1").arg(*request.face);
  if (!request.fallback.isEmpty() && request.fallback != QLatin1String("auto"))
    arguments << QStringLiteral("--fallback=") + request.fallback;
  // Lines, not a terminal's rewritten line: the window reads them from a pipe.
  arguments << QStringLiteral("--progress");
  // The fonts after "--": a file name that starts with '-' is a font.
  arguments << QStringLiteral("--") << request.fonts;
  return arguments;
}

QString find_kit_tool() {
  const QString name = QStringLiteral("glyphkiln-kit");
  const QString beside =
      QStandardPaths::findExecutable(name, {QCoreApplication::applicationDirPath()});
  return beside.isEmpty() ? QStandardPaths::findExecutable(name) : beside;
}

std::optional<KitProgressLine> parse_kit_progress(const QByteArray& line) {
  static const QRegularExpression progress(
      QStringLiteral("^glyphkiln-kit: progress (\\d+)/(\\d+) ?(.*)$"));
  const QRegularExpressionMatch match = progress.match(QString::fromUtf8(line).trimmed());
  if (!match.hasMatch()) return std::nullopt;
  return KitProgressLine{match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3)};
}

namespace {

// "\"text\"". Built by appending: GCC 12 at -O3 warns of an overlapping
// copy, wrongly, in a string literal plus a temporary std::string.
std::string quoted(const QString& text) {
  std::string out(1, '"');
  out += text.toStdString();
  out += '"';
  return out;
}

}  // namespace

Result<QString> kit_url(const QString& base, const QString& path) {
  const QString trimmed = base.trimmed();
  if (trimmed.isEmpty()) return path;
  const QUrl url(trimmed);
  if (!url.isValid())
    return Failure{quoted(trimmed) + " is not an address: " + url.errorString().toStdString()};
  if (url.hasQuery() || url.hasFragment())
    return Failure{quoted(trimmed) + " has a query or a fragment, after which no file name can follow"};
  const QString scheme = url.scheme().toLower();
  if (!scheme.isEmpty() && scheme != QLatin1String("http") && scheme != QLatin1String("https"))
    return Failure{quoted(trimmed) + " is not an http or https address"};
  if (!scheme.isEmpty() && url.host().isEmpty())
    return Failure{quoted(trimmed) + " has no host"};
  // Fully encoded, every character that a CSS string or an HTML attribute
  // would read otherwise (quote, backslash, space, line break, non-ASCII)
  // is a %XX escape, and an escape the user typed stays as it was.
  QString folder = QString::fromLatin1(url.toEncoded());
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  return folder + QString::fromLatin1(QUrl::toPercentEncoding(path, "/"));
}

Result<QString> kit_css_at(const QString& css, const QString& base) {
  // The kit writes its addresses through css_string, and its file names
  // hold no quote or backslash, so each is the plain text between the quotes.
  static const QRegularExpression address(QStringLiteral("url\\(\"([^\"\\\\]*)\"\\)"));
  QString rebased;
  qsizetype copied = 0;
  for (const QRegularExpressionMatch& match : address.globalMatch(css)) {
    if (!names_kit_file(match.captured(1))) continue;
    Result<QString> url = kit_url(base, match.captured(1));
    if (!url) return Failure{url.reason()};
    rebased += css.mid(copied, match.capturedStart(1) - copied) + *url;
    copied = match.capturedEnd(1);
  }
  return rebased + css.mid(copied);
}

}  // namespace glyphkiln
