# The arithmetic that reference_pipeline.py and reference_study.py share, read independently of
# the program in plain Python (whose floats are IEEE doubles): Pillow decodes the picture, then
# the gray conversion, the kernels and the ordered block sums. Every sum runs in the program's
# order, so coefficients and outputs agree bit for bit.
import math
from PIL import Image

KIND_NAMES = ["dft", "dht", "dct", "walsh", "hadamard"]


def load_gray(path, full_size=False):
    """The gray matrix as inp[x][y] (the top-left 400 x 300 unless full_size), with W and H."""
    im = Image.open(path).convert('RGB')
    W, H = im.size
    if not full_size:
        W, H = min(W, 400), min(H, 300)
    px = im.load()
    inp = [[(77*px[x,y][0] + 151*px[x,y][1] + 28*px[x,y][2]) * 0.00390625 for y in range(H)]
           for x in range(W)]
    return inp, W, H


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


class Kernel:
    """A kind's kernels: K (real kinds), or F and I, the DFT's forward and inverse."""
    def __init__(self, kind):
        self.kind = kind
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
        self.K, self.F, self.I = K, F, I
        # the DFT's kernels as (re, im) pairs, for the inverse's inlined sums
        self.Ip = [[(I[s][t].re, I[s][t].im) for t in range(8)] for s in range(8)]


def clamp(v):
    if v > 255.0: v = 255.0
    if not (v >= 0.0): v = 0.0
    return v


def forward_block(kern, inp, x0, y0):
    """Coefficients Cm[s][t] of the block at (x0, y0), s along x: floats, or C for the DFT."""
    if kern.kind != 0:
        K = kern.K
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
        return Cm
    F = kern.F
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
    return Cm


def inverse_block(kern, Cm):
    """The inverse sums of Cm (floats, or for the DFT (re, im) pairs): v[s][t] before clamping,
    the DFT's real part."""
    if kern.kind != 0:
        K = kern.K
        Wm = [[0.0]*8 for _ in range(8)]; out = [[0.0]*8 for _ in range(8)]
        for s in range(8):
            for t in range(8):
                acc = 0.0
                for k in range(8): acc = acc + K[k][s]*Cm[k][t]
                Wm[s][t] = acc
        for s in range(8):
            for t in range(8):
                v = 0.0
                for k in range(8): v = v + Wm[s][k]*K[k][t]
                out[s][t] = v
        return out
    # cadd(acc, cmul(a, b)) with the products written out, in the same order
    I = kern.Ip
    Wm = [[None]*8 for _ in range(8)]; out = [[0.0]*8 for _ in range(8)]
    for s in range(8):
        for t in range(8):
            ar = ai = 0.0
            for k in range(8):
                fr, fi = I[k][s]; cr, ci = Cm[k][t]
                ar = ar + (fr*cr - fi*ci); ai = ai + (fr*ci + fi*cr)
            Wm[s][t] = (ar, ai)
    for s in range(8):
        for t in range(8):
            zr = 0.0
            for k in range(8):
                wr, wi = Wm[s][k]; fr, fi = I[t][k]
                zr = zr + (wr*fr - wi*fi)
            out[s][t] = zr
    return out


def real_text(v):
    """The log's 15-digit number format."""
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
