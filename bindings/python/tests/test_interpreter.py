"""The package refuses an interpreter other than the one it was built for, naming both,
before its first call could fail for want of that interpreter's numpy."""

import os
import pathlib
import shutil
import subprocess
import sys

import pytest

import jastrow
from jastrow import _interpreter

PACKAGE = pathlib.Path(jastrow.__file__).resolve().parent
IMPORT = "import jastrow; print(jastrow.version())"


def run_import(python, path):
    # Run from the package's parent: with -c the current folder comes first on sys.path.
    environment = dict(os.environ, PYTHONPATH=str(path))
    return subprocess.run([python, "-c", IMPORT], capture_output=True, text=True, env=environment, cwd=path)


def package_built_for(tmp_path, version, base_prefix):
    """A copy of the package whose record names another interpreter."""
    copy = tmp_path / "site" / "jastrow"
    shutil.copytree(PACKAGE, copy, ignore=shutil.ignore_patterns("__pycache__"))
    (copy / "_interpreter.py").write_text(
        f"EXECUTABLE = '/opt/other/bin/python3'\nVERSION = '{version}'\n"
        f"BASE_PREFIX = '{base_prefix}'\nSOURCE_DIR = '{_interpreter.SOURCE_DIR}'\n")
    return copy.parent


THIS_VERSION = "{}.{}.{}".format(*sys.version_info[:3])


@pytest.mark.parametrize("version, base_prefix", [
    pytest.param("3.99.1", sys.base_prefix, id="another_version"),
    pytest.param(THIS_VERSION, "/opt/other", id="another_installation"),
])
def test_another_interpreter_is_refused_naming_both(tmp_path, version, base_prefix):
    run = run_import(sys.executable, package_built_for(tmp_path, version, base_prefix))
    assert run.returncode != 0
    message = run.stderr.strip().splitlines()[-1]
    assert message == (
        "ImportError: jastrow: expected the Python interpreter the module was built for, "
        f"/opt/other/bin/python3 (Python {version} in {base_prefix}), "
        f"found {sys.executable} (Python {THIS_VERSION} in {sys.base_prefix}); "
        "run that one (scripts/jastrow-python does), or build the module for this one: "
        f"cmake -S {_interpreter.SOURCE_DIR} -B BUILD -DPython3_EXECUTABLE={sys.executable} "
        "(with pybind11 and numpy installed for it)")


def test_the_same_installation_by_another_path_is_accepted(tmp_path):
    # A patch release of the same installation, named through a symbolic link.
    link = tmp_path / "prefix"
    link.symlink_to(sys.base_prefix)
    major, minor = sys.version_info[:2]
    run = run_import(sys.executable, package_built_for(tmp_path, f"{major}.{minor}.0", link))
    assert run.returncode == 0, run.stderr
    assert run.stdout.strip() == jastrow.version()


def other_interpreters():
    """Each python3 on the PATH (a pyenv or conda one, say) that is not this installation."""
    found = {}
    for folder in os.environ.get("PATH", "").split(os.pathsep):
        python = pathlib.Path(folder) / "python3"
        if not os.access(python, os.X_OK):
            continue
        probe = subprocess.run([python, "-c", "import sys; print(sys.executable); print(sys.base_prefix)"],
                               capture_output=True, text=True, env=dict(os.environ, PYTHONPATH=""))
        lines = probe.stdout.splitlines()
        if probe.returncode != 0 or len(lines) != 2:
            continue
        if os.path.realpath(lines[1]) != os.path.realpath(_interpreter.BASE_PREFIX):
            found[lines[0]] = python
    return list(found.items())


def test_every_other_python3_on_the_path_is_refused_naming_both():
    others = other_interpreters()
    if not others:
        pytest.skip("no python3 of another installation on the PATH")
    for executable, python in others:
        run = run_import(str(python), PACKAGE.parent)
        assert run.returncode != 0, executable
        assert f"built for, {_interpreter.EXECUTABLE} (Python {_interpreter.VERSION}" in run.stderr, run.stderr
        assert f"found {executable} (Python " in run.stderr, run.stderr
        assert "No module named 'numpy'" not in run.stderr
