"""Python threads: evaluators of their own give what one thread gives; one evaluator shared by
threads takes their calls one at a time."""

import numpy as np

import jastrow
from conftest import EXAMPLES, run_in_threads

THREADS = 4
CONFIGURATIONS = 40


def configurations(positions, seed):
    rng = np.random.default_rng(seed)
    return [positions + rng.normal(scale=0.3, size=positions.shape) for _ in range(CONFIGURATIONS)]


def walk(evaluator, walk_positions):
    """Every value of the evaluations along a list of positions."""
    values = []
    for p in walk_positions:
        evaluator.set_positions(p)
        r = evaluator.evaluate()
        values.append((r.total, r.factor, r.gradient.tolist(), r.laplacian.tolist(),
                       evaluator.een_derivatives("reference").tolist(),
                       evaluator.parameter_derivatives().kinetic.tolist()))
    return values


def test_threads_with_their_own_evaluators_give_the_sequential_results():
    system, positions = jastrow.read_system(EXAMPLES / "water", system="system.toml")
    walks = [configurations(positions, seed) for seed in range(THREADS)]
    sequential = [walk(jastrow.Evaluator(system), w) for w in walks]
    parallel = run_in_threads(lambda k: walk(jastrow.Evaluator(system), walks[k]), THREADS)
    assert parallel == sequential


def move_walk(evaluator, positions, seed):
    """Every value of a walk of one-electron moves from `positions`."""
    evaluator.set_positions(positions)
    rng = np.random.default_rng(seed)
    values = []
    for step in range(CONFIGURATIONS):
        i = step % len(positions)
        ratio, gradient, laplacian = evaluator.ratio_gradient(i, evaluator.positions[i] + rng.normal(scale=0.3, size=3))
        if ratio * ratio > rng.random():
            evaluator.accept()
        else:
            evaluator.reject()
        r = evaluator.evaluate()
        values.append((ratio, gradient.tolist(), laplacian, r.total, r.gradient.tolist(), r.laplacian.tolist()))
    return values


def test_threads_walking_by_moves_give_the_sequential_results():
    system, positions = jastrow.read_system(EXAMPLES / "water", system="system.toml")
    sequential = [move_walk(jastrow.Evaluator(system), positions, seed) for seed in range(THREADS)]
    parallel = run_in_threads(lambda k: move_walk(jastrow.Evaluator(system), positions, k), THREADS)
    assert parallel == sequential


def test_one_evaluator_shared_by_threads():
    system, positions = jastrow.read_system(EXAMPLES / "water", system="system.toml")
    shared = jastrow.Evaluator(system)
    shared.set_positions(positions)
    expected = walk(jastrow.Evaluator(system), [positions])[0]

    def evaluations(k):
        answers = []
        for _ in range(CONFIGURATIONS):
            r = shared.evaluate()
            answers.append((r.total, r.factor, r.gradient.tolist(), r.laplacian.tolist(),
                            shared.een_derivatives("reference").tolist(),
                            shared.parameter_derivatives().kinetic.tolist()))
            shared.set_positions(positions)     # the same positions: every result stays the same
        return answers

    for answers in run_in_threads(evaluations, THREADS):
        assert answers == [expected] * CONFIGURATIONS
