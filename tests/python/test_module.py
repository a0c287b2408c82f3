"""blocklab against blocklab-cli, bit for bit: every function on a few pictures, and the error
cases, each raising what the window shows."""
import csv
import io
import json
import math
import threading
import time
import tracemalloc
import warnings

import numpy as np
import PIL.Image
import pytest

import blocklab
from conftest import CORPUS, PICTURES, cli, matrix_text


def csv_rows(data):
    """CSV text as dicts, each number read exactly, an empty cell as None."""
    def value(key, cell):
        if cell == "":
            return None
        return cell if key in ("transform", "method", "quantiser", "measure", "error") else float(cell)
    return [{k: value(k, v) for k, v in row.items()} for row in csv.DictReader(io.StringIO(data))]


def png(data):
    return np.asarray(PIL.Image.open(io.BytesIO(data)))


def same_figure(a, b):
    return a == b or (a is None and b is None) or (math.isnan(a) and math.isnan(b))


@pytest.mark.parametrize("mode,keep,plus", [("roundtrip", 3, False), ("roundtrip", 8, False),
                                            ("transform", 2, True), ("transform", 5, False)])
@pytest.mark.parametrize("transform", blocklab.TRANSFORMS)
def test_run_and_figures_equal_the_cli(picture, transform, mode, keep, plus, tmp_path):
    matrix = tmp_path / "out.txt"
    args = ["run", picture, "-t", transform, "-m", mode, "-n", keep, "--matrix", matrix,
            "--format", "json"] + (["--plus"] if plus else [])
    code, out, _ = cli(*args, check=False)
    gray = blocklab.load(picture).gray
    output = blocklab.run(gray, transform, mode, keep, plus)
    assert output.shape == gray.shape and output.flags.f_contiguous
    expected = np.array(matrix_text(matrix)).reshape(gray.shape)
    assert np.array_equal(output, expected)
    doc = json.loads(out)
    if code == 0:
        f, notices = quietly(blocklab.figures, gray, output)
        assert notices == ([doc["notice"]] if doc["notice"] else [])
        assert [doc["sum_error"], doc["psnr"], doc["snr"]] == [
            v if math.isfinite(v) else None for v in f]
    else:
        with pytest.raises(blocklab.FiguresError) as failure:
            blocklab.figures(gray, output)
        assert failure.value.text == doc["error"]


def quietly(call, *args, **kwargs):
    """call's result and the texts of the notices it issued."""
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        result = call(*args, **kwargs)
    return result, [str(w.message) for w in caught if issubclass(w.category, blocklab.Notice)]


