"""One-electron moves: a proposal answers what two full evaluations give, accept() makes the
moved configuration the evaluator's own, reject() leaves everything as it was; and
examples/walk.py, a Metropolis walk made of them, with examples/walk_ensemble.py, the same
walk over an ensemble of walkers; a copy of an evaluator (copy_from, copy.copy) moves on as
the original does, to the bit."""

import copy
import os
import re
import subprocess
import sys

import numpy as np
import pytest

import jastrow
from conftest import EXAMPLE_SYSTEMS, EXAMPLES

ROUNDING = 1e-12


def evaluator_at(system, positions):
    evaluator = jastrow.Evaluator(system)
    evaluator.set_positions(positions)
    return evaluator


def everything(evaluator):
    """Every value an evaluator answers at its configuration, by name. Derivative arrays end
    in an axis of the x, y, z derivative and the Laplacian of one electron."""
    r = evaluator.evaluate()
    d = evaluator.parameter_derivatives()
    return {
        "positions": evaluator.positions,
        "terms": np.array([r.ee, r.en, r.een, r.total, r.factor]),
        "J": np.column_stack([r.gradient, r.laplacian]),
        "ee": evaluator.derivatives("ee"),
        "en": evaluator.derivatives("en"),
        "een": evaluator.derivatives("een"),
        "een reference": evaluator.een_derivatives("reference"),
        "parameters": np.column_stack([d.value, d.kinetic]),
        "parameter derivatives": np.concatenate([d.gradient, d.laplacian[:, :, None]], axis=2),
    }


def assert_close(found, expected):
    """Each entry to ROUNDING of the largest of its row (of its electron, for derivatives)."""
    for name, value in expected.items():
        error = np.abs(found[name] - value) / np.abs(value).max(axis=-1, keepdims=True)
        assert error.max() <= ROUNDING, f"{name}: differs by {error.max():.3g} of its row's largest entry"


def assert_identical(found, expected):
    for name, value in expected.items():
        np.testing.assert_array_equal(found[name], value, err_msg=name)


def moved(positions, i, r):
    p = positions.copy()
    p[i] = r
    return p


def electrons_of_both_spins(system):
    """The first and last electron of each spin."""
    return sorted({0, system.spin_up - 1, system.spin_up, system.electrons - 1} & set(range(system.electrons)))


@pytest.mark.parametrize("directory, description", EXAMPLE_SYSTEMS)
def test_a_proposal_answers_two_full_evaluations(directory, description):
    system, positions = jastrow.read_system(directory, system=description)
    evaluator = evaluator_at(system, positions)
    before = evaluator.evaluate().total
    rng = np.random.default_rng(11)
    # A step of a walk, a tiny one, and one far from the molecule.
    for step in (rng.normal(scale=0.5, size=3), np.array([1e-4, -2e-4, 3e-4]), np.array([6.0, -4.0, 5.0])):
        for i in electrons_of_both_spins(system):
            r = positions[i] + step
            ratio, gradient, laplacian = evaluator.ratio_gradient(i, r)
            full = evaluator_at(system, moved(positions, i, r)).evaluate()
            assert isinstance(ratio, float) and isinstance(laplacian, float)
            assert gradient.shape == (3,) and gradient.dtype == np.float64
            np.testing.assert_allclose(ratio, np.exp(full.total - before), rtol=ROUNDING, atol=0)
            row = np.append(full.gradient[i], full.laplacian[i])
            np.testing.assert_allclose(np.append(gradient, laplacian), row, rtol=0,
                                       atol=ROUNDING * np.abs(row).max())
            np.testing.assert_allclose(evaluator.ratio(i, r), ratio, rtol=ROUNDING, atol=0)


@pytest.mark.parametrize("directory, description", EXAMPLE_SYSTEMS)
def test_accepted_moves_are_what_a_fresh_evaluator_gives(directory, description):
    # A walk of proposals by both calls, some answered by reject() and some replaced by a
    # newer proposal before they are accepted, compared at every accepted step.
    system, positions = jastrow.read_system(directory, system=description)
    evaluator = evaluator_at(system, positions)
    everything(evaluator)
    rng = np.random.default_rng(5)
    for step in range(24):
        i = int(rng.integers(system.electrons))
        r = positions[i] + rng.normal(scale=0.4, size=3)
        propose = evaluator.ratio if step % 2 else evaluator.ratio_gradient
        if step % 3 == 0:
            evaluator.ratio_gradient((i + 1) % system.electrons, r + 0.1)   # replaced by the next proposal
        propose(i, r)
        if step % 4 == 3:
            evaluator.reject()
            continue
        evaluator.accept()
        positions = moved(positions, i, r)
        found = everything(evaluator)
        np.testing.assert_array_equal(found["positions"], positions)
        assert_close(found, everything(evaluator_at(system, positions)))
    # refresh() evaluates at the positions as a new evaluator does, to the last bit.
    evaluator.refresh()
    assert_identical(everything(evaluator), everything(evaluator_at(system, positions)))


