/*
 * Builds a fresh AboutWindow in each test and checks its title, size, labels and logos against
 * fixed values. The data-driven tests use a row's tag as the object name of the widget to find, so
 * renaming a row or a widget means renaming both. Positions inside the window go through ts2::Px,
 * while the window's own size is compared in plain pixels.
 */
#include <QLabel>
#include <QTest>

#include "app/about_window.h"
#include "app/widgets.h"

namespace {

// Width and height are converted as lengths of their own, not as differences of converted edges.
QRect Twips(int left, int top, int width, int height) {
  return {ts2::Px(left), ts2::Px(top), ts2::Px(width), ts2::Px(height)};
}

}  // namespace

class AboutWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void windowHasTitleSizeAndFixedBorder() {
    ts2::AboutWindow window;
    QCOMPARE(window.objectName(), QStringLiteral("About"));
    QCOMPARE(window.windowTitle(), QStringLiteral("About Tessarine 2"));
    QCOMPARE(window.size(), QSize(315, 107));
    // A window whose smallest and largest sizes are equal cannot be resized by the user.
    QCOMPARE(window.minimumSize(), window.maximumSize());
    QVERIFY(!(window.windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(window.windowFlags() & Qt::WindowMaximizeButtonHint));
  }

  void labelsFaceTheirValues_data() {
    // Each row below streams its values in the order of these columns, and the types must match
    // those that QFETCH names.
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("value_name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("top");
    QTest::newRow("Label_Purpose") << "Purpose:" << "Purpose" << "Keeps web site pages tidy" << 120;
    QTest::newRow("Label_Author") << "Author:" << "Author" << "Tessarine 2 contributors" << 480;
    QTest::newRow("Label_Company") << "Company:" << "Company" << "Tessarine 2 contributors" << 840;
    // The one version string of the build, from CMake's project(VERSION).
    QTest::newRow("Label_Version") << "Version:" << "Version" << TS2_PROJECT_VERSION << 1200;
  }
  void labelsFaceTheirValues() {
    QFETCH(QString, caption);
    QFETCH(QString, value_name);
    QFETCH(QString, value);
    QFETCH(int, top);
    ts2::AboutWindow window;
    auto* label = window.findChild<QLabel*>(QString::fromUtf8(QTest::currentDataTag()));
    // A failed QVERIFY returns from the test, so the pointer is not used below when it is null.
    QVERIFY(label != nullptr);
    QCOMPARE(label->text(), caption);
    QCOMPARE(label->geometry().top(), ts2::Px(top));
    QCOMPARE(label->geometry().left() , ts2::Px(120));
    // Measured in the label's own font: a caption wider than its label would be cut off.
    QVERIFY(label->fontMetrics().horizontalAdvance(caption) <= label->width());
    auto* shown = window.findChild<QLabel*>(value_name);
    QVERIFY(shown != nullptr);
    QCOMPARE(shown->text(), value);
    QCOMPARE(shown->geometry(), Twips(960, top, 2895, 255));
    // The alignment may carry vertical flags too, so only the one bit is tested.
    QVERIFY(shown->alignment() & Qt::AlignHCenter);
    QVERIFY(shown->fontMetrics().horizontalAdvance(value) <= shown->width());
  }

  void logosAreBorderedAndStretched_data() {
    QTest::addColumn<int>("top");
    QTest::newRow("TS2Logo") << 60;
    QTest::newRow("MakerLogo") << 840;
  }
  void logosAreBorderedAndStretched() {
    QFETCH(int, top);
    ts2::AboutWindow window;
    auto* logo = window.findChild<QLabel*>(QString::fromUtf8(QTest::currentDataTag()));
    QVERIFY(logo != nullptr);
    QCOMPARE(logo->geometry(), Twips(3960, top, 720, 720));
    QVERIFY(logo->hasScaledContents());
    QVERIFY(logo->frameShape() != QFrame::NoFrame);
    // The size, scaling and frame checks would also pass for a label with no picture loaded.
    QVERIFY(!logo->pixmap().isNull());
  }

  void hasNoButtons() {
    ts2::AboutWindow window;
    QVERIFY(window.findChildren<QAbstractButton*>().isEmpty());
  }
};

QTEST_MAIN(AboutWindowTest)
#include "about_window_test.moc"
