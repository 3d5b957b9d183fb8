#include "identity.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

#include "build_settings.h"

namespace {

constexpr char kIconResource[] = ":/glyphkiln/glyphkiln.svg";
constexpr int kAboutIconSize = 64;

QString setting(const char* value) {
  return QString::fromUtf8(value);
}

// Drawn by QSvgRenderer rather than loaded as QIcon(svg path): that would
// need Qt's SVG icon-engine plugin, a separate file a packager may leave out,
// while the SVG module itself is linked anyway.
QPixmap render_icon(int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QSvgRenderer renderer(QString::fromLatin1(kIconResource));
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  renderer.render(&painter);
  return pixmap;
}

}  // namespace

void set_application_identity() {
  QGuiApplication::setApplicationName(setting(glyphkiln::settings::kApplicationName));
  QGuiApplication::setApplicationVersion(setting(glyphkiln::settings::kVersion));
  QGuiApplication::setOrganizationName(setting(glyphkiln::settings::kOrganizationName));
  QGuiApplication::setOrganizationDomain(setting(glyphkiln::settings::kOrganizationDomain));
#if defined(Q_OS_WIN)
  // Relative to the working directory; a missing file leaves the default
  // icon, which is fine.
  QGuiApplication::setWindowIcon(QIcon(QStringLiteral("icon.png")));
#else
  // Wayland compositors and X11 task bars find the icon, the name and the
  // "Open With" association through the desktop entry of this ID.
  QGuiApplication::setDesktopFileName(setting(glyphkiln::settings::kApplicationId));
#endif
}

QString name_and_version() {
  return QStringLiteral("%1 %2").arg(setting(glyphkiln::settings::kApplicationName),
                                     setting(glyphkiln::settings::kVersion));
}

void show_about_box(QWidget* parent) {
  QMessageBox box(parent);
  box.setObjectName(QStringLiteral("about_box"));
  box.setWindowTitle(QCoreApplication::translate("AboutBox", "About Glyphkiln"));
  const qreal ratio = box.devicePixelRatio();
  QPixmap icon = render_icon(qRound(kAboutIconSize * ratio));
  icon.setDevicePixelRatio(ratio);
  box.setIconPixmap(icon);
  box.setTextFormat(Qt::RichText);
  const QString site = setting(glyphkiln::settings::kProductPageUrl);
  box.setText(QCoreApplication::translate(
                  "AboutBox",
                  "<h3>%1</h3><p>Subset, convert and take glyphs out of web fonts.</p>"
                  "<p><a href=\"%2\">%2</a></p>")
                  .arg(name_and_version().toHtmlEscaped(), site.toHtmlEscaped()));
  box.setStandardButtons(QMessageBox::Ok);
  box.exec();
}
