// Font, icon and translations for the window; see setup.h.
#include "setup.h"

#include <QApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>
#include <cmath>
#include <cstring>

// Resources of a static library are registered by name, outside any namespace.
static void init_blocklab_resources() { Q_INIT_RESOURCE(blocklab); }

namespace blocklab::app {

namespace {
constexpr int kFormFontPixels = 13;
}

QFont form_font() {
  QFont font;
  font.setFamilies({QStringLiteral("Noto Sans CJK TC"), QStringLiteral("Droid Sans Fallback")});
  font.setPixelSize(kFormFontPixels);
  font.setWeight(QFont::Normal);
  font.setStyle(QFont::StyleNormal);
  return font;
}

QIcon window_icon() {
  // Registers the library's resources before the ":/icons" paths below are read; without it those
  // files are not found and the icon is empty.
  init_blocklab_resources();
  QIcon icon;
  icon.addFile(QStringLiteral(":/icons/blocklab-32.png"), QSize(32, 32));
  icon.addFile(QStringLiteral(":/icons/blocklab-16.png"), QSize(16, 16));
  return icon;
}

bool install_qt_translations(QCoreApplication& app) {
  // Parented to app, which then owns and later deletes it; a load that fails deletes it at once,
  // so nothing is left behind.
  auto* translator = new QTranslator(&app);
  if (!translator->load(QStringLiteral("qtbase_zh_TW"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  return QCoreApplication::installTranslator(translator);
}

std::optional<double> scale_named(const QString& text) {
  bool ok = false;
  const double f = text.trimmed().toDouble(&ok);  // always with "." whatever the locale
  // NaN fails every comparison and would pass the range test without isfinite; the limits are
  // inclusive, so 0.5 and 4 are taken and 4.01 is not.
  if (!ok || !std::isfinite(f) || f < kScaleMin || f > kScaleMax) return std::nullopt;
  return f;
}

namespace {
// The value of option at argv[i] ("--option value" or "--option=value"), advancing i past it;
// none when argv[i] is another argument. A missing value reads as "".
std::optional<QString> option_value(const char* option, int argc, const char* const* argv, int& i) {
  const std::size_t length = std::strlen(option);
  // A prefix match: "--language" also passes here for "--lang", and is turned away below because
  // the next character is neither '=' nor the end.
  if (std::strncmp(argv[i], option, length) != 0) return std::nullopt;
  if (argv[i][length] == '=') return QString::fromLocal8Bit(argv[i] + length + 1);
  if (argv[i][length] != '\0') return std::nullopt;
  // A separate value moves i onto it, so the caller's ++i passes over it and it is never read as
  // an option itself.
  return ++i < argc ? QString::fromLocal8Bit(argv[i]) : QString();
}
}  // namespace

StartOptions read_start_options(int argc, const char* const* argv) {
  StartOptions options;
  // Reading stops at the first refused value, so error names that one; for a repeated option the
  // last accepted value wins, and unknown arguments are passed over.
  for (int i = 1; i < argc && options.error.isEmpty(); ++i) {
    // Nothing after "--" is read as an option.
    if (std::strcmp(argv[i], "--") == 0) break;
    if (const auto value = option_value("--lang", argc, argv, i)) {
      const QByteArray key = value->toUtf8();
      if (const auto language = language_named(std::string_view(key.data(), key.size())))
        options.language = *language;
      else
        options.error =
            QStringLiteral("--lang takes one of %1, not \"%2\"").arg(language_keys(), *value);
    } else if (const auto value = option_value("--scale", argc, argv, i)) {
      options.scale = scale_named(*value);
      if (!options.scale)
        options.error =
            QStringLiteral("--scale takes a number from %1 to %2 (such as 1.5), not \"%3\"")
                .arg(kScaleMin)
                .arg(kScaleMax)
                .arg(*value);
    }
  }
  return options;
}

QString program_file_name() {
  return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

}  // namespace blocklab::app
