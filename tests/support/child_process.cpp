/*
 * Starts a program, waits for it and packs its exit code and output into a Run; the Chromium
 * helper only builds an argument list and goes through the same path.
 */
#include "child_process.h"

#include <QProcess>
#include <QTemporaryDir>

namespace glyphkiln::test {

Run run_program(const QString& program, const QStringList& arguments, int timeout_ms) {
  QProcess process;
  process.start(program, arguments);
  // The timeout is checked here, before any output is read, so a killed program's partial output
  // is dropped.
  if (!process.waitForFinished(timeout_ms)) {
    process.kill();
    // Gives the killed process time to end before its QProcess is destroyed.
    process.waitForFinished(5'000);
    return {-1, {}, program.toUtf8() + " did not finish in time"};
  }
  return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
          process.readAllStandardOutput(), process.readAllStandardError()};
}

Run headless_chromium(const QStringList& what, const QString& url, int budget_ms) {
  // Must outlive the run: the folder is deleted when this object goes out of scope.
  QTemporaryDir profile;
  QStringList arguments{QStringLiteral("--headless=new"),
                        QStringLiteral("--no-sandbox"),
                        QStringLiteral("--disable-gpu"),
                        QStringLiteral("--disable-quic"),
                        QStringLiteral("--no-first-run"),
                        QStringLiteral("--disable-background-networking"),
                        QStringLiteral("--disable-component-update"),
                        QStringLiteral("--disable-sync"),
                        QStringLiteral("--user-data-dir=") + profile.path(),
                        QStringLiteral("--window-size=800,300"),
                        QStringLiteral("--virtual-time-budget=%1").arg(budget_ms)};
  arguments << what << url;
  return run_program(kChromium, arguments, 120'000);
}

}  // namespace glyphkiln::test
