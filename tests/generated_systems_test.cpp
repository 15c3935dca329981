// The whole evaluation on generated systems of many shapes (tests/generated_system.hpp):
// on every system of the table, each derivative array against central finite differences
// of its term, the three forms of the three-body term against each other, and the
// invariances of the Jastrow exponent J = factor_ee + factor_en + factor_een under rigid
// motions, the exchange of like electrons, the relabelling of nuclei and the merging of
// nucleus types with equal coefficients; and the electron-nucleus and three-body terms as
// sums of what each nucleus adds alone, which ties the coefficients to the nucleus types.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <iomanip>
#include <string>
#include <utility>
#include <vector>

#include "entities/protocol.hpp"
#include "entities/state.hpp"
#include "entities/touches.hpp"
#include "tests/generated_system.hpp"

namespace {

using generated_testing::Configuration;
using generated_testing::Derivatives;
using generated_testing::Evaluation;
using generated_testing::GeneratedSystem;
using generated_testing::Layout;
using generated_testing::Point;
using tavo::Provider;

using generated_testing::described;
const std::vector<GeneratedSystem>& systems() { return generated_testing::system_table(); }

std::vector<GeneratedSystem> systems_where(const std::function<bool(const tavo::SystemDescription&)>& keep) {
  std::vector<GeneratedSystem> kept;
  for (const GeneratedSystem& s : systems())
    if (keep(s.description)) kept.push_back(s);
  return kept;
}

std::string name_of(const ::testing::TestParamInfo<GeneratedSystem>& info) { return info.param.name; }

class GeneratedSystems : public ::testing::TestWithParam<GeneratedSystem> {
 protected:
  const tavo::SystemDescription& description() const { return GetParam().description; }
  Configuration configuration() const { return generated_testing::generate(GetParam()); }
};

double largest_magnitude(const Derivatives& columns, std::size_t row) {
  double largest = 0.0;
  for (const auto& column : columns) largest = std::max(largest, std::abs(column[row]));
  return largest;
}

const char* const kRowNames[] = {"x derivative", "y derivative", "z derivative", "Laplacian"};

/// Tolerances relative to the largest magnitude of a row: of the three gradient rows and
/// of the Laplacian row.
struct RowTolerance {
  double gradient;
  double laplacian;
};

/// Each row (x, y, z derivative, Laplacian) of `actual` within its relative tolerance times
/// the largest magnitude in that row of `expected`: a row that is 0 must be 0 exactly.
void expect_rows_close(const Derivatives& actual, const Derivatives& expected, RowTolerance relative,
                       const std::string& what) {
  ASSERT_EQ(actual.size(), expected.size()) << what;
  for (std::size_t r = 0; r < 4; ++r) {
    const double tolerance = (r < 3 ? relative.gradient : relative.laplacian) * largest_magnitude(expected, r);
    for (std::size_t i = 0; i < actual.size(); ++i)
      EXPECT_LE(std::abs(actual[i][r] - expected[i][r]), tolerance)
          << std::setprecision(17) << what << ": " << kRowNames[r] << " of electron " << i + 1 << " is " << actual[i][r] << ", expected "
          << expected[i][r] << " (tolerance " << tolerance << ")";
  }
}

void expect_rows_close(const Derivatives& actual, const Derivatives& expected, double relative,
                       const std::string& what) {
  expect_rows_close(actual, expected, RowTolerance{relative, relative}, what);
}

/// Two values that agree to rounding: within `relative` times the larger magnitude.
void expect_value_close(double actual, double expected, double relative, const std::string& what) {
  EXPECT_LE(std::abs(actual - expected), relative * std::max({std::abs(actual), std::abs(expected), 1e-300}))
      << std::setprecision(17) << what << ": " << actual << ", expected " << expected;
}

// ---------------------------------------------------------------------------------------
// 1. Derivatives against central finite differences of the values.

/// The three terms of graph g at its present configuration.
std::array<double, 3> term_values(tavo::Graph& g) {
  tavo::request(g, Provider::factor_ee);
  tavo::request(g, Provider::factor_en);
  tavo::request(g, Provider::factor_een);
  return {g.factor_ee, g.factor_en, g.factor_een};
}

/// Central finite differences of the three terms of graph g for every electron,
/// five-point stencils with step h:
///   f'  = (8 (f(h) - f(-h)) - (f(2h) - f(-2h))) / 12h,
///   f'' = (16 (f(h) + f(-h)) - (f(2h) + f(-2h)) - 30 f(0)) / 12h^2,
/// the Laplacian being the sum of the three f''. Each coordinate is moved in place and
/// touched, then put back to the exact value it had.
std::array<Derivatives, 3> finite_differences(tavo::Graph& g, double h) {
  tavo::Array<double, 2>& elec_coord = g.elec_coord;
  const std::array<double, 3> centre = term_values(g);
  const auto nelec = static_cast<std::size_t>(g.nelec);
  std::array<Derivatives, 3> columns{Derivatives(nelec), Derivatives(nelec), Derivatives(nelec)};
  for (std::int32_t i = 1; i <= g.nelec; ++i) {
    for (std::int32_t k = 1; k <= 3; ++k) {
      const double original = elec_coord(i, k);
      std::array<std::array<double, 3>, 4> at;  // the terms at -2h, -h, +h, +2h
      const double shifts[4] = {-2.0 * h, -h, h, 2.0 * h};
      for (int s = 0; s < 4; ++s) {
        elec_coord(i, k) = original + shifts[s];
        tavo::touch_elec_coord(g);
        at[s] = term_values(g);
      }
      elec_coord(i, k) = original;
      tavo::touch_elec_coord(g);
      for (std::size_t t = 0; t < 3; ++t) {
        auto& column = columns[t][static_cast<std::size_t>(i - 1)];
        column[static_cast<std::size_t>(k - 1)] = (8.0 * (at[2][t] - at[1][t]) - (at[3][t] - at[0][t])) / (12.0 * h);
        column[3] += (16.0 * (at[2][t] + at[1][t]) - (at[3][t] + at[0][t]) - 30.0 * centre[t]) / (12.0 * h * h);
      }
    }
  }
  return columns;
}

// The step and the tolerances. No two particles are closer than 0.35, so every function
// differentiated is smooth on the scale of the step. The five-point stencils err by
// h^4 f^(5) / 30 and h^4 f^(6) / 90, which falls with the step, and by the rounding of the
// values, about 1e-16 |term| / h for a derivative and 5e-16 |term| / h^2 for a second
// derivative, which grows as the step falls; |term| is up to 250 times the row's largest
// entry (the electron-nucleus term of the twenty-nucleus chain). With h = 3e-3 the worst
// of the table is 4e-9 of the row's largest entry for the gradient rows (truncation, the
// three-body term with kappa 1.3) and 8e-8 for the Laplacian rows (rounding, the chain).
// The tolerances, 1e-7 and 1e-6 of the row's largest entry, leave a margin above ten,
// while a derivative that misses a pair, a power or a coefficient fails by orders of
// magnitude. (Three-point stencils, each at its best step, would do as well on the
// gradients and near a hundred times worse on the Laplacians.)
constexpr double kStep = 3e-3;
constexpr RowTolerance kFiniteDifferenceTolerance{1e-7, 1e-6};

TEST_P(GeneratedSystems, DerivativesMatchCentralDifferences) {
  generated_testing::LiveSystem live(description(), configuration());
  const Evaluation analytic = generated_testing::snapshot(live.graph());
  const std::array<Derivatives, 3> numeric = finite_differences(live.graph(), kStep);
  expect_rows_close(analytic.factor_ee_deriv_e, numeric[0], kFiniteDifferenceTolerance, "factor_ee_deriv_e");
  expect_rows_close(analytic.factor_en_deriv_e, numeric[1], kFiniteDifferenceTolerance, "factor_en_deriv_e");
  expect_rows_close(analytic.factor_een_deriv_e_ref, numeric[2], kFiniteDifferenceTolerance, "factor_een_deriv_e_ref");
  expect_rows_close(analytic.factor_een_deriv_e_blas, numeric[2], kFiniteDifferenceTolerance,
                    "factor_een_deriv_e_blas");
  expect_rows_close(analytic.factor_een_deriv_e, numeric[2], kFiniteDifferenceTolerance, "factor_een_deriv_e");
}

// ---------------------------------------------------------------------------------------
// 2. The three forms of the three-body term.

/// Agreement to rounding, relative to the largest magnitude of a value or a row: the same
/// sums in another order (the three-body forms, a relabelling of the particles) or of
/// coordinates rounded differently (a rigid motion). The worst of the table is 1e-14; the
/// slack covers other summation orders of other matrix-product libraries.
constexpr double kRounding = 1e-13;

std::vector<std::uint64_t> bits_of(const Derivatives& columns) {
  std::vector<std::uint64_t> bits;
  for (const auto& column : columns)
    for (double v : column) bits.push_back(std::bit_cast<std::uint64_t>(v));
  return bits;
}

TEST_P(GeneratedSystems, ThreeBodyFormsAgree) {
  const Evaluation e = generated_testing::evaluate(description(), configuration());
  expect_value_close(e.factor_een_blas, e.factor_een, kRounding, "factor_een_blas against factor_een");
  expect_rows_close(e.factor_een_deriv_e_ref, e.factor_een_deriv_e_blas, kRounding,
                    "factor_een_deriv_e_ref against factor_een_deriv_e_blas");
  EXPECT_EQ(bits_of(e.factor_een_deriv_e), bits_of(e.factor_een_deriv_e_blas));
}

// ---------------------------------------------------------------------------------------
// 3. Invariances of J.

/// Each term, and each derivative array row by row, of `moved` against `expected`.
void expect_same_evaluation(const Evaluation& moved, const Evaluation& expected, double relative) {
  expect_value_close(moved.factor_ee, expected.factor_ee, relative, "factor_ee");
  expect_value_close(moved.factor_en, expected.factor_en, relative, "factor_en");
  expect_value_close(moved.factor_een, expected.factor_een, relative, "factor_een");
  expect_value_close(moved.J(), expected.J(), relative, "J");
  expect_rows_close(moved.factor_ee_deriv_e, expected.factor_ee_deriv_e, relative, "factor_ee_deriv_e");
  expect_rows_close(moved.factor_en_deriv_e, expected.factor_en_deriv_e, relative, "factor_en_deriv_e");
  expect_rows_close(moved.factor_een_deriv_e_ref, expected.factor_een_deriv_e_ref, relative, "factor_een_deriv_e_ref");
  expect_rows_close(moved.factor_een_deriv_e_blas, expected.factor_een_deriv_e_blas, relative,
                    "factor_een_deriv_e_blas");
}

/// Applies `change` to every derivative column of an evaluation.
Evaluation with_columns_changed(Evaluation e, const std::function<void(Derivatives&)>& change) {
  for (Derivatives* d : {&e.factor_ee_deriv_e, &e.factor_en_deriv_e, &e.factor_een_deriv_e_ref,
                         &e.factor_een_deriv_e_blas, &e.factor_een_deriv_e})
    change(*d);
  return e;
}

// The same shift of every particle changes no distance: every value and array stays.
TEST_P(GeneratedSystems, RigidTranslationChangesNothing) {
  const Configuration c = configuration();
  Configuration moved = c;
  const Point shift{1.37, -2.21, 0.83};
  for (std::vector<Point>* particles : {&moved.electrons, &moved.nuclei})
    for (Point& p : *particles)
      for (int k = 0; k < 3; ++k) p[k] += shift[k];
  expect_same_evaluation(generated_testing::evaluate(description(), moved),
                         generated_testing::evaluate(description(), c), kRounding);
}

/// The rotation of the unit quaternion (0.62, 0.31, -0.55, 0.47) (normalised): about an
/// axis along none of the coordinate axes or planes, by about 104 degrees.
std::array<Point, 3> general_rotation() {
  double w = 0.62, x = 0.31, y = -0.55, z = 0.47;
  const double norm = std::sqrt(w * w + x * x + y * y + z * z);
  w /= norm, x /= norm, y /= norm, z /= norm;
  return {{{1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)},
           {2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)},
           {2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)}}};
}

