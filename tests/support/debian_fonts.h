#pragma once
// The fonts from Debian's packages that the tests open, and the one way a
// test asks for them. scripts/install-deps installs every one of these
// packages, so a missing font means a machine that is not set up, not a
// reason to skip: the test program fails at once and names the package.

#include <QString>
#include <initializer_list>

namespace glyphkiln::test {

struct DebianFont {
  const char* file;
  const char* package;
  QString path() const { return QString::fromLatin1(file); }
};

inline constexpr DebianFont kDejaVuSans{"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                        "fonts-dejavu-core"};
inline constexpr DebianFont kDejaVuSansWoff{"/usr/share/fonts/woff/dejavu/DejaVuSans.woff",
                                            "fonts-dejavu-web"};
inline constexpr DebianFont kDejaVuSansWoff2{"/usr/share/fonts/woff2/dejavu/DejaVuSans.woff2",
                                             "fonts-dejavu-web"};
inline constexpr DebianFont kCantarell{"/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf",
                                       "fonts-cantarell"};
// 4 MB, 49,382 glyphs: a large font that is still quick to read.
inline constexpr DebianFont kDroidSansFallback{
    "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf", "fonts-droid-fallback"};

// Empty when every one of `fonts` is installed; otherwise a sentence naming
// the missing files and the packages to install.
QString missing_debian_fonts(std::initializer_list<DebianFont> fonts);

}  // namespace glyphkiln::test

// For initTestCase: a failure there stops the whole program before any test
// runs, with the sentence above.
#define REQUIRE_DEBIAN_FONTS(...)                                                       \
  do {                                                                                  \
    const QString missing_fonts = glyphkiln::test::missing_debian_fonts({__VA_ARGS__}); \
    QVERIFY2(missing_fonts.isEmpty(), qPrintable(missing_fonts));                       \
  } while (false)
