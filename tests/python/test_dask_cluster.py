"""The Dask example on a real cluster: a scheduler and two workers, each its own process on the
loopback address, map the package over the corpus' bitmaps; the table equals a serial run's row
for row. The processes are stopped whatever happens."""
import os
import socket
import subprocess
import sys
import time

import pytest

from conftest import CORPUS, ROOT

SCRIPT = ROOT / "examples" / "sweep_on_dask.py"
FOLDER = CORPUS / "bmp" / "good"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def stop(processes):
    for p in processes:
        p.terminate()
    deadline = time.monotonic() + 20
    for p in processes:
        try:
            p.wait(timeout=max(0.1, deadline - time.monotonic()))
        except subprocess.TimeoutExpired:
            p.kill()
            p.wait()


@pytest.fixture
def cluster(tmp_path):
    """A scheduler's address with two single-thread workers connected."""
    from dask.distributed import Client
    address = f"tcp://127.0.0.1:{free_port()}"
    common = dict(cwd=tmp_path, stdout=subprocess.DEVNULL, stderr=open(tmp_path / "log", "w"))
    processes = [subprocess.Popen(["dask", "scheduler", "--host", "127.0.0.1", "--port",
                                   address.rsplit(":", 1)[1], "--no-dashboard"], **common)]
    try:
        for _ in range(2):
            processes.append(subprocess.Popen(
                ["dask", "worker", address, "--host", "127.0.0.1", "--nthreads", "1",
                 "--no-dashboard", "--local-directory", str(tmp_path)], **common))
        with Client(address, timeout=60) as client:
            client.wait_for_workers(2, timeout=120)
        yield address
    finally:
        stop(processes)


def test_a_cluster_of_two_workers_gives_the_serial_table(cluster, tmp_path):
    run = [sys.executable, SCRIPT, FOLDER, "-t", "dct", "-t", "walsh", "--method", "zonal"]
    subprocess.run([*run, "-o", tmp_path / "serial.csv", "--serial"], check=True, timeout=600)
    done = subprocess.run([*run, "-o", tmp_path / "cluster.csv", "--scheduler", cluster],
                          timeout=600, capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    serial = (tmp_path / "serial.csv").read_text().splitlines()
    assert len(serial) == 1 + len(list(FOLDER.glob("*.bmp"))) * 2 * 8
    assert (tmp_path / "cluster.csv").read_text().splitlines() == serial
