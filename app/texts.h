// The window's own texts: its log lines and box titles. The core's texts (the log lines of Open
// and Gray/Load, the Proof listing, the completion lines, the error figures and every error
// message) come from the core. Each is marked for lupdate with QT_TRANSLATE_NOOP("form", ...) and
// read through ui_text(kFormContext, ...) (app/i18n/language.h).
#pragma once

#include <QtGlobal>

#include "picture/texts.h"

namespace blocklab::app::text {

inline constexpr const char* kCaption = QT_TRANSLATE_NOOP("form", "影像轉換程式");
inline constexpr const char* kNoFileYet = QT_TRANSLATE_NOOP("form", "尚未載入檔案");
using picture::text::kGrayLoaded;
using picture::text::kOpened;
inline constexpr const char* kSavedInput =
    QT_TRANSLATE_NOOP("form", "儲存輸入區圖至");  // followed directly by the name
inline constexpr const char* kSavedOutput =
    QT_TRANSLATE_NOOP("form", "儲存輸出區圖至");  // followed directly by the name
inline constexpr const char* kNothingToSave = QT_TRANSLATE_NOOP("form", "沒有可儲存的圖片");

}  // namespace blocklab::app::text
