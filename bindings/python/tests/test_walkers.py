"""Walker ensembles: every call answers what separate evaluators answer for the same calls, bit
for bit, on one thread and on several; a refused call changes no walker; walker k is an
evaluator of its own; ensembles on Python threads of their own give the sequential answers.
(test_moves.py runs examples/walk_ensemble.py beside examples/walk.py.)"""


import numpy as np
import pytest

import jastrow
from conftest import EXAMPLE_SYSTEMS, EXAMPLES, run_in_threads

COUNT = 7
STEPS = 8


def larger_system(electrons, seed):
    """Water's nuclei with more electrons and coefficients of its own, and positions."""
    water, _ = jastrow.read_system(EXAMPLES / "water", system="system.toml")
    rng = np.random.default_rng(seed)
    coefficients = water.coefficients * (1 + 0.05 * rng.standard_normal(water.parameter_count))
    system = jastrow.System(electrons=electrons, spin_up=electrons // 3, nucleus_types=water.nucleus_types,
                            nuclear_positions=water.nuclear_positions, coefficients=coefficients, kappa=0.8)
    return system, rng.normal(scale=1.5, size=(electrons, 3))


SYSTEMS = EXAMPLE_SYSTEMS + [pytest.param("generated", 17, id="generated17")]


def system_of(directory, description):
    if directory == "generated":
        return larger_system(description, 3)
    return jastrow.read_system(directory, system=description)


def script(positions, count):
    """Each walker's start, and each step's electron, points (count, 3) and mask."""
    rng = np.random.default_rng(9)
    start = positions[None] + rng.normal(scale=0.1, size=(count,) + positions.shape)
    steps = []
    for s in range(STEPS):
        i = (3 * s) % positions.shape[0]
        steps.append((i, start[:, i] + rng.normal(scale=0.4, size=(count, 3)), rng.random(count) < 0.6))
    return start, steps


def on_ensemble(walkers, system, positions):
    start, steps = script(positions, walkers.count)
    answers = []
    walkers.set_positions(start)

    def evaluations():
        e = walkers.evaluate()
        answers.extend([e.ee, e.en, e.een, e.total, e.factor, e.gradient, e.laplacian])

    evaluations()
    for s, (i, r, mask) in enumerate(steps):
        if s % 2:
            answers.extend(walkers.ratio_gradient(i, r))
        else:
            answers.append(walkers.ratio(i, r))
        walkers.accept(mask)
        evaluations()
        if s == STEPS // 2:
            walkers.set_parameters(system.coefficients * 1.02)
    answers.append(walkers.positions)
    d = walkers.parameter_derivatives()
    answers.extend([d.value, d.gradient, d.laplacian, d.kinetic])
    walkers.refresh()
    evaluations()
    return answers


def on_evaluators(system, positions, count):
    """The same calls on `count` evaluators, stacked as the ensemble answers them."""
    start, steps = script(positions, count)
    evaluators = [jastrow.Evaluator(system) for _ in range(count)]
    answers = []
    for e, p in zip(evaluators, start):
        e.set_positions(p)

    def evaluations():
        rs = [e.evaluate() for e in evaluators]
        for name in ("ee", "en", "een", "total", "factor", "gradient", "laplacian"):
            answers.append(np.array([getattr(r, name) for r in rs]))

    evaluations()
    for s, (i, r, mask) in enumerate(steps):
        if s % 2:
            proposals = [e.ratio_gradient(i, point) for e, point in zip(evaluators, r)]
            answers.extend(np.array([p[n] for p in proposals]) for n in range(3))
        else:
            answers.append(np.array([e.ratio(i, point) for e, point in zip(evaluators, r)]))
        for e, accepted in zip(evaluators, mask):
            e.accept() if accepted else e.reject()
        evaluations()
        if s == STEPS // 2:
            for e in evaluators:
                e.set_parameters(system.coefficients * 1.02)
    answers.append(np.array([e.positions for e in evaluators]))
    ds = [e.parameter_derivatives() for e in evaluators]
    answers.extend(np.array([getattr(d, name) for d in ds]) for name in ("value", "gradient", "laplacian", "kinetic"))
    for e in evaluators:
        e.refresh()
    evaluations()
    return answers


@pytest.mark.parametrize("threads", [1, 3, None])
@pytest.mark.parametrize("directory, description", SYSTEMS)
def test_every_call_answers_what_separate_evaluators_answer_bit_for_bit(directory, description, threads):
    system, positions = system_of(directory, description)
    walkers = jastrow.Walkers(system, COUNT, threads=threads)
    assert walkers.count == len(walkers) == COUNT and walkers.electrons == system.electrons
    assert 1 <= walkers.threads <= COUNT and (threads is None or walkers.threads == threads)
    found = on_ensemble(walkers, system, positions)
    expected = on_evaluators(system, positions, COUNT)
    assert len(found) == len(expected)
    for n, (f, e) in enumerate(zip(found, expected)):
        assert f.dtype == np.float64 and f.shape == e.shape, n
        np.testing.assert_array_equal(f, e, err_msg=f"answer {n}")


def state(walkers):
    """Every walker's positions and evaluation."""
    e = walkers.evaluate()
    return [walkers.positions, e.total, e.gradient, e.laplacian, walkers[0].parameters]


