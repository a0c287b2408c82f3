"""8 x 8 block transforms of a picture: the blocklab window's core, bit for bit.

blocklab runs the same compiled core as the blocklab window and ``blocklab-cli``, so every
array and figure here equals theirs for the same input. Five transforms (``TRANSFORMS``):
"dft", "dht", "dct", "walsh" and "hadamard".

Arrays
------
A picture is a float64 array of shape (rows, columns): element ``[y, x]`` is the gray level of
column x (from the left) in row y (from the top), the image convention of NumPy, Pillow and
matplotlib. The core's matrices are indexed ``[x][y]`` with the cells of each column together,
which is exactly such an array in Fortran order; that is what ``load``, ``gray`` and ``run``
return. Every float64 array (C order, Fortran order or a strided view) reaches the core without
a copy and is read where it lies. Any other real array (another dtype, a byte-swapped one) is
copied once into float64; complex, object and string arrays raise TypeError, and arrays that
are not 2-D raise ValueError.

Blocks are the whole 8 x 8 blocks of a picture, block ``(r, q)`` covering rows 8r..8r+7 and
columns 8q..8q+7; cells outside whole blocks are not transformed. Within a block (coefficients,
masks, bits per position) element ``[v, u]`` is vertical frequency v and horizontal frequency u,
which is the core's coefficient ``[s][t]`` with s = u and t = v.

Errors
------
Failures of the core raise ``blocklab.errors.Error`` subclasses carrying the user's ``text``
(the window's message) and a developer's ``detail``. Notices the window logs and goes on after
are issued as ``blocklab.errors.Notice`` warnings.

Every call releases the GIL while the core computes, so threads run side by side.
"""

import collections
import csv
import io
import warnings

import numpy as np

from . import _blocklab
from .errors import Error, FiguresError, Notice, PictureError, SettingError

__all__ = [
    "TRANSFORMS", "MODES", "METHODS", "Picture", "Figures", "Code",
    "load", "gray", "run", "figures", "kernel", "proof",
    "coefficients", "code", "rd", "compaction", "basis", "difference",
    "Error", "PictureError", "FiguresError", "SettingError", "Notice",
]

_KINDS = {key: index for index, (key, _name, _caption) in enumerate(_blocklab.kinds())}
#: The transforms' names, in the window's radio order.
TRANSFORMS = tuple(_KINDS)
#: The run modes: the window's 轉換 (coefficients) and 轉換加反轉換 (transform and inverse).
MODES = ("transform", "roundtrip")
_METHODS = {key: index for index, key in enumerate(_blocklab.methods())}
#: The rate-distortion family's methods: top-left N x N, the K largest, a quantiser.
METHODS = tuple(_METHODS)

Figures = collections.namedtuple("Figures", "sum_error psnr snr")
Figures.__doc__ = """The window's error figures: SUM ERROR (squared error over the sum of the
input levels), PSNR (peak term 65535) and SNR, over the whole picture."""


def _choice(value, choices, what):
    key = str(value).lower()
    if key not in choices:
        raise ValueError(f"{what} must be one of {', '.join(choices)}, not {value!r}")
    return choices[key]


def _kind(transform):
    return _choice(transform, _KINDS, "transform")


def _kinds(transforms):
    if transforms is None:
        return list(_KINDS.values())
    if isinstance(transforms, str):
        transforms = [transforms]
    return [_kind(t) for t in transforms]


def _matrix(a, name="picture"):
    """a as the core's matrix: float64 (rows, columns) in any order, copied only when it is not
    float64 already (or is byte-swapped, misaligned or strided by parts of an element)."""
    a = np.asanyarray(a)
    if a.dtype.kind not in "biuf":
        raise TypeError(f"{name} must hold real numbers, not {a.dtype}")
    if a.ndim != 2:
        raise ValueError(f"{name} must be 2-D (rows, columns), not of shape {a.shape}")
    if (a.dtype == np.float64 and a.dtype.isnative and a.flags.aligned
            and all(s % a.itemsize == 0 for s in a.strides)):
        return a
    return np.array(a, dtype=np.float64, order="K")


def _mask(mask):
    """An 8 x 8 keep-mask [v, u] as the core's [s][t]."""
    m = np.asarray(mask)
    if m.shape != (8, 8):
        raise ValueError(f"a keep-mask is an 8 x 8 array, not of shape {m.shape}")
    if m.dtype.kind not in "biu":
        raise TypeError(f"a keep-mask holds booleans or 0 and 1, not {m.dtype}")
    return np.ascontiguousarray(m.T != 0)


