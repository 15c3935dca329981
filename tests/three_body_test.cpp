// The three-body term in its three forms (the loop value, the reference derivative loops
// and the matrix-product form with its copy), on the example configuration: agreement of
// the forms, the derivatives against finite differences of the value, symmetry under the
// exchange of two electrons, the role of each coefficient cell, and the matrix products
// the build makes.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "entities/protocol.hpp"
#include "entities/state.hpp"
#include "entities/touches.hpp"
#include "fixtures.hpp"
#include "system/constants.hpp"
#include "terms/matrix_multiply.hpp"
#include "terms/three_body_triples.hpp"

namespace {

using tavo::Provider;

std::vector<double> elements(const tavo::Array<double, 2>& array) {
  return {array.data(), array.data() + array.size()};
}

double largest_magnitude(const std::vector<double>& values) {
  double largest = 0.0;
  for (double v : values) largest = std::max(largest, std::abs(v));
  return largest;
}

/// Agreement to floating-point accuracy: the forms sum in different orders.
void expect_close(const std::vector<double>& actual, const std::vector<double>& expected, const char* what) {
  ASSERT_EQ(actual.size(), expected.size()) << what;
  const double tolerance = 1e-13 * (1.0 + largest_magnitude(expected));
  for (std::size_t n = 0; n < actual.size(); ++n)
    EXPECT_NEAR(actual[n], expected[n], tolerance) << what << ", element " << n << " (row " << n % 4 + 1
                                                   << ", electron " << n / 4 + 1 << ")";
}

class ThreeBodyTest : public testing_support::CoreTest {
 protected:
  /// Requests the coefficient table and lets `change` rewrite it before any term is built.
  void rewrite_coefficients(const std::function<void(tavo::Array<double, 4>&)>& change) {
    tavo::request(g, Provider::cord_vect_lkp);
    change(g.cord_vect_lkp);
  }

  void request_all_forms() {
    tavo::request(g, Provider::factor_een);
    tavo::request(g, Provider::factor_een_blas);
    tavo::request(g, Provider::factor_een_deriv_e);
    tavo::request(g, Provider::factor_een_deriv_e_ref);
  }

  /// The loop value after moving coordinate d of electron i by `shift`, and back.
  double value_moved(std::int32_t i, std::int32_t d, double shift) {
    const double original = g.elec_coord(i, d);
    g.elec_coord(i, d) = original + shift;
    tavo::touch_elec_coord(g);
    tavo::request(g, Provider::factor_een);
    const double value = g.factor_een;
    g.elec_coord(i, d) = original;
    tavo::touch_elec_coord(g);
    return value;
  }

