/*
 * Looks for each font's file on disk and joins what is absent into one sentence: every missing
 * path, but each package once, since two fonts can share a package.
 */
#include "debian_fonts.h"

#include <QFile>
#include <QStringList>

namespace glyphkiln::test {

QString missing_debian_fonts(std::initializer_list<DebianFont> fonts) {
  QStringList files;
  QStringList packages;
  for (const DebianFont& font : fonts) {
    if (QFile::exists(font.path())) continue;
    files << font.path();
    if (!packages.contains(QLatin1String(font.package))) packages << QLatin1String(font.package);
  }
  if (files.isEmpty()) return {};
  return QStringLiteral("missing %1: install %2 (scripts/install-deps installs it)")
      .arg(files.join(QStringLiteral(", ")), packages.join(u' '));
}

}  // namespace glyphkiln::test
