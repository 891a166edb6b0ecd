/*
 * Draws the program's pictures with QPainter instead of loading image files. A picture function
 * makes a Canvas for the wanted size and ratio, draws on its grid through the painter, and returns
 * the pixmap from Take, which ends the painting. Later shapes cover earlier ones, so the order of
 * drawing is part of the picture. QPixmap needs a QGuiApplication, so none of these functions may
 * be called before one exists.
 */
#include "app/pictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace ts2 {
namespace {

// A transparent pixmap of width x height logical pixels whose painter draws on a grid of
// grid_w x grid_h units, so each picture is drawn once and scaled to any size.
class Canvas {
 public:
  // Rounding up keeps a partial last pixel: 15 logical pixels at ratio 1.25 give 18.75, so the
  // pixmap is 19 pixels high. The pixmap is filled before begin() because it can't be filled while
  // a painter is active on it.
  Canvas(int width, int height, qreal ratio, qreal grid_w, qreal grid_h)
      : pixmap_(static_cast<int>(std::ceil(width * ratio)),
                static_cast<int>(std::ceil(height * ratio))) {
    pixmap_.setDevicePixelRatio(ratio);
    pixmap_.fill(Qt::transparent);
    painter_.begin(&pixmap_);
    painter_.setRenderHint(QPainter::Antialiasing);
    // The ratio is left out here because the painter already applies the pixmap's own device-pixel
    // ratio.
    painter_.scale(width / grid_w, height / grid_h);
  }

  QPainter& painter() { return painter_; }

  // Ends the painter before the pixmap is handed out, so nothing can be drawn through painter()
  // afterwards.
  QPixmap Take() {
    painter_.end();
    return pixmap_;
  }

 private:
  // Declared before the painter so that it is destroyed after it; a painter must not outlive the
  // device it paints on.
  QPixmap pixmap_;
  QPainter painter_;
};

QPainterPath Polygon(std::initializer_list<QPointF> points) {
  QPainterPath path;
  bool first = true;
  for (const QPointF& p : points) {
    if (first) {
      path.moveTo(p);
      first = false;
    } else {
      path.lineTo(p);
    }
  }
  path.closeSubpath();
  return path;
}

// The sheet is a pentagon with its top right corner cut off, and the smaller triangle drawn over
// the cut is the turned-down corner. A page 24 units wide gets a fold of 6.72.
void DrawPage(QPainter& p, QRectF page, const QColor& edge) {
  const qreal fold = page.width() * 0.28;
  QPainterPath sheet = Polygon({page.topLeft(), {page.right() - fold, page.top()},
                                {page.right(), page.top() + fold}, page.bottomRight(),
                                page.bottomLeft()});
  p.setPen(QPen(edge, 1.0));
  p.setBrush(Qt::white);
  p.drawPath(sheet);
  p.setBrush(QColor(0xd8, 0xe4, 0xf2));
  p.drawPath(Polygon({{page.right() - fold, page.top()},
                      {page.right() - fold, page.top() + fold},
                      {page.right(), page.top() + fold}}));
}

}  // namespace

QPixmap FolderPicture(qreal ratio) {
  Canvas canvas(16, 15, ratio, 16, 15);
  QPainter& p = canvas.painter();
  const QColor edge(0x6b, 0x4e, 0x00);
  p.setPen(QPen(edge, 0.8));
  p.setBrush(QColor(0xd9, 0xa4, 0x1e));
  p.drawPath(Polygon({{0.5, 4.0}, {4.5, 4.0}, {5.8, 5.4}, {11.5, 5.4}, {11.5, 14.3}, {0.5, 14.3}}));
  p.setBrush(QColor(0xff, 0xd8, 0x5c));
  p.drawPath(Polygon({{3.2, 8.2}, {15.5, 8.2}, {12.6, 14.3}, {0.5, 14.3}}));

  // The arrow comes over from the right and dips into the open folder.
  const QColor arrow(0x12, 0x6e, 0x12);
  QPainterPath curve;
  curve.moveTo(14.8, 6.2);
  curve.cubicTo(14.8, 0.6, 8.6, 0.2, 7.6, 4.6);
  // Without this the open curve would be filled with the yellow still set from the folder's front.
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(arrow, 1.6, Qt::SolidLine, Qt::RoundCap));
  p.drawPath(curve);
  p.setPen(Qt::NoPen);
  p.setBrush(arrow);
  p.drawPath(Polygon({{5.2, 3.6}, {10.0, 3.9}, {7.3, 7.6}}));
  return canvas.Take();
}

