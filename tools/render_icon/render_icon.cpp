// render-icon SVG SIZE... OUTDIR: renders the application icon as square PNG
// files OUTDIR/SIZExSIZE.png, the raster sizes of the hicolor icon theme.
// They are made at build time from the one SVG rather than kept in the
// repository, so the drawing has a single source and cannot drift from it.
#include <QImage>
#include <QPainter>
#include <QStringList>
#include <QSvgRenderer>
#include <cstdio>

namespace {

bool render(QSvgRenderer& svg, int size, const QString& path) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  svg.render(&painter);
  painter.end();
  return image.save(path, "PNG");
}

}  // namespace

// No application object: raster painting on a QImage needs none, so the
// build needs no display or platform plugin.
int main(int argc, char* argv[]) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  if (arguments.size() < 4) {
    std::fputs("usage: render-icon SVG SIZE... OUTDIR\n", stderr);
    return 2;
  }
  QSvgRenderer svg(arguments[1]);
  if (!svg.isValid()) {
    std::fprintf(stderr, "render-icon: cannot read %s\n", qPrintable(arguments[1]));
    return 1;
  }
  const QString directory = arguments.back();
  for (qsizetype i = 2; i + 1 < arguments.size(); ++i) {
    bool ok = false;
    const int size = arguments[i].toInt(&ok);
    const QString path = QStringLiteral("%1/%2x%2.png").arg(directory).arg(size);
    if (!ok || size <= 0 || !render(svg, size, path)) {
      std::fprintf(stderr, "render-icon: cannot write %s\n", qPrintable(path));
      return 1;
    }
  }
  return 0;
}