def refusals(n, count):
    bad = np.zeros((count, n, 3))
    bad[4, 3, 1] = np.nan
    far = np.zeros((count, 3))
    far[2, 2] = np.inf
    mask = np.ones(count, dtype=bool)
    return [
        (lambda w: w.set_positions(bad),
         "positions: expected finite coordinates, found coordinate y of electron 3 of walker 4 = nan"),
        (lambda w: w.set_positions(np.zeros((count, n))),
         f"positions: expected an array of real numbers of shape ({count}, {n}, 3), found one of shape ({count}, {n})"),
        (lambda w: w.ratio(1, far), "proposal: expected finite coordinates, found coordinate z of walker 2 = inf"),
        (lambda w: w.ratio_gradient(n, np.zeros((count, 3))), f"proposal: expected an electron 0..{n - 1}, found electron {n}"),
        (lambda w: w.ratio(0, np.zeros((count - 1, 3))),
         f"r: expected an array of real numbers of shape ({count}, 3), found one of shape ({count - 1}, 3)"),
        (lambda w: w.accept(mask[1:]), f"mask: expected a boolean array of shape ({count},), found one of shape ({count - 1},)"),
        (lambda w: w.accept(mask.astype(np.int8)), f"mask: expected a boolean array of shape ({count},), found an array of dtype int8"),
        (lambda w: w.accept(mask[None]), f"mask: expected a boolean array of shape ({count},), found one of shape (1, {count})"),
        (lambda w: w.accept(None), f"mask: expected a boolean array of shape ({count},), found None"),
        (lambda w: w.set_parameters(np.zeros(3)), "parameters: expected an array of real numbers of shape"),
    ]


@pytest.mark.parametrize("case", range(10))
def test_a_refused_call_changes_no_walker(case):
    system, positions = jastrow.read_system(EXAMPLES / "water", system="system.toml")
    walkers = jastrow.Walkers(system, COUNT, threads=3)
    start, steps = script(positions, COUNT)
    walkers.set_positions(start)
    i, r, _ = steps[0]
    walkers.ratio(i, r)      # pending in every walker
    before = state(walkers)
    call, message = refusals(system.electrons, COUNT)[case]
    with pytest.raises(jastrow.Error) as refused:
        call(walkers)
    assert str(refused.value).startswith(message)
    for found, expected in zip(state(walkers), before):
        np.testing.assert_array_equal(found, expected)
    # The proposals stayed pending: accepting them all moves electron i of every walker to r.
    walkers.accept(np.ones(COUNT, dtype=bool))
    np.testing.assert_array_equal(walkers.positions[:, i], r)


def test_an_acceptance_refused_for_one_walker_accepts_none():
    system, positions = jastrow.read_system(EXAMPLES / "water", system="system.toml")
    walkers = jastrow.Walkers(system, COUNT, threads=2)
    start, steps = script(positions, COUNT)
    walkers.set_positions(start)
    i, r, _ = steps[0]
    walkers.ratio(i, r)
    walkers[5].reject()
    with pytest.raises(jastrow.Error, match="^accept: expected a pending proposal, found none for walker 5$"):
        walkers.accept(np.ones(COUNT, dtype=bool))
    np.testing.assert_array_equal(walkers.positions, start)
    fresh = jastrow.Walkers(system, 2, threads=1)
    with pytest.raises(jastrow.Error, match="^evaluator: expected positions set by set_positions, found none for walker 0$"):
        fresh.evaluate()
    assert fresh.positions is None


def test_walker_k_is_an_evaluator_of_the_ensemble():
    system, positions = jastrow.read_system(EXAMPLES / "water", system="system.toml")
    walkers = jastrow.Walkers(system, 3, threads=2)
    walkers.set_positions(np.stack([positions] * 3))
    walker = walkers[-1]
    assert isinstance(walker, jastrow.Evaluator) and len(list(walkers)) == 3
    moved = positions.copy()
    moved[2] += 0.4
    walker.set_positions(moved)
    np.testing.assert_array_equal(walkers.positions[2], moved)
    assert walkers.evaluate().total[2] == walker.evaluate().total
    with pytest.raises(IndexError, match=r"^walker: expected a walker -3\.\.2, found walker 3$"):
        walkers[3]
    # The walker keeps its ensemble alive.
    del walkers
    assert walker.evaluate().total == walker.evaluate().total


def walk(walkers, positions, seed, steps=30):
    """Every ratio and evaluation of a short ensemble walk."""
    rng = np.random.default_rng(seed)
    walkers.set_positions(np.stack([positions] * walkers.count) + rng.normal(scale=0.1, size=(walkers.count,) + positions.shape))
    answers = []
    for step in range(steps):
        i = step % walkers.electrons
        r = walkers.positions[:, i] + rng.normal(scale=0.3, size=(walkers.count, 3))
        ratio = walkers.ratio(i, r)
        walkers.accept(ratio**2 > rng.random(walkers.count))
        answers.append((ratio.tolist(), walkers.evaluate().total.tolist()))
    return answers


def test_ensembles_on_threads_of_their_own_give_the_sequential_answers():
    system, positions = jastrow.read_system(EXAMPLES / "water", system="system.toml")
    sequential = [walk(jastrow.Walkers(system, 6, threads=1), positions, seed) for seed in range(4)]
    assert run_in_threads(lambda k: walk(jastrow.Walkers(system, 6, threads=3), positions, k)) == sequential


def test_one_ensemble_shared_by_threads_takes_their_calls_one_at_a_time():
    system, positions = jastrow.read_system(EXAMPLES / "water", system="system.toml")
    shared = jastrow.Walkers(system, 6, threads=3)
    shared.set_positions(np.stack([positions] * 6))
    expected = shared.evaluate().total

    def calls(k):
        for _ in range(50):
            shared.set_positions(np.stack([positions] * 6))
            if k % 2:
                shared[k].evaluate()     # a walker's own calls, from another thread
            else:
                shared.ratio(1, np.zeros((6, 3)))
                shared.accept(np.zeros(6, dtype=bool))
        return shared.evaluate().total.tolist()

    for totals in run_in_threads(calls):
        assert totals == expected.tolist()
