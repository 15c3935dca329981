#pragma once
// The angular parts of Gaussian shells, in the orders and with the normalisation of the
// Molden format.
//
// A shell of angular momentum l is a set of functions P(x, y, z) R(r) about its centre,
// each P a homogeneous polynomial of degree l:
// - cartesian: the monomials x^a y^b z^c, a + b + c = l, in the order
//     p  x y z
//     d  xx yy zz xy xz yz
//     f  xxx yyy zzz xyy xxy xxz xzz yzz yyz xyz
//     g  xxxx yyyy zzzz xxxy xxxz yyyx yyyz zzzx zzzy xxyy xxzz yyzz xxyz yyxz zzxy
//   each normalised as x^l is: the shell's radial factor makes x^l R(r) a unit function,
//   and every other monomial carries the same factor (so xy R(r) has norm 1/sqrt(3));
// - spherical (l >= 2): the 2l + 1 real solid harmonics in the order m = 0, +1, -1, +2,
//   -2, ..., +l, -l, each scaled to the norm of x^l, so that every function of the shell
//   is a unit function (d+1 ~ xz, d-1 ~ yz, d+2 ~ x^2 - y^2, d-2 ~ xy).
// s and p shells are the same in both forms.

#include <array>
#include <cstdint>
#include <vector>

namespace qmc {

/// The largest angular momentum of a shell (g).
inline constexpr std::int32_t kLargestAngularMomentum = 4;

using Monomial = std::array<std::int32_t, 3>;

/// The cartesian monomials of degree L in the order above.
template <std::int32_t L>
constexpr auto molden_monomials() {
  if constexpr (L == 0) {
    return std::array<Monomial, 1>{{{0, 0, 0}}};
  } else if constexpr (L == 1) {
    return std::array<Monomial, 3>{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  } else if constexpr (L == 2) {
    return std::array<Monomial, 6>{{{2, 0, 0}, {0, 2, 0}, {0, 0, 2}, {1, 1, 0}, {1, 0, 1}, {0, 1, 1}}};
  } else if constexpr (L == 3) {
    return std::array<Monomial, 10>{{{3, 0, 0}, {0, 3, 0}, {0, 0, 3}, {1, 2, 0}, {2, 1, 0},
                                     {2, 0, 1}, {1, 0, 2}, {0, 1, 2}, {0, 2, 1}, {1, 1, 1}}};
  } else {
    static_assert(L == 4);
    return std::array<Monomial, 15>{{{4, 0, 0}, {0, 4, 0}, {0, 0, 4}, {3, 1, 0}, {3, 0, 1},
                                     {1, 3, 0}, {0, 3, 1}, {1, 0, 3}, {0, 1, 3}, {2, 2, 0},
                                     {2, 0, 2}, {0, 2, 2}, {2, 1, 1}, {1, 2, 1}, {1, 1, 2}}};
  }
}

/// One monomial's share of a function: coefficient times monomials[monomial].
struct AngularTerm {
  std::int32_t monomial;
  double coefficient;
};

/// The angular functions of one kind of shell.
struct AngularFunctions {
  std::int32_t l = 0;
  bool spherical = false;
  /// The cartesian monomials (a, b, c) of degree l, in the order above.
  std::vector<std::array<std::int32_t, 3>> monomials;
  /// Each function as a combination of the monomials: row f (one per function) holds
  /// monomials.size() coefficients. The identity for cartesian shells.
  std::vector<std::vector<double>> coefficients;
  /// The same rows without their zeros: function f is the sum of
  /// terms[term_begin[f]] .. terms[term_begin[f + 1] - 1].
  std::vector<AngularTerm> terms;
  std::vector<std::int32_t> term_begin;
  /// A bound A on every function's polynomial: |P| <= A r^l, |grad P| <= l A r^(l-1),
  /// |lap P| <= l (l - 1) A r^(l-2) (the sum of the absolute coefficients).
  double polynomial_bound = 1;

  std::int32_t count() const { return static_cast<std::int32_t>(coefficients.size()); }
};

/// The functions of a shell of angular momentum l (0..4), cartesian or spherical.
const AngularFunctions& angular_functions(std::int32_t l, bool spherical);

/// The number of functions of such a shell: (l + 1)(l + 2) / 2 or 2l + 1.
std::int32_t function_count(std::int32_t l, bool spherical);

/// (2n - 1)!! for n >= 0 ((-1)!! = 1).
double double_factorial_odd(std::int32_t n);

/// The norm of x^a y^b z^c R(r) relative to that of x^l R(r), l = a + b + c (any radial
/// R): sqrt((2a - 1)!! (2b - 1)!! (2c - 1)!! / (2l - 1)!!), so 1/sqrt(3) for xy.
double monomial_norm_ratio(const Monomial& monomial);

}  // namespace qmc
