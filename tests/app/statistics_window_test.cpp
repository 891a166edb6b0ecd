/*
 * Checks the labels of the statistics window: their places, their captions and the figures they
 * show. A StatTotals goes in through the constructor, and the tests read the results back from
 * labels found by object name. The name of a value label is a prefix, q_ for files, s_ for bytes
 * or p_ for per cent, and a kind from kKinds. Each test builds its own window, so no state passes
 * from one to another.
 */
#include <QLabel>
#include <QTest>

#include "app/statistics_window.h"
#include "app/widgets.h"

using ts2::StatTotals;

// Declared before the first QFETCH of it, which instantiates the type's id.
Q_DECLARE_METATYPE(ts2::StatTotals)

namespace {

// Places are written in twips and each of the four measures is converted by itself. Converting the
// right edge and subtracting could give a width that differs by a pixel through rounding.
QRect Twips(int left, int top, int width, int height) {
  return {ts2::Px(left), ts2::Px(top), ts2::Px(width), ts2::Px(height)};
}

// The order is that of the rows from top to bottom. The index also picks the top of a row and
// decides which rows are totals, so the order has to be kept.
const char* const kKinds[10] = {"jpg", "gif", "png", "gfx", "zip", "arc", "cmp", "htm", "oth", "fls"};

}  // namespace

class StatisticsWindowTest : public QObject {
  Q_OBJECT

 private:
  // A label that is not there gives a text no figure can equal, so the comparison fails with a
  // readable message and no null pointer is followed.
  static QString Value(const ts2::StatisticsWindow& window, const QString& name) {
    auto* label = window.findChild<QLabel*>(name);
    return label ? label->text() : QStringLiteral("(missing)");
  }

 private slots:
  void windowHasTitleSizeAndFixedBorder() {
    ts2::StatisticsWindow window{StatTotals{}};
    QCOMPARE(window.objectName(), QStringLiteral("Statistics"));
    QCOMPARE(window.windowTitle(), QStringLiteral("Tessarine 2: Statistics"));
    QCOMPARE(window.size(), QSize(271, 292));
    QCOMPARE(window.minimumSize(), window.maximumSize());
    QVERIFY(!(window.windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(window.windowFlags() & Qt::WindowMaximizeButtonHint));
  }

  void captionsAndHeadersStandInTheirPlaces_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QRect>("place");
    // The names serve as the tags of the data rows, and the test below looks the label up by its
    // tag. A new row therefore needs the exact object name of its label.
    const char* names[10] = {"Ttl_jpg", "Ttl_gif", "Ttl_png", "Ttl_gfx", "Ttl_zip",
                             "Ttl_arc", "Ttl_cmp", "Ttl_htm", "Total_oth", "Ttl_fls"};
    const char* captions[10] = {"JPEGs (.jpg/.jpeg):", "GIFs (.gif):", "PNGs (.png):",
                                "Total Images:", "Zips (.zip):", "Archives (.arc):",
                                "Total Compressed:", "HTML (.html/.htm):", "Other:", "TOTAL FILES:"};
    const int tops[10] = {420, 780, 1140, 1500, 1860, 2220, 2580, 2940, 3300, 3660};
    for (int i = 0; i < 10; ++i) {
      QTest::newRow(names[i]) << captions[i] << Twips(120, tops[i], 1875, 255);
    }
    QTest::newRow("Ttl_fs") << "Files" << Twips(2100, 180, 495, 195);
    QTest::newRow("Ttl_sz") << "Bytes" << Twips(2760, 180, 675, 195);
    QTest::newRow("Ttl_pc") << "%" << Twips(3600, 180, 375, 195);
  }
  void captionsAndHeadersStandInTheirPlaces() {
    QFETCH(QString, caption);
    QFETCH(QRect, place);
    ts2::StatisticsWindow window{StatTotals{}};
    auto* label = window.findChild<QLabel*>(QString::fromUtf8(QTest::currentDataTag()));
    QVERIFY(label != nullptr);
    QCOMPARE(label->text(), caption);
    QCOMPARE(label->geometry(), place);
    QVERIFY(label->alignment() & Qt::AlignRight);
    // The caption must fit its label in the font in use, or its end would be cut off.
    QVERIFY(label->fontMetrics().horizontalAdvance(caption) <= label->width());
  }

