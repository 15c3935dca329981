"""The parameters of an evaluator (the system's coefficients) and the derivatives of J, of its
gradient and Laplacian and of the local kinetic energy with respect to them; and
examples/optimise.py, which recovers the water example's coefficients with them."""

import os
import re
import subprocess
import sys

import numpy as np
import pytest

import jastrow
from conftest import EXAMPLE_SYSTEMS, EXAMPLES

WATER = EXAMPLES / "water"

# Parameters of water (64) differentiated by central differences: electron-nucleus ones of
# both types (0, 1 and 6, 7 the rational part c_1 x / (1 + c_2 x), 4 and 9 polynomial ones),
# electron-electron ones (12, 13 rational, 15 polynomial) and three-body ones of both types
# (18 .. 40 type 1, 41 .. 63 type 2).
DIFFERENTIATED = [0, 1, 4, 6, 7, 9, 12, 13, 15, 18, 30, 41, 63]


def evaluator_on(directory, description):
    system, positions = jastrow.read_system(directory, system=description)
    evaluator = jastrow.Evaluator(system)
    evaluator.set_positions(positions)
    return evaluator


def everything(evaluator):
    """Every value an evaluator answers at its positions and parameters."""
    r = evaluator.evaluate()
    d = evaluator.parameter_derivatives()
    return [r.ee, r.en, r.een, r.total, r.factor, r.gradient, r.laplacian, evaluator.derivatives("ee"),
            evaluator.derivatives("en"), evaluator.een_derivatives("reference"), evaluator.een_derivatives("blas"),
            d.value, d.gradient, d.laplacian, d.kinetic]


def assert_all_equal(found, expected):
    for a, b in zip(found, expected, strict=True):
        np.testing.assert_array_equal(a, b)


def perturbed(coefficients, seed=7):
    rng = np.random.default_rng(seed)
    return coefficients * (1 + 0.1 * rng.uniform(-1, 1, size=coefficients.shape))


def kinetic(result):
    return -0.5 * np.sum(result.laplacian + np.sum(result.gradient**2, axis=1))


@pytest.mark.parametrize("moved", [False, True], ids=["file positions", "moved positions"])
def test_derivatives_are_the_differences_of_the_evaluation(moved):
    # At perturbed parameters, so that no coefficient is 0 or a round number, and at the
    # file's positions and a configuration moved away from them.
    evaluator = evaluator_on(WATER, "system.toml")
    if moved:
        rng = np.random.default_rng(3)
        evaluator.set_positions(evaluator.positions + rng.normal(scale=0.4, size=(10, 3)))
    parameters = perturbed(evaluator.parameters)
    evaluator.set_parameters(parameters)
    d = evaluator.parameter_derivatives()
    shapes = (d.value.shape, d.gradient.shape, d.laplacian.shape, d.kinetic.shape)
    assert shapes == ((64,), (64, 10, 3), (64, 10), (64,))

    def evaluated_with(p, step):
        moved_parameters = parameters.copy()
        moved_parameters[p] += step
        evaluator.set_parameters(moved_parameters)
        return evaluator.evaluate()

    for p in DIFFERENTIATED:
        h = 1e-6 * max(1.0, abs(parameters[p]))
        up, down = evaluated_with(p, h), evaluated_with(p, -h)
        scale = max(1.0, np.abs(d.gradient[p]).max(), np.abs(d.laplacian[p]).max())
        tolerance = dict(rtol=1e-6, atol=1e-7 * scale)
        np.testing.assert_allclose((up.total - down.total) / (2 * h), d.value[p], **tolerance, err_msg=f"value {p}")
        np.testing.assert_allclose((up.gradient - down.gradient) / (2 * h), d.gradient[p], **tolerance,
                                   err_msg=f"gradient {p}")
        np.testing.assert_allclose((up.laplacian - down.laplacian) / (2 * h), d.laplacian[p], **tolerance,
                                   err_msg=f"laplacian {p}")
        np.testing.assert_allclose((kinetic(up) - kinetic(down)) / (2 * h), d.kinetic[p], **tolerance,
                                   err_msg=f"kinetic {p}")


