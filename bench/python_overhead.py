"""What the Python module adds to one full evaluation: ev.set_positions + ev.evaluate at ten
electrons (the water example) against the same calls in C++ through the same library build
(evaluator_call_timing, built beside the module), and what Python threads with evaluators of
their own get through together. Figures to read, never checks.

    scripts/jastrow-python bench/python_overhead.py [CALLS]
"""

import os
import pathlib
import statistics
import subprocess
import sys
import threading
import time

import numpy as np

import jastrow

ROUNDS = 9
WATER = pathlib.Path(__file__).resolve().parents[1] / "examples" / "water"


def ns_per_call(call, calls):
    """The time per call of `calls` calls of `call`, in ns."""
    start = time.perf_counter_ns()
    for _ in range(calls):
        call()
    return (time.perf_counter_ns() - start) / calls


def cpp_round(calls):
    """One round of the C++ calls (evaluator_call_timing, beside the package folder jastrow/
    in the build): ns per call by name."""
    program = pathlib.Path(jastrow.__file__).resolve().parents[1] / "evaluator_call_timing"
    run = subprocess.run([program, WATER, "system.toml", str(calls), "1"], capture_output=True, text=True, check=True)
    return {name: float(value) for name, value in (line.rsplit(" ", 1) for line in run.stdout.splitlines())}


def throughput(system, positions, threads, calls):
    """Full evaluations per second of `threads` Python threads, each with its own evaluator
    and `calls` evaluations to make."""
    evaluators = [jastrow.Evaluator(system) for _ in range(threads)]
    start = threading.Barrier(threads + 1)

    def body(evaluator):
        start.wait()
        for _ in range(calls):
            evaluator.set_positions(positions)
            evaluator.evaluate()

    workers = [threading.Thread(target=body, args=(e,)) for e in evaluators]
    for w in workers:
        w.start()
    start.wait()
    began = time.perf_counter()
    for w in workers:
        w.join()
    return threads * calls / (time.perf_counter() - began)


def larger_system(electrons):
    """Water's nuclei and coefficients with more electrons around them, for the threads."""
    water, _ = jastrow.read_system(WATER, system="system.toml")
    system = jastrow.System(electrons=electrons, nucleus_types=water.nucleus_types,
                            nuclear_positions=water.nuclear_positions, coefficients=water.coefficients)
    return system, np.random.default_rng(1).normal(scale=1.5, size=(electrons, 3))


def main():
    calls = int(sys.argv[1]) if len(sys.argv) > 1 else 5000
    system, positions = jastrow.read_system(WATER, system="system.toml")
    ev = jastrow.Evaluator(system)
    ev.set_positions(positions)
    ev.evaluate()

    def full():
        ev.set_positions(positions)
        ev.evaluate()

    # The rounds of each way alternate, so that a load that comes and goes on the machine
    # falls on all of them; the least time of each way is its figure (the median follows).
    rounds = {}
    for _ in range(ROUNDS):
        for name, value in cpp_round(calls).items():
            rounds.setdefault(name, []).append(value)
        rounds.setdefault("python full", []).append(ns_per_call(full, calls))
        rounds.setdefault("python set", []).append(ns_per_call(lambda: ev.set_positions(positions), calls))
        rounds.setdefault("python cached", []).append(ns_per_call(ev.evaluate, calls))
    best = {name: min(values) for name, values in rounds.items()}
    median = {name: statistics.median(values) for name, values in rounds.items()}

    def line(text, name):
        print(f"  {text:52s} {best[name]:8.0f} {median[name]:8.0f}")

    print(f"one full evaluation at {system.electrons} electrons (water), {ROUNDS} rounds of {calls} calls:"
          " ns per call, least and median")
    line("C++     set_positions + evaluate (caller's storage)", "set_positions+evaluate(spans)")
    line("C++     set_positions + evaluate (new vectors)", "set_positions+evaluate(vectors)")
    line("Python  ev.set_positions(p); ev.evaluate()", "python full")
    overhead = best["python full"] - best["set_positions+evaluate(spans)"]
    print(f"  {'Python overhead per full evaluation':52s} {overhead:8.0f}"
          f"  ({best['python full'] / best['set_positions+evaluate(spans)']:.3f} x the C++ call)")
    line("  ev.set_positions(p) alone", "python set")
    line("  ev.evaluate() with nothing to recompute", "python cached")
    # The difference of two 14 us figures moves with the machine's load; the two calls that
    # compute (next to) nothing measure what the module itself costs far more steadily.
    print(f"  {'the two together: the module per full evaluation':52s} {best['python set'] + best['python cached']:8.0f}")

    cores = len(os.sched_getaffinity(0))
    threads = min(4, cores)
    for electrons, thread_calls in ((10, calls), (200, 200)):
        s, p = (system, positions) if electrons == 10 else larger_system(electrons)
        one = max(throughput(s, p, 1, thread_calls) for _ in range(3))
        many = max(throughput(s, p, threads, thread_calls) for _ in range(3))
        print(f"threads at {electrons} electrons: 1 thread {one:9.0f} evaluations/s, {threads} threads {many:9.0f}"
              f" evaluations/s ({many / one:.2f} x; {cores} cores)")


if __name__ == "__main__":
    main()
