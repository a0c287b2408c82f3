// What the program sets up around the form: the font that shows Traditional Chinese, Qt's own
// translations for the standard buttons, the window icon, and the title of message boxes.
#pragma once

#include <QFont>
#include <QIcon>
#include <QString>

class QCoreApplication;

namespace blocklab::app {

// The form's font: Noto Sans CJK TC (then Droid Sans Fallback) at 13 pixels, about 8 points on
// the 120 dots-per-inch screen the layout is drawn for. The families are named explicitly:
// left to the locale, Qt draws Han characters with Japanese glyph shapes.
QFont form_font();

// The window icon, 32 and 16 pixels.
QIcon window_icon();

// Loads Qt's Traditional Chinese translations, so that message boxes read 確定. Returns false
// when they are not installed; the buttons then keep their English texts.
bool install_qt_translations(QCoreApplication& app);

// The file name of the program without its folder: the title of the log10 notice.
QString program_file_name();

}  // namespace blocklab::app
