// The window's own texts: its log lines and box titles. The core's texts (the Proof listing, the
// completion lines, the error figures and every error message) come from the core.
#pragma once

namespace blocklab::app::text {

inline constexpr const char* kCaption = "影像轉換程式";
inline constexpr const char* kNoFileYet = "尚未載入檔案";
inline constexpr const char* kOpened = "開檔完成";
inline constexpr const char* kGrayLoaded = "灰階運算完成,載入矩陣!!";  // ASCII comma and marks
inline constexpr const char* kSavedInput = "儲存輸入區圖至";    // followed directly by the name
inline constexpr const char* kSavedOutput = "儲存輸出區圖至";   // followed directly by the name
inline constexpr const char* kNothingToSave = "沒有可儲存的圖片";

}  // namespace blocklab::app::text
