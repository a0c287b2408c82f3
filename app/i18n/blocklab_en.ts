<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_TW">
<context>
    <name>TForm1</name>
    <message>
        <source>影像轉換程式</source>
        <translation>Image Transform Program</translation>
    </message>
    <message>
        <source>Label1</source>
        <translation>Label1</translation>
    </message>
    <message>
        <source>保留N*N,  N=</source>
        <translation>Keep N*N N=</translation>
    </message>
    <message>
        <source>開啟檔案</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>執行</source>
        <translation>Run</translation>
    </message>
    <message>
        <source>離開</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>輸入圖片</source>
        <translation>Input picture</translation>
    </message>
    <message>
        <source>儲存檔案</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>灰階化/載入</source>
        <translation>Gray/Load</translation>
    </message>
    <message>
        <source>轉換方式</source>
        <translation>Transform</translation>
    </message>
    <message>
        <source>DFT</source>
        <translation>DFT</translation>
    </message>
    <message>
        <source>DHT</source>
        <translation>DHT</translation>
    </message>
    <message>
        <source>DCT</source>
        <translation>DCT</translation>
    </message>
    <message>
        <source>WALSH</source>
        <translation>WALSH</translation>
    </message>
    <message>
        <source>Hadamand</source>
        <translation>Hadamand</translation>
    </message>
    <message>
        <source>程式資訊</source>
        <translation>Program information</translation>
    </message>
    <message>
        <source>輸出結果</source>
        <translation>Output picture</translation>
    </message>
    <message>
        <source>分析Error</source>
        <translation>Analyse Error</translation>
    </message>
    <message>
        <source>轉換</source>
        <translation>Transform</translation>
    </message>
    <message>
        <source>轉換加反轉換</source>
        <translation>Round trip</translation>
    </message>
    <message>
        <source>存圖</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>輸入</source>
        <translation>Input</translation>
    </message>
    <message>
        <source>輸出</source>
        <translation>Result</translation>
    </message>
    <message>
        <source>Proof</source>
        <translation>Proof</translation>
    </message>
    <message>
        <source>PLUS</source>
        <translation>PLUS</translation>
    </message>
</context>
<context>
    <name>core</name>
    <message>
        <source>開檔完成</source>
        <translation>File opened</translation>
    </message>
    <message>
        <source>灰階運算完成,載入矩陣!!</source>
        <translation>Gray conversion done, matrix loaded!!</translation>
    </message>
    <message>
        <source>DFT運算完成</source>
        <translation>DFT done</translation>
    </message>
    <message>
        <source>DHT運算完成</source>
        <translation>DHT done</translation>
    </message>
    <message>
        <source>DCT運算完成</source>
        <translation>DCT done</translation>
    </message>
    <message>
        <source>Walsh運算完成</source>
        <translation>Walsh done</translation>
    </message>
    <message>
        <source>Hadamand運算完成</source>
        <translation>Hadamand done</translation>
    </message>
</context>
<context>
    <name>form</name>
    <message>
        <source>影像轉換程式</source>
        <translation>Image Transform Program</translation>
    </message>
    <message>
        <source>尚未載入檔案</source>
        <translation>No file loaded yet</translation>
    </message>
    <message>
        <source>儲存輸入區圖至</source>
        <translation>Saved the input picture to </translation>
    </message>
    <message>
        <source>儲存輸出區圖至</source>
        <translation>Saved the output picture to </translation>
    </message>
    <message>
        <source>沒有可儲存的圖片</source>
        <translation>No picture to save</translation>
    </message>
</context>
<context>
    <name>keys</name>
    <message>
        <source>Keys of the window (F2 opens 研究視窗):</source>
        <translation>Keys of the window (F2 opens Study):</translation>
    </message>
    <message>
        <source>open a picture (開啟檔案)</source>
        <translation>open a picture (Open)</translation>
    </message>
    <message>
        <source>save the chosen picture (存圖)</source>
        <translation>save the chosen picture (Save)</translation>
    </message>
    <message>
        <source>turn the input gray and load it (灰階化/載入)</source>
        <translation>turn the input gray and load it (Gray/Load)</translation>
    </message>
    <message>
        <source>run the transform (執行)</source>
        <translation>run the transform (Run)</translation>
    </message>
    <message>
        <source>keep one more row and column of coefficients (N + 1)</source>
        <translation>keep one more row and column of coefficients (N + 1)</translation>
    </message>
    <message>
        <source>keep one fewer (N - 1)</source>
        <translation>keep one fewer (N - 1)</translation>
    </message>
