/*
 * Routes ShellOpen either to a replaceable handler kept in a function-local static or to the real
 * opener. The real opener chooses between the desktop URL handler, a detached process start and
 * opening a local file with its default application.
 */
#include "platform/shell_open.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QUrl>

namespace gleam::platform {

namespace {

ShellOpenHandler& Handler() {
  static ShellOpenHandler handler;
  return handler;
}

bool IsLink(const QString& target) {
  static const QRegularExpression scheme(QStringLiteral("^(https?|ftp)://|^mailto:"),
                                         QRegularExpression::CaseInsensitiveOption);
  return scheme.match(target).hasMatch();
}

bool OpenForReal(const QString& target) {
  if (target.isEmpty()) return false;
  if (IsLink(target)) {
    // "MAILTO:" is written in capitals by some callers; the URL parser wants the scheme as is.
    return QDesktopServices::openUrl(QUrl(target, QUrl::TolerantMode));
  }
  const QFileInfo info(target);
  if (!info.exists()) return false;
  // isFile keeps folders out of this branch even though they carry the executable bit. A program
  // is started with no arguments, and its own folder is the working folder.
  if (info.isFile() && info.isExecutable()) {
    return QProcess::startDetached(info.absoluteFilePath(), {}, info.absolutePath());
  }
  return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
}

}  // namespace

bool ShellOpen(const QString& target) {
  // A non-empty handler takes over completely; the real opener is never called then.
  if (Handler()) return Handler()(target);
  return OpenForReal(target);
}

void SetShellOpenHandler(ShellOpenHandler handler) {
  Handler() = std::move(handler);
}

}  // namespace gleam::platform
