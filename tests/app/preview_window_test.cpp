/*
 * Checks how the text of a preview is cut into pages and how the window then shows them. Text
 * written to a PreviewEntrySplitter comes back from Finish as PreviewEntries, with a path, a
 * change count and a diff for each page, and the window is built from such entries and the totals
 * of the run. DiffViewText turns stored bytes into what the view holds, so the window tests
 * compare with its result and not with the raw diff. Window tests build their own window on the
 * stack and share nothing but the constant diffs, so the slots do not depend on their order.
 */
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QTreeWidget>

#include "app/preview_entries.h"
#include "app/preview_window.h"

using ts2::PreviewPage;
using ts2::PreviewTotals;
using ts2::PreviewWindow;

namespace {

// Two pages as a preview writes them: the first with a removed line that reads like the next
// page's header, the second without a final line break.
const std::string kIndexDiff =
    "--- a/index.htm\n"
    "+++ b/index.htm\n"
    "@@ -1,4 +1,3 @@\n"
    " <p>one\n"
    "--- a/fake.htm\n"
    "+<p>new\n"
    " <p>three\n"
    "-<p>four\n";
// The removed line ends in CR LF and the added one in LF, so the CR is part of the change and has
// to stay visible. The last line is diff's own marker and belongs to no side of the page.
const std::string kNewsDiff =
    "--- a/news/b.html\n"
    "+++ b/news/b.html\n"
    "@@ -1 +1 @@\n"
    "-old\r\n"
    "+new\n"
    "\\ No newline at end of file\n";
// A rename has no "---" and "+++" lines and no hunk, so the splitter has to find both the start of
// the entry and its path in these lines.
const std::string kRenameDiff =
    "diff --git a/Index.HTM b/index.htm\n"
    "similarity index 100%\n"
    "rename from Index.HTM\n"
    "rename to index.htm\n";
// The old side is /dev/null, so the page's path can only come from the "+++" line.
const std::string kNewPageDiff =
    "--- /dev/null\n"
    "+++ b/files.html\n"
    "@@ -0,0 +1,2 @@\n"
    "+<html>\n"
    "+</html>\n";

// The counts are those the splitter finds in the same text. A run of removed and added lines is
// one change: in kIndexDiff the replaced line is the first and the removed "<p>four" the second,
// with the context line "<p>three" between them.
ts2::PreviewEntries TwoPages() {
  ts2::PreviewEntries entries;
  entries.Add({"index.htm", 2}, kIndexDiff);
  entries.Add({"news/b.html", 1}, kNewsDiff);
  return entries;
}

// "path|changes" per entry, the diffs checked apart.
QStringList Rows(const ts2::PreviewEntries& entries) {
  QStringList rows;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    rows << QString::fromStdString(entries[i].path) + "|" + QString::number(entries[i].changes);
  }
  return rows;
}

// Gives the colour of the first format range laid over a line, or an invalid QColor when the line
// has none. It reads the ranges of the layout, where a syntax highlighter puts its colours, and
// not the character formats of the document.
QColor Foreground(const QPlainTextEdit* view, int line) {
  const QList<QTextLayout::FormatRange> formats =
      view->document()->findBlockByNumber(line).layout()->formats();
  return formats.isEmpty() ? QColor() : formats.front().format.foreground().color();
}

}  // namespace

// Needed to use std::string as a column type in addColumn and QFETCH. The diffs stay byte strings
// this way and are not converted to QString on their way into a test.
Q_DECLARE_METATYPE(std::string)

class PreviewWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void summaryLineCountsPagesMatchesAndProblems_data() {
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("matches");
    QTest::addColumn<int>("problems");
    QTest::addColumn<bool>("renames");
    QTest::addColumn<QString>("line");
    QTest::newRow("Nothing") << 0 << 0 << 0 << false
                             << "0 pages would change, 0 matches; 0 problems";
    QTest::newRow("OneOfEach") << 1 << 1 << 1 << false
                               << "1 page would change, 1 match; 1 problem";
    QTest::newRow("Many") << 12 << 340 << 2 << false
                          << "12 pages would change, 340 matches; 2 problems";
    QTest::newRow("RenamesMatchNothing") << 3 << 0 << 0 << true
                                         << "3 files would be renamed; 0 problems";
    QTest::newRow("OneRename") << 1 << 0 << 1 << true << "1 file would be renamed; 1 problem";
  }
  void summaryLineCountsPagesMatchesAndProblems() {
    QFETCH(int, entries);
    QFETCH(int, matches);
    QFETCH(int, problems);
    QFETCH(bool, renames);
    QFETCH(QString, line);
    PreviewTotals summary{matches, static_cast<std::size_t>(problems), renames};
    QCOMPARE(QString::fromStdString(
                 ts2::PreviewSummaryLine(static_cast<std::size_t>(entries), summary)),
             line);
  }

  // Each row gives a whole preview text and the rows expected from it. The texts put entries of
  // different kinds next to each other, because the end of one entry is only known from the start
  // of the next or from Finish.
  void previewTextIsCutIntoItsEntries_data() {
    QTest::addColumn<std::string>("text");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("Nothing") << std::string() << QStringList{};
    // The line "--- a/fake.htm" looks like a header, but the hunk "-1,4 +1,3" still has lines to
    // come at that point, so it is a removed line. Cutting at every "---" would give three entries
    // here.
    QTest::newRow("ARemovedLineLikeAHeaderStaysInItsPage")
        << kIndexDiff + kNewsDiff << QStringList{"index.htm|2", "news/b.html|1"};
    QTest::newRow("NoNewlineMarkDoesNotSplitAChange") << kNewsDiff << QStringList{"news/b.html|1"};
    QTest::newRow("RenamesAreOneChangeEach")
        << kRenameDiff + "diff --git a/A.GIF b/a.gif\nsimilarity index 100%\nrename from A.GIF\n"
                         "rename to a.gif\n"
        << QStringList{"Index.HTM -> index.htm|1", "A.GIF -> a.gif|1"};
    QTest::newRow("NewListPageIsOneChange") << kIndexDiff + kNewPageDiff
                                            << QStringList{"index.htm|2", "files.html|1"};
    // An empty new page has headers and no hunk. It still counts as one change, and the header
    // after it has to open a new entry.
    QTest::newRow("EmptyNewPage") << std::string("--- /dev/null\n+++ b/empty.html\n") + kNewsDiff
                                  << QStringList{"empty.html|1", "news/b.html|1"};
    // Each hunk holds one run of changed lines, so the page has two changes and remains one entry.
    QTest::newRow("TwoHunksOfOnePage")
        << std::string("--- a/a.htm\n+++ b/a.htm\n@@ -1,2 +1,2 @@\n-x\n+y\n z\n"
                       "@@ -20 +20 @@\n-p\n+q\n")
        << QStringList{"a.htm|2"};
  }
  void previewTextIsCutIntoItsEntries() {
    QFETCH(std::string, text);
    QFETCH(QStringList, rows);
    ts2::PreviewEntrySplitter whole;
    whole.Write(text);
    ts2::PreviewEntries entries = whole.Finish();
    QVERIFY(entries.Error().empty());
    QCOMPARE(Rows(entries), rows);
    std::string joined;
    // The diffs put end to end must give the input again, so the cut loses, adds and moves no
    // byte.
    for (std::size_t i = 0; i < entries.size(); ++i) joined += entries.Diff(i);
    QCOMPARE(joined, text);
    // The sink is handed pieces of any split: byte by byte gives the same entries.
    ts2::PreviewEntrySplitter bytes;
    // The view points at the loop's own copy of the character, which is gone after the call. Write
    // therefore has to keep what it needs before it returns, even when a header is only half
    // there.
    for (char c : text) bytes.Write(std::string_view(&c, 1));
    ts2::PreviewEntries again = bytes.Finish();
    QCOMPARE(Rows(again), rows);
    // The bound comes from the first result. That is in range for the second one too, since the
    // comparison of the rows above ends the test if the numbers of entries differ.
    for (std::size_t i = 0; i < entries.size(); ++i) QCOMPARE(again.Diff(i), entries.Diff(i));
  }

  void linesAreNamedByTheirPlaceInTheHunk() {
    using K = ts2::DiffLineKind;
    // The hunk header promises four old and three new lines. The old side is one, the "--
    // a/fake.htm" line, three and four; the new side is one, new and three. Counting them down is
    // what tells the fifth line from a header.
    const std::vector<K> want = {K::kHeader,  K::kHeader,  K::kHunk,    K::kContext,
                                 K::kRemoved, K::kAdded,   K::kContext, K::kRemoved};
    QVERIFY(ts2::ClassifyDiffLines(kIndexDiff) == want);
    const std::vector<K> news = {K::kHeader, K::kHeader, K::kHunk,
                                 K::kRemoved, K::kAdded, K::kNoNewline};
    QVERIFY(ts2::ClassifyDiffLines(kNewsDiff) == news);
  }

  void viewShowsEveryDiffLineAsOneLineWithItsBreaksVisible() {
    // The view text has no break after its last line, so the view does not show an empty line at
    // the end. The CR before the LF becomes ^M and does not make a second line.
    QCOMPARE(ts2::DiffViewText(kNewsDiff),
             QStringLiteral("--- a/news/b.html\n+++ b/news/b.html\n@@ -1 +1 @@\n-old^M\n"
                            "+new\n\\ No newline at end of file"));
    // Control bytes are written in caret notation, the byte with bit 0x40 flipped: 0x0D gives M,
    // 0x01 gives A and 0x7F gives a question mark. A lone CR must not break the line either, or
    // the line numbers of the view would no longer match those of the diff.
    QCOMPARE(ts2::DiffViewText("+a\rb\x01\x7f\n"), QStringLiteral("+a^Mb^A^?"));
  }

  void windowIsTitledAndCanBeMadeLarger() {
    PreviewWindow window(TwoPages(), {});
    QCOMPARE(window.objectName(), QStringLiteral("Preview"));
    QCOMPARE(window.windowTitle(), QStringLiteral("Tessarine 2: Preview Changes"));
    // A window of fixed size has equal minimum and maximum sizes.
    QVERIFY(window.minimumSize() != window.maximumSize());
    QVERIFY(window.findChild<QPushButton*>(QStringLiteral("Close"))->isDefault());
    QVERIFY(!window.findChild<QPushButton*>(QStringLiteral("Process"))->isDefault());
  }

  void listShowsEachPageWithItsChangesAndTheFirstIsShown() {
    // The totals are three matches, one problem and no renames. The number of pages in the summary
    // comes from the entries and not from the totals.
    PreviewWindow window(TwoPages(), {3, 1, false});
    window.show();
    auto* list = window.findChild<QTreeWidget*>(QStringLiteral("PreviewPages"));
    QCOMPARE(list->topLevelItemCount(), 2);
    QCOMPARE(list->topLevelItem(0)->text(0), QStringLiteral("2"));
    QCOMPARE(list->topLevelItem(0)->text(1), QStringLiteral("index.htm"));
    QCOMPARE(list->topLevelItem(1)->text(0), QStringLiteral("1"));
    QCOMPARE(list->topLevelItem(1)->text(1), QStringLiteral("news/b.html"));
    QCOMPARE(window.SelectedRow(), 0);
    QCOMPARE(window.DiffText(), ts2::DiffViewText(kIndexDiff));
    QCOMPARE(window.SummaryText(), QStringLiteral("2 pages would change, 3 matches; 1 problem"));
  }

  void selectingAPageShowsItsDiff() {
    PreviewWindow window(TwoPages(), {});
    window.show();
    auto* list = window.findChild<QTreeWidget*>(QStringLiteral("PreviewPages"));
    // The key goes to the list as a user would press it, which tests the path from the list's
    // current row to the diff. SelectRow below tests the same change made from code.
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(window.SelectedRow(), 1);
    QCOMPARE(window.DiffText(), ts2::DiffViewText(kNewsDiff));
    window.SelectRow(0);
    QCOMPARE(window.DiffText(), ts2::DiffViewText(kIndexDiff));
  }

  void addedLinesAreGreenAndRemovedLinesRed() {
    PreviewWindow window(TwoPages(), {});
    window.show();
    auto* view = window.findChild<QPlainTextEdit*>(QStringLiteral("PreviewDiff"));
    // The colours may arrive only after the event loop has run, so this waits for the first one
    // before the others are read.
    QTRY_VERIFY(Foreground(view, 5).isValid());
    const QColor added = Foreground(view, 5);    // "+<p>new"
    const QColor removed = Foreground(view, 4);  // "--- a/fake.htm", removed
    const QColor hunk = Foreground(view, 2);
    // Green lies around hue 120. Red lies around 0, where the circle of hues wraps, so its range
    // is written as two ends, up to 15 and from 345.
    QVERIFY2(added.hue() >= 90 && added.hue() <= 150, qPrintable(added.name()));
    QVERIFY2(removed.hue() <= 15 || removed.hue() >= 345, qPrintable(removed.name()));
    QVERIFY(hunk.isValid() && hunk != added && hunk != removed);
    QVERIFY(!Foreground(view, 3).isValid());  // context keeps the view's colour
    QCOMPARE(Foreground(view, 7), removed);
  }

  void diffCanBeSelectedButNotEdited() {
    PreviewWindow window(TwoPages(), {});
    window.show();
    auto* view = window.findChild<QPlainTextEdit*>(QStringLiteral("PreviewDiff"));
    QVERIFY(view->isReadOnly());
    QVERIFY(view->textInteractionFlags() & Qt::TextSelectableByKeyboard);
    view->setFocus();
    // A typed letter must leave the text as it was. The read-only flag alone would not show that
    // the view ignores the key.
    QTest::keyClick(view, Qt::Key_X);
    QCOMPARE(window.DiffText(), ts2::DiffViewText(kIndexDiff));
  }

  void aLongPageShowsItsFrontAndSaysWhatIsLeftOut() {
    // Room for the second page whole; the first is cut after its last whole line in that room.
    const std::size_t room = kNewsDiff.size();
    QVERIFY(kIndexDiff.size() > room);
    // The room is 87 bytes and the first diff has 98. The search starts at index 86, so a break
    // that is the last byte in the room would still count; it finds the one at index 78. That
    // keeps 79 bytes and leaves 19 to be named in the note.
    const std::size_t kept = kIndexDiff.rfind('\n', room - 1) + 1;
    PreviewWindow window(TwoPages(), {}, room);
    window.show();
    QCOMPARE(window.DiffText(),
             ts2::DiffViewText(kIndexDiff.substr(0, kept)) +
                 QString::fromStdString("\n... " + std::to_string(kIndexDiff.size() - kept) +
                                        " more bytes of this page's changes are not shown"));
    window.SelectRow(1);
    QCOMPARE(window.DiffText(), ts2::DiffViewText(kNewsDiff));
  }

  void nothingToChangeShowsAnEmptyList() {
    PreviewWindow window(ts2::PreviewEntries(), {});
    window.show();
    // With no entries there is no first page to show, so the row is -1 and the diff is empty.
    QCOMPARE(window.SelectedRow(), -1);
    QCOMPARE(window.DiffText(), QString());
    QCOMPARE(window.SummaryText(), QStringLiteral("0 pages would change, 0 matches; 0 problems"));
  }

  void processAsksForTheRunAndCloses() {
    PreviewWindow window(TwoPages(), {});
    window.show();
    // The window only emits the signal; the run itself is left to whoever is connected to it.
    QSignalSpy process(&window, &PreviewWindow::processRequested);
    window.findChild<QPushButton*>(QStringLiteral("Process"))->click();
    QCOMPARE(process.count(), 1);
    QVERIFY(!window.isVisible());
  }

  void closeClosesWithoutARun() {
    PreviewWindow window(TwoPages(), {});
    window.show();
    QSignalSpy process(&window, &PreviewWindow::processRequested);
    window.findChild<QPushButton*>(QStringLiteral("Close"))->click();
    QVERIFY(!window.isVisible());
    window.show();
    // Return in the window must do what Close does, so that a hasty key press never starts a run.
    // The spy was set up before the first click and so covers both ways of closing.
    QTest::keyClick(&window, Qt::Key_Return);
    QVERIFY(!window.isVisible());
    QCOMPARE(process.count(), 0);
  }
};

QTEST_MAIN(PreviewWindowTest)
#include "preview_window_test.moc"
