// Font, icon and translations for the window; see setup.h.
#include "setup.h"

#include <QApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>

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
  init_blocklab_resources();
  QIcon icon;
  icon.addFile(QStringLiteral(":/icons/blocklab-32.png"), QSize(32, 32));
  icon.addFile(QStringLiteral(":/icons/blocklab-16.png"), QSize(16, 16));
  return icon;
}

bool install_qt_translations(QCoreApplication& app) {
  auto* translator = new QTranslator(&app);
  if (!translator->load(QStringLiteral("qtbase_zh_TW"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  return QCoreApplication::installTranslator(translator);
}

QString program_file_name() {
  return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

}  // namespace blocklab::app
