// How alike two drawings are, for the render tests: a measure blind to antialiasing and to a
// pixel's shift.
#pragma once

#include <QImage>
#include <QPainter>
#include <cstdlib>

namespace blocklab::render::testing {

// Mean absolute difference per channel (0-255) of the two drawings on white, both scaled to
// 64 x 64.
inline double distance(const QImage& a, const QImage& b) {
  const auto small = [](const QImage& img) {
    QImage on_white(img.size(), QImage::Format_RGB32);
    on_white.fill(Qt::white);
    QPainter(&on_white).drawImage(0, 0, img);
    return on_white.scaled(64, 64, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  };
  const QImage x = small(a), y = small(b);
  double sum = 0;
  for (int j = 0; j < 64; ++j)
    for (int i = 0; i < 64; ++i) {
      const QRgb p = x.pixel(i, j), q = y.pixel(i, j);
      sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
             std::abs(qBlue(p) - qBlue(q));
    }
  return sum / (64 * 64 * 3);
}

}  // namespace blocklab::render::testing
