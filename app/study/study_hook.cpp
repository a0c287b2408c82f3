// The study window's hook into the form; see study_hook.h. The action lives on the form, so F2
// works whenever the form's window is active; each picture gets the same action in a context menu.
#include "study_hook.h"

#include <QAction>
#include <QMenu>

#include "SEGment.h"
#include "app/i18n/language.h"
#include "study_texts.h"
#include "study_window.h"

namespace blocklab::app::study {
namespace {

constexpr const char* kActionName = "studyWindowAction";

void add_context_menu(QWidget* picture, QAction* action) {
  picture->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(picture, &QWidget::customContextMenuRequested, picture,
                   [picture, action](const QPoint& at) {
                     QMenu menu(picture);
                     menu.addAction(action);
                     menu.exec(picture->mapToGlobal(at));
                   });
}

}  // namespace

void install_study_window(TForm1& form) {
  if (study_action(form)) return;
  auto* action = new QAction(ui_text(kStudyContext, text::kMenuItem), &form);
  action->setObjectName(QString::fromLatin1(kActionName));
  action->setShortcut(QKeySequence(Qt::Key_F2));
  action->setShortcutContext(Qt::WindowShortcut);
  form.addAction(action);
  QObject::connect(action, &QAction::triggered, &form, [&form] { open_study_window(form); });
  add_context_menu(form.Image1, action);
  add_context_menu(form.Image2, action);
}

QAction* study_action(TForm1& form) {
  return form.findChild<QAction*>(QString::fromLatin1(kActionName), Qt::FindDirectChildrenOnly);
}

StudyWindow* study_window(TForm1& form) {
  return form.findChild<StudyWindow*>(QString(), Qt::FindDirectChildrenOnly);
}

StudyWindow* open_study_window(TForm1& form) {
  StudyWindow* window = study_window(form);
  if (!window) {
    // A child of the form (as its own top-level window): it goes when the form goes, and the
    // program still ends when the form is closed.
    window = new StudyWindow(form);
  }
  window->show();
  window->raise();
  window->activateWindow();
  return window;
}

QString study_key_help() { return StudyWindow::key_help(); }

}  // namespace blocklab::app::study
