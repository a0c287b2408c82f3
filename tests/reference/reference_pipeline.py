# A second, independent reading of the program's arithmetic in plain Python (whose floats are IEEE
# doubles): Pillow decodes the picture, then gray conversion, the kernels, the ordered block sums
# and the error figures. Writes the output matrix as blocklab-cli --matrix does and prints the
# log lines blocklab-cli run prints, so a test can compare the two byte for byte.
# Usage: reference_pipeline.py PICTURE KIND(0-4) MODE(0|1) N plus|no MATRIX_FILE
import sys, math
from PIL import Image
path, kind, mode, N = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
plus = len(sys.argv) > 5 and sys.argv[5] == 'plus'
im = Image.open(path).convert('RGB')
W, H = im.size
W, H = min(W, 400), min(H, 300)
px = im.load()
inp = [[(77*px[x,y][0] + 151*px[x,y][1] + 28*px[x,y][2]) * 0.00390625 for y in range(H)] for x in range(W)]
out = [[0.0]*H for x in range(W)]
class C:
    __slots__=('re','im')
    def __init__(s, re, im=0.0): s.re=re; s.im=im
def cadd(a,b): return C(a.re+b.re, a.im+b.im)
def cmul(a,b): return C(a.re*b.re - a.im*b.im, a.re*b.im + a.im*b.re)
def cmulr(a,r): return C(a.re*r, a.im*r)
def cdiv(a,b):
    if abs(b.re) > abs(b.im):
        r = b.im/b.re; d = (r*r+1.0)*b.re
        return C((a.re + a.im*r)/d, (a.im - a.re*r)/d)
    r = b.re/b.im; d = (r*r+1.0)*b.im
    return C((a.re*r + a.im)/d, (a.im*r - a.re)/d)
def cexp(z):
    m = math.exp(z.re); return C(m*math.cos(z.im), m*math.sin(z.im))
K = [[0.0]*8 for _ in range(8)]
F = [[C(0.0)]*8 for _ in range(8)]; I = [[C(0.0)]*8 for _ in range(8)]
Wt = [[1,1,1,1,1,1,1,1],[1,1,1,1,-1,-1,-1,-1],[1,1,-1,-1,-1,-1,1,1],[1,1,-1,-1,1,1,-1,-1],[1,-1,-1,1,1,-1,-1,1],[1,-1,-1,1,-1,1,1,-1],[1,-1,1,-1,-1,1,-1,1],[1,-1,1,-1,1,-1,1,-1]]
Ht = [[1.0 if bin(r&c).count('1')%2==0 else -1.0 for c in range(8)] for r in range(8)]
for s in range(8):
    for t in range(8):
        th = float(s)*6.283185308*float(t)*0.125
        if kind == 0:
            F[s][t] = cdiv(cexp(cmulr(C(0.0,-1.0), th)), C(math.sqrt(8.0), 0.0))
            I[s][t] = cdiv(cexp(cmulr(C(0.0,1.0), th)), C(math.sqrt(8.0), 0.0))
            K[s][t] = 0.0
        elif kind == 1: K[s][t] = (math.cos(th)+math.sin(th))/math.sqrt(8.0)
        elif kind == 2:
            c = 1.0/math.sqrt(2.0) if s == 0 else 1.0
            ph = (float(t)+0.5)*3.141592654*float(s)*0.125
            K[s][t] = math.sqrt(0.25)*math.cos(ph)*c
        elif kind == 3: K[s][t] = float(Wt[s][t])/math.sqrt(8.0)
        else: K[s][t] = Ht[s][t]/(2.0*math.sqrt(2.0))
def clamp(v):
    if v > 255.0: v = 255.0
    if not (v >= 0.0): v = 0.0
    return v
for q in range(W//8):
    for r in range(H//8):
        x0, y0 = 8*q, 8*r
        if kind != 0:
            Wm = [[0.0]*8 for _ in range(8)]; Cm = [[0.0]*8 for _ in range(8)]
            for s in range(8):
                for t in range(8):
                    acc = 0.0
                    for k in range(8): acc = acc + K[s][k]*inp[x0+k][y0+t]
                    Wm[s][t] = acc
            for s in range(8):
                for t in range(8):
                    c = 0.0
                    for k in range(8): c = c + Wm[s][k]*K[t][k]
                    Cm[s][t] = c
                    if mode == 0:
                        if plus: c = clamp(c)
                        out[x0+s][y0+t] = float(int(c))
            for s in range(8):
                for t in range(8):
                    if s >= N or t >= N: Cm[s][t] = 0.0
            if mode == 1:
                for s in range(8):
                    for t in range(8):
                        acc = 0.0
                        for k in range(8): acc = acc + K[k][s]*Cm[k][t]
                        Wm[s][t] = acc
                for s in range(8):
                    for t in range(8):
                        v = 0.0
                        for k in range(8): v = v + Wm[s][k]*K[k][t]
                        out[x0+s][y0+t] = clamp(v)
        else:
            Wm = [[None]*8 for _ in range(8)]; Cm = [[None]*8 for _ in range(8)]
            for s in range(8):
                for t in range(8):
                    acc = C(0.0)
                    for k in range(8): acc = cadd(acc, cmulr(F[s][k], inp[x0+k][y0+t]))
                    Wm[s][t] = acc
            for s in range(8):
                for t in range(8):
                    z = C(0.0)
                    for k in range(8): z = cadd(z, cmul(Wm[s][k], F[t][k]))
                    Cm[s][t] = z
                    if mode == 0: out[x0+s][y0+t] = clamp(z.re)
            for s in range(8):
                for t in range(8):
                    if s >= N or t >= N: Cm[s][t] = C(0.0, 0.0)
            if mode == 1:
                for s in range(8):
                    for t in range(8):
                        acc = C(0.0)
                        for k in range(8): acc = cadd(acc, cmul(I[k][s], Cm[k][t]))
                        Wm[s][t] = acc
                for s in range(8):
                    for t in range(8):
                        z = C(0.0)
                        for k in range(8): z = cadd(z, cmul(Wm[s][k], I[t][k]))
                        out[x0+s][y0+t] = clamp(z.re)
with open(sys.argv[6] if len(sys.argv) > 6 else '/tmp/ref/out.txt', 'w') as f:
    for y in range(H):
        f.write(' '.join('%.17g' % out[x][y] for x in range(W)) + '\n')
# analysis, and the log's 15-digit number format
def real_text(v):
    if v == 0: return "0"
    if math.isinf(v): return "INF" if v > 0 else "-INF"
    mant, exp = ('%.14e' % abs(v)).split('e')
    digits = (mant[0] + mant[2:]).rstrip('0') or '0'
    e = int(exp)
    sign = '-' if v < 0 else ''
    if -4 <= e < 15:
        if e < 0: return sign + '0.' + '0' * (-e - 1) + digits
        whole = e + 1
        if len(digits) <= whole: return sign + digits + '0' * (whole - len(digits))
        return sign + digits[:whole] + '.' + digits[whole:]
    return sign + digits[0] + ('.' + digits[1:] if len(digits) > 1 else '') + 'E' + str(e)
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