Point rotated(const std::array<Point, 3>& rotation, const Point& p) {
  Point q{};
  for (int r = 0; r < 3; ++r) q[r] = rotation[r][0] * p[0] + rotation[r][1] * p[1] + rotation[r][2] * p[2];
  return q;
}

// The gradients turn with the particles; the values and the Laplacians stay.
TEST_P(GeneratedSystems, RotationTurnsTheGradientsOnly) {
  const Configuration c = configuration();
  const auto rotation = general_rotation();
  Configuration moved = c;
  for (std::vector<Point>* particles : {&moved.electrons, &moved.nuclei})
    for (Point& p : *particles) p = rotated(rotation, p);
  const Evaluation expected = with_columns_changed(generated_testing::evaluate(description(), c), [&](Derivatives& d) {
    for (auto& column : d) {
      const Point gradient = rotated(rotation, {column[0], column[1], column[2]});
      std::copy(gradient.begin(), gradient.end(), column.begin());
    }
  });
  expect_same_evaluation(generated_testing::evaluate(description(), moved), expected, kRounding);
}

/// The two first electrons of one spin: both spin-up when there are two, else both spin-down.
std::pair<std::size_t, std::size_t> two_electrons_of_one_spin(const tavo::SystemDescription& d) {
  if (d.nelec_up >= 2) return {0, 1};
  return {static_cast<std::size_t>(d.nelec_up), static_cast<std::size_t>(d.nelec_up) + 1};
}

