// The window's dialogs and message boxes; see dialogs.h.
#include "dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QVBoxLayout>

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

}  // namespace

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
}

void PictureOpenDialog::show_preview(const QString& path) {
  preview_->clear();
  preview_size_->clear();
  previewed_.clear();
  const QFileInfo info(path);
  if (!info.isFile()) return;
  graphics::Picture picture;
  try {
    picture.load(local_path(path));
  } catch (const std::exception&) {
    return;  // not a picture this program opens: no preview
  }
  QImage image = picture_image(picture);
  if (image.isNull()) return;
  if (image.width() > kPreviewSide || image.height() > kPreviewSide) {
    image = image.scaled(kPreviewSide, kPreviewSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  }
  preview_->setPixmap(QPixmap::fromImage(image));
  preview_size_->setText(QStringLiteral("%1 × %2").arg(picture.width()).arg(picture.height()));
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
// Runs a file dialog that starts with the name chosen last; "" when cancelled.
QString run_file_dialog(QFileDialog& dialog, QString& last) {
  if (!last.isEmpty()) {
    const QFileInfo info(last);
    dialog.setDirectory(info.absolutePath());
    dialog.selectFile(info.fileName());
  }
  if (dialog.exec() != QDialog::Accepted) return {};
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return {};
  last = chosen.front();
  return last;
}
}  // namespace

QString OpenPictureDialogRunner::execute(QWidget* parent) {
  PictureOpenDialog dialog(parent);
  return run_file_dialog(dialog, file_name);
}

QString SaveDialogRunner::execute(QWidget* parent) {
  PictureSaveDialog dialog(parent);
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
