#!/usr/bin/python3
"""The Python package's speed beside the C++ benchmarks (timeit, best of several repeats):
run on a 400 x 300 picture in the core's layout and in C order, the fixed cost of a call, the
rate-distortion family, and proof that float64 input in either order is read without a copy.

    PYTHONPATH=build/python bench/python_bench.py [--cpp build/bench]

With --cpp, the same cases of blocklab-bench and blocklab-study-bench are run too and the
ratios printed.
"""
import argparse
import json
import pathlib
import subprocess
import timeit
import tracemalloc
import warnings

import numpy as np

import blocklab

ROOT = pathlib.Path(__file__).resolve().parents[1]


def best_us(call, number):
    return min(timeit.repeat(call, number=number, repeat=7)) / number * 1e6


def cpp_us(program, case):
    out = subprocess.run([program, f"--benchmark_filter=^{case}$", "--benchmark_format=json",
                          "--benchmark_repetitions=5", "--benchmark_min_time=0.2"],
                         capture_output=True, text=True, check=True).stdout
    runs = [b for b in json.loads(out)["benchmarks"] if b.get("run_type") == "iteration"]
    unit = {"ns": 1e-3, "us": 1.0, "ms": 1e3}
    return min(b["real_time"] * unit[b["time_unit"]] for b in runs)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--cpp", type=pathlib.Path, help="the build's bench folder")
    options = parser.parse_args()
    warnings.simplefilter("ignore", blocklab.Notice)
    gray = blocklab.load(ROOT / "data" / "sample.bmp").gray
    picture = np.asfortranarray(np.pad(gray, ((0, 300 - gray.shape[0]), (0, 0)), mode="edge"))
    c_order = np.ascontiguousarray(picture)
    tiny = np.asfortranarray(picture[:8, :8])

    run_f = best_us(lambda: blocklab.run(picture, "dct", keep=3), 200)
    run_c = best_us(lambda: blocklab.run(c_order, "dct", keep=3), 200)
    overhead = best_us(lambda: blocklab.run(tiny, "dct", keep=3), 5000)
    rd = best_us(lambda: blocklab.rd(picture), 3)
    print(f"run, 400 x 300, core's layout: {run_f:9.1f} us")
    print(f"run, 400 x 300, C order:       {run_c:9.1f} us (read in place, no copy)")
    print(f"a call's fixed cost (8 x 8):   {overhead:9.1f} us")
    print(f"rd family, 400 x 300:          {rd / 1e3:9.2f} ms")

    tracemalloc.start()
    blocklab.run(picture, "dct")
    _, peak = tracemalloc.get_traced_memory()
    tracemalloc.stop()
    tracemalloc.start()
    blocklab.run(c_order, "dct")
    _, peak_c = tracemalloc.get_traced_memory()
    tracemalloc.stop()
    print(f"Python memory at peak during run: {peak} bytes on the core's layout, {peak_c} bytes "
          f"on C order (the picture is {picture.nbytes})")

    if options.cpp:
        pipeline = cpp_us(options.cpp / "blocklab-bench", "pipeline/DCT/1/3/400x300")
        family = cpp_us(options.cpp / "blocklab-study-bench", "study/rate_distortion/400x300")
        print(f"C++ pipeline: {pipeline:.1f} us; run / (C++ + call cost) = "
              f"{run_f / (pipeline + overhead):.2f}")
        print(f"C++ rd family: {family / 1e3:.2f} ms; rd / C++ = {rd / family:.2f}")


if __name__ == "__main__":
    main()
