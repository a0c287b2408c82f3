// Picture panes of the study window. ImagePane shows a picture enlarged by the largest whole
// factor that fits (never smoothed, so every cell stays a sharp square), or shrunk to fit a pane
// smaller than the picture, with a caption above.
// LoupePane shows a picture at a chosen whole factor with the 8x8 block grid, inside a scroll
// area, and reports the picture cell under the cursor.
#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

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

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 signals:
  // The picture cell under the cursor, or (-1, -1) when it leaves the picture.
  void hovered(int x, int y);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  QRect picture_rect() const;
  int caption_height() const;

  QImage image_;
  QString caption_;
};

class LoupePane : public QWidget {
  Q_OBJECT

 public:
  explicit LoupePane(QWidget* parent = nullptr);

  void set_image(const QImage& image);
  void set_zoom(int zoom);  // 1..16
  void set_grid(bool on);
  const QImage& image() const { return image_; }
  int zoom() const { return zoom_; }

  QSize sizeHint() const override;

 signals:
  void hovered(int x, int y);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  QImage image_;
  int zoom_ = 4;
  bool grid_ = true;
};

}  // namespace blocklab::app::study
