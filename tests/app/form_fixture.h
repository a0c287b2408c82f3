// What the window's tests share: a form whose dialogs and message boxes are answered by a
// script, the log as lines, small picture fixtures, and a wait for a modal dialog.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <functional>
#include <memory>

#include "SEGment.h"
#include "graphics/bitmap.h"
#include "graphics/colour.h"
#include "graphics/picture.h"

using blocklab::graphics::Bitmap;
using blocklab::graphics::make_colour;
using blocklab::graphics::Picture;

namespace blocklab::test {

inline const QString kUnknownNoExtension = QStringLiteral("Unknown picture file extension (.)");
inline const QString kNeedsBitmap =
    QStringLiteral("Can only modify an image if it contains a bitmap");

// What the scripted dialogs answer and what the boxes were asked to show.
struct Script {
  QStringList opens;    // answers of the open dialog, in turn; "" cancels
  QStringList saves;    // answers of the save dialog
  QStringList errors;   // texts of the error boxes shown
  QStringList notices;  // "title|text" of the notice boxes shown
};

inline std::unique_ptr<TForm1> make_form(Script& script) {
  auto form = std::make_unique<TForm1>();
  form->askOpenFileName = [&script] {
    return script.opens.isEmpty() ? QString() : script.opens.takeFirst();
  };
  form->askSaveFileName = [&script] {
    return script.saves.isEmpty() ? QString() : script.saves.takeFirst();
  };
  form->showError = [&script](const QString& text) { script.errors << text; };
  form->showNotice = [&script](const QString& title, const QString& text) {
    script.notices << title + QLatin1Char('|') + text;
  };
  return form;
}

inline QStringList log_lines(const TForm1& form) {
  return form.Memo1->toPlainText().split(QLatin1Char('\n'));
}

// The lines logged after the first `from` lines.
inline QStringList lines_after(const TForm1& form, qsizetype from) {
  return log_lines(form).mid(from);
}

inline void click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

// A bitmap whose pixel (x, y) is colour(x, y).
inline Bitmap make_bitmap(int w, int h,
                          const std::function<blocklab::graphics::Colour(int, int)>& colour) {
  Bitmap b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.set_colour(x, y, colour(x, y));
  return b;
}

// Writes a picture file with Qt's own writer; format "BMP" or "ICO".
inline QString write_image(const QString& path, const QImage& image, const char* format) {
  if (!image.save(path, format)) qFatal("cannot write fixture %s", qPrintable(path));
  return path;
}

inline QImage colour_image(int w, int h, const std::function<QRgb(int, int)>& colour) {
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, colour(x, y));
  return img;
}

// A 400 x 300 picture with edges, texture and smooth areas, so every transform leaves some error;
// rows 296..299 lie below the last whole block.
inline QImage lecture_picture() {
  return colour_image(400, 300, [](int x, int y) {
    const int ring = (int(std::hypot(x - 200.0, y - 150.0)) / 12) % 2 ? 200 : 40;
    const int r = x < 130 ? (x * 255) / 130 : ring;
    const int g = y < 100 ? ((x ^ y) & 0xff) : (y * 255) / 300;
    const int b = (x / 25 + y / 25) % 2 ? 220 : 30;
    return qRgb(r, g, b);
  });
}

// Keeps the program's settings (研究視窗's geometry, view and session) in an INI file under
// folder, apart from the user's, for the test program named name.
inline void keep_settings_in(const QString& folder, const QString& name) {
  QSettings::setDefaultFormat(QSettings::IniFormat);
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder);
  QCoreApplication::setApplicationName(name);
}

inline QString write_bytes(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
    qFatal("cannot write fixture %s", qPrintable(path));
  return path;
}

inline bool all_zero(const blocklab::picture::PictureMatrix& m) {
  for (const auto& column : m)
    for (double v : column)
      if (v != 0.0) return false;
  return true;
}

// Calls `act` on the first modal widget of type T that shows up (polling, as a user would wait
// for it); gives up after five seconds.
template <typename T>
void when_modal(std::function<void(T*)> act) {
  auto* timer = new QTimer(qApp);
  auto left = std::make_shared<int>(250);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, left, act] {
    if (auto* w = qobject_cast<T*>(QApplication::activeModalWidget())) {
      timer->stop();
      timer->deleteLater();
      act(w);
    } else if (--*left == 0) {
      timer->stop();
      timer->deleteLater();
    }
  });
  timer->start(20);
}

}  // namespace blocklab::test
