// The window's own texts: its log lines and box titles. The core's texts (the log lines of Open
// and Gray/Load, the Proof listing, the completion lines, the error figures and every error
// message) come from the core.
#pragma once

#include "picture/texts.h"

namespace blocklab::app::text {

inline constexpr const char* kCaption = "影像轉換程式";
inline constexpr const char* kNoFileYet = "尚未載入檔案";
using picture::text::kGrayLoaded;
using picture::text::kOpened;
inline constexpr const char* kSavedInput = "儲存輸入區圖至";   // followed directly by the name
inline constexpr const char* kSavedOutput = "儲存輸出區圖至";  // followed directly by the name
inline constexpr const char* kNothingToSave = "沒有可儲存的圖片";

}  // namespace blocklab::app::text
