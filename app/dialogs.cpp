// The window's dialogs and message boxes; see dialogs.h.
#include "dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QStorageInfo>
#include <QThreadPool>
#include <QVBoxLayout>
#include <atomic>
#include <memory>

#include "app/render/graphic_image.h"
#include "graphics/colour.h"
#include "picture_view.h"

namespace blocklab::app {

namespace {

constexpr int kPreviewSide = 160;

// The patterns inside a file type's parentheses, split at spaces and semicolons.
QStringList filter_patterns(const QString& filter) {
  const qsizetype open = filter.lastIndexOf(QLatin1Char('('));
  const qsizetype close = filter.lastIndexOf(QLatin1Char(')'));
  if (open < 0 || close < open) return {QStringLiteral("*")};
  const QString inside = filter.mid(open + 1, close - open - 1);
  static const QRegularExpression separators(QStringLiteral("[ ;]+"));
  return inside.split(separators, Qt::SkipEmptyParts);
}

// The dialog's own file model, which Qt filters with the patterns it split at spaces only.
void set_model_patterns(QFileDialog* dialog, const QStringList& patterns) {
  if (auto* model = dialog->findChild<QFileSystemModel*>(QStringLiteral("qt_filesystem_model"))) {
    model->setNameFilters(patterns);
  }
}

// A folder that Qt's dialog can list without blocking: not on a pseudo filesystem, by its
// type or by the usual mount points (a container may mount /dev as tmpfs), and listable.
bool can_start_in(const QString& folder) {
  static const QStringList kPseudoTypes = {
      "proc",   "sysfs",     "devtmpfs", "devpts", "debugfs",     "tracefs",    "securityfs",
      "cgroup", "cgroup2",   "pstore",   "bpf",    "configfs",    "efivarfs",   "fusectl",
      "mqueue", "hugetlbfs", "autofs",   "nsfs",   "binfmt_misc", "rpc_pipefs",
  };
  static const QStringList kPseudoRoots = {"/proc", "/sys", "/dev"};
  const QFileInfo info(folder);
  if (!info.isDir() || !info.isReadable() || !info.isExecutable()) return false;
  const QString path = info.canonicalFilePath();
  for (const QString& root : kPseudoRoots) {
    if (path == root || path.startsWith(root + QLatin1Char('/'))) return false;
  }
  return !kPseudoTypes.contains(QString::fromLatin1(QStorageInfo(path).fileSystemType()));
}

// The preview's picture: a bitmap is sampled down to twice the preview's size, nearest pixel,
// then smoothed, so a 48-megapixel photo costs its decode and a few thousand pixel reads.
struct Preview {
  QImage image;
  QSize size;
};
// A metafile is drawn only while stop stays false: the dialog sets it when it closes or a newer
// selection replaces this one.
Preview make_preview(const QString& path, const std::atomic<bool>& stop) {
  graphics::Picture picture;
  try {
    picture.load(local_path(path));
  } catch (const std::exception&) {
    return {};  // not a picture this program opens: no preview
  }
  const QSize size(picture.width(), picture.height());
  const QSize fitted = size.scaled(kPreviewSide, kPreviewSide, Qt::KeepAspectRatio);
  QImage image;
  const auto* bitmap = picture.as_bitmap();
  if (bitmap != nullptr && (size.width() > 2 * kPreviewSide || size.height() > 2 * kPreviewSide)) {
    const QSize sampled = (fitted * 2).expandedTo(QSize(1, 1));
    image = QImage(sampled, QImage::Format_RGB32);
    for (int y = 0; y < sampled.height(); ++y) {
      auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
      const int sy = static_cast<int>(qint64(y) * size.height() / sampled.height());
      for (int x = 0; x < sampled.width(); ++x) {
        const int sx = static_cast<int>(qint64(x) * size.width() / sampled.width());
        const graphics::Colour c = bitmap->colour_at(sx, sy);
        row[x] = qRgb(graphics::red_of(c), graphics::green_of(c), graphics::blue_of(c));
      }
    }
  } else if (const auto* metafile = picture.as_metafile()) {
    image = render::metafile_image(*metafile, &stop);
    if (stop.load()) return {};
  } else {
    image = picture_image(picture);
  }
  if (image.isNull()) return {};
  if (image.width() > kPreviewSide || image.height() > kPreviewSide) {
    image = image.scaled(kPreviewSide, kPreviewSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  }
  return {image, size};
}

// One decode at a time; the pool is a child of the application, which waits for it at exit.
QThreadPool* preview_pool() {
  static QThreadPool* pool = [] {
    auto* p = new QThreadPool(QCoreApplication::instance());
    p->setMaxThreadCount(1);
    return p;
  }();
  return pool;
}

}  // namespace

QString start_folder(const QString& last) {
  const QString folder = last.isEmpty() ? QDir::currentPath() : QFileInfo(last).absolutePath();
  return can_start_in(folder) ? folder : QDir::homePath();
}

QStringList open_picture_filters() {
  return {
      QStringLiteral("All (*.bmp;*.ico;*.emf;*.wmf)"),
      QStringLiteral("Bitmaps (*.bmp)"),
      QStringLiteral("Icons (*.ico)"),
      QStringLiteral("Enhanced Metafiles (*.emf)"),
      QStringLiteral("Metafiles (*.wmf)"),
  };
}

PictureOpenDialog::PictureOpenDialog(QWidget* parent) : QFileDialog(parent) {
  setOption(QFileDialog::DontUseNativeDialog);  // the preview lives inside Qt's own dialog
  setAcceptMode(QFileDialog::AcceptOpen);
  setFileMode(QFileDialog::AnyFile);  // a typed name of a missing file is accepted; its load fails
  setSizeGripEnabled(true);
  connect(this, &QFileDialog::filterSelected, this,
          [this](const QString& filter) { set_model_patterns(this, filter_patterns(filter)); });
  setNameFilters(open_picture_filters());
  selectNameFilter(open_picture_filters().front());
  set_model_patterns(this, filter_patterns(open_picture_filters().front()));

  auto* box = new QWidget(this);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  preview_ = new QLabel(box);
  preview_->setObjectName(QStringLiteral("preview"));
  preview_->setFixedSize(kPreviewSide, kPreviewSide);
  preview_->setAlignment(Qt::AlignCenter);
  preview_->setFrameShape(QFrame::StyledPanel);
  preview_size_ = new QLabel(box);
  preview_size_->setObjectName(QStringLiteral("previewSize"));
  preview_size_->setAlignment(Qt::AlignCenter);
  column->addWidget(preview_);
  column->addWidget(preview_size_);
  column->addStretch();
  if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
    grid->addWidget(box, 1, grid->columnCount(), grid->rowCount() - 1, 1);
  }
  connect(this, &QFileDialog::currentChanged, this, &PictureOpenDialog::show_preview);
  // A typed name selects its file without making it current: preview it all the same.
  if (auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
    connect(name, &QLineEdit::textEdited, this, [this](const QString& text) {
      if (!text.isEmpty()) show_preview(directory().absoluteFilePath(text));
    });
  }
}

void PictureOpenDialog::show_preview(const QString& path) {
  if (path == wanted_) return;
  preview_->clear();
  preview_size_->clear();
  previewed_.clear();
  wanted_ = path;
  stop_preview();
  if (!QFileInfo(path).isFile()) return;
  // Only the newest selection is decoded: one that waited behind another is dropped unread, and
  // one being drawn stops.
  auto stop = std::make_shared<std::atomic<bool>>(false);
  preview_stop_ = stop;
  QThreadPool* pool = preview_pool();
  pool->start([self = QPointer<PictureOpenDialog>(this), path, stop, pool] {
    if (stop->load()) return;
    const Preview preview = make_preview(path, *stop);
    QMetaObject::invokeMethod(
        pool,
        [self, path, preview] {
          if (self) self->set_preview(path, preview.image, preview.size);
        },
        Qt::QueuedConnection);
  });
}

void PictureOpenDialog::stop_preview() {
  if (preview_stop_) preview_stop_->store(true);
  preview_stop_.reset();
}

// A closed dialog's preview is of no use: it stops, so that nothing (the program's exit
// included) waits for it.
void PictureOpenDialog::done(int result) {
  stop_preview();
  QFileDialog::done(result);
}

PictureOpenDialog::~PictureOpenDialog() { stop_preview(); }

void PictureOpenDialog::set_preview(const QString& path, const QImage& image, QSize size) {
  if (path != wanted_ || image.isNull()) return;
  preview_->setPixmap(QPixmap::fromImage(image));
  preview_size_->setText(QStringLiteral("%1 × %2").arg(size.width()).arg(size.height()));
  previewed_ = path;
}

PictureSaveDialog::PictureSaveDialog(QWidget* parent) : QFileDialog(parent) {
  setOption(QFileDialog::DontUseNativeDialog);
  setOption(QFileDialog::DontConfirmOverwrite);
  setAcceptMode(QFileDialog::AcceptSave);
  setFileMode(QFileDialog::AnyFile);
  setSizeGripEnabled(true);
  setDefaultSuffix(QStringLiteral("bmp"));
  // The single file type names no pattern; it lists the bitmaps of the folder.
  setNameFilter(QStringLiteral("bmp"));
  set_model_patterns(this, {QStringLiteral("*.bmp")});
  connect(this, &QFileDialog::filterSelected, this,
          [this](const QString&) { set_model_patterns(this, {QStringLiteral("*.bmp")}); });
}

namespace {
// Starts a file dialog in its start folder with the name chosen last; returns that name's path
// there ("" the first time).
QString start_dialog(QFileDialog& dialog, const QString& last) {
  const QString folder = start_folder(last);
  dialog.setDirectory(folder);
  if (last.isEmpty()) return {};
  const QString name = QFileInfo(last).fileName();
  dialog.selectFile(name);
  return QDir(folder).filePath(name);
}

// Runs a file dialog and remembers what was chosen; "" when cancelled.
QString run_file_dialog(QFileDialog& dialog, QString& last) {
  if (dialog.exec() != QDialog::Accepted) return {};
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return {};
  last = chosen.front();
  return last;
}
}  // namespace

QString OpenPictureDialogRunner::execute(QWidget* parent) {
  PictureOpenDialog dialog(parent);
  const QString preselected = start_dialog(dialog, file_name);
  if (!preselected.isEmpty()) dialog.show_preview(preselected);
  return run_file_dialog(dialog, file_name);
}

QString SaveDialogRunner::execute(QWidget* parent) {
  PictureSaveDialog dialog(parent);
  start_dialog(dialog, file_name);
  return run_file_dialog(dialog, file_name);
}

void show_error_box(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::Critical, QApplication::applicationName(), text, QMessageBox::Ok,
                  parent);
  box.exec();
}

void show_notice_box(QWidget* parent, const QString& title, const QString& text) {
  QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok, parent);
  box.exec();
}

}  // namespace blocklab::app
