// What real readers make of 研究視窗's SVG exports: xmllint parses the file, rsvg-convert (librsvg,
// a reader that shares nothing with Qt) renders it, and Qt's own renderer loads it.
#pragma once

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QSvgRenderer>

namespace blocklab::test {

// What a command line tool said of path: "" when it exits 0.
inline QString tool_problem(const char* tool, QStringList arguments, const QString& path) {
  const QString program = QStandardPaths::findExecutable(QString::fromLatin1(tool));
  if (program.isEmpty())
    return QStringLiteral("%1 is not installed (scripts/install-deps)").arg(tool);
  QProcess p;
  p.start(program, arguments << path);
  if (!p.waitForFinished(30000)) return QStringLiteral("%1 did not finish").arg(tool);
  if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0) return QString();
  const QString said = QString::fromUtf8(p.readAllStandardError());
  return QStringLiteral("%1: %2").arg(tool, said.isEmpty() ? QStringLiteral("failed") : said);
}

// Why an SVG file is not one the readers take: "" when all three do.
inline QString svg_problem(const QString& path) {
  if (const QString xml = tool_problem("xmllint", {QStringLiteral("--noout")}, path);
      !xml.isEmpty())
    return xml;
  const QString png = path + QStringLiteral(".rsvg.png");
  if (const QString drawn = tool_problem("rsvg-convert", {QStringLiteral("-o"), png}, path);
      !drawn.isEmpty())
    return drawn;
  return QSvgRenderer(path).isValid() ? QString() : QStringLiteral("QSvgRenderer cannot load it");
}

}  // namespace blocklab::test