  testing_support::InputDirectory inputs{testing_support::example_inputs()};
};

TEST_F(ThreeBodyTest, TheThreeFormsAgree) {
  request_all_forms();
  EXPECT_NE(g.factor_een, 0.0);
  EXPECT_NEAR(g.factor_een_blas, g.factor_een, 1e-13 * (1.0 + std::abs(g.factor_een)));
  const std::vector<double> blas = elements(g.factor_een_deriv_e_blas);
  ASSERT_EQ(blas.size(), 40u);
  EXPECT_GT(largest_magnitude(blas), 1e-3);
  expect_close(elements(g.factor_een_deriv_e_ref), blas, "reference loops against matrix products");
  // The copy is bit for bit the matrix-product array, not merely close to it.
  const std::vector<double> copy = elements(g.factor_een_deriv_e);
  for (std::size_t n = 0; n < blas.size(); ++n)
    EXPECT_EQ(std::bit_cast<std::uint64_t>(copy[n]), std::bit_cast<std::uint64_t>(blas[n])) << "element " << n;
}

// Rows 1 to 3 of the reference derivatives against central differences of the loop value,
// row 4 against the three-point Laplacian, for every electron.
TEST_F(ThreeBodyTest, ReferenceDerivativesMatchFiniteDifferencesOfTheValue) {
  request_all_forms();
  const double value = g.factor_een;
  const std::vector<double> analytic = elements(g.factor_een_deriv_e_ref);
  const double h_gradient = 1e-5;
  const double h_laplacian = 1e-3;
  for (std::int32_t i = 1; i <= g.nelec; ++i) {
    double laplacian = 0.0;
    for (std::int32_t d = 1; d <= 3; ++d) {
      const double gradient = (value_moved(i, d, h_gradient) - value_moved(i, d, -h_gradient)) / (2.0 * h_gradient);
      EXPECT_NEAR(analytic[4 * (i - 1) + (d - 1)], gradient, 1e-9) << "electron " << i << ", coordinate " << d;
      laplacian += (value_moved(i, d, h_laplacian) - 2.0 * value + value_moved(i, d, -h_laplacian)) /
                   (h_laplacian * h_laplacian);
    }
    EXPECT_NEAR(analytic[4 * (i - 1) + 3], laplacian, 5e-6) << "Laplacian of electron " << i;
  }
}

// Exchanging two electrons' coordinates keeps the value and exchanges their columns, in
// every form; pairs of the same spin and of opposite spins.
TEST_F(ThreeBodyTest, ExchangingTwoElectronsExchangesTheirColumns) {
  request_all_forms();
  const double value = g.factor_een;
  const double value_blas = g.factor_een_blas;
  const std::vector<const tavo::Array<double, 2>*> arrays = {
      &g.factor_een_deriv_e_ref, &g.factor_een_deriv_e, &g.factor_een_deriv_e_blas};
  std::vector<std::vector<double>> before;
  for (const auto* array : arrays) before.push_back(elements(*array));

  for (const auto& [first, second] : std::vector<std::pair<std::int32_t, std::int32_t>>{{2, 4}, {1, 9}, {10, 3}}) {
    for (std::int32_t d = 1; d <= 3; ++d) std::swap(g.elec_coord(first, d), g.elec_coord(second, d));
    tavo::touch_elec_coord(g);
    request_all_forms();
    const double tolerance = 1e-13 * (1.0 + std::abs(value));
    EXPECT_NEAR(g.factor_een, value, tolerance) << first << " <-> " << second;
    EXPECT_NEAR(g.factor_een_blas, value_blas, tolerance) << first << " <-> " << second;
    for (std::size_t form = 0; form < arrays.size(); ++form) {
      std::vector<double> expected = before[form];
      for (int x = 0; x < 4; ++x) std::swap(expected[4 * (first - 1) + x], expected[4 * (second - 1) + x]);
      expect_close(elements(*arrays[form]), expected, "exchanged columns");
    }
    for (std::int32_t d = 1; d <= 3; ++d) std::swap(g.elec_coord(first, d), g.elec_coord(second, d));
    tavo::touch_elec_coord(g);
  }
}

// One triple's coefficient 1, all others 0: the value is the pair form
// sum over nuclei and pairs i < j of E_k(i,j) (N_l(i,a) + N_l(j,a)) N_m(i,a) N_m(j,a).
TEST_F(ThreeBodyTest, ASingleTripleGivesItsPairForm) {
  for (const tavo::ExponentTriple triple :
       {tavo::ExponentTriple{0, 0, 2, 1}, {1, 1, 2, 0}, {2, 2, 4, 0}, {3, 0, 5, 1}, {1, 4, 5, 0}, {0, 3, 5, 1}}) {
    tavo::reset_core(g);
    g.records = &record_sink;
    rewrite_coefficients([&](tavo::Array<double, 4>& table) {
      table.fill(0.0);
      table(triple.l, triple.k, triple.p, 1) = 1.0;
    });
    request_all_forms();
    const auto& e = g.rescale_een_e;
    const auto& n = g.rescale_een_n;
    const std::int32_t k = triple.k, l = triple.l, m = triple.m;
    double expected = 0.0;
    for (std::int32_t a = 1; a <= g.nnuc; ++a)
      for (std::int32_t j = 2; j <= g.nelec; ++j)
        for (std::int32_t i = 1; i < j; ++i)
          expected += e(i, j, k) * (n(i, a, l) + n(j, a, l)) * n(i, a, m) * n(j, a, m);
    ASSERT_NE(expected, 0.0);
    const double tolerance = 1e-13 * std::abs(expected);
    EXPECT_NEAR(g.factor_een, expected, tolerance) << "p " << triple.p << " k " << k << " l " << l;
    EXPECT_NEAR(g.factor_een_blas, expected, tolerance) << "p " << triple.p << " k " << k << " l " << l;
    expect_close(elements(g.factor_een_deriv_e_ref), elements(g.factor_een_deriv_e_blas),
                 "single triple");
  }
}

// A cell that no accepted triple reaches is never read: made non-zero, it changes no bit
// of any result.
TEST_F(ThreeBodyTest, CellsOutsideTheAcceptedTriplesChangeNothing) {
  request_all_forms();
  const double value = g.factor_een;
  const double value_blas = g.factor_een_blas;
  const std::vector<double> ref = elements(g.factor_een_deriv_e_ref);
  const std::vector<double> blas = elements(g.factor_een_deriv_e_blas);

  struct Cell {
    std::int32_t l, k, p;
  };
  // k = 0 with l > p - 2; p - k - l odd; l > p - k; k >= p.
  for (const Cell cell : {Cell{2, 0, 2}, Cell{4, 0, 4}, Cell{0, 1, 2}, Cell{3, 1, 2}, Cell{0, 2, 2}, Cell{0, 4, 4}}) {
    tavo::reset_core(g);
    g.records = &record_sink;
    rewrite_coefficients([&](tavo::Array<double, 4>& table) { table(cell.l, cell.k, cell.p, 1) = 123.5; });
    request_all_forms();
    EXPECT_EQ(g.factor_een, value) << "cell " << cell.l << "," << cell.k << "," << cell.p;
    EXPECT_EQ(g.factor_een_blas, value_blas);
    EXPECT_EQ(elements(g.factor_een_deriv_e_ref), ref);
    EXPECT_EQ(elements(g.factor_een_deriv_e_blas), blas);
  }
}

TEST_F(ThreeBodyTest, AllCoefficientsZeroGiveZeros) {
  rewrite_coefficients([](tavo::Array<double, 4>& table) { table.fill(0.0); });
  request_all_forms();
  EXPECT_EQ(g.factor_een, 0.0);
  EXPECT_EQ(g.factor_een_blas, 0.0);
  const std::vector<double> zeros(40, 0.0);
  EXPECT_EQ(elements(g.factor_een_deriv_e_ref), zeros);
  EXPECT_EQ(elements(g.factor_een_deriv_e), zeros);
  EXPECT_EQ(elements(g.factor_een_deriv_e_blas), zeros);
}

// The build makes 10 products: for k = 0..4, E_k times all of N into the slice k of one
// (10 x 12) scratch block per k; then the 40 derivative rows of E_k times N. The results
// written through C are the sums the combination loops rely on.
TEST_F(ThreeBodyTest, MatrixProductBuildMakesTenCallsOfTheTwoSweeps) {
  tavo::request(g, Provider::rescale_een_e_deriv_e);
  tavo::request(g, Provider::rescale_een_n_deriv_e);
  std::vector<tavo::MatrixProductCall> calls;
  tavo::set_matrix_product_recorder(&calls);
  tavo::request(g, Provider::factor_een_blas);
  tavo::set_matrix_product_recorder(nullptr);

  const auto& e = g.rescale_een_e;
  const auto& de = g.rescale_een_e_deriv_e;
  const auto& n = g.rescale_een_n;
  ASSERT_EQ(calls.size(), 10u);
  for (std::int32_t call = 0; call < 10; ++call) {
    const tavo::MatrixProductCall& c = calls[call];
    const bool first_sweep = call < 5;
    const std::int32_t k = call % 5;
    const std::int32_t rows = first_sweep ? 10 : 40;
    SCOPED_TRACE(::testing::Message() << "call " << call + 1);
    EXPECT_EQ(c.transa, 'N');
    EXPECT_EQ(c.transb, 'N');
    EXPECT_EQ(std::vector<std::int32_t>({c.m, c.n, c.k}), std::vector<std::int32_t>({rows, 12, 10}));
    EXPECT_EQ(c.alpha, 1.0);
    EXPECT_EQ(c.beta, 0.0);
    EXPECT_EQ(c.a, first_sweep ? &e(1, 1, k) : &de(1, 1, 1, k));
    EXPECT_EQ(c.lda, rows);
    EXPECT_EQ(c.b, &n(1, 1, 0));
    EXPECT_EQ(c.ldb, 10);
    EXPECT_EQ(c.ldc, rows);
    // Each sweep writes consecutive k slices of its scratch block: C(row, column (a, q)).
    EXPECT_EQ(c.c, calls[first_sweep ? 0 : 5].c + static_cast<std::ptrdiff_t>(k) * rows * 12);
    for (std::int32_t a = 1; a <= 2; ++a) {
      for (std::int32_t q = 0; q <= 5; ++q) {
        for (std::int32_t row = 1; row <= rows; ++row) {
          const std::int32_t x = (row - 1) % 4 + 1, i = (row - 1) / 4 + 1;
          double sum = 0.0;
          for (std::int32_t j = 1; j <= 10; ++j)
            sum += (first_sweep ? e(row, j, k) : de(x, i, j, k)) * n(j, a, q);
          const double written = c.c[(row - 1) + rows * ((a - 1) + 2 * q)];
          EXPECT_NEAR(written, sum, 1e-14 * (1.0 + std::abs(sum))) << "row " << row << " a " << a << " q " << q;
        }
      }
    }
  }
}

// The scratch of the matrix-product build is kept between builds: a rebuild after a touch
// writes into the same blocks and reads nothing left from the build before, so it gives
// exactly what a fresh core gives at the moved configuration.
TEST_F(ThreeBodyTest, RebuildReusesTheScratchAndReadsNothingStale) {
  std::vector<tavo::MatrixProductCall> first, second;
  tavo::set_matrix_product_recorder(&first);
  tavo::request(g, Provider::factor_een_blas);
  g.elec_coord(3, 2) += 0.25;
  g.elec_coord(7, 1) -= 0.5;
  const std::vector<double> moved = {g.elec_coord.data(),
                                     g.elec_coord.data() + g.elec_coord.size()};
  tavo::touch_elec_coord(g);
  tavo::set_matrix_product_recorder(&second);
  tavo::request(g, Provider::factor_een_blas);
  tavo::set_matrix_product_recorder(nullptr);
  const double rebuilt = g.factor_een_blas;
  const std::vector<double> rebuilt_derivatives = elements(g.factor_een_deriv_e_blas);

  ASSERT_EQ(first.size(), 10u);
  ASSERT_EQ(second.size(), 10u);
  for (std::size_t call = 0; call < 10; ++call) EXPECT_EQ(second[call].c, first[call].c) << "call " << call + 1;

  tavo::reset_core(g);
  tavo::request(g, Provider::elec_coord);
  std::copy(moved.begin(), moved.end(), g.elec_coord.data());
  tavo::touch_elec_coord(g);
  tavo::request(g, Provider::factor_een_blas);
  EXPECT_EQ(g.factor_een_blas, rebuilt);
  EXPECT_EQ(elements(g.factor_een_deriv_e_blas), rebuilt_derivatives);
  tavo::request(g, Provider::factor_een_deriv_e_ref);
  expect_close(elements(g.factor_een_deriv_e_ref), rebuilt_derivatives, "moved configuration");
}

// Other sizes (4 electrons, three-body order 3, on input written for them): the products
// take the shapes of the sizes, 3 calls of (4, 8, 4) then 3 of (16, 8, 4), and the three
// forms still agree; the scratch then takes the system's own shape again.
/// Configures 4 electrons and three-body order 3 and returns input written for them.
std::map<std::string, std::string> four_electrons_order_three(tavo::Graph& g) {
  tavo::reset_core(g);
  auto& sizes = g.system;
  sizes.nelec = 4;
  sizes.nelec_up = 2;
  sizes.ncord = 3;
  return {{"elec_coord.txt", "0.3 -0.2 -1.1\n-0.5 0.6 0.4\n0.2 0.9 0.1\n-0.1 -0.7 1.3\n"},
          {"geometry.txt", "0 0 -0.9\n0 0 0.9\n"},
          {"jast_coeffs.txt",
           "0.5 1.0 0.02 -0.01 0.003 0.001\n0.5 1.2 0.03 -0.006 0.001 0.0002\n0.11 -0.07 0.05 0.09 -0.04 0.02\n"}};
}

TEST(ThreeBodyOtherSizes, ProductsAndScratchFollowTheSizes) {
  tavo::Graph g;
  {
    testing_support::InputDirectory inputs(four_electrons_order_three(g));
    std::vector<tavo::MatrixProductCall> calls;
    tavo::set_matrix_product_recorder(&calls);
    tavo::request(g, Provider::factor_een_blas);
    tavo::set_matrix_product_recorder(nullptr);
    tavo::request(g, Provider::factor_een_deriv_e);
    tavo::request(g, Provider::factor_een_deriv_e_ref);
    tavo::request(g, Provider::factor_een);
    ASSERT_EQ(calls.size(), 6u);
    for (std::size_t call = 0; call < 6; ++call) {
      const std::int32_t rows = call < 3 ? 4 : 16;
      const tavo::MatrixProductCall& c = calls[call];
      EXPECT_EQ(std::vector<std::int32_t>({c.m, c.n, c.k, c.lda, c.ldc}),
                std::vector<std::int32_t>({rows, 8, 4, rows, rows}))
          << "call " << call + 1;
    }
    EXPECT_NE(g.factor_een, 0.0);
    EXPECT_NEAR(g.factor_een_blas, g.factor_een, 1e-14);
    expect_close(elements(g.factor_een_deriv_e_ref), elements(g.factor_een_deriv_e_blas),
                 "order 3");
    EXPECT_EQ(elements(g.factor_een_deriv_e), elements(g.factor_een_deriv_e_blas));
  }
  tavo::reset_core(g);
  testing_support::InputDirectory inputs(testing_support::example_inputs());
  tavo::request(g, Provider::factor_een_blas);
  tavo::request(g, Provider::factor_een_deriv_e_ref);
  EXPECT_EQ(g.factor_een_deriv_e_blas.size(), 40u);
  expect_close(elements(g.factor_een_deriv_e_ref), elements(g.factor_een_deriv_e_blas),
               "system sizes after other sizes");
  tavo::reset_core(g);
}

// Scratch that cannot be obtained stops the build with an error instead of letting the
// products write into absent storage.
TEST(ThreeBodyOtherSizes, ScratchThatCannotBeObtainedStopsTheBuild) {
  tavo::Graph g;
  testing_support::InputDirectory inputs(four_electrons_order_three(g));
  g.storage_faults.fail_allocation_of = "dtmp_c";
  EXPECT_THROW(tavo::request(g, Provider::factor_een_blas), std::bad_alloc);
  EXPECT_FALSE(tavo::is_built(g, Provider::factor_een_blas));
  tavo::reset_core(g);
}

}  // namespace