def test_reject_and_an_unanswered_proposal_leave_everything_bit_for_bit():
    system, positions = jastrow.read_system(EXAMPLES / "water", system="system.toml")
    evaluator = evaluator_at(system, positions)
    evaluator.ratio_gradient(2, positions[2] + 0.3)       # an earlier accepted move
    evaluator.accept()
    # After an accepted move, the first parameter_derivatives() builds the three-body
    # derivatives again in full, which may change their last bits: everything is asked
    # for once before the state compared.
    everything(evaluator)
    before = everything(evaluator)
    reference_ratio = evaluator.ratio(7, positions[7] - 0.2)
    evaluator.reject()
    for propose in (evaluator.ratio, evaluator.ratio_gradient):
        for i in (0, 9):
            propose(i, positions[i] + np.array([0.5, -0.4, 0.3]))
            assert_identical(everything(evaluator), before)   # pending: nothing has changed
            evaluator.reject()
            assert_identical(everything(evaluator), before)
    evaluator.reject()                                        # with nothing pending: nothing happens
    assert_identical(everything(evaluator), before)
    assert evaluator.ratio(7, positions[7] - 0.2) == reference_ratio


def test_a_copy_moves_on_as_the_original_and_another_system_is_refused():
    system, positions = jastrow.read_system(EXAMPLES / "water", system="system.toml")
    original = evaluator_at(system, positions)
    original.ratio_gradient(2, positions[2] + 0.3)
    original.accept()
    original.ratio(5, positions[5] - 0.2)                     # pending: copied too
    spare = evaluator_at(system, positions + 0.1)
    spare.copy_from(original)
    walkers = jastrow.Walkers(system, 2, threads=1)
    walkers[0].set_positions(positions - 0.1)
    walkers[1].copy_from(walkers[0])                          # within one ensemble
    walkers[1].copy_from(original)                            # into a walker of an ensemble
    copies = [spare, copy.copy(original), copy.deepcopy(original), walkers[1]]
    for e in copies + [original]:
        e.accept()
        e.ratio_gradient(7, positions[7] + 0.25)
        e.accept()
    expected = everything(original)
    for e in copies:
        assert_identical(everything(e), expected)
    other, other_positions = jastrow.read_system(EXAMPLES)   # the fixed system
    with pytest.raises(jastrow.Error, match="evaluator copy: expected an evaluator of this evaluator's system"):
        evaluator_at(other, other_positions).copy_from(original)


def test_a_point_is_taken_from_any_real_3_vector():
    # The float64 array read in place (contiguous or strided) and every other form,
    # converted, propose the same point.
    system, positions = jastrow.read_system(EXAMPLES / "water", system="system.toml")
    evaluator = evaluator_at(system, positions)
    point = np.array([0.25, -0.5, 1.0])
    expected = evaluator.ratio(np.int64(4), point)
    columns = np.zeros((3, 3))
    columns[:, 1] = point
    for r in (point.tolist(), tuple(point), columns[:, 1], point.astype(np.float32), point.astype(">f8"),
              np.array([1, -2, 4]) / 4, point[::-1][::-1]):
        assert evaluator.ratio(4, r) == expected, repr(r)
    assert evaluator.ratio(4, [0, 1, 2]) == evaluator.ratio(4, np.array([0.0, 1.0, 2.0]))


def walk_output(arguments):
    run = subprocess.run([sys.executable, str(EXAMPLES / arguments[0])] + arguments[1:], capture_output=True,
                         text=True, env=os.environ, check=True, timeout=120)
    return run.stdout


# walk.py for 2000 steps; walk_ensemble.py for 1000 steps of each of 8 walkers.
@pytest.mark.parametrize("arguments", [["walk.py", "2000"], ["walk_ensemble.py", "1000", "8"]],
                         ids=["walk", "walk_ensemble"])
def test_the_walk_examples_sample_with_a_fixed_seed(arguments):
    output = walk_output(arguments)
    assert output == walk_output(arguments)
    acceptance = float(re.search(r"^acceptance ratio: (\S+)$", output, re.MULTILINE)[1])
    assert 0.2 < acceptance < 0.9, output
    mean, error = map(float, re.search(r"^mean J: (\S+) \+/- (\S+)$", output, re.MULTILINE).groups())
    assert -20 < mean < 0 and 0 < error < 1, output
    square, error = map(float, re.search(r"^mean of sum_i \|grad_i J\|\^2: (\S+) \+/- (\S+)$", output,
                                         re.MULTILINE).groups())
    assert 0 < error < square, output
