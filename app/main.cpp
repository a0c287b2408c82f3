// The program's entry point: the application, the one form Form1, the event loop. The command
// line is not read, and the program always ends with exit code 0; a failure during start-up is
// shown in a message box first.
#include <QApplication>
#include <QMessageBox>
#include <memory>

#include "SEGment.h"
#include "process/memory.h"
#include "setup.h"
#include "study_hook.h"

namespace {

// A backstop only: every handler catches inside its own guarded(...) wrapper, since an
// exception must not unwind through Qt's frames.
class Application : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
      blocklab::app::show_error_box(activeWindow(), QString::fromUtf8(e.what()));
    } catch (...) {
      blocklab::app::show_error_box(activeWindow(), QString());
    }
    return true;
  }
};

}  // namespace

int main(int argc, char** argv) {
  blocklab::process::keep_freed_memory();
  Application app(argc, argv);
  try {
    QApplication::setApplicationName(QStringLiteral("blocklab"));
    QApplication::setFont(blocklab::app::form_font());
    QApplication::setWindowIcon(blocklab::app::window_icon());
    blocklab::app::install_qt_translations(app);
    auto form = std::make_unique<TForm1>();
    Form1 = form.get();
    blocklab::app::study::install_study_window(*form);
    form->show();
    QApplication::exec();
    Form1 = nullptr;
  } catch (const std::exception& e) {
    blocklab::app::show_error_box(nullptr, QString::fromUtf8(e.what()));
  } catch (...) {
    blocklab::app::show_error_box(nullptr, QString());
  }
  return 0;
}
