// What the program sets up around the form: the language and presentation size the command line
// asks for, the font that shows Traditional Chinese, Qt's own translations for the standard
// buttons, the window icon, and the title of message boxes.
#pragma once

#include <QFont>
#include <QIcon>
#include <QString>
#include <optional>

#include "app/i18n/language.h"

class QCoreApplication;

namespace blocklab::app {

// The presentation size: --scale F multiplies every length of both windows by F, as
// QT_SCALE_FACTOR=F does (1.5 or 2 for a projector). Outside these limits the windows no longer
// fit a screen, or their texts can no longer be read.
inline constexpr double kScaleMin = 0.5;
inline constexpr double kScaleMax = 4.0;

// What the command line asks of the window before the application is made: the language of its
// texts (--lang) and its presentation size (--scale), each given as "--option value" or
// "--option=value". error is the one line that refuses a value neither takes, else "".
struct StartOptions {
  Language language = Language::Chinese;
  std::optional<double> scale;
  QString error;
};
StartOptions read_start_options(int argc, const char* const* argv);

// The --scale factor of a text, or none for a text that is no number within the limits.
std::optional<double> scale_named(const QString& text);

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
