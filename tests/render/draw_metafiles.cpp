// draw_metafiles: every metafile of the corpus as the window draws it, offscreen.
//   draw_metafiles pngs <corpus> <folder>   one PNG per file, fitted into 256 x 256, named
//                                           <kind>-<folder>-<file>.png (the reference drawings)
//   draw_metafiles full <corpus> <folder>   the same at their own size, to look at closely
//   draw_metafiles sheet <corpus> <out.png> one contact sheet of all of them, with their names
// Files the picture layer rejects are left out.
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "graphic_image.h"
#include "graphics/errors.h"
#include "graphics/picture.h"

namespace {

namespace fs = std::filesystem;

constexpr int kThumb = 256;

struct Drawn {
  std::string name;  // <kind>-<folder>-<file>
  QImage image;      // fitted into kThumb x kThumb
};

std::vector<Drawn> draw_all(const fs::path& corpus, bool fitted) {
  std::vector<fs::path> files;
  for (const char* kind : {"emf", "wmf"})
    for (const auto& e : fs::recursive_directory_iterator(corpus / kind)) {
      const std::string ext = e.path().extension();
      if (e.is_regular_file() && (ext == ".emf" || ext == ".wmf")) files.push_back(e.path());
    }
  std::sort(files.begin(), files.end());
  std::vector<Drawn> out;
  for (const auto& f : files) {
    blocklab::graphics::Picture p;
    try {
      p.load(f.string());
    } catch (const blocklab::graphics::GraphicsError&) {
      continue;
    }
    const QImage img = blocklab::render::to_qimage(p);
    const std::string name = f.parent_path().parent_path().filename().string() + "-" +
                             f.parent_path().filename().string() + "-" + f.filename().string();
    out.push_back(
        {name,
         fitted ? img.scaled(kThumb, kThumb, Qt::KeepAspectRatio, Qt::SmoothTransformation) : img});
  }
  return out;
}

int sheet(const std::vector<Drawn>& drawn, const QString& path) {
  constexpr int kCell = 200, kLabel = 28, kColumns = 8;
  const int rows = (static_cast<int>(drawn.size()) + kColumns - 1) / kColumns;
  QImage out(kColumns * kCell, rows * (kCell + kLabel), QImage::Format_RGB32);
  out.fill(QColor(236, 236, 236));
  QPainter p(&out);
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(10);
  p.setFont(font);
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    const int x = static_cast<int>(i % kColumns) * kCell;
    const int y = static_cast<int>(i / kColumns) * (kCell + kLabel);
    const QImage t =
        drawn[i].image.scaled(kCell - 8, kCell - 8, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    const QPoint at(x + (kCell - t.width()) / 2, y + 4 + (kCell - 8 - t.height()) / 2);
    p.drawImage(at, t);
    p.setPen(QColor(160, 160, 160));
    p.drawRect(QRect(at, t.size()).adjusted(-1, -1, 0, 0));
    p.setPen(Qt::black);
    p.drawText(QRect(x + 2, y + kCell, kCell - 4, kLabel), Qt::AlignHCenter | Qt::TextWrapAnywhere,
               QString::fromStdString(drawn[i].name));
  }
  p.end();
  return out.save(path) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc != 4) {
    std::fprintf(stderr, "usage: draw_metafiles pngs|sheet <corpus> <folder|out.png>\n");
    return 2;
  }
  const std::string mode = argv[1];
  const auto drawn = draw_all(argv[2], mode != "full");
  if (mode == "sheet") return sheet(drawn, QString::fromLocal8Bit(argv[3]));
  if (mode != "pngs" && mode != "full") return 2;
  fs::create_directories(argv[3]);
  for (const auto& d : drawn)
    if (!d.image.save(QString::fromStdString((fs::path(argv[3]) / (d.name + ".png")).string())))
      return 1;
  std::printf("%zu drawings\n", drawn.size());
  return 0;
}