@pytest.mark.parametrize("directory, description", EXAMPLE_SYSTEMS)
def test_the_files_coefficients_give_the_original_evaluation(directory, description):
    evaluator = evaluator_on(directory, description)
    original = everything(evaluator)
    coefficients = evaluator.system.coefficients
    np.testing.assert_array_equal(evaluator.parameters, coefficients)
    evaluator.set_parameters(perturbed(coefficients))
    assert evaluator.evaluate().total != original[3]
    evaluator.set_parameters(coefficients)
    assert_all_equal(everything(evaluator), original)


@pytest.mark.parametrize("directory, description", EXAMPLE_SYSTEMS)
def test_set_parameters_is_a_system_of_those_coefficients(directory, description):
    # Parameters set, then positions moved, then parameters set again: each time what a
    # new evaluator of a system with those coefficients gives.
    system, positions = jastrow.read_system(directory, system=description)
    arguments = dict(electrons=system.electrons, spin_up=system.spin_up, nucleus_types=system.nucleus_types,
                     kappa=system.kappa, orders=system.orders, nuclear_positions=system.nuclear_positions)
    evaluator = jastrow.Evaluator(system)
    evaluator.set_positions(positions)
    everything(evaluator)
    for seed, moved in [(1, positions), (2, positions + 0.3), (3, positions + 0.3)]:
        parameters = perturbed(system.coefficients, seed)
        evaluator.set_parameters(parameters)
        evaluator.set_positions(moved)
        fresh = jastrow.Evaluator(jastrow.System(**arguments, coefficients=parameters))
        fresh.set_positions(moved)
        assert_all_equal(everything(evaluator), everything(fresh))


def test_parameters_given_and_returned_are_the_callers_own():
    evaluator = evaluator_on(WATER, "system.toml")
    coefficients = evaluator.system.coefficients
    given = perturbed(coefficients)
    evaluator.set_parameters(given)
    kept = given.copy()
    given[:] = 0                                 # the evaluator took a copy
    answered = evaluator.parameters
    answered[:] = 0                              # and hands out copies
    np.testing.assert_array_equal(evaluator.parameters, kept)
    np.testing.assert_array_equal(evaluator.system.coefficients, coefficients)
    d = evaluator.parameter_derivatives()
    first = [d.value.copy(), d.gradient.copy()]
    evaluator.set_parameters(coefficients)
    evaluator.parameter_derivatives()
    np.testing.assert_array_equal(d.value, first[0])
    np.testing.assert_array_equal(d.gradient, first[1])
    other = jastrow.Evaluator(evaluator.system)  # another evaluator of the system has the file's
    np.testing.assert_array_equal(other.parameters, coefficients)


@pytest.mark.parametrize("bad", [np.zeros(63), np.full(64, np.nan), np.zeros(64, complex)],
                         ids=["short", "nan", "complex"])
def test_a_refused_set_parameters_leaves_the_evaluator_as_it_was(bad):
    evaluator = evaluator_on(WATER, "system.toml")
    parameters = perturbed(evaluator.parameters)
    evaluator.set_parameters(parameters)
    before = everything(evaluator)
    with pytest.raises(jastrow.Error):
        evaluator.set_parameters(bad)
    np.testing.assert_array_equal(evaluator.parameters, parameters)
    assert_all_equal(everything(evaluator), before)


def test_the_optimisation_example_recovers_the_coefficients():
    run = subprocess.run([sys.executable, str(EXAMPLES / "optimise.py")], capture_output=True, text=True,
                         env=os.environ, check=True, timeout=120)
    steps = re.findall(r"^step +\d+: sum of squared residuals (\S+)", run.stdout, re.MULTILINE)
    assert len(steps) >= 2 and float(steps[-1]) < 1e-20 * float(steps[0])
    error = re.search(r"^largest coefficient error: (\S+) \(at the start (\S+)\)$", run.stdout, re.MULTILINE)
    assert error, run.stdout
    assert float(error[1]) < 1e-9 and float(error[2]) > 1e-2
