// The study window's own texts, in one place: its title, the names of its views, the captions of
// its controls and the phrases of its figure lines. Traditional Chinese like the form, with the
// Latin words the form also uses (the transform names, PSNR, SNR, SUM ERROR).
#pragma once

namespace blocklab::app::study::text {

inline constexpr const char* kTitle = "研究視窗";
inline constexpr const char* kMenuItem = "研究視窗…";

// The views, in the order of their tabs.
inline constexpr const char* kDifference = "差異圖";
inline constexpr const char* kCoefficients = "係數圖";
inline constexpr const char* kBasis = "基底圖";
inline constexpr const char* kCompaction = "能量集中";
inline constexpr const char* kRateDistortion = "率失真";
inline constexpr const char* kMask = "係數遮罩";
inline constexpr const char* kLoupe = "放大";

// Exports.
inline constexpr const char* kExportPng = "匯出 PNG…";
inline constexpr const char* kExportSvg = "匯出 SVG…";
inline constexpr const char* kExportCsv = "匯出 CSV…";
inline constexpr const char* kExportTitle = "匯出";
inline constexpr const char* kPngFilter = "PNG 圖檔 (*.png)";
inline constexpr const char* kSvgFilter = "SVG 圖檔 (*.svg)";
inline constexpr const char* kCsvFilter = "CSV 資料 (*.csv)";
inline constexpr const char* kExported = "已匯出至 ";  // followed by the path
inline constexpr const char* kNothingToExport = "這個畫面目前沒有可匯出的內容";
inline constexpr const char* kExportFailed = "無法寫入檔案 ";  // followed by the path

// What the window follows.
inline constexpr const char* kNoPicture = "尚未開啟圖片：請在主視窗開啟檔案";
inline constexpr const char* kGrayFromPicture = "灰階取自開啟的圖（尚未灰階化/載入）";
inline constexpr const char* kGrayFromMatrix = "灰階取自輸入矩陣";
inline constexpr const char* kNoWholeBlock = "圖片小於一個 8×8 區塊：沒有可計算的區塊";
inline constexpr const char* kModeTransform = "「轉換」模式：輸出是係數，不是重建圖";
inline constexpr const char* kModeNone = "模式未選：執行不寫入輸出";
inline constexpr const char* kPlusOn = "PLUS 開";
inline constexpr const char* kPlusOff = "PLUS 關";

// Controls of the views.
inline constexpr const char* kGain = "增益";
inline constexpr const char* kShow = "顯示";
inline constexpr const char* kGrayDifference = "差值（中灰 + 增益 × 差）";
inline constexpr const char* kDiverging = "差值（藍—白—紅）";
inline constexpr const char* kAbsoluteHeat = "絕對誤差熱圖";
inline constexpr const char* kAllFive = "五種並列";
inline constexpr const char* kImaginary = "DFT 虛部";
inline constexpr const char* kMethod = "方法";
inline constexpr const char* kZonal = "區域（保留 N×N）";
inline constexpr const char* kThreshold = "門檻（保留最大 K 個）";
inline constexpr const char* kQuantiser = "量化（步長 Δ / JPEG 品質）";
inline constexpr const char* kCompactionBy = "依";
inline constexpr const char* kByZone = "左上 N×N";
inline constexpr const char* kByLargest = "最大 K 個";
inline constexpr const char* kZoom = "放大倍率";
inline constexpr const char* kGrid = "區塊格線";
inline constexpr const char* kMaskReset = "重設為 N×N";
inline constexpr const char* kMaskAll = "全開";
inline constexpr const char* kMaskNone = "全關";
inline constexpr const char* kInput = "輸入";
inline constexpr const char* kOutput = "輸出";
inline constexpr const char* kRebuilt = "重建";
inline constexpr const char* kDiff = "差";
inline constexpr const char* kDifferenceGain4 = "差異（中灰 + 4 × 差）";
inline constexpr const char* kComputing = "計算中…";

// Chart axes, with their units.
inline constexpr const char* kAxisBpp = "位元率（位元/像素，bpp）";
inline constexpr const char* kAxisPsnr = "PSNR（dB，峰值 255，整塊區域）";
inline constexpr const char* kAxisEnergy = "能量比例（%）";
inline constexpr const char* kAxisN = "N（每塊保留左上 N×N 個係數）";
inline constexpr const char* kAxisK = "K（每塊保留最大的 K 個係數）";
inline constexpr const char* kChartRd = "率失真：PSNR 對位元率";
inline constexpr const char* kChartCompaction = "能量集中：保留的係數所占能量";

}  // namespace blocklab::app::study::text