  void valueLabelsAreBorderedRightAlignedAndTotalsShaded() {
    ts2::StatisticsWindow window{StatTotals{}};
    const int tops[10] = {390, 720, 1080, 1440, 1800, 2160, 2520, 2880, 3240, 3600};
    const struct {
      const char* prefix;
      int left;
      int width;
    } columns[3] = {{"q_", 2100, 555}, {"s_", 2700, 795}, {"p_", 3540, 495}};
    for (int row = 0; row < 10; ++row) {
      // Rows 3, 6 and 9 are gfx, cmp and fls, the sums of the images, of the compressed files and
      // of all files.
      bool total = row == 3 || row == 6 || row == 9;
      for (const auto& column : columns) {
        QString name = QString::fromUtf8(column.prefix) + kKinds[row];
        auto* label = window.findChild<QLabel*>(name);
        QVERIFY2(label != nullptr, qPrintable(name));
        QCOMPARE(label->geometry(), Twips(column.left, tops[row], column.width, 315));
        QVERIFY(label->alignment() & Qt::AlignRight);
        QCOMPARE(label->frameShape(), QFrame::Panel);
        QCOMPARE(label->lineWidth(), 1);
        QCOMPARE(label->autoFillBackground(), total);
        // The role is only checked where the background is filled, since it has no effect on the
        // other labels.
        if (total) QCOMPARE(label->backgroundRole(), QPalette::Dark);
      }
    }
  }

  void figuresOfTheExamples_data() {
    QTest::addColumn<StatTotals>("totals");
    QTest::addColumn<QStringList>("want");  // name=text
    StatTotals half;
    // One byte of eight is 12.5 per cent and seven of eight are 87.5. Rounded to the even
    // neighbour they give 12 and 88, which add up to 100; rounding both halves up would give 13
    // and 88.
    half.q_gif = 1;
    half.s_gif = 1;
    half.q_htm = 1;
    half.s_htm = 7;
    QTest::newRow("halves round to even")
        << half << QStringList{"p_gif= 12", "p_htm= 88", "p_gfx= 12", "q_fls= 2", "s_fls= 8",
                               "p_fls= 100", "q_gif= 1", "s_htm= 7", "q_jpg= 0", "p_oth= 0"};
    StatTotals thirds;
    // Each share is 33.3 per cent and rounds to 33, which makes 99. The missing one is added to
    // the JPEG share, so the shown shares add up to the total of 100.
    thirds.q_jpg = thirds.q_gif = thirds.q_png = 1;
    thirds.s_jpg = thirds.s_gif = thirds.s_png = 10;
    QTest::newRow("the missing share goes to JPEG")
        << thirds << QStringList{"p_jpg= 34", "p_gif= 33", "p_png= 33", "p_gfx= 100", "q_gfx= 3",
                                 "s_gfx= 30", "p_fls= 100"};
    StatTotals five;
    five.q_oth = 5;
    five.s_oth = 1234567;
    QTest::newRow("numbers have one leading space")
        << five << QStringList{"q_oth= 5", "s_oth= 1234567", "p_oth= 100", "q_fls= 5"};
  }
  void aLargeByteTotalIsShownWhole() {
    StatTotals big;
    big.q_oth = 1;
    // This total does not fit in 32 bits, and its twelve digits still have to fit inside the frame
    // of the label.
    big.s_oth = 123456789012;
    ts2::StatisticsWindow window(big);
    auto* label = window.findChild<QLabel*>("s_fls");
    QCOMPARE(label->text(), QStringLiteral(" 123456789012"));
    QCOMPARE(label->geometry(), Twips(2700, 3600, 795, 315));
    QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) <= label->contentsRect().width());
  }

  void figuresOfTheExamples() {
    QFETCH(StatTotals, totals);
    QFETCH(QStringList, want);
    ts2::StatisticsWindow window(totals);
    for (const QString& pair : want) {
      // The part after the equals sign keeps its leading space, which is part of the expected
      // text.
      QCOMPARE(Value(window, pair.section('=', 0, 0)), pair.section('=', 1));
    }
  }
};

QTEST_MAIN(StatisticsWindowTest)
#include "statistics_window_test.moc"
