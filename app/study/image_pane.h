// Picture panes of the study window. ImagePane shows a picture enlarged by the largest whole
// factor that fits (never smoothed, so every cell stays a sharp square), or shrunk to fit a pane
// smaller than the picture, with a caption above.
// LoupePane shows a picture at a chosen whole factor with the 8x8 block grid, inside a scroll
// area, and reports the picture cell under the cursor. When a cell is large enough for a short
// number in a legible font, each cell also carries its value (its gray level, or a text the
// owner gives), drawn in black or white against the cell.
// Both report a left click on a cell of their picture.
#pragma once

#include <QFont>
#include <QHash>
#include <QImage>
#include <QString>
#include <QWidget>
#include <functional>

class QScrollArea;

namespace blocklab::app::study {

class ImagePane : public QWidget {
  Q_OBJECT

 public:
  explicit ImagePane(const QString& caption = QString(), QWidget* parent = nullptr);

  void set_image(const QImage& image);
  void set_caption(const QString& caption);
  const QImage& image() const { return image_; }
  const QString& caption() const { return caption_; }
  // The scale the picture is drawn at now: a whole factor, or below 1 when the pane is smaller.
  double scale() const;
  // Where the picture cell (x, y) is drawn now, in the pane's coordinates.
  QRect cell_rect(int x, int y) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 signals:
  // The picture cell under the cursor, or (-1, -1) when it leaves the picture.
  void hovered(int x, int y);
  // A left click on the picture cell (x, y).
  void clicked(int x, int y);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  QRect picture_rect() const;
  int caption_height() const;
  // The picture cell at a point of the pane, or (-1, -1) off the picture.
  QPoint cell_at(QPoint at) const;

  QImage image_;
  QString caption_;
};

class LoupePane : public QWidget {
  Q_OBJECT

 public:
  // The text of cell (x, y); without one, a cell shows its gray level.
  using CellText = std::function<QString(int x, int y)>;

  // The smallest font, in pixels, that a value is written in; a cell too small for it shows none.
  static constexpr int kSmallestValuePixels = 6;
  // The characters a cell must hold for its value to be written (a gray level: "255").
  static constexpr int kValueCharacters = 3;

  explicit LoupePane(QWidget* parent = nullptr);

  void set_image(const QImage& image);
  void set_zoom(int zoom);  // 1..16
  void set_grid(bool on);
  // Gives the text of each cell; a text wider than the cell is written smaller, down to the
  // smallest font, and left out below it.
  void set_cell_text(CellText text);
  // Rings the cell (x, y); (-1, -1) rings none.
  void set_mark(QPoint cell);
  const QImage& image() const { return image_; }
  int zoom() const { return zoom_; }
  QPoint mark() const { return mark_; }
  // Whether the cells are large enough at this zoom for their values to be written.
  bool values_shown() const { return value_pixels_ > 0; }
  // The text written in cell (x, y) when values are shown.
  QString cell_text(int x, int y) const;
  // The cells given as the pane draws them, at its zoom, for an export.
  QImage render(QRect cells);

  QSize sizeHint() const override;

 signals:
  void hovered(int x, int y);
  void clicked(int x, int y);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QPoint cell_at(QPoint pos) const;
  // Draws the part area of the pane: the enlarged cells, their values, the grid and the ring.
  void draw(QPainter& p, QRect area);
  void fit_values();
  void draw_values(QPainter& p, QRect cells);
  // The value's text drawn once on a cell-sized transparent image, light or dark; null when it
  // does not fit the cell even in the smallest font.
  const QImage& sprite(const QString& text, bool light);

  QImage image_;
  int zoom_ = 4;
  bool grid_ = true;
  CellText cell_text_;
  QPoint mark_{-1, -1};
  int value_pixels_ = 0;  // the font size values are written in at this zoom, 0 for none
  QHash<QString, QImage> sprites_;
  qreal sprite_ratio_ = 1.0;  // the device pixel ratio the values are drawn for
};

// Scrolls area so that cell (x, y) of the pane it holds sits in the middle of its viewport.
void centre_cell(QScrollArea& area, const LoupePane& pane, QPoint cell);
// The cell of the pane in the middle of the area's viewport.
QPoint centre_of(const QScrollArea& area, const LoupePane& pane);

}  // namespace blocklab::app::study
