"""blocklab-cli rd and compaction over several pictures write JSON Lines: one object per picture
and setting, equal to the Python package's figures; a failing picture is a row of its own and
the exit status says that one failed."""
import json
import shutil
import warnings

import pytest

import blocklab
from conftest import CORPUS, PICTURES, cli


@pytest.fixture
def folder(tmp_path):
    """Two pictures, a broken one and a file that is no picture, in a folder."""
    for name in ("pal8", "hippopotamus"):
        shutil.copy(PICTURES[name], tmp_path / PICTURES[name].name)
    shutil.copy(CORPUS / "bmp" / "bad" / "badbitcount.bmp", tmp_path / "broken.BMP")
    (tmp_path / "notes.txt").write_text("not a picture")
    return tmp_path


def lines(data):
    return [json.loads(line) for line in data.decode().splitlines()]


def module_rows(command, path):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", blocklab.Notice)
        gray = blocklab.load(path).gray
        return blocklab.rd(gray, "dct") if command == "rd" else blocklab.compaction(gray, "dct")


@pytest.mark.parametrize("command", ["rd", "compaction"])
def test_each_picture_and_setting_is_a_line_and_a_failure_its_own(command, folder, tmp_path):
    missing = tmp_path / "missing.bmp"
    args = [command, folder, missing, PICTURES["sample"], "--format", "jsonl"]
    args += ["-t", "dct"] if command == "rd" else []
    code, out, _ = cli(*args, check=False)
    assert code == 1
    rows = lines(out)
    inputs = [r["input"] for r in rows]
    order = [str(folder / "broken.BMP"), str(folder / PICTURES["pal8"].name),
             str(folder / PICTURES["hippopotamus"].name), str(missing), str(PICTURES["sample"])]
    assert list(dict.fromkeys(inputs)) == order
    for bad in (order[0], order[3]):
        failure, = [r for r in rows if r["input"] == bad]
        _, _, err = cli("run", bad, check=False)
        assert failure["error"] == err.splitlines()[0] and failure["detail"]
    for good in order[1:3] + order[4:]:
        mine = [r for r in rows if r["input"] == good]
        theirs = module_rows(command, good)
        if command == "rd":
            assert [(r["setting"], r["bits_per_pixel"], r["mse"], r["psnr"]) for r in mine] == [
                (r["setting"], r["bits_per_pixel"], r["mse"], r["psnr"]) for r in theirs]
        else:
            assert [r["transform"] for r in mine] == list(blocklab.TRANSFORMS)
            dct, = [r for r in mine if r["transform"] == "dct"]
            assert dct["zonal"] == [r["share"] for r in theirs if r["measure"] == "zonal"]
    # The same lines to a file, and a clean run exits 0.
    code, _, _ = cli(*args, "-o", tmp_path / "rows.jsonl", check=False)
    assert code == 1 and lines((tmp_path / "rows.jsonl").read_bytes()) == rows
    code, out, _ = cli(command, PICTURES["sample"], PICTURES["pal8"], "--format", "jsonl", check=False)
    assert code == 0 and {r["input"] for r in lines(out)} == {str(PICTURES["sample"]), str(PICTURES["pal8"])}


@pytest.mark.parametrize("args", [
    ["rd", PICTURES["sample"], PICTURES["pal8"]],
    ["compaction", CORPUS / "bmp" / "good"],
    ["rd", PICTURES["sample"], "--format", "jsonl", "--method", "zonal", "--plot", "-"],
])
def test_several_pictures_need_json_lines(args):
    code, out, err = cli(*args, check=False)
    assert code == 2 and out == b"" and "blocklab-cli: " in err
