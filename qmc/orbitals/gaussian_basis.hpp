#pragma once
// A basis of contracted Gaussian shells about the nuclei, normalised, evaluated one shell
// at a time with the value, gradient and Laplacian of each of its functions.
//
// A shell's functions are P(x - X) R(|x - X|) about its centre X, with the angular parts P
// of qmc/orbitals/angular_functions.hpp and the contracted radial part
//   R(r) = sum_i c_i exp(-alpha_i r^2).
// With R0 = sum c_i e_i, R1 = sum c_i alpha_i e_i, R2 = sum c_i alpha_i^2 e_i
// (e_i = exp(-alpha_i r^2)) and d = x - X, every function of degree l has
//   value      P R0
//   gradient   grad P R0 - 2 d P R1
//   Laplacian  lap P R0 - 2 (2l + 3) P R1 + 4 r^2 P R2
// (P is homogeneous: d . grad P = l P; a solid harmonic has lap P = 0).
//
// Skipped primitives: at construction each primitive gets the radius beyond which its
// share of the value, of each gradient component and of the Laplacian of every function of
// the shell is below 1e-14 times the shell's largest normalised coefficient |c_i| (the
// scale of its values near the centre). With |P| <= A r^l, |grad P| <= l A r^(l-1) and
// |lap P| <= l (l - 1) A r^(l-2) (A: AngularFunctions::polynomial_bound), the share of
// primitive i is at most |c_i| e_i times the largest of
//   A r^l,   l A r^(l-1) + 2 alpha A r^(l+1),   l (l-1) A r^(l-2) + 2 alpha (2l+3) A r^l + 4 alpha^2 A r^(l+2),
// which falls monotonically beyond r = sqrt((l + 2) / (2 alpha)); the radius is where it
// falls below the threshold (bisection). A shell is skipped whole beyond the largest radius
// of its primitives.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace qmc {

struct AngularFunctions;

/// A contracted shell as a quantum-chemistry program gives it: the coefficients are those
/// of normalised primitives (the Molden format's convention); the basis normalises the
/// contraction.
struct ShellDescription {
  std::array<double, 3> centre{};  ///< bohr
  std::int32_t l = 0;              ///< 0..kLargestAngularMomentum
  bool spherical = false;          ///< the 2l + 1 solid harmonics (l >= 2), else the cartesian monomials
  std::vector<double> exponents;   ///< alpha_i > 0, bohr^-2
  std::vector<double> coefficients;  ///< one per exponent
};

/// The factor that makes a primitive x^l exp(-alpha r^2) a unit function:
/// (2 alpha / pi)^(3/4) (4 alpha)^(l/2) / sqrt((2l - 1)!!).
double primitive_normalisation(double alpha, std::int32_t l);

/// The share of a function below which a primitive is skipped, relative to its shell's
/// largest normalised coefficient.
inline constexpr double kSkippedShare = 1e-14;

/// The largest number of functions of one shell (a cartesian g shell).
inline constexpr std::int32_t kLargestShellSize = 15;

class GaussianBasis {
 public:
  /// Normalises every shell and computes the radii of its primitives. The descriptions
  /// must be valid (l in range, matching positive exponents and coefficients).
  explicit GaussianBasis(const std::vector<ShellDescription>& shells);

  /// The number of basis functions, shell after shell.
  std::int32_t size() const { return size_; }
  std::int32_t shell_count() const { return static_cast<std::int32_t>(shells_.size()); }
  /// The first function of shell s and its number of functions.
  std::int32_t first_function(std::int32_t s) const { return shells_[s].first_function; }
  std::int32_t function_count(std::int32_t s) const { return shells_[s].function_count; }
  /// The angular momentum l of shell s and its centre (bohr).
  std::int32_t angular_momentum(std::int32_t s) const { return shells_[s].l; }
  const std::array<double, 3>& centre(std::int32_t s) const { return shells_[s].centre; }
  /// The number of primitives of shell s.
  std::int32_t primitive_count(std::int32_t s) const { return shells_[s].primitive_count; }
  /// The centre of shell s (bohr) and its angular functions (their l, monomials and
  /// combinations).
  const std::array<double, 3>& shell_centre(std::int32_t s) const { return shells_[s].centre; }
  const AngularFunctions& shell_angular(std::int32_t s) const { return *shells_[s].angular; }
  /// Primitive i of shell s: its exponent and its normalised coefficient, the c_i of R(r)
  /// with which x^l R(r) is a unit function.
  double primitive_exponent(std::int32_t s, std::int32_t i) const {
    return primitives_[shells_[s].first_primitive + i].exponent;
  }
  double primitive_coefficient(std::int32_t s, std::int32_t i) const {
    return primitives_[shells_[s].first_primitive + i].coefficient;
  }
  /// The radius (bohr) beyond which shell s is skipped.
  double shell_radius(std::int32_t s) const;
  /// Whether shell s is evaluated at r: r is within its radius of its centre.
  bool reaches(std::int32_t s, const std::array<double, 3>& r) const;

  /// At r (bohr), the functions of shell s: out[5 f + q] for the function_count(s) = n
  /// functions f, q = 0 the value, 1..3 the gradient, 4 the Laplacian; out holds at least
  /// 5 n doubles. Returns false, writing nothing, where the whole shell is skipped.
  bool evaluate_shell(std::int32_t s, const std::array<double, 3>& r, std::span<double> out) const;

 private:
  struct Primitive {
    double exponent;
    double coefficient;     ///< normalised: c_i times the primitive's and the contraction's normalisation
    double radius_squared;  ///< skipped beyond
  };
  struct Shell {
    std::array<double, 3> centre;
    std::int32_t l;
    bool spherical;
    const AngularFunctions* angular;
    std::int32_t first_function;
    std::int32_t function_count;
    std::int32_t first_primitive;
    std::int32_t primitive_count;
    double radius_squared;  ///< the largest of its primitives'
  };
  template <std::int32_t L>
  static void angular_parts(const Shell& shell, const double d[3], double r0, double r1, double r2_sum, double r2,
                            double* out);

  std::vector<Shell> shells_;
  std::vector<Primitive> primitives_;
  std::int32_t size_ = 0;
};

}  // namespace qmc
