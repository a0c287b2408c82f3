// The study window's own texts, in one place: its title, the names of its views, the captions of
// its controls and the phrases of its figure lines. Traditional Chinese like the form, with the
// Latin words the form also uses (the transform names, PSNR, SNR, SUM ERROR) and the names of a
// code's figures as the data files and the command line give them.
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
inline constexpr const char* kHeatScale = "刻度";
inline constexpr const char* kOwnScale = "本圖最大誤差";
inline constexpr const char* kSharedScale = "五種轉換共用";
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
inline constexpr const char* kZigZag = "zig-zag 順序";
inline constexpr const char* kZigZagTip = "在每個係數上標出它在 zig-zag 順序中的位置（0 = 直流）";
inline constexpr const char* kZigZagFirst = "保留 zig-zag 前 K 個";
inline constexpr const char* kKeptPositions = "保留的係數";
inline constexpr const char* kShareOrLeft = "刻度";
inline constexpr const char* kShare = "所占比例";
inline constexpr const char* kLeftOver = "剩餘能量（對數）";
inline constexpr const char* kInput = "輸入";
inline constexpr const char* kOutput = "輸出";
inline constexpr const char* kRunOutput = "輸出（Run 的結果：係數未取整數）";
inline constexpr const char* kRebuilt = "重建";
inline constexpr const char* kDecoded = "%1 解碼（保留 %2 個係數，取整數）";
inline constexpr const char* kDiff = "差";
inline constexpr const char* kDifferenceGain4 = "差異（中灰 + 4 × 差）";
inline constexpr const char* kComputing = "計算中…";

// A code's figures: the rate of its symbols (the kept coefficients rounded to whole numbers, or
// the quantiser's indices) and the distortion of exactly what they decode to. Run's own figures
// are those of its rebuild, whose coefficients are not rounded.
inline constexpr const char* kCodeKept = "碼（保留的係數取整數）";
inline constexpr const char* kCodeQuantised = "碼（量化索引 × 步長）";
inline constexpr const char* kBitsPerPixel = "bits/pixel";
inline constexpr const char* kNonzeroSymbols = "non-zero symbols / block";
inline constexpr const char* kDecodedFigures = "MSE / PSNR of the decoded symbols";
inline constexpr const char* kRunFigures = "Run (unrounded)";
inline constexpr const char* kZonalCode = "%1×%1 的碼（保留的係數取整數）";
inline constexpr const char* kUndefined = "–";  // a figure that is not defined, before its reason

// Chart axes, with their units.
inline constexpr const char* kAxisBpp = "碼的位元率（bits/pixel）";
inline constexpr const char* kAxisPsnr = "PSNR of the decoded symbols（dB）";
inline constexpr const char* kAxisEnergy = "能量比例（%）";
inline constexpr const char* kAxisLeftOver = "剩餘能量（%，對數軸）";
inline constexpr const char* kAxisN = "N（每塊保留左上 N×N 個係數）";
inline constexpr const char* kAxisK = "K（每塊保留最大的 K 個係數）";
inline constexpr const char* kChartRd = "率失真：PSNR 對位元率";
inline constexpr const char* kChartCompaction = "能量集中：保留的係數所占能量";
inline constexpr const char* kChartLeftOver = "能量集中：留在其餘係數的能量";

// Chart notes.
inline constexpr const char* kOffScale =
    "畫在上緣的箭頭：PSNR 超過 100 dB（解碼與輸入只差捨入誤差或完全相同），在圖表刻度之外；"
    "游標移到箭頭上可看實際數值。";
inline constexpr const char* kOffScaleTip = "（超出刻度：畫成上緣的箭頭）";
inline constexpr const char* kZeroLeftOmitted =
    "剩餘能量為 0 的點（保留了全部係數）不在對數軸上，沒有畫出。";
inline constexpr const char* kNoCompaction = "能量比例沒有定義：";  // followed by the reason
// A share that already exceeds this with the DC term alone is read better as what is left.
inline constexpr double kLeftOverAbove = 0.99;

// The mask view's data file: a mask that is no top-left N x N is written as this method, and
// the mask itself in its own column (row t of the toggles, s from left to right, rows split by /).
inline constexpr const char* kMaskMethod = "mask";
inline constexpr const char* kMaskColumn = "mask";

}  // namespace blocklab::app::study::text
