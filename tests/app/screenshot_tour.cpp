// Opens every window of the program in turn on a copy of the example site and photographs the
// screen with ImageMagick's import, cropped to the window:
//   ts2_screenshot_tour OUTDIR [SUFFIX]
// Run it under an X server (scripts/screenshots runs it under xvfb-run).
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <cstdio>

#include "app/main_window.h"
#include "app/preview_entries.h"
#include "app/preview_window.h"
#include "app/problems_window.h"
#include "app_test_support.h"
#include "preview/unified_diff.h"

namespace {

QString out_dir;
QString suffix;
int failures = 0;

void Settle() {
  for (int i = 0; i < 10; ++i) {
    QApplication::processEvents();
    QThread::msleep(30);
  }
}

void Shoot(const QWidget* window, const QString& name) {
  Settle();
  // The crop is in device pixels: the screen is shot as the X server holds it.
  const qreal ratio = window->devicePixelRatioF();
  QRect frame = window->frameGeometry();
  QRect r(QPoint(qRound(frame.x() * ratio), qRound(frame.y() * ratio)),
          QSize(qRound(frame.width() * ratio), qRound(frame.height() * ratio)));
  QString file = QDir(out_dir).filePath(name + suffix + ".png");
  QString crop = QStringLiteral("%1x%2+%3+%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
  int status = QProcess::execute(QStringLiteral("import"),
                                 {"-window", "root", "-crop", crop, "+repage", file});
  if (status != 0) {
    std::fprintf(stderr, "ts2_screenshot_tour: import failed for %s\n", qPrintable(file));
    ++failures;
  } else {
    std::printf("%s\n", qPrintable(file));
  }
}

void Trigger(ts2::MainWindow& main, const char* action) {
  main.findChild<QAction*>(QString::fromUtf8(action))->trigger();
}

// Photographs the modal window that a command opens, then closes it with reject (a message
// box with answer).
void ShootModalThen(const QString& name, const std::function<void()>& command,
                    QMessageBox::StandardButton answer = QMessageBox::No) {
  QTimer::singleShot(400, [name, answer] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr) {
      ++failures;
      return;
    }
    Shoot(modal, name);
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      box->done(answer);
    } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
      dialog->reject();
    }
  });
  command();
}

