# A second, independent reading of the study's figures (blocklab-cli rd, compaction and code) in
# Python: the coefficients come from block_reading.py's ordered sums, bit for bit the program's, so
# that every symbol (which rounds at halves) agrees; then the coding by mask, threshold or
# quantiser, the rate, the distortion and the energy compaction are read from their rules here.
# It runs blocklab-cli on each picture, compares every figure of every row with its own, and
# checks, on its own figures alone, what a lesson leans on: keeping all 8 x 8 and a step of 1
# code the same, and no coding beats rounding to whole numbers.
#
# Usage: reference_study.py BLOCKLAB_CLI WORK_DIR PICTURE...
#   A PICTURE of the form "make:NAME" is drawn here into WORK_DIR (see made() below).
import csv, io, math, os, subprocess, sys
from collections import Counter
from PIL import Image
sys.dont_write_bytecode = True  # no __pycache__ beside the sources
from block_reading import KIND_NAMES, Kernel, load_gray, forward_block, inverse_block, clamp

# tolerances that only the order of a float sum can explain
RATE_ABS = 1e-9
MSE_REL = 1e-9
PSNR_ABS = 1e-9
SHARE_ABS = 1e-12

# ---------------------------------------------------------------------------------------------
# arithmetic with IEEE results where Python would raise

def div(a, b):
    if b != 0: return a / b
    if a != a or a == 0: return math.nan
    return math.copysign(math.inf, a) * math.copysign(1.0, b)

def log10(x):
    if x != x or x < 0: return math.nan
    if x == 0: return -math.inf
    return math.log10(x)

def rnd(v):
    """Nearest whole number, halves away from zero (as C's round, not Python's)."""
    a = abs(v)
    f = math.floor(a)
    if a - f >= 0.5: f += 1   # a - f is exact for every double
    f = int(f)
    return -f if v < 0 else f

# ---------------------------------------------------------------------------------------------
# positions: p = 8 s + t, s along x

def zigzag_rank():
    """rank[p]: the place of p in the JPEG zig-zag walk, row = t and column = s."""
    rank = [0] * 64
    n = 0
    for d in range(15):
        rows = range(d, -1, -1) if d % 2 == 0 else range(0, d + 1)
        for row in rows:
            col = d - row
            if row < 8 and col < 8:
                rank[8 * col + row] = n
                n += 1
    assert n == 64 and sorted(rank) == list(range(64))
    return rank

