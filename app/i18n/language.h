// The window's texts in the language chosen at start: Traditional Chinese as written, the
// default under every locale, or English, which `blocklab --lang en` installs from the
// translation embedded in the program (app/i18n/blocklab_en.ts). Each text is marked where it is
// written (QT_TRANSLATE_NOOP with its context) and looked up here under the same context.
#pragma once

#include <QCoreApplication>
#include <QString>
#include <array>
#include <optional>
#include <string_view>

namespace blocklab::app {

// The contexts of the marked texts: the form's own, 研究視窗's, the command line's help (its keys
// among them), and the core's lines that the window shows. The form's layout (SEGment.ui)
// translates under its class name, TForm1.
inline constexpr const char* kFormContext = "form";
inline constexpr const char* kStudyContext = "study";
inline constexpr const char* kKeysContext = "keys";
inline constexpr const char* kCoreContext = "core";

// The text s of context in the chosen language; s itself when it has no translation.
inline QString ui_text(const char* context, const char* s) {
  return QCoreApplication::translate(context, s);
}

enum class Language { Chinese, English };

struct LanguageInfo {
  Language language;
  std::string_view key;  // as --lang takes it
};

// The languages --lang accepts, the default first.
inline constexpr std::array<LanguageInfo, 2> kLanguages = {{
    {Language::Chinese, "zh_TW"},
    {Language::English, "en"},
}};

// The language of a --lang value; none for a value that names no language here.
std::optional<Language> language_named(std::string_view key);

// The keys of kLanguages for a message: "zh_TW, en".
QString language_keys();

// Installs the language's translations into app: for Chinese Qt's own Traditional Chinese for
// the standard buttons (確定), for English the program's English. Returns false when a translation
// is missing; the texts then stay as written.
bool install_language(QCoreApplication& app, Language language);

}  // namespace blocklab::app