QPixmap ArrowPicture(bool down, int size, qreal ratio) {
  Canvas canvas(size, size, ratio, 16, 16);
  QPainter& p = canvas.painter();
  // Mirrors the down arrow: y becomes 16 - y, so the tip moves from 15 to 1. The translation must
  // come first; the other way round, the arrow would land above the canvas.
  if (!down) {
    p.translate(0, 16);
    p.scale(1, -1);
  }
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::black);
  p.drawPath(Polygon({{6.0, 1.0}, {10.0, 1.0}, {10.0, 8.0}, {14.0, 8.0}, {8.0, 15.0},
                      {2.0, 8.0}, {6.0, 8.0}}));
  return canvas.Take();
}

QPixmap ProductLogo(int size, qreal ratio) {
  Canvas canvas(size, size, ratio, 48, 48);
  QPainter& p = canvas.painter();
  QLinearGradient tile(0, 0, 0, 48);
  tile.setColorAt(0, QColor(0x3f, 0x8a, 0xdc));
  tile.setColorAt(1, QColor(0x1d, 0x4f, 0x96));
  p.setPen(QPen(QColor(0x15, 0x3a, 0x6e), 1.0));
  p.setBrush(tile);
  p.drawRoundedRect(QRectF(1.5, 1.5, 45, 45), 8, 8);

  // Two pages: the site is many of them, and this is the second tool of its name.
  const QColor edge(0x15, 0x3a, 0x6e);
  // The back page goes first so that the front one, down and to the left, overlaps it.
  DrawPage(p, QRectF(15.5, 6.5, 24, 30), edge);
  DrawPage(p, QRectF(8.5, 11.5, 24, 30), edge);

  // A mosaic of tesserae on the front page, and two lines of text above it.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x9a, 0xa8, 0xb8));
  p.drawRect(QRectF(12, 16, 12, 1.6));
  p.drawRect(QRectF(12, 19.4, 9, 1.6));
  const QColor tiles[3][3] = {
      {QColor(0xe0, 0x4b, 0x3a), QColor(0xf2, 0xb1, 0x2c), QColor(0x3a, 0xa6, 0x55)},
      {QColor(0xf2, 0xb1, 0x2c), QColor(0x2f, 0x79, 0xc9), QColor(0xe0, 0x4b, 0x3a)},
      {QColor(0x3a, 0xa6, 0x55), QColor(0xe0, 0x4b, 0x3a), QColor(0x2f, 0x79, 0xc9)}};
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      p.setBrush(tiles[row][col]);
      // The last tile ends at x 28.0 and y 39.4, inside the front page, which reaches 32.5 and
      // 41.5.
      p.drawRoundedRect(QRectF(12 + col * 5.6, 24 + row * 5.4, 4.8, 4.6), 0.8, 0.8);
    }
  }
  return canvas.Take();
}

QPixmap MakerLogo(int size, qreal ratio) {
  Canvas canvas(size, size, ratio, 48, 48);
  QPainter& p = canvas.painter();
  p.setPen(QPen(QColor(0x7a, 0x7a, 0x7a), 1.0));
  p.setBrush(QColor(0xf4, 0xf1, 0xe8));
  p.drawRoundedRect(QRectF(1.5, 1.5, 45, 45), 8, 8);

  struct Person {
    qreal x;
    qreal y;
    qreal scale;
    QColor colour;
  };
  // The middle figure is last, so it stands in front of the other two.
  const Person people[] = {{13, 22, 0.85, QColor(0x3a, 0xa6, 0x55)},
                           {35, 22, 0.85, QColor(0xe0, 0x4b, 0x3a)},
                           {24, 19, 1.0, QColor(0x2f, 0x79, 0xc9)}};
  for (const Person& person : people) {
    p.setPen(QPen(Qt::white, 1.2));
    p.setBrush(person.colour);
    qreal head = 5.5 * person.scale;
    p.drawEllipse(QPointF(person.x, person.y - 4), head, head);
    QRectF body(person.x - 10 * person.scale, person.y + 3 * person.scale, 20 * person.scale,
                22 * person.scale);
    QPainterPath shoulders;
    shoulders.moveTo(body.left(), body.bottom() - body.height() / 2);
    // Starts at the left end of the ellipse, where moveTo already is, and sweeps clockwise over
    // the top to the right end. The two lines then carry the sides down to y 41.
    shoulders.arcTo(body, 180, -180);
    shoulders.lineTo(body.right(), 41);
    shoulders.lineTo(body.left(), 41);
    shoulders.closeSubpath();
    p.drawPath(shoulders);
  }
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x7a, 0x7a, 0x7a));
  // Drawn last, over the bottom edge of the shoulders.
  p.drawRect(QRectF(6, 41, 36, 1.5));
  return canvas.Take();
}

QIcon ProgramIcon() {
  QIcon icon;
  // Each size is drawn afresh rather than scaled from one bitmap; ratio 1.0 makes the pixel size
  // equal to the nominal size.
  for (int size : {16, 24, 32, 48, 64, 128, 256}) icon.addPixmap(ProductLogo(size, 1.0));
  return icon;
}

}  // namespace ts2
