#pragma once
// The Jastrow factor library: the exponential of an electron-electron, an
// electron-nucleus and a three-body term, each a polynomial in rescaled distances, with
// the gradient and Laplacian of J with respect to every electron.
//
//   jastrow::SystemFiles files = jastrow::read_system("examples/water", "system.toml");
//   jastrow::Evaluator evaluator(files.system);
//   evaluator.set_positions(files.positions);
//   jastrow::Result r = evaluator.evaluate();   // r.total, r.factor, r.gradient, r.laplacian
//   evaluator.set_parameters(new_coefficients);  // an optimiser's step
//   jastrow::ParameterDerivatives d = evaluator.parameter_derivatives();  // d.value, d.kinetic, ...
//   jastrow::Walkers walkers(files.system, 64);   // 64 evaluators on a pool of threads
//   walkers.set_positions(all_positions);         // 64 * electrons * 3 values

#include "jastrow/coefficient_file.hpp"
#include "jastrow/error.hpp"
#include "jastrow/evaluator.hpp"
#include "jastrow/system.hpp"
#include "jastrow/version.hpp"
#include "jastrow/walkers.hpp"
