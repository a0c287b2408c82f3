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
    <message>
        <source>Presentation size: every length of both windows times F (such as 1.5 or 2 for a projector, from %1 to %2), as the environment variable QT_SCALE_FACTOR=F does. --scale wins over QT_SCALE_FACTOR, and either over the presentation size chosen in 研究視窗.</source>
        <translation>Presentation size: every length of both windows times F (such as 1.5 or 2 for a projector, from %1 to %2), as the environment variable QT_SCALE_FACTOR=F does. --scale wins over QT_SCALE_FACTOR, and either over the presentation size chosen in the Study window.</translation>
    </message>
    <message>
        <source>Keys of 研究視窗:</source>
        <translation>Keys of the Study window:</translation>
    </message>
    <message>
        <source>show the view of that tab, counted from the left</source>
        <translation>show the view of that tab, counted from the left</translation>
    </message>
    <message>
        <source>the next view, round</source>
        <translation>the next view, round</translation>
    </message>
    <message>
        <source>the previous view, round</source>
        <translation>the previous view, round</translation>
    </message>
    <message>
        <source>save figure set (儲存整套圖…): every view&apos;s exports into one folder</source>
        <translation>save every view&apos;s exports into one folder (Save figure set…)</translation>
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
        <translation>&quot;Transform&quot; mode: the output holds coefficients, not a rebuilt picture</translation>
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
        <translation>Output (Run&apos;s result: coefficients not rounded)</translation>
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
        <translation>Clicked in &quot;%1&quot;: switched to &quot;%2&quot;, centred on x=%3 y=%4</translation>
    </message>
    <message>
        <source>主視窗的設定</source>
        <translation>main window&apos;s setting</translation>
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
        <translation>Arrows on the top edge: PSNR above 100 dB (the decode differs from the input only by rounding, or not at all), beyond the chart&apos;s scale; hover an arrow for its value.</translation>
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
    <message>
        <source>儲存整套圖…</source>
        <translation>Save figure set…</translation>
    </message>
    <message>
        <source>把每個畫面的 PNG、SVG、CSV 存進一個資料夾，檔名固定，可重複覆寫（%1）</source>
        <translation>Write every view&apos;s PNG, SVG and CSV into one folder, under fixed names that a new set overwrites (%1)</translation>
    </message>
    <message>
        <source>儲存整套圖到資料夾</source>
        <translation>Save the figure set into a folder</translation>
    </message>
    <message>
        <source>已寫入 %1 個檔案至 %2</source>
        <translation>Wrote %1 files to %2</translation>
    </message>
    <message>
        <source>；%1 個檔案無法寫入，第一個：%2</source>
        <translation>; %1 files could not be written, the first: %2</translation>
    </message>
    <message>
        <source>簡報大小</source>
        <translation>Presentation size</translation>
    </message>
    <message>
        <source>放大兩個視窗的字與圖，讓教室後排也看得清楚；下次啟動時生效</source>
        <translation>Enlarges the text and pictures of both windows so that the back of a room can read them; takes effect at the next start</translation>
    </message>
    <message>
        <source>簡報大小 %1 %：下次啟動時生效</source>
        <translation>Presentation size %1 %: takes effect at the next start</translation>
    </message>
    <message>
        <source>編碼</source>
        <translation>Coding</translation>
    </message>
    <message>
        <source>轉換</source>
        <translation>Transform</translation>
    </message>
    <message>
        <source>主視窗的轉換（%1）</source>
        <translation>main window&apos;s transform (%1)</translation>
    </message>
    <message>
        <source>遮罩（係數遮罩畫面的選擇）</source>
        <translation>Mask (as chosen in the coefficient mask view)</translation>
    </message>
    <message>
        <source>均勻量化（步長 Δ）</source>
        <translation>Uniform quantiser (step Δ)</translation>
    </message>
    <message>
        <source>JPEG 量化表（品質）</source>
        <translation>JPEG quantisation table (quality)</translation>
    </message>
    <message>
        <source>差異（中灰 + %1 × 差）</source>
        <translation>Difference (mid-gray + %1 × difference)</translation>
    </message>
    <message>
        <source>量化步長表</source>
        <translation>Quantiser steps</translation>
    </message>
    <message>
        <source>各位置被保留的區塊（%）</source>
        <translation>Blocks keeping each position (%)</translation>
    </message>
    <message>
        <source>區塊 (%1, %2) 送出的符號</source>
        <translation>Symbols sent for block (%1, %2)</translation>
    </message>
    <message>
        <source>區塊 (%1, %2) 解碼的係數</source>
        <translation>Decoded coefficients of block (%1, %2)</translation>
    </message>
    <message>
        <source>（DFT：上為實部，下為虛部）</source>
        <translation>(DFT: real part above, imaginary part below)</translation>
    </message>
    <message>
        <source>游標移到圖上，表格就顯示那個區塊的符號與解碼值。</source>
        <translation>Move the cursor over the picture to see that block&apos;s symbols and decoded values in the tables.</translation>
    </message>
    <message>
        <source>x=%1 y=%2&#x3000;區塊 (%3, %4)：%5 個不為 0 的符號</source>
        <translation>x=%1 y=%2   block (%3, %4): %5 non-zero symbols</translation>
    </message>
    <message>
        <source>JPEG 亮度量化表是為 DCT 係數訂的，%1 的係數沒有這張表：請選 DCT，或改用均勻量化。</source>
        <translation>The JPEG luminance table is made for DCT coefficients and has none for %1&apos;s: choose the DCT, or the uniform quantiser.</translation>
    </message>
    <message>
        <source>五種比較</source>
        <translation>Five compared</translation>
    </message>
    <message>
        <source>比較</source>
        <translation>Compare</translation>
    </message>
    <message>
        <source>同 N（左上 N×N）</source>
        <translation>Same N (top-left N×N)</translation>
    </message>
    <message>
        <source>同位元率</source>
        <translation>Same rate</translation>
    </message>
    <message>
        <source>係數平均</source>
        <translation>Mean coefficients</translation>
    </message>
    <message>
        <source>主視窗數字</source>
        <translation>Main window figures</translation>
    </message>
    <message>
        <source>保留最大 K 個</source>
        <translation>Keep the K largest</translation>
    </message>
    <message>
        <source>目標位元率</source>
        <translation>Target rate</translation>
    </message>
    <message>
        <source>五種轉換，同 N = %1：每塊保留左上 %1×%1 個係數（取整數）</source>
        <translation>Five transforms, same N = %1: each block keeps its top-left %1×%1 coefficients (rounded)</translation>
    </message>
    <message>
        <source>各位置係數的平均絕對值：%1 個整塊（DFT 取模）</source>
        <translation>Mean absolute coefficient at each position over %1 whole blocks (DFT: modulus)</translation>
    </message>
    <message>
        <source>主視窗的數字：五種轉換，轉換加反轉換，N = %1</source>
        <translation>Main window figures: five transforms, round trip, N = %1</translation>
    </message>
    <message>
        <source>|誤差|</source>
        <translation>|error|</translation>
    </message>
    <message>
        <source>K = %1</source>
        <translation>K = %1</translation>
    </message>
    <message>
        <source>Δ = %1</source>
        <translation>Δ = %1</translation>
    </message>
    <message>
        <source>沒有可用的設定</source>
        <translation>no setting available</translation>
    </message>
    <message>
        <source>|誤差| 五圖共用一條刻度：黑 = 0，白 = 五種中最大的 |誤差| %1 灰階；完整區塊之外沒有編碼，不畫也不算。位元率與 PSNR 是碼（保留的係數取整數或量化）在整塊區域 %2×%3 上的數字。</source>
        <translation>The five |error| pictures share one scale: black = 0, white = the largest |error| of the five, %1 gray levels; outside whole blocks nothing is coded, drawn or counted. Rate and PSNR are those of the code (kept coefficients rounded or quantised) over the whole blocks, %2×%3.</translation>
    </message>
    <message>
        <source>每格是該位置係數的絕對值在所有整塊上的平均（s 向右 = 水平頻率，t 向下 = 垂直頻率，左上是直流）；五圖共用一條對數色階，從 %1 到 %2，更小的平均畫成最暗的顏色。把游標移到格子上可看數值。</source>
        <translation>Each cell is the mean absolute coefficient at its position over all whole blocks (s to the right = horizontal frequency, t down = vertical frequency, DC at the top left); the five pictures share one log colour scale from %1 to %2, and smaller means take the darkest colour. Hover a cell for its value.</translation>
    </message>
    <message>
        <source>直流平均 %1</source>
        <translation>mean DC %1</translation>
    </message>
    <message>
        <source>%1&#x3000;係數 [%2][%3]&#x3000;平均 |c| = %4</source>
        <translation>%1   coefficient [%2][%3]   mean |c| = %4</translation>
    </message>
    <message>
        <source>PSNR（主視窗）</source>
        <translation>PSNR (main window)</translation>
    </message>
    <message>
        <source>整塊 MSE</source>
        <translation>Whole-block MSE</translation>
    </message>
    <message>
        <source>整塊 PSNR（dB）</source>
        <translation>Whole-block PSNR (dB)</translation>
    </message>
    <message>
        <source>未編碼格子占的誤差</source>
        <translation>Error from the uncoded cells</translation>
    </message>
    <message>
        <source>主視窗（Analyse，全範圍 %1×%2）</source>
        <translation>Main window (Analyse, whole %1×%2)</translation>
    </message>
    <message>
        <source>只算整塊 %1×%2</source>
        <translation>Whole blocks only, %1×%2</translation>
    </message>
    <message>
        <source>為什麼不同：主視窗的 SUM ERROR、PSNR、SNR 算的是整個 %1×%2，%3不屬於任何完整的 8×8 區塊，Run 從不寫入，Output_Matrix 在那裡%4，所以這些格子的誤差對每種轉換、每個 N 都一樣，主視窗的 PSNR 不會超過 %5 dB；整塊的數字只算編碼過的區塊（峰值 255²，主視窗用 65535）。</source>
        <translation>Why they differ: the main window&apos;s SUM ERROR, PSNR and SNR cover the whole %1×%2; %3 belong to no whole 8×8 block, Run never writes them and Output_Matrix there %4, so their error is the same for every transform and every N, and the main window&apos;s PSNR cannot exceed %5 dB. The whole-block figures count only the coded blocks (peak 255²; the main window uses 65535).</translation>
    </message>
    <message>
        <source>第 %1–%2 列</source>
        <translation>rows %1–%2</translation>
    </message>
    <message>
        <source>第 %1–%2 行</source>
        <translation>columns %1–%2</translation>
    </message>
    <message>
        <source>%1與%2</source>
        <translation>%1 and %2</translation>
    </message>
    <message>
        <source>是 0</source>
        <translation>is 0</translation>
    </message>
    <message>
        <source>留著先前的值</source>
        <translation>keeps its earlier values</translation>
    </message>
    <message>
        <source>為什麼幾乎相同：這張圖的寬和高都是 8 的倍數，每一格都在完整區塊裡，兩邊算的是同一個誤差；PSNR 只差峰值（主視窗用 65535，整塊用 255²，差 %1 dB）。</source>
        <translation>Why they nearly agree: this picture&apos;s width and height are multiples of 8, so every cell lies in a whole block and both sides measure the same error; the PSNRs differ only by their peak (65535 in the main window, 255² for whole blocks, %1 dB apart).</translation>
    </message>
    <message>
        <source>五種轉換，同位元率：各取位元率最接近 %1 bits/pixel 的設定，方法：%2</source>
        <translation>Five transforms, same rate: each at the setting whose rate is nearest %1 bits/pixel, method: %2</translation>
    </message>
    <message>
        <source>%1 bits/pixel</source>
        <translation>%1 bits/pixel</translation>
    </message>
    <message>
        <source>PSNR %1 dB</source>
        <translation>PSNR %1 dB</translation>
    </message>
    <message>
        <source>&#x3000;</source>
        <translation>   </translation>
    </message>
</context>
</TS>
