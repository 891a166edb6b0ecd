/*
 * Builds LinksWindow from lists of BrokenLink values and checks the text it shows and what a user
 * can do with that text. Text() gives the content for comparison, while the last test also drives
 * the text widget with keys and reads the clipboard.
 */
#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QTest>

#include "app/links_window.h"

using ts2::BrokenLink;
using ts2::LinksWindow;

// Declared before the first QFETCH of it, which instantiates the type's id.
Q_DECLARE_METATYPE(std::vector<ts2::BrokenLink>)

class LinksWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void windowHasItsTitleAndCanBeMadeLarger() {
    LinksWindow window{{}};
    QCOMPARE(window.objectName(), QStringLiteral("Links"));
    QCOMPARE(window.windowTitle(), QStringLiteral("Tessarine 2: Links"));
    // Differing limits leave room for resizing; a window of fixed size has them equal.
    QVERIFY(window.minimumSize() != window.maximumSize());
    QVERIFY(!(window.windowFlags() & Qt::WindowMinimizeButtonHint));
  }

  void showsOneLinePerBrokenLinkOrThatThereAreNone_data() {
    QTest::addColumn<std::vector<BrokenLink>>("broken");
    QTest::addColumn<QString>("text");
    QTest::newRow("None") << std::vector<BrokenLink>{} << QStringLiteral("No broken links");
    // b.htm stands before a/a.htm in both the list and the expected text, so sorting the links
    // would fail this row.
    QTest::newRow("InTheOrderGiven")
        << std::vector<BrokenLink>{{"b.htm", 3, "x.gif", "no such file"},
                                   {"a/a.htm", 12, "../../y.htm", "leads out of the site"}}
        << QStringLiteral("b.htm:3: x.gif: no such file\n"
                          "a/a.htm:12: ../../y.htm: leads out of the site");
    // A line break kept in the target would split one link over two lines, so "a\nb" is expected
    // as "a b".
    QTest::newRow("ABreakInATargetIsASpace")
        << std::vector<BrokenLink>{{"a.htm", 1, "a\nb", "no such file"}}
        << QStringLiteral("a.htm:1: a b: no such file");
  }
  void showsOneLinePerBrokenLinkOrThatThereAreNone() {
    QFETCH(std::vector<BrokenLink>, broken);
    QFETCH(QString, text);
    LinksWindow window(broken);
    QCOMPARE(window.Text(), text);
  }

  void theListCanBeSelectedAndCopiedButNotEdited() {
    LinksWindow window({{"a.htm", 1, "x.htm", "no such file"}, {"b.htm", 2, "y.htm", "no such file"}});
    window.show();
    auto* text = window.findChild<QPlainTextEdit*>(QStringLiteral("LinksText"));
    QVERIFY(text != nullptr);
    QVERIFY(text->isReadOnly());
    QVERIFY(text->textInteractionFlags() & Qt::TextSelectableByMouse);
    QVERIFY(text->textInteractionFlags() & Qt::TextSelectableByKeyboard);
    // The widget takes the focus before the simulated keys, as it would under a user's hands.
    text->setFocus();
    QTest::keyClick(text, Qt::Key_X);
    // The typed X must have left no trace, so the whole text is compared.
    QCOMPARE(window.Text(), QStringLiteral("a.htm:1: x.htm: no such file\nb.htm:2: y.htm: no such file"));
    QTest::keySequence(text, QKeySequence::SelectAll);
    QTest::keySequence(text, QKeySequence::Copy);
    // The copied text must keep its line break as a plain "\n" between the two links.
    QCOMPARE(QApplication::clipboard()->text(),
             QStringLiteral("a.htm:1: x.htm: no such file\nb.htm:2: y.htm: no such file"));
  }
};

QTEST_MAIN(LinksWindowTest)
#include "links_window_test.moc"
