"""A Metropolis walk of the water example's electrons, one electron at a time:

    scripts/jastrow-python examples/walk.py [STEPS]

The density sampled is exp(2J) * prod_i exp(-|r_i - c|^2 / sigma^2), c the centre of the
nuclei and sigma = SIGMA bohr. exp(2J) alone cannot be sampled: as an electron leaves the
molecule J tends to a constant, so exp(2J) does not decay and has no finite integral; the
Gaussian envelope makes the density normalisable and keeps the electrons near the nuclei.

Each step proposes one electron (electron 0, 1, ... in turn) displaced by a Gaussian of
STEP bohr in each coordinate, a symmetric proposal, and accepts it with the probability
min(1, ratio^2 * envelope(r') / envelope(r)), ratio = exp(J(R') - J(R)) from ev.ratio.
After each sweep over all electrons, J and sum_i |grad_i J|^2 are sampled from
ev.evaluate(), which after accept() needs no full evaluation. The first WARM_UP of the
sweeps are left out; the error bars come from blocking the rest (the largest error over
block sizes of 1, 2, 4, ... sweeps). The generator is seeded with SEED, so two runs of the
same length print the same; examples/walk.cpp is the same walk in C++.
"""

import pathlib
import sys

import numpy as np

import jastrow

SEED = 2024
STEP = 1.2         # bohr: the standard deviation of a proposal's displacement, per coordinate
SIGMA = 2.0        # bohr: the width of the envelope
WARM_UP = 0.1      # the fraction of the sweeps before the sampling starts
MIN_BLOCKS = 32    # the fewest blocks an error bar is taken from
MIN_STEPS = 1000
DEFAULT_STEPS = 300_000


def steps_argument(arguments):
    if not arguments:
        return DEFAULT_STEPS
    text = arguments[0]
    if len(arguments) > 1 or not text.isdigit() or int(text) < MIN_STEPS:
        found = " ".join(arguments)
        print(f"walk.py: expected a number of steps >= {MIN_STEPS} as the only argument, found '{found}'",
              file=sys.stderr)
        sys.exit(2)
    return int(text)


def blocking(samples):
    """(block size, blocks, standard error of the mean) for block sizes 1, 2, 4, ... while
    there are at least MIN_BLOCKS blocks."""
    rows = []
    size = 1
    while len(samples) // size >= MIN_BLOCKS:
        count = len(samples) // size
        means = samples[: count * size].reshape(count, size).mean(axis=1)
        rows.append((size, count, means.std(ddof=1) / np.sqrt(count)))
        size *= 2
    return rows


def error_bar(rows):
    """The error bar of a blocking: the largest error of its rows. Once the blocks are longer
    than the correlation of the walk the errors level off; past that they only scatter."""
    return max(error for _, _, error in rows)


def print_figures(acceptance, values, squares, skipped, sampled):
    """The figures of a walk: the acceptance ratio, the blocking of the sampled J (named
    `sampled`) and the means of J and of sum_i |grad_i J|^2 with their error bars."""
    print(f"acceptance ratio: {acceptance:.4f}")
    print(f"blocking of {sampled} over {len(values)} sweeps (after {skipped} of warm-up):")
    rows = blocking(values)
    for size, count, error in rows:
        print(f"  blocks of {size:5d} sweeps: {count:6d} blocks, error of the mean {error:.6f}")
    print(f"mean J: {values.mean():.6f} +/- {error_bar(rows):.6f}")
    print(f"mean of sum_i |grad_i J|^2: {squares.mean():.6f} +/- {error_bar(blocking(squares)):.6f}")


def metropolis_walk(evaluator, positions, centre, steps, rng, progress=None):
    """The walk of `steps` one-electron steps from `positions` (changed as the walk goes);
    the accepted steps, and J and sum_i |grad_i J|^2 after each sweep. progress(step) is
    called after every step, when given."""
    n = len(positions)

    def envelope_exponent(r):
        d = r - centre
        return -(d @ d) / SIGMA**2

    exponents = [envelope_exponent(r) for r in positions]
    accepted = 0
    values, squares = [], []
    for step in range(steps):
        i = step % n
        if i == 0:      # the random numbers of a sweep, drawn together
            displacements = rng.normal(scale=STEP, size=(n, 3))
            uniforms = rng.random(n)
        r = positions[i] + displacements[i]
        exponent = envelope_exponent(r)
        ratio = evaluator.ratio(i, r)
        if uniforms[i] < ratio * ratio * np.exp(exponent - exponents[i]):
            evaluator.accept()
            positions[i] = r
            exponents[i] = exponent
            accepted += 1
        else:
            evaluator.reject()
        if i == n - 1:
            result = evaluator.evaluate()
            values.append(result.total)
            squares.append(np.sum(result.gradient**2))
        if progress:
            progress(step)
    return accepted, values, squares


def main():
    steps = steps_argument(sys.argv[1:])
    system, positions = jastrow.read_system(pathlib.Path(__file__).resolve().parent / "water", system="system.toml")
    n = system.electrons
    evaluator = jastrow.Evaluator(system)
    evaluator.set_positions(positions)
    every = max(1, steps // 10)

    def progress(step):
        if (step + 1) % every == 0:
            print(f"walk.py: {100 * (step + 1) // steps}% ({step + 1} of {steps} steps)", file=sys.stderr)

    accepted, values, squares = metropolis_walk(evaluator, positions, system.nuclear_positions.mean(axis=0), steps,
                                                np.random.default_rng(SEED), progress)
    skipped = int(WARM_UP * len(values))
    values, squares = np.array(values[skipped:]), np.array(squares[skipped:])
    print(f"{steps} steps of one electron over water ({n} electrons), seed {SEED}, "
          f"step {STEP} bohr, envelope sigma {SIGMA} bohr")
    print_figures(accepted / steps, values, squares, skipped, "J")

if __name__ == "__main__":
    main()
