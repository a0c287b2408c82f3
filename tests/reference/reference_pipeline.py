# A second, independent reading of the program's arithmetic in plain Python (whose floats are IEEE
# doubles): Pillow decodes the picture, then gray conversion, the kernels, the ordered block sums
# (block_reading.py) and the error figures. Writes the output matrix as blocklab-cli --matrix does
# and prints the log lines blocklab-cli run prints, so a test can compare the two byte for byte.
# Usage: reference_pipeline.py PICTURE KIND(0-4) MODE(0|1) N plus|no MATRIX_FILE
import sys, math
sys.dont_write_bytecode = True  # no __pycache__ beside the sources
from block_reading import Kernel, load_gray, forward_block, inverse_block, clamp, real_text
path, kind, mode, N = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
plus = len(sys.argv) > 5 and sys.argv[5] == 'plus'
inp, W, H = load_gray(path)
out = [[0.0]*H for x in range(W)]
kern = Kernel(kind)
for q in range(W//8):
    for r in range(H//8):
        x0, y0 = 8*q, 8*r
        Cm = forward_block(kern, inp, x0, y0)
        if mode == 0:
            for s in range(8):
                for t in range(8):
                    if kind != 0:
                        c = Cm[s][t]
                        if plus: c = clamp(c)
                        out[x0+s][y0+t] = float(int(c))
                    else:
                        out[x0+s][y0+t] = clamp(Cm[s][t].re)
        else:
            if kind == 0:
                Cm = [[(z.re, z.im) for z in row] for row in Cm]
            for s in range(8):
                for t in range(8):
                    if s >= N or t >= N: Cm[s][t] = 0.0 if kind != 0 else (0.0, 0.0)
            v = inverse_block(kern, Cm)
            for s in range(8):
                for t in range(8):
                    out[x0+s][y0+t] = clamp(v[s][t])
with open(sys.argv[6] if len(sys.argv) > 6 else '/tmp/ref/out.txt', 'w') as f:
    for y in range(H):
        f.write(' '.join('%.17g' % out[x][y] for x in range(W)) + '\n')
# analysis
total = power = sq = 0.0
for x in range(W):
    for y in range(H):
        total = total + inp[x][y]; power = power + out[x][y]*out[x][y]
        d = inp[x][y] - out[x][y]; sq = sq + d*d
mse = sq/(W*H); power = power/(W*H); power = power*0.0000152587890625
names = ["DFT", "DHT", "DCT", "Walsh", "Hadamand"]
print("開檔完成")
print("灰階運算完成,載入矩陣!!")
print(names[kind] + "運算完成")
snr = 10*math.log10(power/mse) if power > 0 else -math.inf
for line in ["SUM ERROR=", real_text(sq/total), "PSNR=", real_text(10*math.log10(65535/mse)), "SNR=", real_text(snr)]:
    print(line)
