# The package jastrow: the compiled module jastrow._jastrow, imported only into the
# Python interpreter it was built for.
#
# An extension module built for one interpreter may load into another of the same version
# (Debian's python3 and a pyenv or conda one, say) and fail later, at its first call, for
# want of that interpreter's numpy; one built for another version is not found at all. The
# check below refuses the import at once instead, naming both interpreters. The package's
# docstring is the compiled module's.

import os
import sys

from jastrow import _interpreter


def _interpreter_text(executable, version, prefix):
    return f"{executable or 'an embedded interpreter'} (Python {version} in {prefix})"


def _refuse_another_interpreter():
    version = "{}.{}.{}".format(*sys.version_info[:3])
    built_for = (_interpreter.VERSION.split(".")[:2], os.path.realpath(_interpreter.BASE_PREFIX))
    this_one = (version.split(".")[:2], os.path.realpath(sys.base_prefix))
    if built_for == this_one:
        return
    raise ImportError(
        "jastrow: expected the Python interpreter the module was built for, "
        + _interpreter_text(_interpreter.EXECUTABLE, _interpreter.VERSION, _interpreter.BASE_PREFIX)
        + ", found "
        + _interpreter_text(sys.executable, version, sys.base_prefix)
        + f"; run that one (scripts/jastrow-python does), or build the module for this one: "
        f"cmake -S {_interpreter.SOURCE_DIR} -B BUILD -DPython3_EXECUTABLE={sys.executable or 'PYTHON'} "
        "(with pybind11 and numpy installed for it)"
    )


_refuse_another_interpreter()

try:
    import numpy  # noqa: F401  (every array of the module is numpy's)
except ImportError as error:
    raise ImportError(
        f"jastrow: expected numpy importable in {sys.executable}, found none ({error}); "
        "Debian's python3-numpy provides it for the system's python3"
    ) from None

from jastrow._jastrow import *  # noqa: E402,F401,F403
from jastrow._jastrow import __doc__, __version__  # noqa: E402,F401
from jastrow import _jastrow  # noqa: E402

# The module's classes and its error are named as the package's, as users write them.
for _name in dir(_jastrow):
    _value = getattr(_jastrow, _name)
    if isinstance(_value, type) and getattr(_value, "__module__", "") == _jastrow.__name__:
        _value.__module__ = __name__
del _name, _value
