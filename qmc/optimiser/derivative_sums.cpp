/*
 * Accumulates products of energies and derivatives sample by sample, and merges partial sums
 * either directly or through a flat array of doubles. Nothing is averaged here; readers divide by
 * the sample count. The packed layout is shared by pack, add_packed and packed_size, so a new sum
 * must be added to each of them consistently, and to the direct merge.
 */
#include "qmc/optimiser/derivative_sums.hpp"

#include <algorithm>
#include <array>

#include <jastrow/error.hpp>

namespace qmc {

// The parameter count is fixed here, and the later size checks compare against it.
DerivativeSums::DerivativeSums(std::size_t n)
    : o(n, 0.0), d(n, 0.0), o_e(n, 0.0), o_e2(n, 0.0), d_e(n, 0.0), oo(n * n, 0.0), oo_e(n * n, 0.0),
      o_d(n * n, 0.0), dd(n * n, 0.0), n_(n) {}

void DerivativeSums::add(double energy, std::span<const double> log_derivatives,
                         std::span<const double> energy_derivatives) {
  // Both lengths are checked before a sum changes, so a throw leaves the object as it was.
  if (log_derivatives.size() != n_ || energy_derivatives.size() != n_) {
    throw jastrow::UsageError("derivative sums: expected " + std::to_string(n_) + " derivatives, found " +
                              std::to_string(log_derivatives.size()) + " and " +
                              std::to_string(energy_derivatives.size()));
  }
  samples += 1;
  e += energy;
  e2 += energy * energy;
  for (std::size_t i = 0; i < n_; ++i) {
    // With one parameter, E = -2, O = 3 and E_i = 0.5 add -6 to o_e, 12 to o_e2, -1 to d_e, 9 to
    // oo, -18 to oo_e, 1.5 to o_d and 0.25 to dd.
    const double oi = log_derivatives[i];
    const double di = energy_derivatives[i];
    o[i] += oi;
    d[i] += di;
    o_e[i] += oi * energy;
    o_e2[i] += oi * energy * energy;
    d_e[i] += di * energy;
    const double oi_e = oi * energy;
    double* oo_row = &oo[i * n_];
    double* oo_e_row = &oo_e[i * n_];
    double* o_d_row = &o_d[i * n_];
    double* dd_row = &dd[i * n_];
    // Full rows are filled, not just one triangle: o_d is not symmetric, with O along the rows and
    // the energy derivatives along the columns.
    for (std::size_t j = 0; j < n_; ++j) {
      oo_row[j] += oi * log_derivatives[j];
      oo_e_row[j] += oi_e * log_derivatives[j];
      o_d_row[j] += oi * energy_derivatives[j];
      dd_row[j] += di * energy_derivatives[j];
    }
  }
}

namespace {

/// The vectors of the sums, in the order of their declaration (and of packing).
template <class Sums>
auto vectors(Sums& s) {
  // Sums is deduced as const or not, so pack gets read-only pointers and add_packed writable ones
  // from the same list.
  return std::array{&s.o, &s.d, &s.o_e, &s.o_e2, &s.d_e, &s.oo, &s.oo_e, &s.o_d, &s.dd};
}

}  // namespace

// The length must match exactly: two parameters need 3 + 10 + 16 = 29 values.
void DerivativeSums::pack(std::span<double> out) const {
  if (out.size() != packed_size())
    throw jastrow::UsageError("derivative sums: expected room for " + std::to_string(packed_size()) +
                              " packed values, found " + std::to_string(out.size()));
  out[0] = samples;
  out[1] = e;
  out[2] = e2;
  auto at = out.begin() + 3;
  for (const std::vector<double>* v : vectors(*this)) at = std::copy(v->begin(), v->end(), at);
}

void DerivativeSums::add_packed(std::span<const double> in) {
  if (in.size() != packed_size())
    throw jastrow::UsageError("derivative sums: expected " + std::to_string(packed_size()) +
                              " packed values, found " + std::to_string(in.size()));
  samples += in[0];
  e += in[1];
  e2 += in[2];
  std::size_t at = 3;
  // Walks the vectors in the order pack wrote them; a different order would add values to the
  // wrong sums without an error.
  for (std::vector<double>* v : vectors(*this))
    for (double& value : *v) value += in[at++];
}

void DerivativeSums::add(const DerivativeSums& other) {
  if (other.n_ != n_) {
    throw jastrow::UsageError("derivative sums: expected sums of " + std::to_string(n_) + " parameters, found " +
                              std::to_string(other.n_));
  }
  samples += other.samples;
  e += other.e;
  e2 += other.e2;
  auto merge = [](std::vector<double>& a, const std::vector<double>& b) {
    for (std::size_t k = 0; k < a.size(); ++k) a[k] += b[k];
  };
  // This list is separate from vectors(), so a vector missing here would be lost in direct merges
  // only.
  merge(o, other.o);
  merge(d, other.d);
  merge(o_e, other.o_e);
  merge(o_e2, other.o_e2);
  merge(d_e, other.d_e);
  merge(oo, other.oo);
  merge(oo_e, other.oo_e);
  merge(o_d, other.o_d);
  merge(dd, other.dd);
}

}  // namespace qmc
