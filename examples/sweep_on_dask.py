#!/usr/bin/python3
"""The rate-distortion family of every picture in a folder, computed on a Dask cluster, as one
CSV table: a row per picture and point, the columns of ``blocklab-cli rd --format csv`` after a
first column ``picture``. A picture that fails is one row with its text and detail.

    sweep_on_dask.py FOLDER -o TABLE.csv                     # a local cluster on this machine
    sweep_on_dask.py FOLDER -o TABLE.csv --scheduler tcp://HOST:8786   # an existing cluster
    sweep_on_dask.py FOLDER -o TABLE.csv --serial            # no cluster: the reference run

Every worker needs the blocklab package importable and the folder at the same path (a shared
disk), as each worker opens the pictures it is given.
"""
import argparse
import csv
import pathlib
import sys
import time
import warnings

import blocklab

EXTENSIONS = {".bmp", ".ico", ".emf", ".wmf"}


def pictures(folder):
    return sorted(str(p) for p in pathlib.Path(folder).iterdir() if p.suffix.lower() in EXTENSIONS)


def rows_of(path, transforms, methods):
    """One picture's rows; its failure as one row."""
    try:
        with warnings.catch_warnings():
            warnings.simplefilter("ignore", blocklab.Notice)
            rows = blocklab.rd(blocklab.load(path).gray, transforms, methods)
        return [{"picture": path, **row} for row in rows]
    except blocklab.Error as e:
        return [{"picture": path, "error": e.text, "detail": e.detail}]


def cell(value):
    return "" if value is None else repr(value) if isinstance(value, float) else str(value)


def write_table(path, tables):
    columns = ["picture"]
    for rows in tables:
        for row in rows:
            columns += [k for k in row if k not in columns]
    with open(path, "w", newline="") as f:
        writer = csv.writer(f, lineterminator="\n")
        writer.writerow(columns)
        for rows in tables:
            for row in rows:
                writer.writerow([cell(row.get(c)) for c in columns])


def on_cluster(paths, options):
    from dask.distributed import Client, LocalCluster
    if options.scheduler:
        client = Client(options.scheduler)
    else:
        client = Client(LocalCluster(n_workers=options.workers, threads_per_worker=1,
                                     dashboard_address=None))
    with client:
        futures = client.map(rows_of, paths, transforms=options.transform, methods=options.method,
                             pure=False)
        return client.gather(futures)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("folder")
    parser.add_argument("-o", "--output", required=True, help="the CSV table")
    parser.add_argument("--scheduler", help="a dask scheduler's address (default: a local cluster)")
    parser.add_argument("--workers", type=int, default=2, help="the local cluster's workers")
    parser.add_argument("--serial", action="store_true", help="no cluster, one picture after another")
    parser.add_argument("-t", "--transform", action="append", choices=blocklab.TRANSFORMS)
    parser.add_argument("--method", action="append", choices=blocklab.METHODS)
    options = parser.parse_args()
    paths = pictures(options.folder)
    start = time.perf_counter()
    if options.serial:
        tables = [rows_of(p, options.transform, options.method) for p in paths]
    else:
        tables = on_cluster(paths, options)
    write_table(options.output, tables)
    seconds = time.perf_counter() - start
    print(f"{len(paths)} pictures in {seconds:.2f} s ({len(paths) / seconds:.1f} pictures/s)",
          file=sys.stderr)
    return 1 if any("detail" in rows[0] for rows in tables if rows) else 0


if __name__ == "__main__":
    sys.exit(main())
