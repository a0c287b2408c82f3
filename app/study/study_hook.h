// How the main form opens the study window without knowing of it: a context menu on both
// pictures (右鍵 → 研究視窗…) and the F2 key, installed from outside the form. There is one study
// window per form; asking again raises the one already there.
#pragma once

#include <QString>

class TForm1;
class QAction;

namespace blocklab::app::study {

class StudyWindow;

// Installs the menu and the key on the form; the window itself is made on first use.
void install_study_window(TForm1& form);

// The action "研究視窗…" (F2) installed on the form, or nullptr before install_study_window.
QAction* study_action(TForm1& form);

// The form's study window, or nullptr while it has not been opened (or was closed for good).
StudyWindow* study_window(TForm1& form);

// Opens the form's study window (making it on first use), shows it and raises it.
StudyWindow* open_study_window(TForm1& form);

// The study window's keys as `blocklab --help` lists them, a heading and a line each.
QString study_key_help();

}  // namespace blocklab::app::study
