#pragma once
// A Slater determinant of one spin: the matrix of the occupied orbitals at this spin's
// electrons, its inverse, and the verbs of a one-electron walk. A move of one electron is
// answered in O(N) from the inverse (the ratio of the determinants, the gradient and the
// Laplacian at the new position); its acceptance updates the inverse in O(N^2) by the
// Sherman-Morrison formula; recompute() starts again from the positions in O(N^3), which a
// walk does at each block so that the rounding of many updates cannot accumulate.
//
// Electrons are this spin's own, numbered from 0. With no electron of this spin the
// determinant is 1: every ratio is 1 and every derivative 0.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "qmc/orbitals/molecule.hpp"
#include "qmc/parallel/state_bytes.hpp"

namespace qmc {

/// What moving one electron of a determinant to a new position gives.
struct DeterminantMove {
  double ratio = 0;                  ///< D(R') / D(R)
  std::array<double, 3> gradient{};  ///< the gradient of ln |D| with respect to the electron at R'
  double laplacian = 0;              ///< the Laplacian of D over D with respect to the electron at R'
};

class SlaterDeterminant {
 public:
  explicit SlaterDeterminant(std::shared_ptr<const OrbitalSet> orbitals);

  /// The number of electrons (and orbitals).
  std::int32_t size() const { return n_; }

  /// Evaluates the orbitals at every electron (3 * size() positions, x, y, z of each in
  /// turn), the determinant and its inverse from scratch. A singular matrix leaves
  /// log_abs() at -infinity and the inverse undefined.
  void recompute(std::span<const double> positions);

  /// ln |D| and the sign of D at the current positions.
  double log_abs() const { return log_abs_; }
  int sign() const { return sign_; }

  /// The gradient of ln |D| with respect to electron k at the current positions.
  std::array<double, 3> gradient(std::int32_t k) const;
  /// The Laplacian of D over D with respect to electron k at the current positions.
  double laplacian(std::int32_t k) const;

  /// Evaluates the orbitals at r for electron k and answers what the move would give;
  /// changes nothing but the pending proposal, which the next propose() replaces.
  DeterminantMove propose(std::int32_t k, const std::array<double, 3>& r);
  /// Makes the pending proposal the current configuration (Sherman-Morrison).
  void accept();

  /// Appends the whole state (the orbitals' tables, the inverse, ln |D| and its sign, and a
  /// pending proposal) to `out`; read_state() into a determinant of the same orbitals
  /// elsewhere makes the determinant that answers with this one's bits.
  void append_state(std::vector<std::byte>& out) const;
  /// Reads what append_state wrote; throws StateBytesError for bytes of another size.
  void read_state(StateReader& in);

  /// The inverse matrix, transposed: element [i * size() + k] is (A^-1)[k][i], where
  /// A[i][k] is orbital k at electron i.
  std::span<const double> inverse_transposed() const { return inverse_t_; }

 private:
  /// Evaluates the orbitals at r into row `row` of the value, gradient and Laplacian tables.
  void evaluate_row(const std::array<double, 3>& r, double* value, double* gradient, double* laplacian);

  std::shared_ptr<const OrbitalSet> orbitals_;
  std::int32_t n_ = 0;
  std::vector<double> values_;      // [i * n + k]: orbital k at electron i
  std::vector<double> gradients_;   // [(i * n + k) * 3 + x]
  std::vector<double> laplacians_;  // [i * n + k]
  std::vector<double> inverse_t_;   // [i * n + k] = (A^-1)[k][i]
  double log_abs_ = 0;
  int sign_ = 1;

  // The pending proposal: its electron, its ratio and its orbitals' row.
  std::int32_t proposed_ = -1;
  double proposed_ratio_ = 0;
  std::vector<double> proposed_values_, proposed_gradients_, proposed_laplacians_;
  std::vector<double> workspace_, scratch_;
};

}  // namespace qmc
