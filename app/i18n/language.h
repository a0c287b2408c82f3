// The window's texts in the language chosen at start: Traditional Chinese as written, or the
// translation that `blocklab --lang en` installs. Each text is marked where it is written
// (QT_TRANSLATE_NOOP with its context) and looked up here under the same context.
#pragma once

#include <QCoreApplication>
#include <QString>

namespace blocklab::app {

// The contexts of the marked texts: the form's own, 研究視窗's, and the core's lines that the
// window shows. The form's layout (SEGment.ui) translates under its class name, TForm1.
inline constexpr const char* kFormContext = "form";
inline constexpr const char* kStudyContext = "study";
inline constexpr const char* kCoreContext = "core";

// The text s of context in the chosen language; s itself when it has no translation.
inline QString ui_text(const char* context, const char* s) {
  return QCoreApplication::translate(context, s);
}

}  // namespace blocklab::app
