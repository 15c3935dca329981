"""Every refusal of the module: jastrow.Error, a ValueError, with a message that names the
argument and says what was expected and what was found. Nothing crashes."""

import re

import numpy as np
import pytest

import jastrow
from conftest import EXAMPLES

WATER = EXAMPLES / "water"


def water():
    return jastrow.read_system(WATER, system="system.toml")


def evaluator(with_positions=True):
    system, positions = water()
    e = jastrow.Evaluator(system)
    if with_positions:
        e.set_positions(positions)
    return e


def positions_with(row, column, value):
    p = water()[1]
    p[row, column] = value
    return p


def parameters_with(index, value):
    p = water()[0].coefficients
    p[index] = value
    return p


def answered(then):
    """A proposal answered by `then`, then accepted."""
    e = evaluator()
    e.ratio(0, [0.1, 0.2, 0.3])
    then(e)
    e.accept()


def system_with(**changes):
    """jastrow.System with water's arguments, some changed."""
    system, _ = water()
    arguments = dict(electrons=10, spin_up=5, nucleus_types=[1, 2, 2], kappa=0.6,
                     nuclear_positions=system.nuclear_positions, coefficients=system.coefficients)
    arguments.update(changes)
    return lambda tmp_path: jastrow.System(**arguments)


def description_file(tmp_path, text):
    for name in ("elec_coord.txt", "geometry.txt", "jast_coeffs.txt"):
        (tmp_path / name).write_bytes((WATER / name).read_bytes())
    (tmp_path / "system.toml").write_text(text)
    return lambda: jastrow.read_system(tmp_path, system="system.toml")


