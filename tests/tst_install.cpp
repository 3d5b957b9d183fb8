// `cmake --install` into a temporary prefix, checked the way a distribution
// and a desktop would check it: every file in its freedesktop or Debian
// place and nothing else, the desktop entry and the metainfo through their
// own validators, every icon size through Qt's image and icon-theme readers,
// the manual pages through groff with warnings on, and both installed
// commands' --version with no display at all.
#include <QDir>
#include <QDirIterator>
#include <QIcon>
#include <QJsonArray>
#include <QJsonDocument>
#include <QImage>
#include <QProcess>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include "build_settings.h"

namespace {

const QString kAppId = QString::fromUtf8(glyphkiln::settings::kApplicationId);
const QString kVersion = QString::fromUtf8(glyphkiln::settings::kVersion);
const QList<int> kIconSizes = {16, 24, 32, 48, 64, 128, 256};
const QString kMetainfo = QStringLiteral("share/metainfo/%1.metainfo.xml").arg(kAppId);

struct Run {
  int exit_code = -1;
  QByteArray out;
  QByteArray err;
};

Run run(const QString& program, const QStringList& arguments,
        const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
        const QByteArray& input = {}) {
  QProcess process;
  process.setProcessEnvironment(environment);
  process.start(program, arguments);
  if (!process.waitForStarted(30'000)) return {-1, {}, program.toUtf8() + " did not start"};
  process.write(input);
  process.closeWriteChannel();
  if (!process.waitForFinished(120'000)) qFatal("%s did not finish", qPrintable(program));
  return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
          process.readAllStandardOutput(), process.readAllStandardError()};
}

QString icon_path(const QString& size_folder, const QString& suffix) {
  return QStringLiteral("share/icons/hicolor/%1/apps/%2.%3").arg(size_folder, kAppId, suffix);
}

// Where each installed file belongs, relative to the prefix.
QStringList expected_files() {
  QStringList files = {
      QStringLiteral("bin/glyphkiln"),
      QStringLiteral("bin/glyphkiln-subset"),
      QStringLiteral("bin/glyphkiln-kit"),
      QStringLiteral("share/applications/%1.desktop").arg(kAppId),
      kMetainfo,
      icon_path(QStringLiteral("scalable"), QStringLiteral("svg")),
      QStringLiteral("share/man/man1/glyphkiln.1.gz"),
      QStringLiteral("share/man/man1/glyphkiln-subset.1.gz"),
      QStringLiteral("share/man/man1/glyphkiln-kit.1.gz"),
      QStringLiteral("share/doc/glyphkiln/copyright"),
      QStringLiteral("share/doc/glyphkiln/changelog.gz"),
  };
  for (int size : kIconSizes)
    files << icon_path(QStringLiteral("%1x%1").arg(size), QStringLiteral("png"));
  files.sort();
  return files;
}

// The keys of a desktop entry's [Desktop Entry] group.
QMap<QString, QString> desktop_entry_keys(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
  QMap<QString, QString> keys;
  for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
    const qsizetype equals = line.indexOf(u'=');
    if (equals > 0) keys.insert(line.left(equals), line.mid(equals + 1));
  }
  return keys;
}

// The version of the first <release>, the newest by AppStream's convention.
QString newest_release(const QString& metainfo_path) {
  QFile file(metainfo_path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  QXmlStreamReader xml(&file);
  while (!xml.atEnd()) {
    if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"release")
      return xml.attributes().value(QStringLiteral("version")).toString();
  }
  return {};
}

// The environment of a shell with no display: no X11, no Wayland, and no
// platform override.
QProcessEnvironment without_display() {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
    environment.remove(QString::fromLatin1(name));
  return environment;
}

}  // namespace

class TestInstall : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void installs_exactly_the_expected_files();
  void programs_are_executable();
  void desktop_entry_validates_and_opens_fonts();
  void metainfo_validates();
  void release_notes_name_this_version();
  void icons_load_at_every_size_data();
  void icons_load_at_every_size();
  void icon_theme_finds_the_icon();
  void manual_pages_format_without_warnings_data();
  void manual_pages_format_without_warnings();
  void commands_answer_without_a_display_data();
  void commands_answer_without_a_display();
  void package_build_takes_debians_optimisation_data();
  void package_build_takes_debians_optimisation();

 private:
  QString installed(const QString& relative) const { return prefix_.filePath(relative); }

  QTemporaryDir prefix_;
};

void TestInstall::initTestCase() {
  QVERIFY(prefix_.isValid());
  const QString cmake = qEnvironmentVariable("GLYPHKILN_CMAKE");
  const QString build = qEnvironmentVariable("GLYPHKILN_BUILD_DIR");
  QVERIFY2(!cmake.isEmpty() && !build.isEmpty(), "run through ctest, which names the build");
  const Run install =
      run(cmake, {QStringLiteral("--install"), build, QStringLiteral("--prefix"), prefix_.path()});
  QVERIFY2(install.exit_code == 0, (install.out + install.err).constData());
}

// Nothing of the build (the icon renderer, tests, libraries) may leak into
// what a package or a user's prefix gets.
void TestInstall::installs_exactly_the_expected_files() {
  QStringList files;
  QDirIterator it(prefix_.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) files << QDir(prefix_.path()).relativeFilePath(it.next());
  files.sort();
  QCOMPARE(files, expected_files());
}

void TestInstall::programs_are_executable() {
  for (const QString& program :
       {QStringLiteral("bin/glyphkiln"), QStringLiteral("bin/glyphkiln-subset"),
        QStringLiteral("bin/glyphkiln-kit")})
    QVERIFY2(QFileInfo(installed(program)).isExecutable(), qPrintable(program));
}

void TestInstall::desktop_entry_validates_and_opens_fonts() {
  const QString entry = installed(QStringLiteral("share/applications/%1.desktop").arg(kAppId));
  const Run validate = run(QStringLiteral("desktop-file-validate"), {entry});
  QVERIFY2(validate.exit_code == 0 && validate.out.isEmpty(),
           (validate.out + validate.err).constData());

  const QMap<QString, QString> keys = desktop_entry_keys(entry);
  // The file manager starts the program with the chosen font's path.
  QCOMPARE(keys.value(QStringLiteral("Exec")), QStringLiteral("glyphkiln %f"));
  QVERIFY(
      QFileInfo::exists(installed(QStringLiteral("bin/") + keys.value(QStringLiteral("TryExec")))));
  QCOMPARE(keys.value(QStringLiteral("Icon")), kAppId);
  // A dock matches a running window to its entry by the window's X11 class,
  // which Qt takes from the application name.
  QCOMPARE(keys.value(QStringLiteral("StartupWMClass")),
           QString::fromUtf8(glyphkiln::settings::kApplicationName));
  QStringList types = keys.value(QStringLiteral("MimeType")).split(u';', Qt::SkipEmptyParts);
  types.sort();
  QCOMPARE(types,
           (QStringList{"application/font-woff", "application/x-font-otf", "application/x-font-ttf",
                        "font/collection", "font/otf", "font/ttf", "font/woff", "font/woff2"}));
}

void TestInstall::metainfo_validates() {
  const Run validate =
      run(QStringLiteral("appstreamcli"), {QStringLiteral("validate"), QStringLiteral("--no-net"),
                                           QStringLiteral("--no-color"), installed(kMetainfo)});
  QVERIFY2(validate.exit_code == 0, (validate.out + validate.err).constData());
}

// A version bump that forgets the release notes fails here, not in a
// software centre or in lintian.
void TestInstall::release_notes_name_this_version() {
  QCOMPARE(newest_release(installed(kMetainfo)), kVersion);
  const Run changelog =
      run(QStringLiteral("gzip"),
          {QStringLiteral("-dc"), installed(QStringLiteral("share/doc/glyphkiln/changelog.gz"))});
  QCOMPARE(changelog.exit_code, 0);
  const QByteArray first_line = changelog.out.left(changelog.out.indexOf('\n'));
  QVERIFY2(first_line.startsWith("glyphkiln (" + kVersion.toUtf8() + ") "), first_line.constData());
}

void TestInstall::icons_load_at_every_size_data() {
  QTest::addColumn<int>("size");
  for (int size : kIconSizes) QTest::addRow("%dx%d", size, size) << size;
}

void TestInstall::icons_load_at_every_size() {
  QFETCH(int, size);
  const QImage image(
      installed(icon_path(QStringLiteral("%1x%1").arg(size), QStringLiteral("png"))));
  QVERIFY(!image.isNull());
  QCOMPARE(image.size(), QSize(size, size));
  QVERIFY(image.hasAlphaChannel());
  // Drawn, not blank: the centre lies inside the kiln's mouth.
  QVERIFY(qAlpha(image.pixel(size / 2, size / 2)) == 255);
}

// What a desktop does with Icon=<application ID>: look it up in the hicolor
// theme under the installed share/icons.
void TestInstall::icon_theme_finds_the_icon() {
  QVERIFY(QSvgRenderer(installed(icon_path(QStringLiteral("scalable"), QStringLiteral("svg"))))
              .isValid());
  // The theme's index comes from the hicolor-icon-theme package on a real
  // system; a minimal one stands in for it in the prefix.
  QFile index(installed(QStringLiteral("share/icons/hicolor/index.theme")));
  QVERIFY(index.open(QIODevice::WriteOnly));
  QByteArray directories;
  QByteArray sections;
  for (int size : kIconSizes) {
    const QByteArray folder = QByteArray::number(size) + 'x' + QByteArray::number(size) + "/apps";
    directories += (directories.isEmpty() ? "" : ",") + folder;
    sections += "\n[" + folder + "]\nSize=" + QByteArray::number(size) + "\nType=Fixed\n";
  }
  index.write("[Icon Theme]\nName=Hicolor\nDirectories=" + directories + "\n" + sections);
  index.close();
  QIcon::setThemeSearchPaths({installed(QStringLiteral("share/icons"))});
  QIcon::setThemeName(QStringLiteral("hicolor"));
  const QIcon icon = QIcon::fromTheme(kAppId);
  index.remove();
  QVERIFY(!icon.isNull());
  QList<QSize> sizes = icon.availableSizes();
  for (int size : kIconSizes)
    QVERIFY2(sizes.contains(QSize(size, size)), qPrintable(QString::number(size)));
}

void TestInstall::manual_pages_format_without_warnings_data() {
  QTest::addColumn<QString>("page");
  QTest::addColumn<QByteArray>("name_line");
  QTest::newRow("glyphkiln(1)") << QStringLiteral("glyphkiln.1.gz") << QByteArray("glyphkiln - ");
  QTest::newRow("glyphkiln-subset(1)")
      << QStringLiteral("glyphkiln-subset.1.gz") << QByteArray("glyphkiln-subset - ");
  QTest::newRow("glyphkiln-kit(1)")
      << QStringLiteral("glyphkiln-kit.1.gz") << QByteArray("glyphkiln-kit - ");
}

// As lintian formats them: groff with every warning, in UTF-8 (here as
// plain text, without bold or underlining).
void TestInstall::manual_pages_format_without_warnings() {
  QFETCH(QString, page);
  QFETCH(QByteArray, name_line);
  const Run source =
      run(QStringLiteral("gzip"),
          {QStringLiteral("-dc"), installed(QStringLiteral("share/man/man1/") + page)});
  QCOMPARE(source.exit_code, 0);
  const Run formatted = run(QStringLiteral("groff"),
                            {QStringLiteral("-man"), QStringLiteral("-ww"),
                             QStringLiteral("-Tutf8"), QStringLiteral("-P-cbou")},
                            QProcessEnvironment::systemEnvironment(), source.out);
  QVERIFY2(formatted.exit_code == 0 && formatted.err.isEmpty(), formatted.err.constData());
  // Justification may widen the spaces of a line.
  const QByteArray text = formatted.out.simplified();
  QVERIFY(text.contains("EXIT STATUS"));
  QVERIFY2(text.contains(name_line), formatted.out.left(400).constData());
  QVERIFY(text.contains(kVersion.toUtf8()));
}

void TestInstall::commands_answer_without_a_display_data() {
  QTest::addColumn<QString>("program");
  QTest::addColumn<QString>("option");
  QTest::addColumn<QByteArray>("expected");
  const QByteArray version = kVersion.toUtf8();
  QTest::newRow("glyphkiln --version") << QStringLiteral("glyphkiln") << QStringLiteral("--version")
                                       << "Glyphkiln " + version + "\n";
  QTest::newRow("glyphkiln -v") << QStringLiteral("glyphkiln") << QStringLiteral("-v")
                                << "Glyphkiln " + version + "\n";
  QTest::newRow("glyphkiln-subset --version")
      << QStringLiteral("glyphkiln-subset") << QStringLiteral("--version")
      << "glyphkiln-subset " + version + "\n";
  QTest::newRow("glyphkiln-kit --version")
      << QStringLiteral("glyphkiln-kit") << QStringLiteral("--version")
      << "glyphkiln-kit " + version + "\n";
  QTest::newRow("glyphkiln --help")
      << QStringLiteral("glyphkiln") << QStringLiteral("--help") << QByteArray("usage: glyphkiln ");
}

// Over ssh or in a package build there is no display; asking a program its
// version must not need one.
void TestInstall::commands_answer_without_a_display() {
  QFETCH(QString, program);
  QFETCH(QString, option);
  QFETCH(QByteArray, expected);
  const Run answer = run(installed(QStringLiteral("bin/") + program), {option}, without_display());
  QVERIFY2(answer.exit_code == 0, answer.err.constData());
  QVERIFY2(answer.out.startsWith(expected), answer.out.constData());
}

void TestInstall::package_build_takes_debians_optimisation_data() {
  QTest::addColumn<QString>("build_options");  // DEB_BUILD_OPTIONS
  QTest::addColumn<QString>("optimisation");   // the last -O flag a source is compiled with
  QTest::newRow("Debian's default optimisation is the one used") << "" << "-O2";
  QTest::newRow("noopt turns optimisation off") << "noopt" << "-O0";
}

// The package's configuration as scripts/package makes it, read back from
// the compile commands: the compiler takes the last -O it is given.
void TestInstall::package_build_takes_debians_optimisation() {
  QFETCH(QString, build_options);
  QFETCH(QString, optimisation);
  QTemporaryDir build;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("DEB_BUILD_OPTIONS"), build_options);
  const Run configure = run(QStringLiteral(GLYPHKILN_SOURCE_DIR "/scripts/package"),
                            {QStringLiteral("--configure"), build.path()}, environment);
  QVERIFY2(configure.exit_code == 0, (configure.out + configure.err).constData());

  QFile commands(build.filePath(QStringLiteral("compile_commands.json")));
  QVERIFY(commands.open(QIODevice::ReadOnly));
  const QJsonArray entries = QJsonDocument::fromJson(commands.readAll()).array();
  QVERIFY(!entries.isEmpty());
  for (const QJsonValue& entry : entries) {
    const QStringList words =
        entry[QStringLiteral("command")].toString().split(u' ', Qt::SkipEmptyParts);
    QString last;
    for (const QString& word : words)
      if (word.startsWith(QStringLiteral("-O"))) last = word;
    QVERIFY2(last == optimisation, qPrintable(entry[QStringLiteral("file")].toString() +
                                              QStringLiteral(": ") + last));
  }
}

QTEST_MAIN(TestInstall)
#include "tst_install.moc"