def test_study_tables_equal_the_cli(picture):
    gray = blocklab.load(picture).gray
    for args, kwargs in [([], {}), (["--jpeg", "-t", "dct", "--method", "quant"],
                                    dict(transforms="dct", methods="quant", jpeg=True))]:
        _, out, err = cli("rd", picture, "--format", "csv", *args)
        rows, notices = quietly(blocklab.rd, gray, **kwargs)
        assert _equal_rows(rows, csv_rows(out.decode()))
        # The few-blocks notice, as blocklab-cli prints it beside the table.
        assert all("blocklab-cli: " + n in err for n in notices)
        assert bool(notices) == (0 < (gray.shape[0] // 8) * (gray.shape[1] // 8) < 256)
    _, out, _ = cli("compaction", picture, "--format", "csv")
    assert _equal_rows(blocklab.compaction(gray), csv_rows(out.decode()))


def _equal_rows(a, b):
    assert len(a) == len(b)
    for x, y in zip(a, b):
        assert x.keys() == y.keys()
        for k in x:
            assert same_figure(x[k], y[k]), (k, x, y)
    return True


@pytest.mark.parametrize("setting,method,key", [
    (dict(keep=3), "zonal", 3), (dict(largest=8), "threshold", 8), (dict(step=16), "quant", 16),
])
@pytest.mark.parametrize("transform", blocklab.TRANSFORMS)
def test_a_code_is_its_point_of_the_family(transform, setting, method, key):
    gray = blocklab.load(PICTURES["sample"]).gray
    row = next(r for r in quietly(blocklab.rd, gray, transform, method)[0] if r["setting"] == key)
    c = blocklab.code(gray, transform, **setting)
    assert (c.bits_per_pixel, c.nonzero_per_block, c.mse, c.psnr) == (
        row["bits_per_pixel"], row["nonzero_per_block"], row["mse"], row["psnr"])
    assert c.output.shape == gray.shape and c.position_bits.shape == (8, 8)
    assert math.isclose(c.position_bits.sum() / 64, c.bits_per_pixel, rel_tol=1e-12)
    if method == "zonal":
        mask = np.zeros((8, 8), bool)
        mask[:3, :3] = True
        assert np.array_equal(blocklab.code(gray, transform, mask=mask).output, c.output)


@pytest.mark.parametrize("transform", blocklab.TRANSFORMS)
def test_pictures_of_the_study_equal_the_cli(transform, tmp_path):
    real = blocklab.basis(transform)
    _, out, _ = cli("basis", "-t", transform, "-o", "-")
    both = np.hstack([real, blocklab.basis(transform, "imaginary")]) if transform == "dft" else real
    assert np.array_equal(png(out), both)
    _, out, _ = cli("basis", "-t", transform, "--part", "imaginary", "--cell", 2, "-o", "-")
    assert np.array_equal(png(out), blocklab.basis(transform, "imaginary", cell=2))
    gray = blocklab.load(PICTURES["hibiscus"]).gray
    for style, extra, kwargs in [("gray", ["--gain", 16], dict(gain=16)),
                                 ("diverging", [], {}),
                                 ("heat", [], {}),
                                 ("heat", ["--scale", "shared"], dict(scale="shared")),
                                 ("heat", ["--scale", "12.5"], dict(scale=12.5))]:
        _, out, _ = cli("diff", PICTURES["hibiscus"], "-t", transform, "-n", 2, "--style", style,
                        *extra, "-o", "-")
        assert np.array_equal(png(out), blocklab.difference(gray, transform, 2, style, **kwargs))


@pytest.mark.parametrize("transform", blocklab.TRANSFORMS)
def test_coefficients_are_what_run_writes(transform):
    gray = blocklab.load(PICTURES["pal8"]).gray
    c = blocklab.coefficients(gray, transform)
    down, across = gray.shape[0] // 8, gray.shape[1] // 8
    assert c.shape == (down * across, 8, 8)
    assert c.dtype == (np.complex128 if transform == "dft" else np.float64)
    tiles = c.reshape(down, across, 8, 8).transpose(0, 2, 1, 3).reshape(down * 8, across * 8)
    if transform != "dft":
        # Transform mode writes each coefficient truncated toward zero.
        written = blocklab.run(gray, transform, "transform")
        assert np.array_equal(np.trunc(tiles) + 0.0, written[:down * 8, :across * 8])
    # Block (r, q)'s DC term is 8 times the block's mean level, for every orthonormal kernel.
    assert np.allclose(c[:, 0, 0].real, gray[:down * 8, :across * 8].reshape(
        down, 8, across, 8).mean(axis=(1, 3)).ravel() * 8)


def test_load_and_gray_are_the_windows(picture, tmp_path):
    p = blocklab.load(picture)
    _, out, _ = cli("info", picture, "--format", "json")
    info = json.loads(out)
    assert (p.kind, p.width, p.height, p.bits_per_pixel, p.bitfields) == (
        info["kind"], info["width"], info["height"], info["bits_per_pixel"], info["bitfields"])
    assert (None if p.palette is None else len(p.palette)) == info["palette"]
    assert p.gray.shape == (min(p.height, 300), min(p.width, 400))
    assert (p.crop_notice != "") == (p.height > 300 or p.width > 400)
    assert blocklab.load(picture, full_size=True).gray.shape == (p.height, p.width)
    if p.bits_per_pixel == 24:  # Pillow reads 24-bit pixels as they are
        rgb = np.asarray(PIL.Image.open(picture).convert("RGB"))
        assert np.array_equal(blocklab.gray(rgb)[:300, :400], p.gray)
        rgba = np.dstack([rgb, np.full(rgb.shape[:2], 7, np.uint8)])
        assert np.array_equal(blocklab.gray(rgba), blocklab.gray(rgb))


def test_kernels_and_proof_are_the_windows():
    for transform in blocklab.TRANSFORMS:
        _, out, _ = cli("run", PICTURES["six"], "-t", transform, "--proof", "--no-analyse")
        lines = out.decode().splitlines()
        start = lines.index("Proof")
        assert blocklab.proof(transform) == lines[start:start + 65]
        k = blocklab.kernel(transform)
        assert k.shape == (8, 8)
        # Orthonormal to the ten-digit angle constants.
        assert np.allclose(k @ k.conj().T, np.eye(8), atol=1e-8)
    assert np.allclose(blocklab.kernel("dft", inverse=True), blocklab.kernel("dft").conj().T, atol=1e-9)


def write_bmp(path, levels):
    PIL.Image.fromarray(np.asarray(levels, np.uint8)).convert("RGB").save(path)
    return path


def failure_of(*args):
    code, _, err = cli(*args, check=False)
    assert code == 1
    return err.splitlines()[0]


@pytest.mark.parametrize("case", ["missing", "bad", "extension", "icon"])
def test_picture_failures_carry_the_windows_text_and_the_detail(case, tmp_path):
    path = {"missing": tmp_path / "none.bmp",
            "bad": CORPUS / "bmp" / "bad" / "badbitcount.bmp",
            "extension": write_bmp(tmp_path / "x.png", np.zeros((8, 8))),
            "icon": next((CORPUS / "ico" / "good").glob("*.ico"))}[case]
    with pytest.raises(blocklab.PictureError) as failure:
        blocklab.load(path).gray
    assert failure.value.text == failure_of("run", path)
    assert isinstance(failure.value, OSError)
    if case == "bad":
        _, _, err = cli("info", "-v", path, check=False)
        assert "detail: " + failure.value.detail in err
    if case == "missing":
        assert failure.value.detail


def test_figures_fail_and_notice_as_the_window_does(tmp_path):
    black = write_bmp(tmp_path / "black.bmp", np.zeros((16, 16)))
    gray = blocklab.load(black).gray
    with pytest.raises(blocklab.FiguresError) as failure:
        blocklab.figures(gray, blocklab.run(gray))
    assert failure.value.text == failure_of("run", black)
    assert "sum to 0" in failure.value.detail and isinstance(failure.value, ArithmeticError)
    level = blocklab.load(PICTURES["sample"]).gray
    with pytest.warns(blocklab.Notice, match="log10: SING error"):
        f = blocklab.figures(level, np.zeros_like(level))
    assert f.snr == -math.inf


GRAY = np.full((16, 24), 100.0)


@pytest.mark.parametrize("call,error,text", [
    (lambda: blocklab.run(GRAY.astype(complex)), TypeError, "real numbers"),
    (lambda: blocklab.run(np.array([["a"]])), TypeError, "real numbers"),
    (lambda: blocklab.run(GRAY[None]), ValueError, "2-D"),
    (lambda: blocklab.run(GRAY, "fft"), ValueError, "transform must be one of"),
    (lambda: blocklab.run(GRAY, mode="inverse"), ValueError, "mode"),
    (lambda: blocklab.run(GRAY, keep=0), blocklab.SettingError, "N must be from 1 to 8"),
    (lambda: blocklab.run(GRAY, mask=np.ones((4, 4), bool)), ValueError, "8 x 8"),
    (lambda: blocklab.figures(GRAY, GRAY[:8]), ValueError, "differ in shape"),
    (lambda: blocklab.code(GRAY, keep=2, step=4), TypeError, "exactly one"),
    (lambda: blocklab.code(GRAY, keep=9), blocklab.SettingError, "N must be from 1 to 8"),
    (lambda: blocklab.code(GRAY, largest=65), blocklab.SettingError, "K must be from 1 to 64"),
    (lambda: blocklab.code(GRAY, step=0), blocklab.SettingError, "step must be greater than 0"),
    (lambda: blocklab.code(GRAY, "dft", quality=50), blocklab.SettingError, "DCT only"),
    (lambda: blocklab.rd(GRAY, methods="zigzag"), ValueError, "method must be one of"),
    (lambda: blocklab.basis("dct", cell=0), ValueError, "cell"),
    (lambda: blocklab.difference(GRAY, gain=3), ValueError, "gain"),
    (lambda: blocklab.difference(GRAY, style="heat", scale=-1), ValueError, "scale"),
    (lambda: blocklab.gray(np.zeros((4, 4, 3))), TypeError, "uint8"),
    (lambda: blocklab.gray(np.zeros((4, 4), np.uint8)), ValueError, "rows, columns, 3"),
])
def test_wrong_arguments_are_refused(call, error, text):
    with pytest.raises(error, match=text):
        call()


def test_any_real_array_is_converted_once_and_float64_read_in_place():
    gray = blocklab.load(PICTURES["sample"]).gray
    expected = blocklab.run(gray, "dct")
    levels = np.round(gray)
    for a, same in [(np.ascontiguousarray(gray), gray), (np.pad(gray, 2)[2:-2, 2:-2], gray),
                    (gray.astype(np.float32), gray.astype(np.float32).astype(np.float64)),
                    (gray.astype(">f8"), gray),
                    (levels.astype(np.int16), levels), (levels.astype(np.uint8), levels),
                    (levels.tolist(), levels)]:
        assert np.array_equal(blocklab.run(a, "dct"), blocklab.run(same, "dct"))
    assert np.array_equal(blocklab.run(np.ascontiguousarray(gray), "dct"), expected)


# float64 arrays in every layout the core reads where they lie, against a Fortran-ordered copy.
def _layouts(gray):
    c_order = np.ascontiguousarray(gray)
    return {"C order": c_order, "Fortran order": gray,
            "inside a larger C array": np.ascontiguousarray(np.pad(gray, 3))[3:-3, 3:-3],
            "reversed": c_order[::-1, ::-1], "every other row": c_order[::2, :],
            "transposed": np.asfortranarray(gray).T}


@pytest.mark.parametrize("call", [
    lambda g: blocklab.run(g, "dct"), lambda g: blocklab.run(g, "dft", keep=5),
    lambda g: blocklab.run(g, "walsh", mode="transform", plus=True),
    lambda g: blocklab.figures(g, blocklab.run(np.asfortranarray(g), "dht")),
    lambda g: blocklab.coefficients(g, "dft"), lambda g: blocklab.code(g, "dct", step=16).output,
    lambda g: blocklab.difference(g, "hadamard", style="heat"),
])
def test_every_layout_gives_what_its_fortran_copy_gives(call):
    for name, a in _layouts(blocklab.load(PICTURES["sample"]).gray).items():
        copy = np.asfortranarray(a)
        assert copy is not a or name == "Fortran order"
        got, want = call(a), call(copy)
        for g, w in zip(got if isinstance(got, tuple) else [got], want if isinstance(want, tuple) else [want]):
            assert np.array_equal(g, w, equal_nan=True), name


def test_float64_arrays_are_not_copied_and_other_dtypes_once():
    gray = blocklab.load(PICTURES["sample"]).gray
    # Python allocates nothing the size of the picture for a float64 array in any layout (the
    # output is the core's); a float32 array is copied once.
    peaks = {}
    arrays = list(_layouts(gray).items()) + [("float32", gray.astype(np.float32))]
    tracemalloc.start()
    for name, a in arrays:
        tracemalloc.reset_peak()
        blocklab.run(a, "dct")
        peaks[name] = tracemalloc.get_traced_memory()[1]
    tracemalloc.stop()
    for name, peak in peaks.items():
        if name == "float32":
            assert peak >= gray.nbytes, peaks
        else:
            assert peak < gray.nbytes // 10, (name, peaks)


def test_two_threads_give_the_same_results_as_one():
    gray = blocklab.load(PICTURES["sample"]).gray
    expected = [blocklab.rd(gray, t, "threshold") for t in blocklab.TRANSFORMS]
    results = {}

    def work(name):
        results[name] = [blocklab.rd(gray, t, "threshold") for t in blocklab.TRANSFORMS]

    start = time.perf_counter()
    work("serial")
    serial = time.perf_counter() - start
    threads = [threading.Thread(target=work, args=(i,)) for i in range(2)]
    start = time.perf_counter()
    for t in threads:
        t.start()
    for t in threads:
        t.join(timeout=600)
    both = time.perf_counter() - start
    assert not any(t.is_alive() for t in threads)
    assert results[0] == expected and results[1] == expected
    # Reported, not asserted: a shared machine's timing is no test.
    print(f"two threads did twice the work in {both / serial:.2f}x one thread's time "
          f"(throughput {2 * serial / both:.2f}x)")
