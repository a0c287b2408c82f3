"""The lecture notebook runs from top to bottom with the built package; any cell's error fails."""
import os
import pathlib

import nbclient
import nbformat

from conftest import ROOT


def test_the_notebook_runs_without_an_error(tmp_path):
    notebook = nbformat.read(ROOT / "examples" / "why_the_dct_codes_well.ipynb", as_version=4)
    os.environ["BLOCKLAB_PICTURE"] = str(ROOT / "data" / "sample.bmp")
    os.environ["BLOCKLAB_FIGURE"] = str(tmp_path / "rd.png")
    nbclient.NotebookClient(notebook, timeout=300, kernel_name="python3",
                            resources={"metadata": {"path": str(tmp_path)}}).execute()
    images = [o for cell in notebook.cells if cell.cell_type == "code"
              for o in cell.outputs if "image/png" in o.get("data", {})]
    assert len(images) == 4 and pathlib.Path(os.environ["BLOCKLAB_FIGURE"]).stat().st_size > 0
