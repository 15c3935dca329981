"""Systems from arrays and from files, the arrays the module takes, and the arrays it gives."""

import subprocess

import numpy as np
import pytest

import jastrow
from conftest import EXAMPLES, program_path

WATER = EXAMPLES / "water"


def numbers_in(path):
    return np.array(path.read_text().split(), dtype=float)


def water_from_arrays(**changes):
    """The water example made in code from its files' numbers, as its description gives it."""
    arguments = dict(
        electrons=10,
        spin_up=5,
        nucleus_types=[1, 2, 2],
        kappa=0.6,
        orders={"electron_nucleus": 5, "electron_electron": 5, "three_body": 5},
        nuclear_positions=numbers_in(WATER / "geometry.txt").reshape(3, 3),
        coefficients=numbers_in(WATER / "jast_coeffs.txt"),
    )
    arguments.update(changes)
    return jastrow.System(**arguments)


def everything(system, positions):
    evaluator = jastrow.Evaluator(system)
    evaluator.set_positions(positions)
    r = evaluator.evaluate()
    return [r.ee, r.en, r.een, r.total, r.factor, r.gradient, r.laplacian,
            evaluator.derivatives("ee"), evaluator.derivatives("en"), evaluator.een_derivatives("reference")]


def properties(system):
    return (system.electrons, system.spin_up, system.nuclei, system.nucleus_types, system.kappa, system.orders,
            system.nuclear_positions.tolist(), system.coefficients.tolist(), system.parameter_count)


def test_system_from_arrays_is_the_one_read_from_files():
    read, positions = jastrow.read_system(WATER, system="system.toml")
    made = water_from_arrays()
    assert properties(read) == properties(made)
    assert properties(read) == (10, 5, 3, (1, 2, 2), 0.6,
                                {"electron_nucleus": 5, "electron_electron": 5, "three_body": 5},
                                made.nuclear_positions.tolist(), made.coefficients.tolist(), 64)
    np.testing.assert_array_equal(positions, numbers_in(WATER / "elec_coord.txt").reshape(10, 3))
    for a, b in zip(everything(read, positions), everything(made, positions)):
        np.testing.assert_array_equal(a, b)


def test_a_system_written_as_a_whole_description_reads_back_the_same(tmp_path):
    system, positions = jastrow.read_system(WATER, system="system.toml")
    (tmp_path / "whole.toml").write_text(system.to_toml())
    (tmp_path / "elec_coord.txt").write_text((WATER / "elec_coord.txt").read_text())
    again, again_positions = jastrow.read_system(tmp_path, system="whole.toml")
    assert properties(again) == properties(system)
    assert np.array_equal(again_positions, positions)
    shipped, _ = jastrow.read_system(WATER, system="whole.toml")
    assert properties(shipped) == properties(system)


def test_defaults_of_a_system_from_arrays():
    # spin_up (electrons + 1) // 2, kappa 0.6 and orders 5: the fixed system's description.
    read, positions = jastrow.read_system(EXAMPLES)
    made = jastrow.System(electrons=10, nucleus_types=[1, 1], nuclear_positions=read.nuclear_positions,
                          coefficients=read.coefficients)
    assert properties(made) == properties(read)
    odd = water_from_arrays(electrons=7, spin_up=None, orders={"three_body": 5})
    assert (odd.spin_up, odd.kappa, odd.orders) == (4, 0.6, read.orders)


def read_only(p):
    p.setflags(write=False)
    return p


# The water positions in the forms a caller may hold them: every one is the same positions.
POSITION_FORMS = {
    "list of lists": lambda p: p.tolist(),
    "Fortran order": np.asfortranarray,
    "strided view": lambda p: np.repeat(p, 2, axis=1)[:, ::2],
    "big-endian": lambda p: p.astype(">f8"),
    "read-only": read_only,
}


@pytest.mark.parametrize("form", POSITION_FORMS, ids=list(POSITION_FORMS))
def test_positions_in_any_layout(form):
    system, positions = jastrow.read_system(WATER, system="system.toml")
    expected = everything(system, positions)
    for a, b in zip(everything(system, POSITION_FORMS[form](positions.copy())), expected):
        np.testing.assert_array_equal(a, b)


def test_integer_positions_are_taken_as_reals():
    system, _ = jastrow.read_system(WATER, system="system.toml")
    grid = np.arange(30).reshape(10, 3) % 7 - 3
    np.testing.assert_array_equal(everything(system, grid)[5], everything(system, grid.astype(float))[5])


def test_arrays_given_and_returned_are_the_callers_own():
    system, positions = jastrow.read_system(WATER, system="system.toml")
    evaluator = jastrow.Evaluator(system)
    assert evaluator.positions is None
    given = positions.copy()
    evaluator.set_positions(given)
    given[0, 0] = 5.0                          # the evaluator took a copy
    answered = evaluator.positions
    answered[1, 1] = 5.0                       # and hands out copies
    np.testing.assert_array_equal(evaluator.positions, positions)
    first = evaluator.evaluate()
    kept = [first.gradient.copy(), first.laplacian.copy(), evaluator.derivatives("ee")]
    derivatives = evaluator.derivatives("ee")
    moved = positions + 0.25
    evaluator.set_positions(moved)
    second = evaluator.evaluate()
    assert second.total != first.total
    np.testing.assert_array_equal(first.gradient, kept[0])
    np.testing.assert_array_equal(first.laplacian, kept[1])
    np.testing.assert_array_equal(derivatives, kept[2])
    np.testing.assert_array_equal(evaluator.positions, moved)
    coefficients = system.coefficients
    coefficients[:] = 0
    assert system.coefficients.tolist() == water_from_arrays().coefficients.tolist()


def test_a_refused_call_leaves_the_evaluator_as_it_was():
    system, positions = jastrow.read_system(WATER, system="system.toml")
    evaluator = jastrow.Evaluator(system)
    evaluator.set_positions(positions)
    before = evaluator.evaluate().total
    bad = positions + 1.0
    bad[9, 2] = np.inf
    with pytest.raises(jastrow.Error):
        evaluator.set_positions(bad)
    np.testing.assert_array_equal(evaluator.positions, positions)
    assert evaluator.evaluate().total == before


def test_version_is_the_programs():
    printed = subprocess.run([program_path(), "--version"], capture_output=True, text=True, check=True).stdout
    assert printed.split() == ["jastrow", jastrow.version()]
    assert jastrow.__version__ == jastrow.version()