class Picture:
    """A picture file as the window opens it.

    Attributes
    ----------
    path : str
    kind : str
        "bitmap", "icon" or "metafile".
    width, height : int
        The whole picture's size in pixels.
    bits_per_pixel : int or None
        A bitmap's 1, 4, 8, 16, 24 or 32.
    palette : ndarray of uint8, shape (colours, 3), or None
        A paletted bitmap's colours, red first.
    bitfields : bool or None
        Whether a bitmap's pixels are packed by bit masks.
    crop_notice : str
        "top-left 400 × 300 of W × H" when ``gray`` holds part of the picture, else "".
    """

    def __init__(self, path, info):
        self.path = str(path)
        self.kind = info["kind"]
        self.width = info["width"]
        self.height = info["height"]
        self.bits_per_pixel = info.get("bits_per_pixel")
        self.palette = info.get("palette")
        self.bitfields = info.get("bitfields")
        self.crop_notice = info["crop_notice"]
        self._gray = info["gray"]

    @property
    def gray(self):
        """The gray matrix as Gray/Load makes it: (rows, columns) float64, Fortran order.

        Raises PictureError ("Can only modify an image if it contains a bitmap") for an icon
        or a metafile, as the window does.
        """
        if isinstance(self._gray, tuple):
            raise PictureError(*self._gray)
        return self._gray

    def __repr__(self):
        return f"<blocklab.Picture {self.kind} {self.width}x{self.height} {self.path!r}>"


def load(path, full_size=False):
    """Open a picture file and make its gray matrix, as the window's Open and Gray/Load do.

    Parameters
    ----------
    path : str or os.PathLike
        A .bmp, .ico, .emf or .wmf file (by its extension, whatever its case).
    full_size : bool, optional
        Use the whole picture. By default the gray matrix is the window's: the top-left
        400 columns x 300 rows at most (``Picture.crop_notice`` says when it is cut).

    Returns
    -------
    Picture

    Raises
    ------
    PictureError
        With the window's text ("Cannot open file ...", "Bitmap image is not valid", ...) and
        the decoder's reason as ``detail``.
    """
    return Picture(path, _blocklab.load(str(path), bool(full_size)))


def gray(rgb):
    """The window's gray levels of an RGB picture: (77 R + 151 G + 28 B) / 256.

    Parameters
    ----------
    rgb : array_like of uint8, shape (rows, columns, 3) or (rows, columns, 4)
        Red, green and blue (an alpha channel is ignored, as the window ignores it), e.g.
        ``np.asarray(PIL.Image.open(f).convert("RGB"))``. The whole array is converted; slice
        ``rgb[:300, :400]`` for the window's part.

    Returns
    -------
    ndarray of float64, shape (rows, columns), Fortran order
    """
    a = np.asarray(rgb)
    if a.dtype != np.uint8:
        raise TypeError(f"rgb must be uint8, not {a.dtype}")
    if a.ndim != 3 or a.shape[2] not in (3, 4):
        raise ValueError(f"rgb must be of shape (rows, columns, 3 or 4), not {a.shape}")
    return _blocklab.gray(np.ascontiguousarray(a[:, :, :3]))


def run(gray, transform="dct", mode="roundtrip", keep=3, plus=False, mask=None):
    """Run every whole 8 x 8 block of a picture through a transform, as the window's Run.

    Parameters
    ----------
    gray : array_like, shape (rows, columns)
        The input matrix.
    transform : {"dft", "dht", "dct", "walsh", "hadamard"}, optional
    mode : {"roundtrip", "transform"}, optional
        "roundtrip" (轉換加反轉換) keeps the top-left keep x keep coefficients of each block
        and rebuilds it, clamped to 0..255; "transform" (轉換) writes the coefficients.
    keep : int, optional
        N, 1..8.
    plus : bool, optional
        The PLUS box: clamp the coefficients in transform mode.
    mask : array_like of bool, shape (8, 8), optional
        Any keep-mask [v, u] in place of the top-left keep x keep.

    Returns
    -------
    ndarray of float64, shape (rows, columns), Fortran order
        The output matrix; cells outside whole blocks are 0, as in a fresh window.
    """
    return _blocklab.run(_matrix(gray), _kind(transform), _choice(mode, dict(zip(MODES, range(2))), "mode"),
                         int(keep), bool(plus), None if mask is None else _mask(mask))


def figures(input, output):
    """The window's Analyse: SUM ERROR, PSNR and SNR of output against input.

    Returns
    -------
    Figures
        A named tuple (sum_error, psnr, snr).

    Raises
    ------
    FiguresError
        Where the window stops ("Floating point division by zero", "Invalid floating point
        operation", "Floating point overflow"); ``detail`` gives the sums they came from.

    Warns
    -----
    Notice
        "log10: SING error" where a logarithm of zero is taken; the figure is then -inf.
    """
    sum_error, psnr, snr, notice = _blocklab.figures(_matrix(input, "input"), _matrix(output, "output"))
    if notice:
        warnings.warn("log10: SING error", Notice, stacklevel=2)
    return Figures(sum_error, psnr, snr)


