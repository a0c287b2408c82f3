// The study window's own texts, in one place: its title, the names of its views, the captions of
// its controls and the phrases of its figure lines. Traditional Chinese like the form, with the
// Latin words the form also uses (the transform names, PSNR, SNR, SUM ERROR) and the names of a
// code's figures as the data files and the command line give them. Each text a reader sees is
// marked for lupdate with QT_TRANSLATE_NOOP("study", ...) and read through
// ui_text(kStudyContext, ...) (app/i18n/language.h), so that `blocklab --lang en` shows its
// English.
#pragma once

#include <QtGlobal>

namespace blocklab::app::study::text {

// The window's title. The same name also appears in kKeysHeading, which sits in the "keys" context
// and so has its own translation entry.
inline constexpr const char* kTitle = QT_TRANSLATE_NOOP("study", "研究視窗");
// The text of the single action that serves both F2 and the picture context menus; it ends in one
// ellipsis character.
inline constexpr const char* kMenuItem = QT_TRANSLATE_NOOP("study", "研究視窗…");

// The views, in the order of their tabs.
inline constexpr const char* kDifference = QT_TRANSLATE_NOOP("study", "差異圖");
inline constexpr const char* kCoefficients = QT_TRANSLATE_NOOP("study", "係數圖");
inline constexpr const char* kBasis = QT_TRANSLATE_NOOP("study", "基底圖");
inline constexpr const char* kCompaction = QT_TRANSLATE_NOOP("study", "能量集中");
inline constexpr const char* kRateDistortion = QT_TRANSLATE_NOOP("study", "率失真");
inline constexpr const char* kMask = QT_TRANSLATE_NOOP("study", "係數遮罩");
inline constexpr const char* kLoupe = QT_TRANSLATE_NOOP("study", "放大");

// The window's keys, as `blocklab --help` lists them (in English like the rest of the help, under
// the keys' context).
inline constexpr const char* kKeysHeading = QT_TRANSLATE_NOOP("keys", "Keys of 研究視窗:");
// The key texts belong to the "keys" context, not "study", so translators see them beside the
// form's other key help.
inline constexpr const char* kKeysView =
    QT_TRANSLATE_NOOP("keys", "show the view of that tab, counted from the left");
// "Round" means the step wraps: from the last tab to the first, and for the previous view from the
// first to the last.
inline constexpr const char* kKeysNextView = QT_TRANSLATE_NOOP("keys", "the next view, round");
inline constexpr const char* kKeysPreviousView =
    QT_TRANSLATE_NOOP("keys", "the previous view, round");
// Names the figure-set command in Chinese inside the English help. A different translation of
// kFigureSet is not carried into this text.
inline constexpr const char* kKeysFigureSet = QT_TRANSLATE_NOOP(
    "keys", "save figure set (儲存整套圖…): every view's exports into one folder");

// The gap between the parts of one line (the heading, the status line, a figure's parts): a
// full-width space beside Chinese, spaces in English.
inline constexpr const char* kPartGap = QT_TRANSLATE_NOOP("study", "　");

// Exports.
inline constexpr const char* kExportPng = QT_TRANSLATE_NOOP("study", "匯出 PNG…");
inline constexpr const char* kExportSvg = QT_TRANSLATE_NOOP("study", "匯出 SVG…");
inline constexpr const char* kExportCsv = QT_TRANSLATE_NOOP("study", "匯出 CSV…");
inline constexpr const char* kExportTitle = QT_TRANSLATE_NOOP("study", "匯出");
inline constexpr const char* kPngFilter = QT_TRANSLATE_NOOP("study", "PNG 圖檔 (*.png)");
inline constexpr const char* kSvgFilter = QT_TRANSLATE_NOOP("study", "SVG 圖檔 (*.svg)");
inline constexpr const char* kCsvFilter = QT_TRANSLATE_NOOP("study", "CSV 資料 (*.csv)");
// The path is appended after this text, not put in through a marker, so a translation must keep
// its closing space.
inline constexpr const char* kExported =
    QT_TRANSLATE_NOOP("study", "已匯出至 ");  // followed by the path
inline constexpr const char* kNothingToExport =
    QT_TRANSLATE_NOOP("study", "這個畫面目前沒有可匯出的內容");
// As with kExported, the path follows this text, so its trailing space separates the two.
inline constexpr const char* kExportFailed =
    QT_TRANSLATE_NOOP("study", "無法寫入檔案 ");  // followed by the path

// The whole set of exports at once, for a lecture's slides, and the presentation size.
inline constexpr const char* kFigureSet = QT_TRANSLATE_NOOP("study", "儲存整套圖…");
inline constexpr const char* kFigureSetTip = QT_TRANSLATE_NOOP(
    "study", "把每個畫面的 PNG、SVG、CSV 存進一個資料夾，檔名固定，可重複覆寫（%1）");
inline constexpr const char* kFigureSetTitle = QT_TRANSLATE_NOOP("study", "儲存整套圖到資料夾");
// Two markers; QString::arg fills the lowest-numbered one first, so the count must be passed
// before the folder.
inline constexpr const char* kFigureSetWritten =
    QT_TRANSLATE_NOOP("study", "已寫入 %1 個檔案至 %2");  // the count, the folder
// Opens with a full-width semicolon, so it reads as a continuation of a preceding sentence rather
// than on its own.
inline constexpr const char* kFigureSetFailed =
    QT_TRANSLATE_NOOP("study", "；%1 個檔案無法寫入，第一個：%2");  // the count, the first failure
inline constexpr const char* kPresentationSize = QT_TRANSLATE_NOOP("study", "簡報大小");
// Matches the presentation size being read only at start, as Qt's scale factor.
inline constexpr const char* kPresentationTip =
    QT_TRANSLATE_NOOP("study", "放大兩個視窗的字與圖，讓教室後排也看得清楚；下次啟動時生效");
// QString::arg replaces only a percent sign followed by digits. With 150 this reads "簡報大小 150
// %：下次啟動時生效".
inline constexpr const char* kPresentationChosen =
    QT_TRANSLATE_NOOP("study", "簡報大小 %1 %：下次啟動時生效");  // the per cent

// What the window follows.
inline constexpr const char* kNoPicture =
    QT_TRANSLATE_NOOP("study", "尚未開啟圖片：請在主視窗開啟檔案");
// One of the two sources the status line names; kGrayFromMatrix is the other.
inline constexpr const char* kGrayFromPicture =
    QT_TRANSLATE_NOOP("study", "灰階取自開啟的圖（尚未灰階化/載入）");
inline constexpr const char* kGrayFromMatrix = QT_TRANSLATE_NOOP("study", "灰階取自輸入矩陣");
// Matches StudyModel::has_blocks: a picture narrower or shorter than one block has nothing to
// transform.
inline constexpr const char* kNoWholeBlock =
    QT_TRANSLATE_NOOP("study", "圖片小於一個 8×8 區塊：沒有可計算的區塊");
inline constexpr const char* kModeTransform =
    QT_TRANSLATE_NOOP("study", "「轉換」模式：輸出是係數，不是重建圖");
inline constexpr const char* kModeNone = QT_TRANSLATE_NOOP("study", "模式未選：執行不寫入輸出");
inline constexpr const char* kPlusOn = QT_TRANSLATE_NOOP("study", "PLUS 開");
inline constexpr const char* kPlusOff = QT_TRANSLATE_NOOP("study", "PLUS 關");

// Controls of the views.
inline constexpr const char* kGain = QT_TRANSLATE_NOOP("study", "增益");
inline constexpr const char* kShow = QT_TRANSLATE_NOOP("study", "顯示");
inline constexpr const char* kGrayDifference =
    QT_TRANSLATE_NOOP("study", "差值（中灰 + 增益 × 差）");
inline constexpr const char* kDiverging = QT_TRANSLATE_NOOP("study", "差值（藍—白—紅）");
inline constexpr const char* kAbsoluteHeat = QT_TRANSLATE_NOOP("study", "絕對誤差熱圖");
inline constexpr const char* kHeatScale = QT_TRANSLATE_NOOP("study", "刻度");
inline constexpr const char* kOwnScale = QT_TRANSLATE_NOOP("study", "本圖最大誤差");
inline constexpr const char* kSharedScale = QT_TRANSLATE_NOOP("study", "五種轉換共用");
inline constexpr const char* kAllFive = QT_TRANSLATE_NOOP("study", "五種並列");
inline constexpr const char* kImaginary = QT_TRANSLATE_NOOP("study", "DFT 虛部");
inline constexpr const char* kMethod = QT_TRANSLATE_NOOP("study", "方法");
// N, K and Δ are the settings the three methods vary, as in the chart axes below.
inline constexpr const char* kZonal = QT_TRANSLATE_NOOP("study", "區域（保留 N×N）");
inline constexpr const char* kThreshold = QT_TRANSLATE_NOOP("study", "門檻（保留最大 K 個）");
inline constexpr const char* kQuantiser = QT_TRANSLATE_NOOP("study", "量化（步長 Δ / JPEG 品質）");
inline constexpr const char* kCompactionBy = QT_TRANSLATE_NOOP("study", "依");
inline constexpr const char* kByZone = QT_TRANSLATE_NOOP("study", "左上 N×N");
inline constexpr const char* kByLargest = QT_TRANSLATE_NOOP("study", "最大 K 個");
inline constexpr const char* kZoom = QT_TRANSLATE_NOOP("study", "放大倍率");
inline constexpr const char* kGrid = QT_TRANSLATE_NOOP("study", "區塊格線");
inline constexpr const char* kMaskReset = QT_TRANSLATE_NOOP("study", "重設為 N×N");
inline constexpr const char* kMaskAll = QT_TRANSLATE_NOOP("study", "全開");
inline constexpr const char* kMaskNone = QT_TRANSLATE_NOOP("study", "全關");
inline constexpr const char* kZigZag = QT_TRANSLATE_NOOP("study", "zig-zag 順序");
// Position 0 of the zig-zag order is the DC coefficient.
inline constexpr const char* kZigZagTip =
    QT_TRANSLATE_NOOP("study", "在每個係數上標出它在 zig-zag 順序中的位置（0 = 直流）");
inline constexpr const char* kZigZagFirst = QT_TRANSLATE_NOOP("study", "保留 zig-zag 前 K 個");
inline constexpr const char* kKeptPositions = QT_TRANSLATE_NOOP("study", "保留的係數");
// The coding view: its tab, its controls, its tables and why a choice gives nothing.
inline constexpr const char* kCodingView = QT_TRANSLATE_NOOP("study", "編碼");
// kTableTransform has the same source text in the same context. lupdate keeps identical context
// and source as one entry, so both share a single translation.
inline constexpr const char* kTransform = QT_TRANSLATE_NOOP("study", "轉換");
inline constexpr const char* kFormTransform = QT_TRANSLATE_NOOP("study", "主視窗的轉換（%1）");
inline constexpr const char* kByMask = QT_TRANSLATE_NOOP("study", "遮罩（係數遮罩畫面的選擇）");
// Has the same source text as kRateByStep, so both share one translation entry.
inline constexpr const char* kByStep = QT_TRANSLATE_NOOP("study", "均勻量化（步長 Δ）");
inline constexpr const char* kByQuality = QT_TRANSLATE_NOOP("study", "JPEG 量化表（品質）");
// The gain is put in through %1. kDifferenceGain4 below writes the 4 into the text itself and is a
// separate entry.
inline constexpr const char* kDifferenceGain = QT_TRANSLATE_NOOP("study", "差異（中灰 + %1 × 差）");
inline constexpr const char* kStepTable = QT_TRANSLATE_NOOP("study", "量化步長表");
inline constexpr const char* kKeptShare = QT_TRANSLATE_NOOP("study", "各位置被保留的區塊（%）");
// %1 and %2 are the block's coordinates; kBlockDecoded uses the same pair.
inline constexpr const char* kBlockSymbols = QT_TRANSLATE_NOOP("study", "區塊 (%1, %2) 送出的符號");
inline constexpr const char* kBlockDecoded = QT_TRANSLATE_NOOP("study", "區塊 (%1, %2) 解碼的係數");
inline constexpr const char* kComplexCells =
    QT_TRANSLATE_NOOP("study", "（DFT：上為實部，下為虛部）");
inline constexpr const char* kHoverBlock =
    QT_TRANSLATE_NOOP("study", "游標移到圖上，表格就顯示那個區塊的符號與解碼值。");
// Five markers, filled in number order, with a full-width space between the position and the
// block.
inline constexpr const char* kBlockStatus =
    QT_TRANSLATE_NOOP("study", "x=%1 y=%2　區塊 (%3, %4)：%5 個不為 0 的符號");
inline constexpr const char* kJpegUnavailable = QT_TRANSLATE_NOOP(
    "study", "JPEG 亮度量化表是為 DCT 係數訂的，%1 的係數沒有這張表：請選 DCT，或改用均勻量化。");
// Has the same source text as kHeatScale, so the two cannot be translated differently.
inline constexpr const char* kShareOrLeft = QT_TRANSLATE_NOOP("study", "刻度");
inline constexpr const char* kShare = QT_TRANSLATE_NOOP("study", "所占比例");
inline constexpr const char* kLeftOver = QT_TRANSLATE_NOOP("study", "剩餘能量（對數）");
inline constexpr const char* kInput = QT_TRANSLATE_NOOP("study", "輸入");
inline constexpr const char* kOutput = QT_TRANSLATE_NOOP("study", "輸出");
inline constexpr const char* kRunOutput =
    QT_TRANSLATE_NOOP("study", "輸出（Run 的結果：係數未取整數）");
// kRowRebuilt below has the same source text and shares this entry.
inline constexpr const char* kRebuilt = QT_TRANSLATE_NOOP("study", "重建");
inline constexpr const char* kDecoded =
    QT_TRANSLATE_NOOP("study", "%1 解碼（保留 %2 個係數，取整數）");
inline constexpr const char* kDiff = QT_TRANSLATE_NOOP("study", "差");
inline constexpr const char* kDifferenceGain4 = QT_TRANSLATE_NOOP("study", "差異（中灰 + 4 × 差）");
inline constexpr const char* kComputing = QT_TRANSLATE_NOOP("study", "計算中…");

// A code's figures: the rate of its symbols (the kept coefficients rounded to whole numbers, or
// the quantiser's indices) and the distortion of exactly what they decode to. Run's own figures
// are those of its rebuild, whose coefficients are not rounded.
inline constexpr const char* kCodeKept = QT_TRANSLATE_NOOP("study", "碼（保留的係數取整數）");
inline constexpr const char* kCodeQuantised = QT_TRANSLATE_NOOP("study", "碼（量化索引 × 步長）");
inline constexpr const char* kBitsPerPixel = QT_TRANSLATE_NOOP("study", "bits/pixel");
inline constexpr const char* kNonzeroSymbols =
    QT_TRANSLATE_NOOP("study", "non-zero symbols / block");
inline constexpr const char* kDecodedFigures =
    QT_TRANSLATE_NOOP("study", "MSE / PSNR of the decoded symbols");
inline constexpr const char* kRunFigures = QT_TRANSLATE_NOOP("study", "Run (unrounded)");
inline constexpr const char* kZonalCode =
    QT_TRANSLATE_NOOP("study", "%1×%1 的碼（保留的係數取整數）");
// Not marked for translation, so the dash stays the same in every language.
inline constexpr const char* kUndefined = "–";  // a figure that is not defined, before its reason

// Texts of the views' figures, legends, notes and status lines; %1... are filled in by the view.
inline constexpr const char* kWholeBlocks = QT_TRANSLATE_NOOP("study", "整塊區域 %1×%2，%3 塊");
// Nine markers, filled strictly by number. A translation may reorder them but must keep all nine.
inline constexpr const char* kCodeLine =
    QT_TRANSLATE_NOOP("study", "%1：%2 %3　%4 %5　%6（%7）= %8 / %9 dB");
// Wraps a figure's cause in full-width parentheses: %1 then %2.
inline constexpr const char* kUndefinedBecause = QT_TRANSLATE_NOOP("study", "（%1：%2）");
inline constexpr const char* kRunBlockLine =
    QT_TRANSLATE_NOOP("study", "%1，%2：MSE=%3　PSNR=%4 dB");
// %4 follows the size directly, with no space, so whatever fills it must bring its own
// punctuation.
inline constexpr const char* kRunWindowLine = QT_TRANSLATE_NOOP("study", "%1，全範圍 %2×%3%4：");
inline constexpr const char* kWithPartBlocks = QT_TRANSLATE_NOOP("study", "（含不完整區塊）");
inline constexpr const char* kWindowFigures =
    QT_TRANSLATE_NOOP("study", "SUM ERROR=%1　PSNR=%2　SNR=%3");
inline constexpr const char* kWithNote = QT_TRANSLATE_NOOP("study", "%1（%2）");
inline constexpr const char* kLog10Notice = QT_TRANSLATE_NOOP("study", "（log10: SING error）");
inline constexpr const char* kLegendDiverging = QT_TRANSLATE_NOOP(
    "study", "白 = 無差異，紅 = 輸出比輸入亮，藍 = 輸出比輸入暗；差 ±%1 以上為最深的顏色。");
inline constexpr const char* kLegendGray = QT_TRANSLATE_NOOP(
    "study", "中灰 = 無差異，較亮 = 輸出比輸入亮，較暗 = 輸出比輸入暗；差 ±%1 以上截為白或黑。");
// %2 appears before %1 in the text. QString::arg goes by number, not position, so the first
// argument still fills %1.
inline constexpr const char* kLegendHeatShared =
    QT_TRANSLATE_NOOP("study", "黑 = 無誤差，經紅、黃到白 = 五種轉換（N=%2）中最大的絕對誤差 %1。");
inline constexpr const char* kLegendHeatOwn =
    QT_TRANSLATE_NOOP("study", "黑 = 無誤差，經紅、黃到白 = 本圖最大的絕對誤差 %1。");
inline constexpr const char* kCoefficientNote = QT_TRANSLATE_NOOP(
    "study",
    "每個 8×8 區塊顯示它的 64 個係數：亮度 = log(1+|c|) / log(1+2040)，左上角是直流係數。");
// Opens with a full-width space, so it can follow another value on the same line.
inline constexpr const char* kImaginaryValue = QT_TRANSLATE_NOOP("study", "　虛部 %1");
inline constexpr const char* kCoefficientStatus =
    QT_TRANSLATE_NOOP("study", "%1　區塊 (%2, %3)　係數 [%4][%5] = %6");
inline constexpr const char* kCoefficientCaption =
    QT_TRANSLATE_NOOP("study", "%1 係數（對數幅度）");
inline constexpr const char* kBasisNote = QT_TRANSLATE_NOOP(
    "study",
    "第 s 欄、第 t 列的小圖是係數 [s][t] 單獨為 1 時反轉換的結果（灰 = 0，白 = 正，黑 = 負），"
    "依核心矩陣的列序排列。");
inline constexpr const char* kReal = QT_TRANSLATE_NOOP("study", "DFT 實部");
// Six markers. %4 and %5 are followed by a literal percent sign, so 92.5 and 7.5 read "所占 92.5%，剩餘
// 7.5%".
inline constexpr const char* kCompactionTip =
    QT_TRANSLATE_NOOP("study", "%1　%2=%3：所占 %4%，剩餘 %5%（%6 塊平均）");
inline constexpr const char* kJpegQuality = QT_TRANSLATE_NOOP("study", "JPEG 品質 %1");
// Ten markers. QString::arg reads %10 as the tenth marker, not %1 followed by a zero. The line
// breaks split the tooltip into three lines.
inline constexpr const char* kPointTip =
    QT_TRANSLATE_NOOP("study", "%1　%2\n%3：%4 %5，%6 %7\n%8 = %9 / %10 dB（整塊區域）");
// Begins with a line break, so it adds a further line to a tooltip.
inline constexpr const char* kPointTipWindow =
    QT_TRANSLATE_NOOP("study", "\n%1：SUM ERROR=%2　PSNR=%3　SNR=%4");
inline constexpr const char* kJpegTable = QT_TRANSLATE_NOOP("study", "DCT 用 JPEG 亮度量化表");
inline constexpr const char* kCoefficientTip = QT_TRANSLATE_NOOP("study", "係數 [%1][%2]");
// Eight markers; %5 follows the block's coordinates with no separator.
inline constexpr const char* kLoupeValue =
    QT_TRANSLATE_NOOP("study", "x=%1 y=%2　區塊 (%3, %4)%5　輸入=%6　輸出=%7　差=%8");
inline constexpr const char* kPartBlock = QT_TRANSLATE_NOOP("study", "（不完整區塊，不轉換）");
// The loupe's and the coefficient picture's zoom, and where the loupe was centred by a click.
inline constexpr const char* kLoupeZoomTip = QT_TRANSLATE_NOOP(
    "study",
    "每格放大的倍數。格子放得下三位數時，格內寫出灰階值（差異圖寫出差值，取整數）。"
    "在這裡或差異圖、係數圖的輸入上點一下，放大就以該點為中心。");
inline constexpr const char* kCoefficientZoomTip =
    QT_TRANSLATE_NOOP("study",
                      "每格放大的倍數。格子放得下數字時，格內寫出係數值（取整數；DFT 寫出 |c|）；"
                      "游標所在的係數完整數值在下方狀態列。");
inline constexpr const char* kCentredAt = QT_TRANSLATE_NOOP("study", "放大置中於 x=%1 y=%2");
// Four markers: the view clicked in, the view switched to, then the cell's x and y.
inline constexpr const char* kCentredFrom =
    QT_TRANSLATE_NOOP("study", "在「%1」點選，已切換到「%2」並置中於 x=%3 y=%4");
inline constexpr const char* kFormSettings = QT_TRANSLATE_NOOP("study", "主視窗的設定");

// Chart axes, with their units.
inline constexpr const char* kAxisBpp = QT_TRANSLATE_NOOP("study", "碼的位元率（bits/pixel）");
// Mixes an English phrase with full-width parentheses around the unit, like kAxisBpp.
inline constexpr const char* kAxisPsnr =
    QT_TRANSLATE_NOOP("study", "PSNR of the decoded symbols（dB）");
inline constexpr const char* kAxisEnergy = QT_TRANSLATE_NOOP("study", "能量比例（%）");
inline constexpr const char* kAxisLeftOver = QT_TRANSLATE_NOOP("study", "剩餘能量（%，對數軸）");
inline constexpr const char* kAxisN = QT_TRANSLATE_NOOP("study", "N（每塊保留左上 N×N 個係數）");
inline constexpr const char* kAxisK = QT_TRANSLATE_NOOP("study", "K（每塊保留最大的 K 個係數）");
inline constexpr const char* kChartRd = QT_TRANSLATE_NOOP("study", "率失真：PSNR 對位元率");
inline constexpr const char* kChartCompaction =
    QT_TRANSLATE_NOOP("study", "能量集中：保留的係數所占能量");
inline constexpr const char* kChartLeftOver =
    QT_TRANSLATE_NOOP("study", "能量集中：留在其餘係數的能量");

// Chart notes.
inline constexpr const char* kOffScale = QT_TRANSLATE_NOOP(
    "study",
    "畫在上緣的箭頭：PSNR 超過 100 dB（解碼與輸入只差捨入誤差或完全相同），在圖表刻度之外；"
    "游標移到箭頭上可看實際數值。");
inline constexpr const char* kOffScaleTip =
    QT_TRANSLATE_NOOP("study", "（超出刻度：畫成上緣的箭頭）");
// A left-over energy of 0 has no logarithm, so such points cannot sit on the log axis.
inline constexpr const char* kZeroLeftOmitted =
    QT_TRANSLATE_NOOP("study", "剩餘能量為 0 的點（保留了全部係數）不在對數軸上，沒有畫出。");
// The reason is appended after the colon, not put in through a marker.
inline constexpr const char* kNoCompaction =
    QT_TRANSLATE_NOOP("study", "能量比例沒有定義：");  // followed by the reason
// A share that already exceeds this with the DC term alone is read better as what is left.
inline constexpr double kLeftOverAbove = 0.99;

// 五種比較: the five transforms side by side on one slide.
inline constexpr const char* kCompare = QT_TRANSLATE_NOOP("study", "五種比較");
inline constexpr const char* kCompareShow = QT_TRANSLATE_NOOP("study", "比較");
inline constexpr const char* kCompareEqualN = QT_TRANSLATE_NOOP("study", "同 N（左上 N×N）");
inline constexpr const char* kCompareEqualRate = QT_TRANSLATE_NOOP("study", "同位元率");
inline constexpr const char* kCompareMeans = QT_TRANSLATE_NOOP("study", "係數平均");
inline constexpr const char* kCompareWindow = QT_TRANSLATE_NOOP("study", "主視窗數字");
// Same source text as kByStep, hence the same translation.
inline constexpr const char* kRateByStep = QT_TRANSLATE_NOOP("study", "均勻量化（步長 Δ）");
inline constexpr const char* kRateByLargest = QT_TRANSLATE_NOOP("study", "保留最大 K 個");
inline constexpr const char* kTargetRate = QT_TRANSLATE_NOOP("study", "目標位元率");
// One argument fills all three %1 markers, since arg replaces every copy of the lowest marker.
// With 4 this reads "同 N = 4：每塊保留左上 4×4 個係數（取整數）".
inline constexpr const char* kSlideEqualN =
    QT_TRANSLATE_NOOP("study", "五種轉換，同 N = %1：每塊保留左上 %1×%1 個係數（取整數）");
// %1 is the target rate in bits/pixel and %2 the method's name.
inline constexpr const char* kSlideEqualRate = QT_TRANSLATE_NOOP(
    "study", "五種轉換，同位元率：各取位元率最接近 %1 bits/pixel 的設定，方法：%2");
inline constexpr const char* kSlideMeans =
    QT_TRANSLATE_NOOP("study", "各位置係數的平均絕對值：%1 個整塊（DFT 取模）");
inline constexpr const char* kSlideWindow =
    QT_TRANSLATE_NOOP("study", "主視窗的數字：五種轉換，轉換加反轉換，N = %1");
// Shares its entry with kRebuilt, as the source text and context are identical.
inline constexpr const char* kRowRebuilt = QT_TRANSLATE_NOOP("study", "重建");
inline constexpr const char* kRowError = QT_TRANSLATE_NOOP("study", "|誤差|");
inline constexpr const char* kCaptionRate = QT_TRANSLATE_NOOP("study", "%1 bits/pixel");
inline constexpr const char* kCaptionPsnr = QT_TRANSLATE_NOOP("study", "PSNR %1 dB");
inline constexpr const char* kSettingK = QT_TRANSLATE_NOOP("study", "K = %1");
inline constexpr const char* kSettingStep = QT_TRANSLATE_NOOP("study", "Δ = %1");
inline constexpr const char* kNoSetting = QT_TRANSLATE_NOOP("study", "沒有可用的設定");
// Three markers: the largest error, then the width and height of the whole-block area.
inline constexpr const char* kErrorLegend = QT_TRANSLATE_NOOP(
    "study",
    "|誤差| 五圖共用一條刻度：黑 = 0，白 = 五種中最大的 |誤差| %1 灰階；完整區塊之外沒有編碼，"
    "不畫也不算。位元率與 PSNR 是碼（保留的係數取整數或量化）在整塊區域 %2×%3 上的數字。");
// %1 and %2 are the ends of the shared log colour scale.
inline constexpr const char* kMeansLegend = QT_TRANSLATE_NOOP(
    "study",
    "每格是該位置係數的絕對值在所有整塊上的平均（s 向右 = 水平頻率，t 向下 = "
    "垂直頻率，左上是直流）；"
    "五圖共用一條對數色階，從 %1 到 %2，更小的平均畫成最暗的顏色。把游標移到格子上可看數值。");
inline constexpr const char* kMeanDc = QT_TRANSLATE_NOOP("study", "直流平均 %1");
// Four markers: the transform, the coefficient's indices, then the mean magnitude.
inline constexpr const char* kMeanHover =
    QT_TRANSLATE_NOOP("study", "%1　係數 [%2][%3]　平均 |c| = %4");
// The table of the main window's figures: its columns, then the sentence under it.
inline constexpr const char* kTableTransform = QT_TRANSLATE_NOOP("study", "轉換");
inline constexpr const char* kTableWindowPsnr = QT_TRANSLATE_NOOP("study", "PSNR（主視窗）");
inline constexpr const char* kTableBlockMse = QT_TRANSLATE_NOOP("study", "整塊 MSE");
inline constexpr const char* kTableBlockPsnr = QT_TRANSLATE_NOOP("study", "整塊 PSNR（dB）");
inline constexpr const char* kTableUncodedShare = QT_TRANSLATE_NOOP("study", "未編碼格子占的誤差");
// %1×%2 is the full extent the main window's figures cover.
inline constexpr const char* kTableWindowGroup =
    QT_TRANSLATE_NOOP("study", "主視窗（Analyse，全範圍 %1×%2）");
inline constexpr const char* kTableBlockGroup = QT_TRANSLATE_NOOP("study", "只算整塊 %1×%2");
// Five markers. %3 and %4 sit inside the sentence without separators, so the phrases put there
// must read as part of it.
inline constexpr const char* kWhyUncoded = QT_TRANSLATE_NOOP(
    "study",
    "為什麼不同：主視窗的 SUM ERROR、PSNR、SNR 算的是整個 %1×%2，%3不屬於任何完整的 8×8 區塊，"
    "Run 從不寫入，Output_Matrix 在那裡%4，所以這些格子的誤差對每種轉換、每個 N 都一樣，"
    "主視窗的 PSNR 不會超過 %5 dB；整塊的數字只算編碼過的區塊（峰值 255²，主視窗用 65535）。");
inline constexpr const char* kUncodedRows = QT_TRANSLATE_NOOP("study", "第 %1–%2 列");
inline constexpr const char* kUncodedColumns = QT_TRANSLATE_NOOP("study", "第 %1–%2 行");
// Joins two phrases with a conjunction and no spaces, as Chinese writes it. A translation may need
// spaces around its own word.
inline constexpr const char* kUncodedBoth = QT_TRANSLATE_NOOP("study", "%1與%2");
inline constexpr const char* kOutputZero = QT_TRANSLATE_NOOP("study", "是 0");
inline constexpr const char* kOutputStale = QT_TRANSLATE_NOOP("study", "留著先前的值");
// Takes a single marker, the dB gap between the two PSNR figures.
inline constexpr const char* kWhyWhole = QT_TRANSLATE_NOOP(
    "study",
    "為什麼幾乎相同：這張圖的寬和高都是 8 的倍數，每一格都在完整區塊裡，兩邊算的是同一個誤差；"
    "PSNR 只差峰值（主視窗用 65535，整塊用 255²，差 %1 dB）。");

}  // namespace blocklab::app::study::text
