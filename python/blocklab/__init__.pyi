# Type stubs of the package blocklab; the docstrings are in __init__.py.
import os
from typing import Any, Literal, NamedTuple, Sequence

import numpy as np
import numpy.typing as npt

from .errors import Error as Error
from .errors import FiguresError as FiguresError
from .errors import Notice as Notice
from .errors import PictureError as PictureError
from .errors import SettingError as SettingError

Transform = Literal["dft", "dht", "dct", "walsh", "hadamard"]
Method = Literal["zonal", "threshold", "quant"]
Matrix = npt.NDArray[np.float64]

TRANSFORMS: tuple[str, ...]
MODES: tuple[str, ...]
METHODS: tuple[str, ...]

class Figures(NamedTuple):
    sum_error: float
    psnr: float
    snr: float

class Code(NamedTuple):
    output: Matrix
    bits_per_pixel: float
    nonzero_per_block: float
    position_bits: Matrix
    blocks: int
    mse: float
    psnr: float
    window: Figures | None
    window_error: str

class Picture:
    path: str
    kind: Literal["bitmap", "icon", "metafile", "empty"]
    width: int
    height: int
    bits_per_pixel: int | None
    palette: npt.NDArray[np.uint8] | None
    bitfields: bool | None
    crop_notice: str
    @property
    def gray(self) -> Matrix: ...

def load(path: str | os.PathLike[str], full_size: bool = ...) -> Picture: ...
def gray(rgb: npt.ArrayLike) -> Matrix: ...
def run(
    gray: npt.ArrayLike,
    transform: Transform = ...,
    mode: Literal["roundtrip", "transform"] = ...,
    keep: int = ...,
    plus: bool = ...,
    mask: npt.ArrayLike | None = ...,
) -> Matrix: ...
def figures(input: npt.ArrayLike, output: npt.ArrayLike) -> Figures: ...
def kernel(transform: Transform, inverse: bool = ...) -> npt.NDArray[Any]: ...
def proof(transform: Transform) -> list[str]: ...
def coefficients(gray: npt.ArrayLike, transform: Transform = ...) -> npt.NDArray[Any]: ...
def code(
    gray: npt.ArrayLike,
    transform: Transform = ...,
    *,
    keep: int | None = ...,
    mask: npt.ArrayLike | None = ...,
    largest: int | None = ...,
    step: float | None = ...,
    quality: int | None = ...,
) -> Code: ...
def rd(
    gray: npt.ArrayLike,
    transforms: Transform | Sequence[Transform] | None = ...,
    methods: Method | Sequence[Method] | None = ...,
    jpeg: bool = ...,
) -> list[dict[str, float | str | None]]: ...
def compaction(
    gray: npt.ArrayLike, transforms: Transform | Sequence[Transform] | None = ...
) -> list[dict[str, float | str | None]]: ...
def basis(
    transform: Transform, part: Literal["real", "imaginary"] = ..., cell: int = ...
) -> npt.NDArray[np.uint8]: ...
def difference(
    gray: npt.ArrayLike,
    transform: Transform = ...,
    keep: int = ...,
    style: Literal["gray", "diverging", "heat"] = ...,
    gain: Literal[1, 4, 16] = ...,
    scale: Literal["own", "shared"] | float = ...,
) -> npt.NDArray[np.uint8]: ...