bool has_two_electrons_of_one_spin(const tavo::SystemDescription& d) {
  return d.nelec_up >= 2 || d.nelec - d.nelec_up >= 2;
}

class SameSpinPair : public GeneratedSystems {};

// The two electrons' derivative columns change places; nothing else changes.
TEST_P(SameSpinPair, ExchangingItSwapsTwoColumnsOnly) {
  const Configuration c = configuration();
  const auto [first, second] = two_electrons_of_one_spin(description());
  Configuration exchanged = c;
  std::swap(exchanged.electrons[first], exchanged.electrons[second]);
  const Evaluation expected = with_columns_changed(generated_testing::evaluate(description(), c),
                                                   [&](Derivatives& d) { std::swap(d[first], d[second]); });
  expect_same_evaluation(generated_testing::evaluate(description(), exchanged), expected, kRounding);
}

/// The first type that at least two nuclei have, or 0.
std::int32_t type_of_two_nuclei(const tavo::SystemDescription& d) {
  for (std::int32_t t : d.nucleus_types)
    if (std::count(d.nucleus_types.begin(), d.nucleus_types.end(), t) >= 2) return t;
  return 0;
}

class TwoNucleiOfOneType : public GeneratedSystems {};

// The nuclei of that type take each other's places in reverse order; the list of types
// stays as it is.
TEST_P(TwoNucleiOfOneType, SwappingThemChangesNothing) {
  const Configuration c = configuration();
  const std::int32_t type = type_of_two_nuclei(description());
  std::vector<std::size_t> of_type;
  for (std::size_t a = 0; a < description().nucleus_types.size(); ++a)
    if (description().nucleus_types[a] == type) of_type.push_back(a);
  Configuration relabelled = c;
  for (std::size_t n = 0; n < of_type.size(); ++n)
    relabelled.nuclei[of_type[n]] = c.nuclei[of_type[of_type.size() - 1 - n]];
  expect_same_evaluation(generated_testing::evaluate(description(), relabelled),
                         generated_testing::evaluate(description(), c), kRounding);
}

