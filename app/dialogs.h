// The window's dialogs: the picture open dialog (five file types, "All" first, with a preview of
// the selected picture), the save dialog (default suffix "bmp", a single file type "bmp"), and
// the message boxes. Each file dialog remembers the name chosen last and starts with it.
#pragma once

#include <QFileDialog>
#include <QString>
#include <QStringList>

class QLabel;

namespace blocklab::app {

// The file types of the open dialog, each its name followed by its patterns in parentheses.
QStringList open_picture_filters();

// The open dialog. Qt separates a file type's patterns by spaces, so the "All" entry's
// semicolon list is handed to the dialog's file model pattern by pattern.
class PictureOpenDialog : public QFileDialog {
  Q_OBJECT

 public:
  explicit PictureOpenDialog(QWidget* parent = nullptr);

  // The picture the preview shows ("" for none).
  QString previewed() const { return previewed_; }

 private:
  void show_preview(const QString& path);

  QLabel* preview_ = nullptr;
  QLabel* preview_size_ = nullptr;
  QString previewed_;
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