</context>
<context>
    <name>study</name>
    <message>
        <source>研究視窗</source>
        <translation>Study</translation>
    </message>
    <message>
        <source>研究視窗…</source>
        <translation>Study…</translation>
    </message>
    <message>
        <source>差異圖</source>
        <translation>Difference</translation>
    </message>
    <message>
        <source>係數圖</source>
        <translation>Coefficients</translation>
    </message>
    <message>
        <source>基底圖</source>
        <translation>Basis</translation>
    </message>
    <message>
        <source>能量集中</source>
        <translation>Energy compaction</translation>
    </message>
    <message>
        <source>率失真</source>
        <translation>Rate–distortion</translation>
    </message>
    <message>
        <source>係數遮罩</source>
        <translation>Coefficient mask</translation>
    </message>
    <message>
        <source>放大</source>
        <translation>Loupe</translation>
    </message>
    <message>
        <source>匯出 PNG…</source>
        <translation>Export PNG…</translation>
    </message>
    <message>
        <source>匯出 SVG…</source>
        <translation>Export SVG…</translation>
    </message>
    <message>
        <source>匯出 CSV…</source>
        <translation>Export CSV…</translation>
    </message>
    <message>
        <source>匯出</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>PNG 圖檔 (*.png)</source>
        <translation>PNG pictures (*.png)</translation>
    </message>
    <message>
        <source>SVG 圖檔 (*.svg)</source>
        <translation>SVG drawings (*.svg)</translation>
    </message>
    <message>
        <source>CSV 資料 (*.csv)</source>
        <translation>CSV data (*.csv)</translation>
    </message>
    <message>
        <source>已匯出至 </source>
        <translation>Exported to </translation>
    </message>
    <message>
        <source>這個畫面目前沒有可匯出的內容</source>
        <translation>This view has nothing to export yet</translation>
    </message>
    <message>
        <source>無法寫入檔案 </source>
        <translation>Cannot write the file </translation>
    </message>
    <message>
        <source>尚未開啟圖片：請在主視窗開啟檔案</source>
        <translation>No picture open: open a file in the main window</translation>
    </message>
    <message>
        <source>灰階取自開啟的圖（尚未灰階化/載入）</source>
        <translation>gray levels from the opened picture (not yet through Gray/Load)</translation>
    </message>
    <message>
        <source>灰階取自輸入矩陣</source>
        <translation>gray levels from the input matrix</translation>
    </message>
    <message>
        <source>圖片小於一個 8×8 區塊：沒有可計算的區塊</source>
        <translation>The picture is smaller than one 8×8 block: no block to compute</translation>
    </message>
    <message>
        <source>「轉換」模式：輸出是係數，不是重建圖</source>
        <translation>“Transform” mode: the output holds coefficients, not a rebuilt picture</translation>
    </message>
    <message>
        <source>模式未選：執行不寫入輸出</source>
        <translation>No mode chosen: Run writes no output</translation>
    </message>
    <message>
        <source>PLUS 開</source>
        <translation>PLUS on</translation>
    </message>
    <message>
        <source>PLUS 關</source>
        <translation>PLUS off</translation>
    </message>
    <message>
        <source>增益</source>
        <translation>Gain</translation>
    </message>
    <message>
        <source>顯示</source>
        <translation>Show</translation>
    </message>
    <message>
        <source>差值（中灰 + 增益 × 差）</source>
        <translation>Difference (mid-gray + gain × difference)</translation>
    </message>
    <message>
        <source>差值（藍—白—紅）</source>
        <translation>Difference (blue–white–red)</translation>
    </message>
    <message>
        <source>絕對誤差熱圖</source>
        <translation>Absolute error heat map</translation>
    </message>
    <message>
        <source>刻度</source>
        <translation>Scale</translation>
    </message>
    <message>
        <source>本圖最大誤差</source>
        <translation>largest error of this picture</translation>
    </message>
    <message>
        <source>五種轉換共用</source>
        <translation>shared by the five transforms</translation>
    </message>
    <message>
        <source>五種並列</source>
        <translation>All five side by side</translation>
    </message>
    <message>
        <source>DFT 虛部</source>
        <translation>DFT imaginary part</translation>
    </message>
    <message>
        <source>方法</source>
        <translation>Method</translation>
    </message>
    <message>
        <source>區域（保留 N×N）</source>
        <translation>Zonal (keep N×N)</translation>
    </message>
    <message>
        <source>門檻（保留最大 K 個）</source>
        <translation>Threshold (keep the K largest)</translation>
    </message>
    <message>
        <source>量化（步長 Δ / JPEG 品質）</source>
        <translation>Quantiser (step Δ / JPEG quality)</translation>
    </message>
    <message>
        <source>依</source>
        <translation>By</translation>
    </message>
    <message>
        <source>左上 N×N</source>
        <translation>top-left N×N</translation>
    </message>
    <message>
        <source>最大 K 個</source>
        <translation>K largest</translation>
    </message>
    <message>
        <source>放大倍率</source>
        <translation>Zoom</translation>
    </message>
    <message>
        <source>區塊格線</source>
        <translation>Block grid</translation>
    </message>
    <message>
        <source>重設為 N×N</source>
        <translation>Reset to N×N</translation>
    </message>
    <message>
        <source>全開</source>
        <translation>All on</translation>
    </message>
    <message>
        <source>全關</source>
        <translation>All off</translation>
    </message>
    <message>
        <source>zig-zag 順序</source>
        <translation>zig-zag order</translation>
    </message>
    <message>
        <source>在每個係數上標出它在 zig-zag 順序中的位置（0 = 直流）</source>
        <translation>Mark each coefficient with its place in zig-zag order (0 = DC)</translation>
    </message>
    <message>
        <source>保留 zig-zag 前 K 個</source>
        <translation>Keep the first K in zig-zag order</translation>
    </message>
    <message>
        <source>保留的係數</source>
        <translation>Kept coefficients</translation>
    </message>
    <message>
        <source>所占比例</source>
        <translation>share</translation>
    </message>
    <message>
        <source>剩餘能量（對數）</source>
        <translation>energy left over (log)</translation>
    </message>
    <message>
        <source>輸入</source>
        <translation>Input</translation>
    </message>
    <message>
        <source>輸出</source>
        <translation>Output</translation>
    </message>
    <message>
        <source>輸出（Run 的結果：係數未取整數）</source>
        <translation>Output (Run’s result: coefficients not rounded)</translation>
    </message>
    <message>
        <source>重建</source>
        <translation>Rebuilt</translation>
    </message>
    <message>
        <source>%1 解碼（保留 %2 個係數，取整數）</source>
        <translation>%1 decoded (%2 coefficients kept, rounded)</translation>
    </message>
    <message>
        <source>差</source>
        <translation>Difference</translation>
    </message>
    <message>
        <source>差異（中灰 + 4 × 差）</source>
        <translation>Difference (mid-gray + 4 × difference)</translation>
    </message>
    <message>
        <source>計算中…</source>
        <translation>computing…</translation>
    </message>
    <message>
        <source>碼（保留的係數取整數）</source>
        <translation>Code (kept coefficients rounded)</translation>
    </message>
    <message>
        <source>碼（量化索引 × 步長）</source>
        <translation>Code (quantiser index × step)</translation>
    </message>
    <message>
        <source>bits/pixel</source>
        <translation>bits/pixel</translation>
    </message>
    <message>
        <source>non-zero symbols / block</source>
        <translation>non-zero symbols / block</translation>
    </message>
    <message>
        <source>MSE / PSNR of the decoded symbols</source>
        <translation>MSE / PSNR of the decoded symbols</translation>
    </message>
    <message>
        <source>Run (unrounded)</source>
        <translation>Run (unrounded)</translation>
    </message>
    <message>
        <source>%1×%1 的碼（保留的係數取整數）</source>
        <translation>Code of %1×%1 (kept coefficients rounded)</translation>
    </message>
    <message>
        <source>整塊區域 %1×%2，%3 塊</source>
        <translation>whole blocks %1×%2, %3 blocks</translation>
    </message>
    <message>
        <source>%1：%2 %3&#x3000;%4 %5&#x3000;%6（%7）= %8 / %9 dB</source>
        <translation>%1: %2 %3   %4 %5   %6 (%7) = %8 / %9 dB</translation>
    </message>
    <message>
        <source>（%1：%2）</source>
        <translation> (%1: %2)</translation>
    </message>
    <message>
        <source>%1，%2：MSE=%3&#x3000;PSNR=%4 dB</source>
        <translation>%1, %2: MSE=%3   PSNR=%4 dB</translation>
    </message>
    <message>
        <source>%1，全範圍 %2×%3%4：</source>
        <translation>%1, whole window %2×%3%4: </translation>
    </message>
    <message>
        <source>（含不完整區塊）</source>
        <translation> (partial blocks included)</translation>
    </message>
    <message>
        <source>SUM ERROR=%1&#x3000;PSNR=%2&#x3000;SNR=%3</source>
        <translation>SUM ERROR=%1   PSNR=%2   SNR=%3</translation>
    </message>
    <message>
        <source>%1（%2）</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>（log10: SING error）</source>
        <translation> (log10: SING error)</translation>
    </message>
    <message>
        <source>白 = 無差異，紅 = 輸出比輸入亮，藍 = 輸出比輸入暗；差 ±%1 以上為最深的顏色。</source>
        <translation>White = no difference, red = output brighter than input, blue = output darker than input; a difference of ±%1 or more is the deepest colour.</translation>
    </message>
    <message>
        <source>中灰 = 無差異，較亮 = 輸出比輸入亮，較暗 = 輸出比輸入暗；差 ±%1 以上截為白或黑。</source>
        <translation>Mid-gray = no difference, lighter = output brighter than input, darker = output darker than input; a difference of ±%1 or more is clipped to white or black.</translation>
    </message>
    <message>
        <source>黑 = 無誤差，經紅、黃到白 = 五種轉換（N=%2）中最大的絕對誤差 %1。</source>
        <translation>Black = no error, through red and yellow to white = the largest absolute error of the five transforms (N=%2), %1.</translation>
    </message>
    <message>
        <source>黑 = 無誤差，經紅、黃到白 = 本圖最大的絕對誤差 %1。</source>
        <translation>Black = no error, through red and yellow to white = the largest absolute error of this picture, %1.</translation>
    </message>
    <message>
        <source>每個 8×8 區塊顯示它的 64 個係數：亮度 = log(1+|c|) / log(1+2040)，左上角是直流係數。</source>
        <translation>Each 8×8 block shows its 64 coefficients: brightness = log(1+|c|) / log(1+2040); the top-left one is the DC coefficient.</translation>
    </message>
    <message>
        <source>&#x3000;虛部 %1</source>
        <translation>   imaginary %1</translation>
    </message>
    <message>
        <source>%1&#x3000;區塊 (%2, %3)&#x3000;係數 [%4][%5] = %6</source>
        <translation>%1   block (%2, %3)   coefficient [%4][%5] = %6</translation>
    </message>
    <message>
        <source>%1 係數（對數幅度）</source>
        <translation>%1 coefficients (log magnitude)</translation>
    </message>
    <message>
        <source>第 s 欄、第 t 列的小圖是係數 [s][t] 單獨為 1 時反轉換的結果（灰 = 0，白 = 正，黑 = 負），依核心矩陣的列序排列。</source>
        <translation>The small picture in column s, row t is the inverse transform of coefficient [s][t] alone set to 1 (gray = 0, white = positive, black = negative), in the row order of the kernel matrix.</translation>
    </message>
    <message>
        <source>DFT 實部</source>
        <translation>DFT real part</translation>
    </message>
    <message>
        <source>%1&#x3000;%2=%3：所占 %4%，剩餘 %5%（%6 塊平均）</source>
        <translation>%1   %2=%3: share %4%, left over %5% (mean of %6 blocks)</translation>
    </message>
    <message>
        <source>JPEG 品質 %1</source>
        <translation>JPEG quality %1</translation>
    </message>
    <message>
        <source>%1&#x3000;%2
