"""The walk of examples/walk.py over an ensemble of walkers, with no Python loop over walkers:

    scripts/jastrow-python examples/walk_ensemble.py [STEPS [WALKERS]]

WALKERS walkers (64 by default) of the water example each take STEPS (20 000 by default)
one-electron steps (electron 0, 1, ... in turn) of the Metropolis walk of walk.py: a
Gaussian proposal of STEP bohr, accepted with the probability
min(1, ratio^2 * envelope(r') / envelope(r)) for the density exp(2J) * prod_i exp(-|r_i - c|^2 / sigma^2). Electron i of every walker is proposed in one
call, w.ratio(i, r) with r of shape (WALKERS, 3), and the proposals are accepted or
rejected in one call, w.accept(mask); the ensemble's pool of threads does the walkers' work.

After each sweep over all electrons, J and sum_i |grad_i J|^2 are averaged over the walkers
from w.evaluate(). The first WARM_UP of the sweeps are left out; the error bars come from
blocking the walker means of the rest, as walk.py blocks its single walker's values. The
generator is seeded with SEED, so two runs of the same length print the same.
"""

import pathlib
import sys

import numpy as np

import jastrow
from walk import SEED, SIGMA, STEP, WARM_UP, print_figures

DEFAULT_WALKERS = 64
MIN_STEPS = 1000
DEFAULT_STEPS = 20_000   # per walker


def arguments(given):
    """The steps of each walker and the number of walkers."""
    if len(given) > 2 or not all(text.isdigit() for text in given) or (given and int(given[0]) < MIN_STEPS) \
            or (len(given) == 2 and int(given[1]) < 1):
        print(f"walk_ensemble.py: expected a number of steps per walker >= {MIN_STEPS} and a number of walkers "
              f">= 1, found '{' '.join(given)}'", file=sys.stderr)
        sys.exit(2)
    return (int(given[0]) if given else DEFAULT_STEPS), (int(given[1]) if len(given) > 1 else DEFAULT_WALKERS)


def ensemble_walk(walkers, positions, centre, sweeps, rng, progress=None):
    """The walk of `sweeps` sweeps of every walker from `positions` (walkers, electrons, 3),
    changed as the walk goes; the accepted steps, and the walkers' means of J and of
    sum_i |grad_i J|^2 after each sweep. progress(sweep) is called after every sweep, when
    given."""
    count, n = positions.shape[:2]
    xyz = np.ones(3)

    def envelope_exponents(r):
        d = r - centre
        return -((d * d) @ xyz) / SIGMA**2      # a product sums the squares faster than np.sum

    walkers.set_positions(positions)
    exponents = envelope_exponents(positions)                  # (walkers, electrons)
    accepted = 0
    values, squares = [], []
    for sweep in range(sweeps):
        # The random numbers of a sweep, drawn together.
        displacements = rng.normal(scale=STEP, size=(n, count, 3))
        uniforms = rng.random((n, count))
        for i in range(n):
            r = positions[:, i] + displacements[i]
            exponent = envelope_exponents(r)
            ratio = walkers.ratio(i, r)
            mask = uniforms[i] < ratio * ratio * np.exp(exponent - exponents[:, i])
            walkers.accept(mask)
            np.copyto(positions[:, i], r, where=mask[:, None])
            np.copyto(exponents[:, i], exponent, where=mask)
            accepted += np.count_nonzero(mask)
        result = walkers.evaluate()
        values.append(result.total.mean())
        squares.append(np.sum(result.gradient**2, axis=(1, 2)).mean())
        if progress:
            progress(sweep)
    return accepted, values, squares


def main():
    steps, walker_count = arguments(sys.argv[1:])
    system, start = jastrow.read_system(pathlib.Path(__file__).resolve().parent / "water", system="system.toml")
    n = system.electrons
    sweeps = steps // n
    every = max(1, sweeps // 10)

    def progress(sweep):
        if (sweep + 1) % every == 0:
            print(f"walk_ensemble.py: {100 * (sweep + 1) // sweeps}% ({(sweep + 1) * n} of {sweeps * n} steps "
                  "of each walker)", file=sys.stderr)

    accepted, values, squares = ensemble_walk(jastrow.Walkers(system, walker_count),
                                              np.repeat(start[None], walker_count, axis=0),
                                              system.nuclear_positions.mean(axis=0), sweeps,
                                              np.random.default_rng(SEED), progress)
    skipped = int(WARM_UP * len(values))
    values, squares = np.array(values[skipped:]), np.array(squares[skipped:])
    print(f"{sweeps * n} steps of one electron in each of {walker_count} walkers over water ({n} electrons), "
          f"seed {SEED}, step {STEP} bohr, envelope sigma {SIGMA} bohr")
    print_figures(accepted / (sweeps * n * walker_count), values, squares, skipped, "the walkers' mean J")

if __name__ == "__main__":
    main()
