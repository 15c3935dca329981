"""Recovers the water example's coefficients from J and its gradients by Levenberg-Marquardt:
scripts/jastrow-python examples/optimise.py

The targets are J and the gradient of J at configurations sampled around the nuclei, with
the coefficients of jast_coeffs.txt. Starting from those coefficients perturbed, each step
evaluates the model at every configuration, takes the residuals (model minus target: J and
the 3 * electrons gradient components of each configuration) and their Jacobian from the
parameter derivatives, and solves the damped least-squares problem for the step. The three-body
coefficients and the polynomial coefficients of the pair terms enter J linearly; the first
two of each pair polynomial, c_1 x / (1 + c_2 x), do not, which the damping deals with.
"""
import pathlib

import numpy as np

import jastrow

CONFIGURATIONS = 200
PERTURBATION = 0.08     # relative: each coefficient starts at (1 + 0.08 u) times its value, u in [-1, 1]
SPREAD = 0.5            # bohr: the standard deviation of an electron around its nucleus
STEPS = 25
TOLERANCE = 1e-24       # stop when the sum of squared residuals falls below this
LARGEST_DAMPING = 1e8   # or when no step damped up to this lowers it


def sample_configurations(system, rng):
    """Configurations of the system's electrons, each electron Gaussian around a nucleus
    chosen at random."""
    nuclei = system.nuclear_positions
    choice = rng.integers(len(nuclei), size=(CONFIGURATIONS, system.electrons))
    return nuclei[choice] + rng.normal(scale=SPREAD, size=(CONFIGURATIONS, system.electrons, 3))


def observed(result):
    """What the fit compares at one configuration: J, then the gradient components."""
    return np.concatenate(([result.total], result.gradient.ravel()))


def residuals_and_jacobian(evaluators, parameters, targets):
    """The residuals at every configuration for the parameters, and their derivatives with
    respect to each parameter: rows (configuration, J then gradient components), columns
    parameters."""
    residuals, jacobian = [], []
    for evaluator, target in zip(evaluators, targets):
        evaluator.set_parameters(parameters)
        r = evaluator.evaluate()
        d = evaluator.parameter_derivatives()
        residuals.append(observed(r) - target)
        jacobian.append(np.vstack((d.value, d.gradient.reshape(len(parameters), -1).T)))
    return np.concatenate(residuals), np.vstack(jacobian)


def levenberg_marquardt(evaluators, start, targets):
    parameters = start.copy()
    damping = 1e-3
    residuals, jacobian = residuals_and_jacobian(evaluators, parameters, targets)
    cost = residuals @ residuals
    print(f"step  0: sum of squared residuals {cost:.3e}")
    for step in range(1, STEPS + 1):
        # The damped step minimises |residuals + jacobian step|^2 + damping |scale step|^2,
        # scale the length of each parameter's column: solved as a least-squares problem, not
        # by the normal equations, which would square the Jacobian's condition number (the
        # powers of a pair polynomial are close to collinear).
        scale = np.linalg.norm(jacobian, axis=0)
        right = np.concatenate((-residuals, np.zeros(len(parameters))))
        while damping <= LARGEST_DAMPING:
            damped = np.vstack((jacobian, np.diag(np.sqrt(damping) * scale)))
            candidate = parameters + np.linalg.lstsq(damped, right, rcond=None)[0]
            new_residuals, new_jacobian = residuals_and_jacobian(evaluators, candidate, targets)
            new_cost = new_residuals @ new_residuals
            if new_cost < cost:
                break
            damping *= 10
        else:
            print(f"step {step:2d}: no step lowers the residuals")
            break
        damping = max(damping / 10, 1e-15)
        parameters, residuals, jacobian, cost = candidate, new_residuals, new_jacobian, new_cost
        print(f"step {step:2d}: sum of squared residuals {cost:.3e}  (damping {damping:.0e})")
        if cost < TOLERANCE:
            break
    return parameters


def main():
    system, _ = jastrow.read_system(pathlib.Path(__file__).parent / "water", system="system.toml")
    rng = np.random.default_rng(2026)
    # One evaluator per configuration: its positions are set once, so each step rebuilds
    # only what depends on the coefficients.
    evaluators = []
    for positions in sample_configurations(system, rng):
        evaluator = jastrow.Evaluator(system)
        evaluator.set_positions(positions)
        evaluators.append(evaluator)
    truth = system.coefficients
    targets = []
    for evaluator in evaluators:
        targets.append(observed(evaluator.evaluate()))

    start = truth * (1 + PERTURBATION * rng.uniform(-1, 1, size=truth.shape))
    found = levenberg_marquardt(evaluators, start, targets)
    print(f"largest coefficient error: {np.max(np.abs(found - truth)):.3e}"
          f" (at the start {np.max(np.abs(start - truth)):.3e})")


if __name__ == "__main__":
    main()