%3：%4 %5，%6 %7
%8 = %9 / %10 dB（整塊區域）</source>
        <translation>%1   %2
%3: %4 %5, %6 %7
%8 = %9 / %10 dB (whole blocks)</translation>
    </message>
    <message>
        <source>
%1：SUM ERROR=%2&#x3000;PSNR=%3&#x3000;SNR=%4</source>
        <translation>
%1: SUM ERROR=%2   PSNR=%3   SNR=%4</translation>
    </message>
    <message>
        <source>DCT 用 JPEG 亮度量化表</source>
        <translation>DCT with the JPEG luminance table</translation>
    </message>
    <message>
        <source>係數 [%1][%2]</source>
        <translation>coefficient [%1][%2]</translation>
    </message>
    <message>
        <source>x=%1 y=%2&#x3000;區塊 (%3, %4)%5&#x3000;輸入=%6&#x3000;輸出=%7&#x3000;差=%8</source>
        <translation>x=%1 y=%2   block (%3, %4)%5   input=%6   output=%7   difference=%8</translation>
    </message>
    <message>
        <source>（不完整區塊，不轉換）</source>
        <translation> (partial block, not transformed)</translation>
    </message>
    <message>
        <source>每格放大的倍數。格子放得下三位數時，格內寫出灰階值（差異圖寫出差值，取整數）。在這裡或差異圖、係數圖的輸入上點一下，放大就以該點為中心。</source>
        <translation>How many times each pixel is enlarged. When a cell can hold three digits it shows its gray level (the difference picture its difference, rounded). Click here or on the input of the difference or coefficient view to centre the loupe there.</translation>
    </message>
    <message>
        <source>每格放大的倍數。格子放得下數字時，格內寫出係數值（取整數；DFT 寫出 |c|）；游標所在的係數完整數值在下方狀態列。</source>
        <translation>How many times each coefficient is enlarged. When a cell can hold the number it shows the coefficient (rounded; for the DFT |c|); the full value under the cursor is in the status line below.</translation>
    </message>
    <message>
        <source>放大置中於 x=%1 y=%2</source>
        <translation>Loupe centred on x=%1 y=%2</translation>
    </message>
    <message>
        <source>在「%1」點選，已切換到「%2」並置中於 x=%3 y=%4</source>
        <translation>Clicked in “%1”: switched to “%2”, centred on x=%3 y=%4</translation>
    </message>
    <message>
        <source>主視窗的設定</source>
        <translation>main window’s setting</translation>
    </message>
    <message>
        <source>碼的位元率（bits/pixel）</source>
        <translation>Rate of the code (bits/pixel)</translation>
    </message>
    <message>
        <source>PSNR of the decoded symbols（dB）</source>
        <translation>PSNR of the decoded symbols (dB)</translation>
    </message>
    <message>
        <source>能量比例（%）</source>
        <translation>Share of the energy (%)</translation>
    </message>
    <message>
        <source>剩餘能量（%，對數軸）</source>
        <translation>Energy left over (%, log axis)</translation>
    </message>
    <message>
        <source>N（每塊保留左上 N×N 個係數）</source>
        <translation>N (each block keeps its top-left N×N coefficients)</translation>
    </message>
    <message>
        <source>K（每塊保留最大的 K 個係數）</source>
        <translation>K (each block keeps its K largest coefficients)</translation>
    </message>
    <message>
        <source>率失真：PSNR 對位元率</source>
        <translation>Rate–distortion: PSNR against rate</translation>
    </message>
    <message>
        <source>能量集中：保留的係數所占能量</source>
        <translation>Energy compaction: energy in the kept coefficients</translation>
    </message>
    <message>
        <source>能量集中：留在其餘係數的能量</source>
        <translation>Energy compaction: energy left in the other coefficients</translation>
    </message>
    <message>
        <source>畫在上緣的箭頭：PSNR 超過 100 dB（解碼與輸入只差捨入誤差或完全相同），在圖表刻度之外；游標移到箭頭上可看實際數值。</source>
        <translation>Arrows on the top edge: PSNR above 100 dB (the decode differs from the input only by rounding, or not at all), beyond the chart’s scale; hover an arrow for its value.</translation>
    </message>
    <message>
        <source>（超出刻度：畫成上緣的箭頭）</source>
        <translation>(beyond the scale: drawn as an arrow on the top edge)</translation>
    </message>
    <message>
        <source>剩餘能量為 0 的點（保留了全部係數）不在對數軸上，沒有畫出。</source>
        <translation>Points with no energy left over (all coefficients kept) lie off the log axis and are not drawn.</translation>
    </message>
    <message>
        <source>能量比例沒有定義：</source>
        <translation>The energy share is not defined: </translation>
    </message>
</context>
</TS>
