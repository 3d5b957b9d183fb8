// Every glyph of real fonts against fontTools as an independent reader: the
// path data must describe the same outline. The text may differ (start
// points, number formatting, shorthand commands), so both are parsed into
// contours of points and compared as geometry, to within one font unit.
#include <QProcess>
#include <QtTest>
#include <algorithm>
#include <cmath>

#include "debian_fonts.h"
#include "get_unicode_glyphs.h"

using namespace glyphkiln;
using glyphkiln::test::kCantarell;
using glyphkiln::test::kDejaVuSans;

namespace {

struct Point {
  double x = 0;
  double y = 0;
};
using Outline = std::vector<std::vector<Point>>;  // contours of on- and off-curve points

// A small reader of absolute SVG path data (M L H V Q C Z, implicit repeats).
Outline parse_path(const QString& data) {
  Outline outline;
  QChar command;
  Point current;
  int i = 0;
  auto skip_separators = [&] {
    while (i < data.size() && (data[i].isSpace() || data[i] == QLatin1Char(','))) ++i;
  };
  auto number = [&] {
    skip_separators();
    int start = i;
    while (i < data.size() &&
           (data[i].isDigit() || data[i] == QLatin1Char('.') || data[i] == QLatin1Char('-') ||
            data[i] == QLatin1Char('e') || (i > start && data[i] == QLatin1Char('+'))))
      ++i;
    return data.mid(start, i - start).toDouble();
  };
  auto add = [&](Point p) {
    outline.back().push_back(p);
    current = p;
  };
  while (true) {
    skip_separators();
    if (i >= data.size()) break;
    if (data[i].isLetter() && data[i] != QLatin1Char('e')) command = data[i++];
    switch (command.toLatin1()) {
      case 'M':
        outline.emplace_back();
        add({number(), number()});
        command = QLatin1Char('L');
        break;
      case 'L':
        add({number(), number()});
        break;
      case 'H':
        add({number(), current.y});
        break;
      case 'V':
        add({current.x, number()});
        break;
      case 'Q':
        for (int k = 0; k < 2; ++k) add({number(), number()});
        break;
      case 'C':
        for (int k = 0; k < 3; ++k) add({number(), number()});
        break;
      case 'Z':
        break;
      default:
        return {};
    }
  }
  return outline;
}

bool near(Point a, Point b) {
  return std::fabs(a.x - b.x) <= 1.0 && std::fabs(a.y - b.y) <= 1.0;
}

// Every point of `a` lies within one unit of some point of `b`.
bool covered(const std::vector<Point>& a, const std::vector<Point>& b) {
  return std::all_of(a.begin(), a.end(), [&](Point p) {
    return std::any_of(b.begin(), b.end(), [&](Point q) { return near(p, q); });
  });
}

QString compare(const Outline& ours, const Outline& theirs) {
  if (ours.size() != theirs.size())
    return QStringLiteral("%1 contours against %2").arg(ours.size()).arg(theirs.size());
  for (std::size_t c = 0; c < ours.size(); ++c) {
    // Contours come in the same order; their start point may differ.
    if (!covered(ours[c], theirs[c]) || !covered(theirs[c], ours[c]))
      return QStringLiteral("contour %1 differs").arg(c);
  }
  return {};
}

}  // namespace

class TestOutlines : public QObject {
  Q_OBJECT

 private slots:
  void same_outlines_as_fonttools_data();
  void same_outlines_as_fonttools();
};

void TestOutlines::same_outlines_as_fonttools_data() {
  QTest::addColumn<QString>("path");
  REQUIRE_DEBIAN_FONTS(kDejaVuSans, kCantarell);
  QTest::newRow("DejaVu Sans (TrueType, composites)") << kDejaVuSans.path();
  QTest::newRow("Cantarell (CFF)") << kCantarell.path();
}

void TestOutlines::same_outlines_as_fonttools() {
  QFETCH(QString, path);
  QProcess python;
  python.start(QStringLiteral("/usr/bin/python3"),
               {QStringLiteral(GLYPHKILN_SOURCE_DIR "/tests/support/svg_paths.py"), path});
  QVERIFY(python.waitForFinished(120000));
  QCOMPARE(python.exitCode(), 0);
  const QStringList lines = QString::fromUtf8(python.readAllStandardOutput())
                                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);

  auto records = get_unicode_glyphs(path);
  QVERIFY2(records.ok(), records.reason().c_str());
  QCOMPARE(static_cast<qsizetype>(records->size()), lines.size());
  QStringList differences;
  for (std::size_t glyph = 0; glyph < records->size(); ++glyph) {
    const QStringList fields = lines[static_cast<qsizetype>(glyph)].split(QLatin1Char('\t'));
    const QString ours = QString::fromStdString((*records)[glyph].glyph.path_data());
    const QString why = compare(parse_path(ours), parse_path(fields.value(1)));
    if (!why.isEmpty()) differences << fields[0] + QStringLiteral(": ") + why;
  }
  QVERIFY2(differences.isEmpty(), qPrintable(differences.mid(0, 10).join(QLatin1Char('\n'))));
}

QTEST_GUILESS_MAIN(TestOutlines)
#include "tst_outlines.moc"