ZZ = zigzag_rank()
PARTNER = [8 * ((8 - p // 8) % 8) + (8 - p % 8) % 8 for p in range(64)]

def check_positions():
    # the walk's first steps as every JPEG reader knows them: (row, col) = (0,0) (0,1) (1,0) (2,0)
    # (1,1) (0,2) (0,3), and the last (7,7)
    first = sorted(range(64), key=lambda p: ZZ[p])
    as_row_col = [(p % 8, p // 8) for p in first]
    assert as_row_col[:7] == [(0,0), (0,1), (1,0), (2,0), (1,1), (0,2), (0,3)], as_row_col[:7]
    assert as_row_col[-1] == (7, 7)
    selfs = [p for p in range(64) if PARTNER[p] == p]
    assert selfs == [0, 4, 32, 36], selfs
    assert all(PARTNER[PARTNER[p]] == p for p in range(64))

# the luminance table, natural order [row][column], and its scaling at quality Q
JPEG_LUMA = [
    [16, 11, 10, 16, 24, 40, 51, 61],
    [12, 12, 14, 19, 26, 58, 60, 55],
    [14, 13, 16, 24, 40, 57, 69, 56],
    [14, 17, 22, 29, 51, 87, 80, 62],
    [18, 22, 37, 56, 68, 109, 103, 77],
    [24, 35, 55, 64, 81, 104, 113, 92],
    [49, 64, 78, 87, 103, 121, 120, 101],
    [72, 92, 95, 98, 112, 100, 103, 99]]

def jpeg_steps(quality):
    """steps[p] for p = 8 s + t: the scaled table's entry at row t, column s."""
    scale = 5000 // quality if quality < 50 else 200 - 2 * quality
    steps = [0] * 64
    for s in range(8):
        for t in range(8):
            steps[8 * s + t] = min(max((JPEG_LUMA[t][s] * scale + 50) // 100, 1), 255)
    return [float(d) for d in steps]

def check_jpeg_steps():
    assert jpeg_steps(50)[0] == 16 and jpeg_steps(50)[8] == 11 and jpeg_steps(50)[1] == 12
    assert jpeg_steps(100) == [1] * 64
    assert jpeg_steps(1)[8 * 7 + 7] == 255          # 99 * 5000 clamps
    assert jpeg_steps(10)[0] == 80                  # 16 * 500 / 100
    assert jpeg_steps(75)[0] == 8                   # (16 * 50 + 50) // 100

# ---------------------------------------------------------------------------------------------
# one picture

class Picture:
    def __init__(self, path):
        self.inp, self.W, self.H = load_gray(path)
        self.blocks = [(8 * q, 8 * r) for q in range(self.W // 8) for r in range(self.H // 8)]
        self.kernels = [Kernel(k) for k in range(5)]
        # coefficients per kind and block, as (re, im) by p (im 0.0 for the real kinds)
        self.coef = []
        for kern in self.kernels:
            per_block = []
            for x0, y0 in self.blocks:
                Cm = forward_block(kern, self.inp, x0, y0)
                if kern.kind == 0:
                    per_block.append([(Cm[p // 8][p % 8].re, Cm[p // 8][p % 8].im) for p in range(64)])
                else:
                    per_block.append([(Cm[p // 8][p % 8], 0.0) for p in range(64)])
            self.coef.append(per_block)
        self.cache = [dict() for _ in range(5)]

    # --- the output of a block from its decoded values ----------------------------------------
    def rebuild(self, kind, decoded):
        """decoded: 64 (re, im) pairs by p. The output block by [s][t] before and after clamping."""
        key = tuple(decoded)
        hit = self.cache[kind].get(key)
        if hit is not None: return hit
        if kind == 0:
            Cm = [[decoded[8 * s + t] for t in range(8)] for s in range(8)]
        else:
            Cm = [[decoded[8 * s + t][0] for t in range(8)] for s in range(8)]
        v = inverse_block(self.kernels[kind], Cm)
        out = [[clamp(v[s][t]) for t in range(8)] for s in range(8)]
        self.cache[kind][key] = v, out
        return v, out

    # --- coding ----------------------------------------------------------------------------
    def keep_set(self, kind, c, method, setting):
        if method == 'zonal':
            return [p // 8 < setting and p % 8 < setting for p in range(64)]
        if method == 'mask':
            return list(setting)
        K = setting
        m = [re * re + im * im for re, im in c]
        keep = [False] * 64
        if kind != 0:
            for p in sorted(range(64), key=lambda p: (-m[p], ZZ[p]))[:K]:
                keep[p] = True
            return keep
        units = []
        for p in range(64):
            q = PARTNER[p]
            if q == p: units.append([p])
            elif p < q: units.append([p, q])
        units.sort(key=lambda u: (-m[u[0]], min(ZZ[x] for x in u)))
        total = 0
        for u in units:
            if total + len(u) > K: break
            total += len(u)
            for x in u: keep[x] = True
        assert total <= K
        return keep

    def code_block(self, kind, c, method, setting, steps):
        """Symbols (64 (re, im) whole numbers) and decoded values (64 (re, im)) of one block.
        steps: None (mask or threshold), or 64 quantiser steps by p."""
        if steps is not None:
            keep = [True] * 64
        else:
            keep = self.keep_set(kind, c, method, setting)
        sym = [(0, 0)] * 64
        dec = [(0.0, 0.0)] * 64
        for p in range(64):
            if not keep[p]: continue
            q = PARTNER[p]
            if kind == 0 and q < p and keep[q]:
                dec[p] = (dec[q][0], -dec[q][1])
                continue
            re, im = c[p]
            if steps is None:
                sr, si = rnd(re), rnd(im) if kind == 0 else 0
                sym[p] = (sr, si)
                dec[p] = (float(sr), float(si))
            else:
                d = steps[p]
                sr, si = rnd(re / d), rnd(im / d) if kind == 0 else 0
                sym[p] = (sr, si)
                dec[p] = (float(sr) * d, float(si) * d)
        return sym, dec

    def code(self, kind, method, setting, steps=None):
        """Figures of one row: bits_per_pixel, nonzero_per_block, mse, psnr; with the symbols,
        the squared error before clamping (raw_sq), after it (sq) and of the coefficients
        (coef_sq)."""
        n = len(self.blocks)
        symbols = []
        sq = raw_sq = coef_sq = 0.0
        nonzero = 0
        for b, (x0, y0) in enumerate(self.blocks):
            c = self.coef[kind][b]
            sym, dec = self.code_block(kind, c, method, setting, steps)
            symbols.append(sym)
            nonzero += sum((sr != 0) + (si != 0) for sr, si in sym)
            for p in range(64):
                dr, di = c[p][0] - dec[p][0], c[p][1] - dec[p][1]
                coef_sq += dr * dr + di * di
            v, out = self.rebuild(kind, dec)
            for s in range(8):
                for t in range(8):
                    d = out[s][t] - self.inp[x0 + s][y0 + t]
                    sq += d * d
                    d = v[s][t] - self.inp[x0 + s][y0 + t]
                    raw_sq += d * d
        bits = 0.0
        parts = 2 if kind == 0 else 1
        for p in range(64):
            for part in range(parts):
                counts = Counter(sym[p][part] for sym in symbols)
                for k in counts.values():
                    f = k / n
                    bits -= f * math.log2(f)
        mse = div(sq, 64.0 * n)
        return {'bits_per_pixel': bits / 64.0, 'nonzero_per_block': div(nonzero, n),
                'mse': mse, 'psnr': 10.0 * log10(div(255.0 * 255.0, mse)), 'symbols': symbols,
                'sq': sq, 'raw_sq': raw_sq, 'coef_sq': coef_sq}

    def window(self, kind, N=None, keep=None):
        """The main window's figures of Run (transform and inverse, the N x N or the keep list
        of 64 kept, unrounded) over the whole extent, in reference_pipeline.py's order."""
        W, H = self.W, self.H
        if keep is None:
            keep = [p // 8 < N and p % 8 < N for p in range(64)]
        out = [[0.0] * H for _ in range(W)]
        for b, (x0, y0) in enumerate(self.blocks):
            dec = [self.coef[kind][b][p] if keep[p] else (0.0, 0.0) for p in range(64)]
            o = self.rebuild(kind, dec)[1]
            for s in range(8):
                for t in range(8):
                    out[x0 + s][y0 + t] = o[s][t]
        total = power = sq = 0.0
        for x in range(W):
            for y in range(H):
                total = total + self.inp[x][y]; power = power + out[x][y] * out[x][y]
                d = self.inp[x][y] - out[x][y]; sq = sq + d * d
        mse = sq / (W * H); power = power / (W * H); power = power * 0.0000152587890625
        snr = 10 * log10(div(power, mse)) if power > 0 else -math.inf
        return {'window_sum_error': div(sq, total), 'window_psnr': 10 * log10(div(65535, mse)),
                'window_snr': snr}

    def compaction(self, kind, measure, n):
        """(share, left) averaged over the blocks with energy; None when there are none."""
        shares = lefts = 0.0
        count = 0
        for c in self.coef[kind]:
            e = [re * re + im * im for re, im in c]
            total = sum(e)
            if total == 0: continue
            if measure == 'zonal':
                inside = sum(e[p] for p in range(64) if p // 8 < n and p % 8 < n)
                outside = sum(e[p] for p in range(64) if not (p // 8 < n and p % 8 < n))
            else:
                ordered = sorted(e, reverse=True)
                inside, outside = sum(ordered[:n]), sum(ordered[n:])
            shares += inside / total; lefts += outside / total
            count += 1
        if count == 0: return None
        return shares / count, lefts / count

# ---------------------------------------------------------------------------------------------
# what a lesson leans on, from the reference's own figures

def check_lesson(pic, name):
    """Keeping all 8 x 8 codes what a step of 1 codes. And no coding that decodes to whole
    numbers beats rounding every coefficient to a whole number: a kept coefficient is rounded as
    step 1 rounds it, a dropped one is off by all of itself, and a coarser whole-number grid is
    no nearer. The real kinds are orthonormal (to the ten digits of the kernels' pi), so the
    coefficients' error is the output's before clamping, and the output's PSNR before clamping
    never passes step 1's. The DFT's output is the real part, which can shed error, so for it
    the bound is on the coefficients. Clamping only brings an output nearer its input, which
    lies in 0..255; it can lift a coarse code's PSNR past step 1's (a black picture with a few
    bright cells does), so the PSNR after clamping has no such bound."""
    faults = []
    for kind in range(5):
        kn = KIND_NAMES[kind]
        all_kept = pic.code(kind, 'zonal', 8)
        step_one = pic.code(kind, 'quant', 1, [1.0] * 64)
        if all_kept['symbols'] != step_one['symbols']:
            faults.append('%s %s: zonal 8 and step 1 code different symbols' % (name, kn))
        for f in ('bits_per_pixel', 'mse'):
            if all_kept[f] != step_one[f]:
                faults.append('%s %s: zonal 8 %s %r, step 1 %r' % (name, kn, f, all_kept[f], step_one[f]))
        rows = [('zonal', N, None) for N in range(1, 9)]
        rows += [('threshold', K, None) for K in (1, 2, 3, 5, 8, 13, 21, 34, 55, 63, 64)]
        rows += [('quant', d, [float(d)] * 64) for d in (128, 24, 5, 2, 1.5)]
        if kind == 2: rows += [('jpeg', Q, jpeg_steps(Q)) for Q in (5, 50, 90, 100)]
        for method, setting, steps in rows:
            r = pic.code(kind, 'quant' if steps else method, setting, steps)
            what = '%s %s %s %s' % (name, kn, method, setting)
            if r['sq'] > r['raw_sq']:
                faults.append('%s: clamping raised the error, %r to %r' % (what, r['raw_sq'], r['sq']))
            # the kernels' pi has ten digits: a relative 1e-6 covers what that moves
            raw, coef = r['raw_sq'], r['coef_sq']
            if kind != 0 and abs(raw - coef) > 1e-6 * max(coef, 1.0):
                faults.append('%s: coefficients\' error %r, output\'s before clamping %r'
                              % (what, coef, raw))
            if kind == 0 and raw > coef + 1e-6 * max(coef, 1.0):
                faults.append('%s: the real part\'s error %r above the coefficients\' %r'
                              % (what, raw, coef))
            if steps is not None and any(d != int(d) for d in steps):
                continue
            if coef < step_one['coef_sq'] - 1e-9 * max(step_one['coef_sq'], 1.0):
                faults.append('%s: coefficients\' error %r below step 1\'s %r'
                              % (what, coef, step_one['coef_sq']))
            if kind != 0 and raw < step_one['raw_sq'] - 1e-6 * max(step_one['raw_sq'], 1.0):
                faults.append('%s: error before clamping %r below step 1\'s %r'
                              % (what, raw, step_one['raw_sq']))
    return faults

# ---------------------------------------------------------------------------------------------
# the program's rows against the reference's

def run_cli(cli, args):
    p = subprocess.run([cli] + args, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if p.returncode != 0:
        raise SystemExit('blocklab-cli %s: exit %d\n%s' % (' '.join(args), p.returncode,
                                                          p.stderr.decode(errors='replace')))
    return list(csv.DictReader(io.StringIO(p.stdout.decode())))

def cell(row, key):
    v = row[key]
    return None if v == '' else float(v)

def compare(what, key, got, want, how, row, faults):
    """how: ('abs', tol), ('rel', tol) or ('exact',). A figure that is not finite must be an
    empty cell with a reason in the error column."""
    if want is None or not math.isfinite(want):
        if got is not None:
            faults.append('%s %s: %r, reference has none (%r)' % (what, key, got, want))
        elif not row['error']:
            faults.append('%s %s: empty without a reason' % (what, key))
        return
    if got is None:
        faults.append('%s %s: empty (%s), reference %r' % (what, key, row['error'], want))
        return
    if how[0] == 'exact': ok = got == want
    elif how[0] == 'abs': ok = abs(got - want) <= how[1]
    else: ok = abs(got - want) <= how[1] * max(abs(want), abs(got))
    if not ok:
        faults.append('%s %s: program %r, reference %r' % (what, key, got, want))

def compare_row(what, row, want, window, blocks, faults):
    """Every figure of a row of rd or code against the reference's: want (pic.code) and window
    (pic.window, or {} where the row has no window figures)."""
    if not blocks:
        # no whole block: nothing is coded, so there is no rate, count or distortion
        want = dict(want, bits_per_pixel=math.nan, nonzero_per_block=math.nan)
    compare(what, 'bits_per_pixel', cell(row, 'bits_per_pixel'), want['bits_per_pixel'],
            ('abs', RATE_ABS), row, faults)
    compare(what, 'nonzero_per_block', cell(row, 'nonzero_per_block'),
            want['nonzero_per_block'], ('exact',), row, faults)
    compare(what, 'mse', cell(row, 'mse'), want['mse'], ('rel', MSE_REL), row, faults)
    compare(what, 'psnr', cell(row, 'psnr'), want['psnr'], ('abs', PSNR_ABS), row, faults)
    for key in ('window_sum_error', 'window_psnr', 'window_snr'):
        compare(what, key, cell(row, key), window.get(key), ('exact',), row, faults)

def check_rd(cli, pic, path, name, jpeg):
    faults = []
    args = ['rd', path, '--format', 'csv'] + (['--jpeg', '-t', 'dct'] if jpeg else [])
    rows = run_cli(cli, args)
    seen = {}
    for row in rows:
        kind = KIND_NAMES.index(row['transform'])
        method, quantiser, setting = row['method'], row['quantiser'], row['setting']
        what = '%s %s %s %s%s' % (name, row['transform'], method, quantiser + ' ' if quantiser else '',
                                  setting)
        seen.setdefault((kind, method, quantiser), set()).add(setting)
        if method == 'quant':
            if quantiser == 'jpeg':
                if kind != 2: faults.append('%s: the JPEG table is for the DCT' % what)
                steps = jpeg_steps(int(setting))
            else:
                steps = [float(setting)] * 64
            want = pic.code(kind, 'quant', None, steps)
        else:
            want = pic.code(kind, method, int(setting))
        window = pic.window(kind, int(setting)) if method == 'zonal' else {}
        compare_row(what, row, want, window, bool(pic.blocks), faults)
    kinds = [2] if jpeg else range(5)
    for kind in kinds:
        zonal = seen.get((kind, 'zonal', ''), set())
        if zonal != {str(N) for N in range(1, 9)}:
            faults.append('%s %s: zonal rows %s' % (name, KIND_NAMES[kind], sorted(zonal)))
        for method in ('threshold', 'quant'):
            if not any(k == kind and m == method for k, m, _ in seen):
                faults.append('%s %s: no %s rows' % (name, KIND_NAMES[kind], method))
    if jpeg and not seen.get((2, 'quant', 'jpeg')):
        faults.append('%s: --jpeg gave no JPEG rows' % name)
    return len(rows), faults

def check_compaction(cli, pic, path, name):
    faults = []
    rows = run_cli(cli, ['compaction', path, '--format', 'csv'])
    seen = set()
    for row in rows:
        kind = KIND_NAMES.index(row['transform'])
        measure, n = row['measure'], int(row['n'])
        seen.add((kind, measure, n))
        what = '%s %s %s %d' % (name, row['transform'], measure, n)
        if measure not in ('zonal', 'largest'):
            faults.append('%s: unknown measure' % what); continue
        want = pic.compaction(kind, measure, n)
        share, left = want if want else (None, None)
        compare(what, 'share', cell(row, 'share'), share, ('abs', SHARE_ABS), row, faults)
        compare(what, 'left', cell(row, 'left'), left, ('abs', SHARE_ABS), row, faults)
    for kind in range(5):
        for measure, ns in (('zonal', range(1, 9)), ('largest', range(1, 65))):
            missing = [n for n in ns if (kind, measure, n) not in seen]
            if missing:
                faults.append('%s %s %s: no rows for %s' % (name, KIND_NAMES[kind], measure, missing))
    return len(rows), faults

# blocklab-cli code: one coding at a time, by an explicit mask (its rows, or the first K in
# zig-zag order) as well as by the settings the families sweep. A mask's row also carries Run's
# window figures of the same keep list.

def mask_rows(keep):
    """The mask as the data files write it: row t, s from left to right, rows split by /."""
    return '/'.join(''.join('1' if keep[8 * s + t] else '0' for s in range(8)) for t in range(8))

# an irregular mask: the DC term, the first row and column, and a diagonal
ODD_MASK = [p == 0 or p // 8 == 0 or p % 8 == 0 or p // 8 == p % 8 for p in range(64)]

def code_cases():
    """(arguments, method, setting, steps, keep) of each coding the check runs, per kind."""
    for K in (1, 6, 15, 40):
        keep = [ZZ[p] < K for p in range(64)]
        yield ['--zig-zag', str(K)], 'mask', keep, None, keep
    yield ['--mask', mask_rows(ODD_MASK)], 'mask', ODD_MASK, None, ODD_MASK
    yield ['--largest', '5'], 'threshold', 5, None, None
    yield ['--step', '10'], 'quant', None, [10.0] * 64, None
    yield ['--quality', '50'], 'quant', None, jpeg_steps(50), None

def check_code(cli, pic, path, name):
    faults = []
    checked = 0
    for kind in range(5):
        for args, method, setting, steps, keep in code_cases():
            if args[0] == '--quality' and kind != 2: continue
            rows = run_cli(cli, ['code', path, '-t', KIND_NAMES[kind], '--format', 'csv'] + args)
            what = '%s %s code %s' % (name, KIND_NAMES[kind], ' '.join(args))
            if len(rows) != 1:
                faults.append('%s: %d rows' % (what, len(rows))); continue
            row = rows[0]
            checked += 1
            want = pic.code(kind, method, setting, steps)
            if keep is not None and row['mask'] != mask_rows(keep):
                faults.append('%s mask: program %s' % (what, row['mask']))
            window = pic.window(kind, keep=keep) if keep is not None else {}
            compare_row(what, row, want, window, bool(pic.blocks), faults)
    return checked, faults

# ---------------------------------------------------------------------------------------------
# pictures drawn here

def made(work, what):
    os.makedirs(work, exist_ok=True)
    path = os.path.join(work, 'study_' + what + '.bmp')
    if what == 'black':
        # every block flat black: no energy, no error
        Image.new('RGB', (24, 16), (0, 0, 0)).save(path)
    elif what == 'two_blocks':
        # two whole blocks and a fringe of cells outside them: a ramp with a few odd cells
        im = Image.new('RGB', (19, 13))
        px = im.load()
        for x in range(19):
            for y in range(13):
                v = (2 * x + 5 * y + (37 if (x * y) % 7 == 3 else 0)) % 256
                px[x, y] = (v, (v * 3) % 256, 255 - v)
        im.save(path)
    elif what == 'ties':
        # a bright cell in each of two blocks on black: the Walsh and Hadamard coefficients of a
        # block are all of one magnitude, and so are the DFT's of the first, so the threshold's
        # ties decide what is kept, and the cells' places set the signs that the rate sees
        im = Image.new('RGB', (16, 8))
        im.putpixel((0, 0), (12, 12, 12))
        im.putpixel((8 + 3, 5), (36, 36, 36))
        im.save(path)
    elif what == 'halves':
        # flat blocks whose DC coefficient lands exactly on a half: above, gray levels where it
        # does so once divided by some of the quantiser's steps; below, colours where it does so
        # as it is (31.5, 36.5, 40.5, 62.5, 72.5, 82.5, 92.5 and 112.5 for every kind), where
        # rounding half to even would differ
        above = [(v, v, v) for v in (9, 18, 63, 81, 123, 162, 165, 185)]
        below = [(0, 0, 36), (1, 5, 12), (2, 2, 30), (2, 10, 12), (1, 13, 10), (0, 16, 8),
                 (0, 12, 41), (0, 4, 107)]
        im = Image.new('RGB', (64, 16))
        for r, colours in enumerate((above, below)):
            for b, colour in enumerate(colours):
                for x in range(8):
                    for y in range(8):
                        im.putpixel((8 * b + x, 8 * r + y), colour)
        im.save(path)
    else:
        raise SystemExit('unknown picture to make: ' + what)
    return path

def main():
    if len(sys.argv) < 4:
        raise SystemExit('usage: reference_study.py BLOCKLAB_CLI WORK_DIR PICTURE...')
    cli, work = sys.argv[1], sys.argv[2]
    check_positions()
    check_jpeg_steps()
    faults = []
    checked = 0
    for arg in sys.argv[3:]:
        path = made(work, arg[5:]) if arg.startswith('make:') else arg
        name = os.path.basename(path)
        pic = Picture(path)
        if pic.blocks:
            faults += check_lesson(pic, name)
        for jpeg in (False, True):
            n, f = check_rd(cli, pic, path, name, jpeg)
            checked += n; faults += f
        n, f = check_compaction(cli, pic, path, name)
        checked += n; faults += f
        n, f = check_code(cli, pic, path, name)
        checked += n; faults += f
        print('%s: %d whole blocks' % (name, len(pic.blocks)))
    for f in faults:
        print(f)
    print('%d rows checked, %d faults' % (checked, len(faults)))
    sys.exit(1 if faults else 0)

if __name__ == '__main__':
    main()
