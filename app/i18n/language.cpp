// The language of the window's texts; see language.h.
#include "app/i18n/language.h"

#include <QStringList>
#include <QTranslator>

#include "app/i18n/core_texts.h"  // its compile-time check of the core's texts
#include "setup.h"

namespace blocklab::app {

namespace {
// The English translation, embedded by app/CMakeLists.txt.
constexpr const char* kEnglishTranslation = ":/i18n/blocklab_en.qm";
}  // namespace

std::optional<Language> language_named(std::string_view key) {
  for (const LanguageInfo& l : kLanguages)
    if (l.key == key) return l.language;
  return std::nullopt;
}

QString language_keys() {
  QStringList keys;
  for (const LanguageInfo& l : kLanguages)
    keys << QString::fromLatin1(l.key.data(), qsizetype(l.key.size()));
  return keys.join(QStringLiteral(", "));
}

bool install_language(QCoreApplication& app, Language language) {
  if (language == Language::Chinese) return install_qt_translations(app);
  auto* translator = new QTranslator(&app);
  if (!translator->load(QString::fromLatin1(kEnglishTranslation))) {
    delete translator;
    return false;
  }
  return QCoreApplication::installTranslator(translator);
}

}  // namespace blocklab::app