def kernel(transform, inverse=False):
    """A transform's 8 x 8 kernel, indexed [s, t]: row s is basis vector s, column t a sample.

    The real kinds return float64; the DFT returns its complex128 forward kernel, or with
    ``inverse=True`` its inverse kernel. The angles use the program's ten-digit constants.
    """
    real, forward, inverse_kernel = _blocklab.kernel(_kind(transform))
    if _kind(transform) != _KINDS["dft"]:
        return real
    return inverse_kernel if inverse else forward


def proof(transform):
    """The lines the window logs with Proof ticked: "Proof" and the 64 entries of the kernel
    times its transpose, row by row, in the log's number format."""
    return _blocklab.proof(_kind(transform))


def coefficients(gray, transform="dct"):
    """The transform coefficients of every whole 8 x 8 block, as Run computes them.

    Returns
    -------
    ndarray, shape (blocks, 8, 8)
        float64, complex128 for the DFT. Block ``r * across + q`` covers rows 8r..8r+7 and
        columns 8q..8q+7 (``reshape(down, across, 8, 8)`` lays them out as the picture);
        element ``[b, v, u]`` is vertical frequency v, horizontal frequency u.
    """
    re, im = _blocklab.coefficients(_matrix(gray), _kind(transform))
    c = re if im is None else re + 1j * im
    across, down = c.shape[:2]
    return np.ascontiguousarray(c.transpose(1, 0, 3, 2)).reshape(across * down, 8, 8)


class Code(collections.namedtuple(
        "Code", "output bits_per_pixel nonzero_per_block position_bits blocks mse psnr window window_error")):
    """One real code of a picture's blocks, as 研究視窗 and ``blocklab-cli rd`` describe it.

    Attributes
    ----------
    output : ndarray, shape (rows, columns)
        The picture decoded from exactly the symbols the rate counts, clamped to 0..255.
    bits_per_pixel : float
        The rate: the zeroth-order entropy of each coefficient position's symbols across the
        blocks, summed over a block's 64 positions and divided by its 64 pixels.
    nonzero_per_block : float
        Symbols per block that are not zero (a DFT coefficient's two parts count as two).
    position_bits : ndarray, shape (8, 8)
        Bits of each position [v, u].
    blocks : int
        The whole blocks the figures are over; with none, rate, MSE and PSNR are NaN.
    mse, psnr : float
        Over the whole blocks, PSNR with peak 255 (inf when the blocks are rebuilt exactly).
    window : Figures or None
        The window's figures of this output over the whole picture, or None with
        ``window_error`` saying why.
    window_error : str
    """


def code(gray, transform="dct", *, keep=None, mask=None, largest=None, step=None, quality=None):
    """Code every whole block one way and give its rate and distortion.

    Give exactly one of:

    keep : int
        Keep the top-left keep x keep coefficients (1..8).
    mask : array_like of bool, shape (8, 8)
        Keep the coefficients the mask marks, [v, u].
    largest : int
        Keep the K largest in magnitude of each block (1..64).
    step : float
        Quantise every coefficient with this uniform step (> 0).
    quality : int
        Quantise the DCT with the JPEG luminance table at this quality (1..100).

    Kept coefficients are sent rounded to whole numbers (halves away from zero); a quantiser
    sends each coefficient's index on its step.

    Returns
    -------
    Code

    Raises
    ------
    SettingError
        A setting out of range, with the core's text.
    """
    given = {k: v for k, v in dict(keep=keep, mask=mask, largest=largest, step=step,
                                    quality=quality).items() if v is not None}
    if len(given) != 1:
        raise TypeError("code takes exactly one of keep, mask, largest, step, quality")
    (how, value), = given.items()
    method, core_mask, k, s, q = _METHODS["zonal"], None, 8, 16.0, 50
    if how == "keep":
        core_mask = _blocklab.zonal_mask(int(value))
    elif how == "mask":
        core_mask = _mask(value)
    elif how == "largest":
        method, k = _METHODS["threshold"], int(value)
    else:
        method = _METHODS["quant"]
        s, q = (float(value), q) if how == "step" else (s, int(value))
    r = _blocklab.code(_matrix(gray), _kind(transform), method, core_mask, k, how == "quality", s, q)
    if r["log10_notice"]:
        warnings.warn("log10: SING error", Notice, stacklevel=2)
    window = None if r["window"] is None else Figures(*r["window"])
    return Code(r["output"], r["bits_per_pixel"], r["nonzero_per_block"], r["position_bits"].T.copy(),
                r["blocks"], r["mse"], r["psnr"], window, r["window_error"])


