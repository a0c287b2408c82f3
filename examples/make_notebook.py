#!/usr/bin/python3
"""Writes why_the_dct_codes_well.ipynb from the cells below (run it after changing them), so that
the notebook's source stays readable in a diff."""
import pathlib

import nbformat

CELLS = [
    ("markdown", """# Why the DCT codes well

Five 8 × 8 block transforms on one photo, with the same core as the blocklab window: what each
rebuilds from few coefficients, how many bits a real code of its coefficients costs, and its
basis pictures. Arrays are (rows, columns), as matplotlib shows them."""),
    ("code", """import os, pathlib
import numpy as np

import matplotlib.pyplot as plt
import blocklab

picture = pathlib.Path(os.environ.get("BLOCKLAB_PICTURE", "../data/sample.bmp"))
gray = blocklab.load(picture).gray
print(picture.name, gray.shape)"""),
    ("markdown", """## The rebuilt pictures

Every block keeps its top-left 3 × 3 coefficients, 9 of 64, and is transformed back. The PSNR
over the whole blocks (peak 255) says how close each comes."""),
    ("code", """fig, axes = plt.subplots(2, 3, figsize=(12, 6))
axes[0, 0].imshow(gray, cmap="gray", vmin=0, vmax=255)
axes[0, 0].set_title("input")
for ax, transform in zip(axes.flat[1:], blocklab.TRANSFORMS):
    coded = blocklab.code(gray, transform, keep=3)
    ax.imshow(coded.output, cmap="gray", vmin=0, vmax=255)
    ax.set_title(f"{transform}: {coded.psnr:.1f} dB at {coded.bits_per_pixel:.2f} bit/pixel")
for ax in axes.flat:
    ax.axis("off")
fig.tight_layout()"""),
    ("markdown", """## Rate and distortion

Each point is one real code: its rate is the entropy of the symbols sent, its PSNR that of
decoding exactly those symbols. At the same rate the DCT keeps the most of the picture."""),
    ("code", """import warnings
warnings.simplefilter("ignore", blocklab.Notice)  # a small picture's rate reads low; said once
fig, axes = plt.subplots(1, 2, figsize=(12, 4.5), sharey=True)
for ax, method in zip(axes, ["zonal", "quant"]):
    for transform in blocklab.TRANSFORMS:
        rows = [r for r in blocklab.rd(gray, transform, method) if r["psnr"] is not None]
        ax.plot([r["bits_per_pixel"] for r in rows], [r["psnr"] for r in rows], marker=".",
                label=transform)
    ax.set_title({"zonal": "top-left N × N kept", "quant": "uniform quantiser"}[method])
    ax.set_xlabel("bits per pixel")
    ax.grid(alpha=0.3)
axes[0].set_ylabel("PSNR (dB), whole blocks")
axes[0].legend()
fig.tight_layout()
if os.environ.get("BLOCKLAB_FIGURE"):
    fig.savefig(os.environ["BLOCKLAB_FIGURE"], dpi=80)"""),
    ("markdown", """## Energy compaction

The share of each block's energy in its K largest coefficients: the better a transform gathers
it, the fewer coefficients a code must send."""),
    ("code", """fig, ax = plt.subplots(figsize=(6, 4))
rows = blocklab.compaction(gray)
for transform in blocklab.TRANSFORMS:
    left = [r["left"] for r in rows if r["transform"] == transform and r["measure"] == "largest"]
    ax.semilogy(range(1, 64), left[:63], label=transform)
ax.set_xlabel("K largest coefficients kept")
ax.set_ylabel("energy left over")
ax.legend()
ax.grid(alpha=0.3)"""),
    ("markdown", """## The basis pictures

What one unit coefficient rebuilds to: the DCT's are smooth cosines, which is why a smooth
photo needs few of them."""),
    ("code", """fig, axes = plt.subplots(1, 5, figsize=(15, 3.4))
for ax, transform in zip(axes, blocklab.TRANSFORMS):
    ax.imshow(blocklab.basis(transform, cell=2), cmap="gray", vmin=0, vmax=255)
    ax.set_title(transform)
    ax.axis("off")
fig.tight_layout()"""),
]

notebook = nbformat.v4.new_notebook()
notebook.metadata["kernelspec"] = {"name": "python3", "display_name": "Python 3", "language": "python"}
notebook.cells = [nbformat.v4.new_markdown_cell(text) if kind == "markdown" else
                  nbformat.v4.new_code_cell(text) for kind, text in CELLS]
for i, cell in enumerate(notebook.cells):
    cell["id"] = f"cell-{i}"
nbformat.write(notebook, pathlib.Path(__file__).with_name("why_the_dct_codes_well.ipynb"))