class TwoTypes : public GeneratedSystems {};

// Every nucleus moves one place down the list (the first to the end), its type with it:
// the coefficients follow the nucleus, not its place in the list.
TEST_P(TwoTypes, SwappingTheTypeLabelsChangesNothing) {
  const Configuration c = configuration();
  tavo::SystemDescription shifted = description();
  std::rotate(shifted.nucleus_types.begin(), shifted.nucleus_types.begin() + 1, shifted.nucleus_types.end());
  Configuration relabelled = c;
  std::rotate(relabelled.nuclei.begin(), relabelled.nuclei.begin() + 1, relabelled.nuclei.end());
  expect_same_evaluation(generated_testing::evaluate(shifted, relabelled),
                         generated_testing::evaluate(description(), c), kRounding);
}

// Every second nucleus declared of type 2 (a single nucleus too, type 1 then having none),
// both types given type 1's coefficients: the same arithmetic on the same numbers as with
// every nucleus of type 1, so every bit of every result is the same.
TEST_P(GeneratedSystems, TwoEqualTypesAreOneType) {
  const Configuration c = configuration();
  tavo::SystemDescription one_type = description();
  one_type.set_nuclei_of_one_type(one_type.nnuc());
  Configuration one_set = c;
  one_set.en.resize(1);
  one_set.een.resize(1);

  tavo::SystemDescription two_types = one_type;
  for (std::size_t a = 0; a < two_types.nucleus_types.size(); ++a)
    two_types.nucleus_types[a] = static_cast<std::int32_t>(a % 2 + 1);
  if (two_types.nnuc() == 1) two_types.nucleus_types = {2};
  Configuration equal_sets = one_set;
  equal_sets.en.push_back(c.en[0]);
  equal_sets.een.push_back(c.een[0]);

  const Evaluation merged = generated_testing::evaluate(one_type, one_set);
  const Evaluation split = generated_testing::evaluate(two_types, equal_sets);
  EXPECT_EQ(std::bit_cast<std::uint64_t>(split.J()), std::bit_cast<std::uint64_t>(merged.J()))
      << std::setprecision(17) << split.J() << " against " << merged.J();
  EXPECT_EQ(std::bit_cast<std::uint64_t>(split.factor_een_blas), std::bit_cast<std::uint64_t>(merged.factor_een_blas));
  EXPECT_EQ(bits_of(split.factor_en_deriv_e), bits_of(merged.factor_en_deriv_e));
  EXPECT_EQ(bits_of(split.factor_een_deriv_e_ref), bits_of(merged.factor_een_deriv_e_ref));
  EXPECT_EQ(bits_of(split.factor_een_deriv_e_blas), bits_of(merged.factor_een_deriv_e_blas));
}

