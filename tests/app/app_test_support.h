#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace ts2test {

// Copies the folder from, with everything in it, to to.
void CopyTree(const QString& from, const QString& to);

// Writes a choices file with every default but the FldrData label into folder.
void WriteChoices(const QString& folder, const QString& fldr_data);

// Writes bytes to path, creating its folders.
void WriteBytes(const QString& path, const QByteArray& bytes);

// Returns the bytes of path, or an empty array.
QByteArray ReadBytes(const QString& path);

// Returns every file below folder by its path below folder, with its bytes.
QMap<QString, QByteArray> TreeBytes(const QString& folder);

// Sets the modification time of every file below folder to one fixed moment.
void FixTimes(const QString& folder);

// Runs tessarine2-cli with args in folder cwd; returns its exit status.
int RunCli(const QStringList& args, const QString& cwd);

// Once the next modal window (a file chooser, a message box) is open, calls answer with it.
// Gives up after a few seconds, so that a window that never opens fails the test instead of
// hanging it.
void AnswerModal(const std::function<void(QWidget*)>& answer);

}  // namespace ts2test
