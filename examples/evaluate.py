"""The water example through the Python module: scripts/jastrow-python examples/evaluate.py"""
import pathlib

import jastrow

system, positions = jastrow.read_system(pathlib.Path(__file__).parent / "water", system="system.toml")
evaluator = jastrow.Evaluator(system)
evaluator.set_positions(positions)
r = evaluator.evaluate()
print("J =", r.total, " exp(J) =", r.factor)
print("gradient of J, electron 0:", r.gradient[0], " Laplacian:", r.laplacian[0])