# (what goes wrong, the call, the start of the message or a part of it); the call gets
# pytest's tmp_path.
ERRORS = [
    # positions
    ("positions of another shape", lambda t: evaluator().set_positions(np.zeros((10, 2))),
     "positions: expected an array of real numbers of shape (10, 3), found one of shape (10, 2)"),
    ("positions flat", lambda t: evaluator().set_positions(np.zeros(30)),
     "positions: expected an array of real numbers of shape (10, 3), found one of shape (30,)"),
    ("positions of too few electrons", lambda t: evaluator().set_positions(np.zeros((9, 3))),
     "found one of shape (9, 3)"),
    ("positions complex", lambda t: evaluator().set_positions(np.zeros((10, 3), complex)),
     "positions: expected an array of real numbers of shape (10, 3), found an array of dtype complex128"),
    ("positions strings", lambda t: evaluator().set_positions([["0.1"] * 3] * 10), "found an array of dtype <U3"),
    ("positions booleans", lambda t: evaluator().set_positions(np.ones((10, 3), bool)), "found an array of dtype bool"),
    ("positions objects", lambda t: evaluator().set_positions(np.full((10, 3), 0.5, object)),
     "found an array of dtype object"),
    ("positions None", lambda t: evaluator().set_positions(None), "found None"),
    ("positions ragged", lambda t: evaluator().set_positions([[0.0] * 3] * 9 + [[0.0] * 2]),
     "positions: expected an array of real numbers of shape (10, 3), found a list that NumPy makes no array of"),
    ("positions nan", lambda t: evaluator().set_positions(positions_with(3, 1, np.nan)),
     "positions: expected finite coordinates, found coordinate y of electron 3 = nan"),
    ("positions inf", lambda t: evaluator().set_positions(positions_with(9, 2, -np.inf)),
     "positions: expected finite coordinates, found coordinate z of electron 9 = -inf"),
    # parameters
    ("parameters too few", lambda t: evaluator().set_parameters(np.zeros(63)),
     "parameters: expected an array of real numbers of shape (64,), found one of shape (63,)"),
    ("parameters as a matrix", lambda t: evaluator().set_parameters(np.zeros((2, 32))),
     "parameters: expected an array of real numbers of shape (64,), found one of shape (2, 32)"),
    ("parameters complex", lambda t: evaluator().set_parameters(np.zeros(64, complex)),
     "parameters: expected an array of real numbers of shape (64,), found an array of dtype complex128"),
    ("parameters None", lambda t: evaluator().set_parameters(None), "parameters: expected an array of real numbers"),
    ("parameters nan", lambda t: evaluator().set_parameters(parameters_with(3, np.nan)),
     "parameters: expected finite values, found parameters[3] = nan"),
    ("parameters inf", lambda t: evaluator().set_parameters(parameters_with(63, np.inf)),
     "parameters: expected finite values, found parameters[63] = inf"),
    # systems
    ("no electron", system_with(electrons=0), "electrons"),
    ("electrons a real", system_with(electrons=10.5), "electrons: expected an integer, found 10.5 (float)"),
    ("electrons beyond 32 bits", system_with(electrons=2**40),
     "electrons: expected an integer that fits 32 bits, found 1099511627776"),
    ("spin_up above electrons", system_with(spin_up=11), "spin_up"),
    ("no nucleus type", system_with(nucleus_types=[], nuclear_positions=np.zeros((0, 3))), "nucleus_types"),
    ("nucleus type 0", system_with(nucleus_types=[1, 0, 2]), "System: expected the type of nucleus 2 as an integer >= 1"),
    ("nucleus types reals", system_with(nucleus_types=[1.0, 2.0, 2.0]),
     "nucleus_types: expected a sequence of integers, found an array of dtype float64"),
    ("kappa 0", system_with(kappa=0), "kappa"),
    ("kappa nan", system_with(kappa=float("nan")), "kappa"),
    ("kappa complex", system_with(kappa=0.6j), "kappa: expected a real number, found 0.6j (complex)"),
    ("an unknown order", system_with(orders={"three_bodies": 5}),
     "orders: expected the key electron_nucleus, electron_electron or three_body, found the key 'three_bodies'"),
    ("orders not a dict", system_with(orders=[5, 5, 5]), "orders: expected a dict"),
    ("a negative order", system_with(orders={"three_body": -1}), "three_body"),
    ("nuclear positions of another shape", system_with(nuclear_positions=np.zeros((2, 3))),
     "nuclear_positions: expected an array of real numbers of shape (3, 3), found one of shape (2, 3)"),
    ("nuclear positions not finite", system_with(nuclear_positions=np.full((3, 3), np.nan)), "finite"),
    ("too few coefficients", system_with(coefficients=np.zeros(63)),
     "System: expected coefficients of 64 values, found 63 values"),
    ("coefficients as a matrix", system_with(coefficients=np.zeros((2, 32))),
     "coefficients: expected an array of real numbers of shape (n,), found one of shape (2, 32)"),
    ("a system beyond the machine", system_with(electrons=200_000, spin_up=None), "System: expected a system whose"),
    # term, form, order of calls
    ("unknown term", lambda t: evaluator().derivatives("e-e"), "term: expected 'ee', 'en' or 'een', found 'e-e'"),
    ("unknown form", lambda t: evaluator().een_derivatives("fast"),
     "form: expected 'reference' or 'blas', found 'fast'"),
    ("evaluate before positions", lambda t: evaluator(with_positions=False).evaluate(),
     "evaluator: expected positions set by set_positions, found none"),
    ("derivatives before positions", lambda t: evaluator(with_positions=False).derivatives("ee"),
     "expected positions set by set_positions"),
    ("parameter derivatives before positions", lambda t: evaluator(with_positions=False).parameter_derivatives(),
     "evaluator: expected positions set by set_positions, found none"),
    # one-electron moves
    ("accept without a proposal", lambda t: evaluator().accept(), "accept: expected a pending proposal, found none"),
    ("accept twice", lambda t: answered(lambda e: e.accept()), "accept: expected a pending proposal, found none"),
    ("accept after reject", lambda t: answered(lambda e: e.reject()), "accept: expected a pending proposal"),
    ("accept after refresh", lambda t: answered(lambda e: e.refresh()), "accept: expected a pending proposal"),
    ("accept after set_positions", lambda t: answered(lambda e: e.set_positions(water()[1])),
     "accept: expected a pending proposal"),
    ("accept after set_parameters", lambda t: answered(lambda e: e.set_parameters(e.parameters)),
     "accept: expected a pending proposal"),
    ("accept before positions", lambda t: evaluator(with_positions=False).accept(),
     "accept: expected a pending proposal, found none"),
    ("proposal before positions", lambda t: evaluator(with_positions=False).ratio(0, [0, 0, 0]),
     "evaluator: expected positions set by set_positions, found none"),
    ("refresh before positions", lambda t: evaluator(with_positions=False).refresh(),
     "evaluator: expected positions set by set_positions, found none"),
    ("electron past the last", lambda t: evaluator().ratio(10, [0, 0, 0]),
     "proposal: expected an electron 0..9, found electron 10"),
    ("electron negative", lambda t: evaluator().ratio_gradient(-1, [0, 0, 0]),
     "proposal: expected an electron 0..9, found electron -1"),
    ("electron a real", lambda t: evaluator().ratio(1.0, [0, 0, 0]), "i: expected an integer, found 1.0 (float)"),
    ("electron a boolean", lambda t: evaluator().ratio(True, [0, 0, 0]), "i: expected an integer, found True (bool)"),
    ("electron beyond 32 bits", lambda t: evaluator().ratio(2**40, [0, 0, 0]),
     "i: expected an integer that fits 32 bits, found 1099511627776"),
    ("point of two coordinates", lambda t: evaluator().ratio(0, [0.0, 0.0]),
     "r: expected an array of real numbers of shape (3,), found one of shape (2,)"),
    ("point as a row", lambda t: evaluator().ratio(0, np.zeros((1, 3))),
     "r: expected an array of real numbers of shape (3,), found one of shape (1, 3)"),
    ("point complex", lambda t: evaluator().ratio_gradient(0, np.zeros(3, complex)),
     "r: expected an array of real numbers of shape (3,), found an array of dtype complex128"),
    ("point a string", lambda t: evaluator().ratio(0, "xyz"), "r: expected an array of real numbers of shape (3,)"),
    ("point None", lambda t: evaluator().ratio(0, None), "r: expected an array of real numbers of shape (3,), found None"),
    ("point nan", lambda t: evaluator().ratio(0, [0.0, np.nan, 0.0]),
     "proposal: expected finite coordinates, found coordinate y = nan"),
    ("point inf", lambda t: evaluator().ratio_gradient(3, np.array([0, 0, -np.inf], np.float32)),
     "proposal: expected finite coordinates, found coordinate z = -inf"),
    # files
    ("missing directory", lambda t: jastrow.read_system(t / "nowhere"),
     "nowhere/elec_coord.txt: expected a readable input file, found no such file"),
    ("missing description", lambda t: jastrow.read_system(WATER, system="absent.toml"), "absent.toml: expected a readable"),
    ("description out of range", lambda t: description_file(t, "electrons = 0\n")(),
     "system.toml:1: expected electrons as an integer >= 1"),
    ("directory not a path", lambda t: jastrow.read_system(b"examples"), "directory: expected a path as a str"),
]


@pytest.mark.parametrize("call, message", [case[1:] for case in ERRORS], ids=[case[0] for case in ERRORS])
def test_refusal(call, message, tmp_path):
    with pytest.raises(jastrow.Error, match=re.escape(message)) as raised:
        call(tmp_path)
    assert isinstance(raised.value, ValueError)
    assert "\n" not in str(raised.value)
