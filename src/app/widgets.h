#pragma once

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QString>

#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QLineEdit;
class QPushButton;
class QWidget;

namespace ts2 {

// The layouts are given in twips; a logical pixel is 15 of them, and Qt's device-pixel ratio
// takes care of denser screens.
int Px(int twips);

// A control's place in twips inside the window or frame that holds it.
struct Place {
  int left;
  int top;
  int width;
  int height;
};

// Places w at left, top with the size width x height, all in twips.
void PlaceTwips(QWidget* w, int left, int top, int width, int height);
void PlaceTwips(QWidget* w, Place at);

// Gives window the font its twips layout was drawn for: the system's family at no more than
// 8 points, semi-condensed, so that the captions fit the places they are given.
void UseLayoutFont(QWidget* window);

// Which edge of a control stays put when the control grows to fit its caption.
enum class Keep { kLeft, kRight };

// Widens w to needed pixels when it is narrower, keeping the given edge.
void GrowToFit(QWidget* w, int needed, Keep keep);

// Returns the width a label needs to show its whole text.
int NeededWidth(const QLabel* label);

// A picture that takes a click.
class ClickPicture : public QLabel {
  Q_OBJECT

 public:
  explicit ClickPicture(QWidget* parent);

 signals:
  void clicked();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool pressed_ = false;
};

// A check box whose caption stands left of the box: the caption starts at the left edge,
// the box sits at the right edge, and the whole control takes the click.
class LeftCaptionCheckBox : public QCheckBox {
  Q_OBJECT

 public:
  LeftCaptionCheckBox(const QString& text, QWidget* parent);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  // Returns the width that shows the whole caption and the box.
  int NeededWidth() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool hitButton(const QPoint& pos) const override;
};

// A frame whose caption sits on its top line, as the layouts expect: the line runs through the
// middle of the caption, so controls placed near the top stay inside the border.
class CaptionFrame : public QGroupBox {
  Q_OBJECT

 public:
  CaptionFrame(const QString& caption, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// A bordered label that shows a path: the whole path is its text, and when it is wider than
// the label the middle gives way, so the drive and the file name both stay in sight.
class PathLabel : public QLabel {
  Q_OBJECT

 public:
  explicit PathLabel(QWidget* parent);

  // The path's own bytes: a name that is not valid in the locale's encoding survives here
  // even though the text shown for it cannot hold it.
  void SetPath(const std::string& bytes);
  const std::string& Path() const { return bytes_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::string bytes_;
};

// The controls of the windows, named after their control names, each placed in twips. A
// caption that would not fit grows its control, keeping the edge the caption is aligned to.
QLabel* AddLabel(QWidget* parent, const char* name, const char* caption, Qt::Alignment align,
                 Place at, const char* tip = "");
QLineEdit* AddTextBox(QWidget* parent, const char* name, Place at, const char* tip = "");
QPushButton* AddButton(QWidget* parent, const char* name, const char* caption, Place at,
                       const char* tip = "");
QCheckBox* AddCheckBox(QWidget* parent, const char* name, const char* caption, Place at);
ClickPicture* AddPicture(QWidget* parent, const char* name, const QPixmap& pixmap,
                         bool stretched, Place at, const char* tip = "");
QComboBox* AddList(QWidget* parent, const char* name, const QStringList& items, Place at);

// A text box's text from the bytes of a Prefs field, and back. A text the user did not edit
// gives back the very bytes it was shown from, even where they are not valid in the locale's
// encoding; an edited text gives the locale's bytes of what it shows.
void SetTextBytes(QLineEdit* edit, const std::string& bytes);
std::string TextBytes(const QLineEdit* edit);

// Runs Qt's own file-open dialog, named host_name, with the title, one filter for HTML pages
// and only existing files. Returns the chosen file's path bytes, or nothing on Cancel.
std::optional<std::string> ChooseHtmlFile(QWidget* parent, const QString& host_name,
                                          const QString& title);

// One problem a command reported: where, what, and the job that met it ("" outside a job).
struct Problem {
  std::string path;
  std::string what;
  std::string job{};
};

// Shows one message box that lists the problems: the first 20 and a count of the rest.
void ShowProblems(QWidget* parent, const std::vector<Problem>& problems);


// Returns the lines of that message box's text.
QString ProblemsText(const std::vector<Problem>& problems);

// Places window at the offset in twips from anchor's top-left corner, kept on the screen.
void PlaceBeside(QWidget* window, const QWidget* anchor, int left_twips, int top_twips);

}  // namespace ts2
