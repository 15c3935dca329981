"""The module against the jastrow program on the examples: the same numbers to the last bit,
and the gradient and Laplacian of J against finite differences of J."""

import numpy as np
import pytest

import jastrow
from conftest import EXAMPLE_SYSTEMS, program_output


def evaluator_on(directory, description):
    system, positions = jastrow.read_system(directory, system=description)
    evaluator = jastrow.Evaluator(system)
    evaluator.set_positions(positions)
    return evaluator, positions


@pytest.mark.parametrize("directory, description", EXAMPLE_SYSTEMS)
def test_the_numbers_of_the_program(directory, description):
    values, arrays = program_output(directory, description)
    evaluator, _ = evaluator_on(directory, description)
    r = evaluator.evaluate()
    assert (r.ee, r.en, r.een, r.total, r.factor) == (
        values["J_ee"], values["J_en"], values["J_een"], values["J = J_ee + J_en + J_een"], values["factor"])
    np.testing.assert_array_equal(evaluator.een_derivatives("reference"), arrays["REF"])
    np.testing.assert_array_equal(evaluator.een_derivatives("blas"), arrays["BLAS"])
    np.testing.assert_array_equal(evaluator.derivatives("een"), arrays["X"])


@pytest.mark.parametrize("directory, description", EXAMPLE_SYSTEMS)
def test_gradient_and_laplacian_are_the_sums_of_the_terms(directory, description):
    evaluator, _ = evaluator_on(directory, description)
    r = evaluator.evaluate()
    total = (evaluator.derivatives("ee") + evaluator.derivatives("en")) + evaluator.derivatives("een")
    np.testing.assert_array_equal(r.gradient, total[:, :3])
    np.testing.assert_array_equal(r.laplacian, total[:, 3])


@pytest.mark.parametrize("directory, description", EXAMPLE_SYSTEMS)
def test_gradient_and_laplacian_are_the_derivatives_of_j(directory, description):
    # Central differences of J in each coordinate of each electron: the gradient's rows are
    # the electrons and its columns x, y, z, in the order of the positions.
    evaluator, positions = evaluator_on(directory, description)
    r = evaluator.evaluate()

    def moved_j(electron, axis, step):
        p = positions.copy()
        p[electron, axis] += step
        evaluator.set_positions(p)
        return evaluator.evaluate().total

    for electron in range(positions.shape[0]):
        laplacian = 0.0
        for axis in range(3):
            h = 1e-5
            slope = (moved_j(electron, axis, h) - moved_j(electron, axis, -h)) / (2 * h)
            assert slope == pytest.approx(r.gradient[electron, axis], abs=1e-7)
            h = 1e-4
            laplacian += (moved_j(electron, axis, h) - 2 * r.total + moved_j(electron, axis, -h)) / h**2
        assert laplacian == pytest.approx(r.laplacian[electron], rel=1e-5, abs=1e-5)
