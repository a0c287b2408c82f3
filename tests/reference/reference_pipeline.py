# A second, independent reading of the program's arithmetic in plain Python (whose floats are IEEE
# doubles): Pillow decodes the picture, then gray conversion, the kernels, the ordered block sums
# (block_reading.py) and the error figures. For one transform it writes the output matrices as
# blocklab-cli --matrix does and the log lines blocklab-cli run prints, so that a test can compare
# the two byte for byte. Each block is transformed once and read for every output:
#   OUT_DIR/transform.txt, .log       Run's coefficients (mode 0)
#   OUT_DIR/transform-plus.txt, .log  the same with PLUS (each coefficient clamped to 0..255)
#   OUT_DIR/roundtrip.txt, .log       the top-left N x N kept and rebuilt (mode 1); PLUS changes
#                                     nothing there
# Usage: reference_pipeline.py PICTURE KIND(0-4) N OUT_DIR
import sys, math, os
sys.dont_write_bytecode = True  # no __pycache__ beside the sources
from block_reading import Kernel, load_gray, forward_block, inverse_block, clamp, real_text
path, kind, N, out_dir = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
inp, W, H = load_gray(path)
kern = Kernel(kind)
outputs = {name: [[0.0]*H for x in range(W)] for name in ('transform', 'transform-plus', 'roundtrip')}
coefficients, coefficients_plus = outputs['transform'], outputs['transform-plus']
rebuilt = outputs['roundtrip']
for q in range(W//8):
    for r in range(H//8):
        x0, y0 = 8*q, 8*r
        Cm = forward_block(kern, inp, x0, y0)
        for s in range(8):
            for t in range(8):
                if kind != 0:
                    c = Cm[s][t]
                    coefficients[x0+s][y0+t] = float(int(c))
                    coefficients_plus[x0+s][y0+t] = float(int(clamp(c)))
                else:
                    coefficients[x0+s][y0+t] = coefficients_plus[x0+s][y0+t] = clamp(Cm[s][t].re)
        zero = 0.0 if kind != 0 else (0.0, 0.0)
        kept = [[(Cm[s][t] if kind != 0 else (Cm[s][t].re, Cm[s][t].im)) if s < N and t < N else zero
                 for t in range(8)] for s in range(8)]
        v = inverse_block(kern, kept)
        for s in range(8):
            for t in range(8):
                rebuilt[x0+s][y0+t] = clamp(v[s][t])

names = ["DFT", "DHT", "DCT", "Walsh", "Hadamand"]
for name, out in outputs.items():
    with open(os.path.join(out_dir, name + '.txt'), 'w') as f:
        for y in range(H):
            f.write(' '.join('%.17g' % out[x][y] for x in range(W)) + '\n')
    # the error figures, summed in the program's order
    total = power = sq = 0.0
    for x in range(W):
        for y in range(H):
            total = total + inp[x][y]; power = power + out[x][y]*out[x][y]
            d = inp[x][y] - out[x][y]; sq = sq + d*d
    mse = sq/(W*H); power = power/(W*H); power = power*0.0000152587890625
    snr = 10*math.log10(power/mse) if power > 0 else -math.inf
    lines = ["開檔完成", "灰階運算完成,載入矩陣!!", names[kind] + "運算完成",
             "SUM ERROR=", real_text(sq/total), "PSNR=", real_text(10*math.log10(65535/mse)),
             "SNR=", real_text(snr)]
    with open(os.path.join(out_dir, name + '.log'), 'w', encoding='utf-8') as f:
        f.write(''.join(line + '\n' for line in lines))
