/*
 * Helpers that let tests build and compare file trees, run the command-line program and answer
 * modal windows. The file helpers return no status: a copy, write or open that fails is passed
 * over and shows only in what a test compares later.
 */
#include "app_test_support.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTimer>

#include "settings/prefs.h"

namespace ts2test {

void CopyTree(const QString& from, const QString& to) {
  QDir().mkpath(to);
  QDir source(from);
  // Without NoDotAndDotDot the recursion would enter the folder itself and its parent; without
  // Hidden, dot files would be left out.
  for (const QFileInfo& entry :
       source.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
    QString target = QDir(to).filePath(entry.fileName());
    if (entry.isDir()) {
      CopyTree(entry.filePath(), target);
    } else {
      QFile::copy(entry.filePath(), target);
      // QFile::copy carries the source's permissions over, so a copy of a read-only file would
      // otherwise stay unwritable.
      QFile(target).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                   QFile::ReadOther);
    }
  }
}

void WriteChoices(const QString& folder, const QString& fldr_data) {
  ts2::Prefs prefs;
  prefs.FldrData = QFile::encodeName(fldr_data).toStdString();
  WriteBytes(QDir(folder).filePath(QStringLiteral("choices.ts2")),
             QByteArray::fromStdString(ts2::FormatChoices(prefs)));
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(bytes);
}

QByteArray ReadBytes(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

QMap<QString, QByteArray> TreeBytes(const QString& folder) {
  QMap<QString, QByteArray> files;
  QDir root(folder);
  QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    QString path = it.next();
    // Keys relative to folder let trees in two different places be compared as whole maps.
    files.insert(root.relativeFilePath(path), ReadBytes(path));
  }
  return files;
}

void FixTimes(const QString& folder) {
  const QDateTime moment(QDate(2024, 3, 1), QTime(10, 30));
  QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    QFile file(it.next());
    // Setting a time needs an open file, and ReadWrite opens it without emptying it.
    if (file.open(QIODevice::ReadWrite)) {
      file.setFileTime(moment, QFileDevice::FileModificationTime);
    }
  }
}

int RunCli(const QStringList& args, const QString& cwd) {
  QProcess cli;
  cli.setWorkingDirectory(cwd);
  // A program that reads its input meets the end at once instead of waiting.
  cli.setStandardInputFile(QProcess::nullDevice());
  cli.start(QStringLiteral(TS2_CLI_PATH), args);
  // A program that cannot start, runs past 60 seconds or crashes gives -1.
  if (!cli.waitForFinished(60000)) return -1;
  return cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1;
}

void AnswerModal(const std::function<void(QWidget*)>& answer) {
  // A later answer replaces one still waiting: a test that expects no window leaves its poll
  // running, which must not answer the next test's window.
  static int generation = 0;
  // If a second call raises generation to 2 while the first still polls, that poll holds 1 and
  // stops at its next turn.
  const int mine = ++generation;
  auto waited = std::make_shared<QElapsedTimer>();
  waited->start();
  auto poll = std::make_shared<std::function<void()>>();
  *poll = [answer, waited, poll, mine] {
    if (mine != generation) return;
    if (QWidget* modal = QApplication::activeModalWidget()) {
      answer(modal);
      return;
    }
    if (waited->elapsed() < 5000) QTimer::singleShot(10, *poll);
  };
  // The poll runs only from an event loop, so call this before opening the window: a modal exec()
  // blocks its caller, but its own loop runs the timer.
  QTimer::singleShot(0, *poll);
}

}  // namespace ts2test
