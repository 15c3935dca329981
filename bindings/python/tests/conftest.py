"""Shared fixtures of the module's tests: the example inputs and the jastrow program's output.

The module under test is the one on PYTHONPATH; the program is the one named by the
environment variable JASTROW_PROGRAM (CTest sets both to this build's).
"""

import os
import pathlib
import subprocess
import threading

import numpy as np
import pytest

EXAMPLES = pathlib.Path(__file__).resolve().parents[3] / "examples"

# The example systems: a directory under examples/ and its description file (None: the
# fixed system).
EXAMPLE_SYSTEMS = [
    pytest.param(EXAMPLES, None, id="fixed"),
    pytest.param(EXAMPLES / "water", "system.toml", id="water"),
]


def program_path():
    path = os.environ.get("JASTROW_PROGRAM")
    if not path or not os.access(path, os.X_OK):
        pytest.fail("JASTROW_PROGRAM must name the built jastrow program (ctest sets it)")
    return path


def program_output(directory, description):
    """The jastrow program's records in `directory`: the five values by name, and each
    derivative array (REF, X, BLAS) as an (electrons, 4) array."""
    command = [program_path()] + (["--system", description] if description else [])
    run = subprocess.run(command, cwd=directory, capture_output=True, text=True, check=True)
    lines = run.stdout.splitlines()
    values = {}
    arrays = {}
    n = 0
    while n < len(lines):
        text = lines[n].strip()
        if " = " in text:
            name, value = text.rsplit(" = ", 1)
            values[name] = float(value)
        elif text == "The total Jastrow factor":
            n += 1
            values["factor"] = float(lines[n])
        elif text in ("REF", "X", "BLAS"):
            rows = []
            while n + 1 < len(lines) and len(lines[n + 1].split()) == 4:
                n += 1
                rows.append([float(v) for v in lines[n].split()])
            arrays[text] = np.array(rows)
        n += 1
    return values, arrays


def run_in_threads(work, threads=4):
    """Runs work(k) on `threads` threads at once; their results in order of k."""
    results = [None] * threads
    errors = []
    start = threading.Barrier(threads)

    def body(k):
        try:
            start.wait()
            results[k] = work(k)
        except Exception as error:  # reported below, in the test's thread
            errors.append(error)

    running = [threading.Thread(target=body, args=(k,)) for k in range(threads)]
    for t in running:
        t.start()
    for t in running:
        t.join()
    assert errors == []
    return results
