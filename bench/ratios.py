#!/usr/bin/env python3
"""Prints the ratios the speed work is judged by from one blocklab-bench run.

  blocklab-bench --benchmark_repetitions=5 --benchmark_out=run.json --benchmark_out_format=json
  bench/ratios.py run.json [--ghz 3.5]

Times are the fastest repetition (the `_min` aggregate) when there are repetitions, else the single
run's wall time. The arithmetic limit assumes 16 double flops per cycle without FMA.
"""
import argparse
import json
import re


def times(path):
    with open(path) as f:
        data = json.load(f)
    best = {}
    for b in data["benchmarks"]:
        name = b["name"]
        if b.get("run_type") == "aggregate":
            if b.get("aggregate_name") != "min":
                continue
            name = b["run_name"]
        elif b.get("repetitions", 1) > 1:
            continue
        scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b["time_unit"]]
        best[name] = b["real_time"] * scale
    return best


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("json")
    parser.add_argument("--ghz", type=float, default=3.5)
    args = parser.parse_args()
    t = times(args.json)

    print("speed-up of the pipeline over the plain loops, 400x300")
    for name in sorted(t):
        m = re.fullmatch(r"pipeline/(\w+)/(\d)/(\d)/400x300", name)
        plain = "plain_loop/" + name[len("pipeline/"):]
        if m and plain in t:
            print(f"  {name:32s} {t[plain] * 1e6:9.1f} us -> {t[name] * 1e6:8.1f} us  {t[plain] / t[name]:6.1f}x")

    blocks = (400 // 8) * (300 // 8)
    limit = blocks * 4096 / (16 * args.ghz * 1e9)
    for kind in ("DHT", "DCT", "WALSH", "Hadamand"):
        name = f"pipeline/{kind}/1/8/400x300"
        if name in t:
            print(f"unmasked {kind}: {t[name] * 1e6:.1f} us, no-FMA limit at {args.ghz} GHz {limit * 1e6:.1f} us"
                  f" -> {100 * limit / t[name]:.0f} % of the limit")

    if "run_command/400x300" in t and "pipeline/DCT/1/3/400x300" in t:
        r = t["run_command/400x300"] / t["pipeline/DCT/1/3/400x300"]
        print(f"run_command/400x300 / pipeline/DCT/1/3/400x300 = {r:.2f}")
        for part in ("load", "gray", "draw"):
            if f"{part}/400x300" in t:
                print(f"  {part}/400x300 {t[part + '/400x300'] * 1e6:.1f} us")

    for name in sorted(t):
        m = re.fullmatch(r"(\w+)/(.*)4000x3000", name)
        small = name.replace("4000x3000", "400x300")
        if m and small in t:
            print(f"{name:34s} {t[name] * 1e3:8.2f} ms = {t[name] / t[small] / 100:5.2f} x 100 x 400x300")


if __name__ == "__main__":
    main()
