// The log lines of Open and Gray/Load, written alike by the window and by blocklab-cli.
#pragma once

namespace blocklab::picture::text {

inline constexpr const char* kOpened = "開檔完成";
inline constexpr const char* kGrayLoaded = "灰階運算完成,載入矩陣!!";  // ASCII comma and marks

}  // namespace blocklab::picture::text
