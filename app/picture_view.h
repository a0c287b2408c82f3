// The picture view of Image1 and Image2: holds a picture (nothing, a bitmap, an icon or a
// metafile) and shows it at its natural size from the top-left corner, clipped to the view,
// never stretched or centred. One picture pixel covers one layout pixel, so on a scaled screen
// the picture fills the view as the rest of the layout does.
#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

#include "graphics/picture.h"

namespace blocklab::app {

// The picture as an image, the way the views and the open dialog's preview show it; a null
// image for an empty picture.
QImage picture_image(const graphics::Picture& picture);

class PictureView : public QWidget {
  Q_OBJECT

 public:
  explicit PictureView(QWidget* parent = nullptr);

  graphics::Picture& picture() { return picture_; }
  const graphics::Picture& picture() const { return picture_; }

  // Loads the file into the picture (the picture keeps its old graphic when the load throws)
  // and marks the view for a repaint once control is back in the event loop: a command that
  // loads and then draws shows only what it drew.
  void load(const QString& path);

  // The bitmap to read and draw pixels on. An empty picture first gets a blank bitmap of the
  // view's size; an icon or a metafile throws "Can only modify an image if it contains a bitmap".
  graphics::Bitmap& canvas();

  // Shows the picture as it now is, at once.
  void refresh();

  // What the view shows (made from the picture when it last changed).
  const QImage& image() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  graphics::Picture picture_;
  mutable QImage image_;
  mutable bool image_stale_ = false;
};

// A path as the picture layer takes it.
std::string local_path(const QString& path);

}  // namespace blocklab::app