def _rows(text):
    """CSV rows as dicts: numbers as floats, empty cells as None, texts as they are."""
    def value(cell):
        if cell == "":
            return None
        try:
            return float(cell)
        except ValueError:
            return cell
    return [{k: (v or None if k == "error" else value(v)) for k, v in row.items()}
            for row in csv.DictReader(io.StringIO(text))]


def rd(gray, transforms=None, methods=None, jpeg=False):
    """The rate-distortion family, as ``blocklab-cli rd --format csv`` gives it.

    Parameters
    ----------
    gray : array_like, shape (rows, columns)
    transforms : str or sequence of str, optional
        Default all five.
    methods : str or sequence of {"zonal", "threshold", "quant"}, optional
        N = 1..8; K = 1..64 largest per block; 20 uniform steps from 128 to 1. Default all three.
    jpeg : bool, optional
        Quantise the DCT with the JPEG luminance table at qualities 5..100 instead.

    Returns
    -------
    list of dict
        One per point, keyed by the CSV's columns (transform, method, quantiser, setting,
        bits_per_pixel, nonzero_per_block, mse, psnr, window_sum_error, window_psnr,
        window_snr, error); a figure that is not defined is None, with its reason in "error".

    Warns
    -----
    Notice
        When the picture has fewer than 256 whole blocks, so the fine settings' rates read low.
    """
    if methods is None:
        methods = METHODS
    elif isinstance(methods, str):
        methods = [methods]
    text, notice = _blocklab.rd(_matrix(gray), _kinds(transforms),
                                [_choice(m, _METHODS, "method") for m in methods], bool(jpeg))
    if notice:
        warnings.warn(notice, Notice, stacklevel=2)
    return _rows(text)


def compaction(gray, transforms=None):
    """The energy compaction, as ``blocklab-cli compaction --format csv`` gives it.

    Returns
    -------
    list of dict
        Keyed transform, measure ("zonal" with n = N, "largest" with n = K), n, share (of
        the block energy), left (the energy left over) and error; averaged over the whole
        blocks whose energy is not zero.
    """
    return _rows(_blocklab.compaction(_matrix(gray), _kinds(transforms)))


def basis(transform, part="real", cell=4):
    """The 64 basis pictures of a transform in an 8 x 8 atlas, as ``blocklab-cli basis``.

    The picture of coefficient [s][t] is in tile column s, tile row t; each sample is a
    cell x cell square of gray 128 + 127 v / m, tiles 2 pixels apart on gray 40.

    Parameters
    ----------
    part : {"real", "imaginary"}, optional
        The DFT's part (the real kinds' imaginary part is flat). ``blocklab-cli basis -t dft``
        without --part shows ``np.hstack([basis("dft"), basis("dft", "imaginary")])``.
    cell : int, optional
        Pixels per sample, 1..64.

    Returns
    -------
    ndarray of uint8, shape (rows, columns)
    """
    imaginary = _choice(part, {"real": False, "imaginary": True}, "part")
    return _blocklab.basis(_kind(transform), imaginary, int(cell))


def difference(gray, transform="dct", keep=3, style="gray", gain=4, scale="own"):
    """Run's output keeping the top-left keep x keep, minus the input, as ``blocklab-cli diff``.

    Parameters
    ----------
    style : {"gray", "diverging", "heat"}, optional
        gray: 128 + gain x difference, clamped; diverging: blue below zero, white at zero,
        red above; heat: |difference| on the inferno map with a colour bar of its scale.
    gain : {1, 4, 16}, optional
        For gray and diverging.
    scale : "own", "shared" or float, optional
        For heat: the error shown at full colour, the picture's own largest, the largest of
        the five transforms at this keep, or a number of gray levels.

    Returns
    -------
    ndarray of uint8, shape (rows, columns) for gray, (rows, columns, 3) otherwise
    """
    style_index = _choice(style, {"gray": 0, "diverging": 1, "heat": 2}, "style")
    if int(gain) not in (1, 4, 16):
        raise ValueError(f"gain must be 1, 4 or 16, not {gain!r}")
    if isinstance(scale, str):
        scale_value = _choice(scale, {"own": -1.0, "shared": 0.0}, "scale")
    elif not float(scale) > 0 or not np.isfinite(float(scale)):
        raise ValueError(f"scale must be own, shared or a number greater than 0, not {scale!r}")
    else:
        scale_value = float(scale)
    return _blocklab.difference(_matrix(gray), _kind(transform), int(keep), style_index, int(gain),
                                scale_value)