// A preview of a long list of pages whose first page has a long diff, with CR LF lines and a
// line wider than the view, so that both sides have to scroll.
ts2::PreviewEntries LongPreview() {
  ts2::PreviewEntrySplitter splitter;
  std::string old_page;
  std::string new_page;
  for (int line = 1; line <= 240; ++line) {
    const std::string text = "<p>Line " + std::to_string(line) + " of the Tessarine page";
    old_page += text + "\r\n";
    new_page += (line % 7 == 0 ? "<p>Line " + std::to_string(line) + " of the T2 page" : text) +
                (line % 20 == 0 ? "\n" : "\r\n");
  }
  old_page += "<p>" + std::string(30, 'x') + " a line much wider than the view " +
              std::string(120, 'y') + "\r\n";
  ts2::WritePageDiff("index.htm", old_page, new_page, splitter);
  for (int i = 0; i < 80; ++i) {
    const std::string path = "archive/" + std::to_string(2000 + i / 12) + "/month-" +
                             std::to_string(i % 12 + 1) + "/the-news-of-the-month.htm";
    ts2::WritePageDiff(path, "<h1>Tessarine news</h1>\r\n<p>By Tessarine\r\n",
                       "<h1>T2 news</h1>\r\n<p>By T2\r\n", splitter);
  }
  return splitter.Finish();
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fputs("usage: ts2_screenshot_tour OUTDIR [SUFFIX]\n", stderr);
    return 2;
  }
  out_dir = QString::fromLocal8Bit(argv[1]);
  suffix = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
  QDir().mkpath(out_dir);

  QTemporaryDir work;
  // The commands of the tour keep their journals with the tour, not in the user's state.
  qputenv("XDG_STATE_HOME", QFile::encodeName(work.filePath(QStringLiteral("state"))));
  QString site = work.filePath(QStringLiteral("site"));
  ts2test::CopyTree(QStringLiteral(TS2_EXAMPLES "/site"), site);
  ts2test::WriteChoices(work.path(), site + "/index.htm");

  ts2::MainWindow main(QFile::encodeName(work.path()).toStdString());
  main.show();
  Settle();
  Shoot(&main, QStringLiteral("main"));

  Trigger(main, "MenuMainPrefs");
  Shoot(main.prefMain(), QStringLiteral("pref_main"));
  main.prefMain()->close();
  Trigger(main, "MenuIndxPrefs");
  Shoot(main.prefIndx(), QStringLiteral("pref_indx"));
  main.prefIndx()->close();
  Trigger(main, "MenuValdPrefs");
  Shoot(main.prefVald(), QStringLiteral("pref_vald"));
  main.prefVald()->close();
  Trigger(main, "MenuStats");
  Shoot(main.statistics(), QStringLiteral("statistics"));
  main.statistics()->close();
  Trigger(main, "MenuAbout");
  Shoot(main.about(), QStringLiteral("about"));
  main.about()->close();

  // A page of the kind a rename or a move leaves behind, so that the list has lines to show.
  ts2test::WriteBytes(site + "/news/autumn.htm",
                      "<h1>Autumn</h1>\r\n<img src=\"../Images/Logo.gif\" alt=\"\">\r\n"
                      "<p>See <a href=\"spring.html\">spring</a>, the <a href=\"../../old/gate.htm\">"
                      "old gate</a>\r\nand <a href=\"../docs/rules.htm#water\">the rules</a>.\r\n"
                      "<div style=\"background: url('../images/leaves.jpg')\"></div>\r\n");
  Trigger(main, "MenuLinks");
  for (int i = 0; i < 500 && main.links() == nullptr; ++i) {
    QApplication::processEvents();
    QThread::msleep(10);
  }
  if (main.links() == nullptr) {
    std::fputs("ts2_screenshot_tour: the link check never ended\n", stderr);
    ++failures;
  } else {
    Shoot(main.links(), QStringLiteral("links"));
    main.links()->close();
  }

  {
    ts2::PreviewEntries entries = LongPreview();
    const std::size_t pages = entries.size();
    ts2::PreviewWindow preview(std::move(entries), {static_cast<std::int64_t>(2 * pages), 3, false});
    ts2::PlaceBeside(&preview, &main, 500, 500);
    preview.show();
    Shoot(&preview, QStringLiteral("preview"));
    preview.SelectRow(40);
    Shoot(&preview, QStringLiteral("preview_short_page"));
    preview.close();
  }

  ShootModalThen(QStringLiteral("get_dir"), [&] { Trigger(main, "MenuSelDir"); });
  main.findChild<QLineEdit*>(QStringLiteral("RepDta"))->setText(QStringLiteral("Tessarine"));
  ShootModalThen(QStringLiteral("confirm_deletion"), [&] {
    main.findChild<QPushButton*>(QStringLiteral("DoItBtn"))->click();
  });
  // After a command the status bar holds the line of each job.
  main.findChild<QLineEdit*>(QStringLiteral("RpWDta"))->setText(QStringLiteral("Tessarine 2"));
  main.findChild<QPushButton*>(QStringLiteral("DoItBtn"))->click();
  Shoot(&main, QStringLiteral("main_after_process"));
  // Cancelled: the site keeps its names for the steps after it.
  ShootModalThen(QStringLiteral("rename_links"), [&] {
    main.findChild<QPushButton*>(QStringLiteral("UprBtn"))->click();
  }, QMessageBox::Cancel);
  ShootModalThen(QStringLiteral("problems"), [&] {
    std::vector<ts2::Problem> problems = {
        {"/site/locked.htm", "cannot write the page: Permission denied", "Find and replace"},
        {"/site/news/old.htm", "cannot read the page: Input/output error", "HTML Tag Case Conversion"},
        {"/site/choices/broken.htm",
         "changed by another program during the command; not rewritten", "File Size Checking"}};
    for (int i = 0; i < 40; ++i) {
      problems.push_back({"/site/archive/" + std::to_string(2000 + i) + "/index.htm",
                          "is a symbolic link that leads out of the site; not rewritten",
                          "File Datestamp Checking"});
    }
    ts2::ShowOutcome(&main, {}, problems, "/site");
  });
  return failures == 0 ? 0 : 1;
}
