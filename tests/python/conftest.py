"""What the Python package's tests share: the built blocklab-cli, the pictures and a way to run
the command line and read what it wrote."""
import os
import pathlib
import subprocess

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
CORPUS = pathlib.Path(os.environ.get("BLOCKLAB_CORPUS", ROOT / "tests" / "corpus"))
CLI = os.environ.get("BLOCKLAB_CLI", str(ROOT / "build" / "cli" / "blocklab-cli"))

# A drawn photo, a small photo with a fringe, a paletted one, one taller than the window's 300
# rows, and one of no whole block.
PICTURES = {
    "sample": ROOT / "data" / "sample.bmp",
    "hippopotamus": CORPUS / "bmp" / "good" / "wuffs_hippopotamus.bmp",
    "pal8": CORPUS / "bmp" / "good" / "pal8.bmp",
    "hibiscus": CORPUS / "bmp" / "good" / "wuffs_hibiscus.regular.bmp",
    "six": CORPUS / "bmp" / "good" / "imagers_Info_R8_G8_B8.bmp",
}


def cli(*args, check=True):
    """blocklab-cli with args; its exit code, standard output and standard error."""
    done = subprocess.run([CLI, *map(str, args)], capture_output=True, timeout=300)
    if check and done.returncode != 0:
        raise AssertionError(f"blocklab-cli {args} failed: {done.stderr.decode()}")
    return done.returncode, done.stdout, done.stderr.decode()


def matrix_text(path):
    """A --matrix file as rows of floats, each read exactly (%.17g reads back to its double)."""
    return [[float(v) for v in line.split()] for line in path.read_text().splitlines()]


@pytest.fixture(params=list(PICTURES), ids=list(PICTURES))
def picture(request):
    return PICTURES[request.param]