// ---------------------------------------------------------------------------------------
// 4. The terms as sums over the nuclei.

// The electron-nucleus and the three-body term are sums over the nuclei, each nucleus with
// its type's coefficients: every nucleus alone, declared of type 1 and given the sets of
// its own type, adds up to the whole, values and derivative arrays; the electron-electron
// term, which no nucleus enters, is the same bit for bit. This is what ties the
// coefficients to the types: a term that took another type's set, or type 1's for every
// nucleus, would keep every invariance above.
TEST_P(GeneratedSystems, NucleiAloneAddUpToTheWhole) {
  const Configuration c = configuration();
  const Evaluation whole = generated_testing::evaluate(description(), c);
  const std::size_t nelec = whole.factor_en_deriv_e.size();
  double en = 0.0, een = 0.0, en_magnitude = 0.0, een_magnitude = 0.0;
  Derivatives en_deriv(nelec), een_ref(nelec), een_blas(nelec);
  for (std::size_t a = 0; a < c.nuclei.size(); ++a) {
    tavo::SystemDescription alone = description();
    alone.nucleus_types = {1};
    const auto type = static_cast<std::size_t>(description().nucleus_types[a]);
    Configuration one = c;
    one.nuclei = {c.nuclei[a]};
    one.en = {c.en[type - 1]};
    one.een = {c.een[type - 1]};
    const Evaluation part = generated_testing::evaluate(alone, one);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(part.factor_ee), std::bit_cast<std::uint64_t>(whole.factor_ee));
    en += part.factor_en;
    een += part.factor_een;
    en_magnitude += std::abs(part.factor_en);
    een_magnitude += std::abs(part.factor_een);
    for (std::size_t i = 0; i < nelec; ++i)
      for (std::size_t r = 0; r < 4; ++r) {
        en_deriv[i][r] += part.factor_en_deriv_e[i][r];
        een_ref[i][r] += part.factor_een_deriv_e_ref[i][r];
        een_blas[i][r] += part.factor_een_deriv_e_blas[i][r];
      }
  }
  // Rounding relative to the sum of the nuclei's magnitudes, which may cancel.
  EXPECT_NEAR(en, whole.factor_en, kRounding * en_magnitude);
  EXPECT_NEAR(een, whole.factor_een, kRounding * een_magnitude);
  expect_rows_close(en_deriv, whole.factor_en_deriv_e, kRounding, "factor_en_deriv_e");
  expect_rows_close(een_ref, whole.factor_een_deriv_e_ref, kRounding, "factor_een_deriv_e_ref");
  expect_rows_close(een_blas, whole.factor_een_deriv_e_blas, kRounding, "factor_een_deriv_e_blas");
}

INSTANTIATE_TEST_SUITE_P(, GeneratedSystems, ::testing::ValuesIn(systems()), name_of);
INSTANTIATE_TEST_SUITE_P(, SameSpinPair,
                         ::testing::ValuesIn(systems_where(has_two_electrons_of_one_spin)), name_of);
INSTANTIATE_TEST_SUITE_P(, TwoNucleiOfOneType, ::testing::ValuesIn(systems_where([](const auto& d) {
                           return type_of_two_nuclei(d) != 0;
                         })),
                         name_of);
INSTANTIATE_TEST_SUITE_P(, TwoTypes,
                         ::testing::ValuesIn(systems_where([](const auto& d) { return d.typenuc() >= 2; })), name_of);

}  // namespace
