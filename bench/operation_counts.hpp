#pragma once
// What each build of a sampling step costs at least: its floating-point operations and the
// bytes of entity storage it must read and write, as functions of the sizes. The bound of a
// build on this machine is max(operations / peak rate, bytes / bandwidth) (the roofline).
//
// Counting rule: every +, -, * counts 1 (a fused multiply-add 2); a division and a square
// root count 1; an exponential counts 20 (the arithmetic of a vector exponential: range
// reduction and a polynomial of degree about 11). Bytes count each entity array element
// read or written once, 8 bytes per double.
//
// The counts hold for any number of nuclei: every per-nucleus loop counts nnuc. They do not
// depend on the number of nucleus types: a type only selects the coefficients that a
// nucleus's terms use (one look-up per nucleus, not counted), and the coefficient tables
// are not rebuilt by a sampling step.

#include <cstdint>
#include <string_view>
#include <vector>

#include "entities/registry.hpp"

namespace tavo {
struct Graph;
}

namespace bench {

struct OperationCount {
  double operations = 0;  ///< floating-point operations
  double bytes = 0;       ///< entity storage read and written
  OperationCount& operator+=(const OperationCount& other) {
    operations += other.operations;
    bytes += other.bytes;
    return *this;
  }
};

struct CountedSizes {
  double nelec;
  double nnuc;
  double ncord;
  double naord;
  double nbord;
  double triples;  ///< accepted exponent triples
};

/// The sizes as the size entities hold them (after the sizes have been provided).
CountedSizes current_sizes(const tavo::Graph& g);

/// The least cost of the build of provider p.
OperationCount count_of(tavo::Provider p, const CountedSizes& sizes);

/// The least cost of all parameter derivatives (terms/parameter_derivatives.hpp) of a
/// system of `parameters` parameters, on valid entities.
OperationCount parameter_derivative_count(const CountedSizes& sizes, double parameters);

/// The operations of the matrix products of the matrix-product form alone.
double matrix_product_operations(const CountedSizes& sizes);

/// The least cost of a one-electron move (terms/one_electron_move.hpp): a proposal with
/// the moved electron's gradient and Laplacian, and its acceptance.
OperationCount move_proposal_count(const CountedSizes& sizes);
OperationCount move_acceptance_count(const CountedSizes& sizes);

/// The providers a sampling step rebuilds, in the order the requests of jastrow build
/// them: everything that depends on the electron coordinates and that jastrow requests.
const std::vector<tavo::Provider>& sampling_step_builds();

/// The four requests of the jastrow program, in its order.
const std::vector<tavo::Provider>& jastrow_requests();

}  // namespace bench
