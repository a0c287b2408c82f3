// The window's dialogs: the picture open dialog (five file types, "All" first, with a preview of
// the selected picture), the save dialog (default suffix "bmp", a single file type "bmp"), and
// the message boxes. Each file dialog remembers the name chosen last and starts with it.
#pragma once

#include <QFileDialog>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>

class QLabel;

namespace blocklab::app {

// The file types of the open dialog, each its name followed by its patterns in parentheses.
QStringList open_picture_filters();

// The folder a file dialog starts in: that of the name chosen last, else the current folder;
// the home folder instead when that one is on a pseudo filesystem (proc, sysfs, devtmpfs, ...)
// or cannot be listed, where Qt's dialog would block reading a file such as /proc/kmsg.
QString start_folder(const QString& last);

// The open dialog. Qt separates a file type's patterns by spaces, so the "All" entry's
// semicolon list is handed to the dialog's file model pattern by pattern.
class PictureOpenDialog : public QFileDialog {
  Q_OBJECT

 public:
  explicit PictureOpenDialog(QWidget* parent = nullptr);
  ~PictureOpenDialog() override;
  void done(int result) override;

  // The picture the preview shows ("" for none).
  QString previewed() const { return previewed_; }

  // Shows the preview of a file: a helper thread decodes it and scales it down, so the dialog
  // never waits for a large picture; a newer selection makes an older result moot.
  void show_preview(const QString& path);

 private:
  void set_preview(const QString& path, const QImage& image, QSize size);
  void stop_preview();

  QLabel* preview_ = nullptr;
  QLabel* preview_size_ = nullptr;
  QString previewed_;
  QString wanted_;
  std::shared_ptr<std::atomic<bool>> preview_stop_;  // the preview being made, if any
};

// The save dialog: the single file type "bmp", ".bmp" added to a name typed without an
// extension, no question before an existing file is replaced.
class PictureSaveDialog : public QFileDialog {
  Q_OBJECT

 public:
  explicit PictureSaveDialog(QWidget* parent = nullptr);
};

// A dialog of the form: shows itself modally and remembers the name chosen last in it.
// execute() returns the chosen file's full path, or "" when the user cancels.
class OpenPictureDialogRunner {
 public:
  QString execute(QWidget* parent);
  QString file_name;
};
class SaveDialogRunner {
 public:
  QString execute(QWidget* parent);
  QString file_name;
};

// The modal error box: error icon, OK, the exception's text, the application's title.
void show_error_box(QWidget* parent, const QString& text);

// The log10 notice: the text in a box titled with the program's file name.
void show_notice_box(QWidget* parent, const QString& title, const QString& text);

}  // namespace blocklab::app
