// The matrix-product road to the linked BLAS: the column-major contract of dgemm, with
// transposition, scaling, accumulation into C and leading dimensions larger than the rows,
// and the recorder that lets tests see every call.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <thread>
#include <vector>

#include "terms/matrix_multiply.hpp"

namespace {

/// Element (row, column), 0-based, of a column-major matrix with leading dimension ld.
double element(const std::vector<double>& matrix, int ld, int row, int column) { return matrix[row + column * ld]; }

struct ProductCase {
  const char* name;
  char transa;
  char transb;
  double alpha;
  double beta;
};
void PrintTo(const ProductCase& c, std::ostream* os) { *os << c.name; }

class MatrixMultiplyTest : public ::testing::TestWithParam<ProductCase> {};

// C (3 x 2, stored with ld 5) := alpha op(A) op(B) + beta C, op(A) 3 x 4, op(B) 4 x 2, each
// stored with a leading dimension larger than its rows; the padding rows of C stay untouched.
TEST_P(MatrixMultiplyTest, ComputesTheColumnMajorProduct) {
  const ProductCase& c = GetParam();
  const int m = 3, n = 2, k = 4;
  const int rows_a = c.transa == 'N' ? m : k, cols_a = c.transa == 'N' ? k : m;
  const int rows_b = c.transb == 'N' ? k : n, cols_b = c.transb == 'N' ? n : k;
  const int lda = rows_a + 1, ldb = rows_b + 2, ldc = m + 2;
  std::vector<double> a(lda * cols_a), b(ldb * cols_b), out(ldc * n);
  for (std::size_t x = 0; x < a.size(); ++x) a[x] = 0.5 * static_cast<double>(x) - 3.0;
  for (std::size_t x = 0; x < b.size(); ++x) b[x] = 1.0 + 0.25 * static_cast<double>(x % 7);
  for (std::size_t x = 0; x < out.size(); ++x) out[x] = -2.0 + static_cast<double>(x);
  const std::vector<double> before = out;

  tavo::matrix_multiply(c.transa, c.transb, m, n, k, c.alpha, a.data(), lda, b.data(), ldb, c.beta, out.data(), ldc);

  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < m; ++i) {
      double sum = 0.0;
      for (int q = 0; q < k; ++q) {
        const double op_a = c.transa == 'N' ? element(a, lda, i, q) : element(a, lda, q, i);
        const double op_b = c.transb == 'N' ? element(b, ldb, q, j) : element(b, ldb, j, q);
        sum += op_a * op_b;
      }
      // Small integers and quarters: every product and sum is exact.
      EXPECT_EQ(element(out, ldc, i, j), c.alpha * sum + c.beta * element(before, ldc, i, j)) << i << "," << j;
    }
    for (int i = m; i < ldc; ++i) EXPECT_EQ(element(out, ldc, i, j), element(before, ldc, i, j)) << "padding";
  }
}

INSTANTIATE_TEST_SUITE_P(, MatrixMultiplyTest,
                         ::testing::Values(ProductCase{"plain_overwrite", 'N', 'N', 1.0, 0.0},
                                           ProductCase{"plain_accumulate", 'N', 'N', 1.0, 1.0},
                                           ProductCase{"scaled_accumulate", 'N', 'N', -2.0, 0.5},
                                           ProductCase{"transposed_a", 'T', 'N', 1.0, 1.0},
                                           ProductCase{"transposed_b", 'N', 'T', 0.5, 0.0},
                                           ProductCase{"both_transposed", 'T', 'T', 1.0, -1.0}),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

TEST(MatrixProductRecorder, RecordsEveryCallInOrderWhileInstalled) {
  std::vector<double> a{1.0, 2.0, 3.0, 4.0}, b{5.0, 6.0, 7.0, 8.0}, c(4, 0.0);
  std::vector<tavo::MatrixProductCall> calls;
  tavo::set_matrix_product_recorder(&calls);
  tavo::matrix_multiply('N', 'N', 2, 2, 2, 1.0, a.data(), 2, b.data(), 2, 0.0, c.data(), 2);
  tavo::matrix_multiply('T', 'N', 1, 2, 2, 2.0, a.data(), 2, b.data(), 2, 1.0, c.data(), 2);
  tavo::set_matrix_product_recorder(nullptr);
  tavo::matrix_multiply('N', 'N', 2, 2, 2, 1.0, a.data(), 2, b.data(), 2, 0.0, c.data(), 2);

  ASSERT_EQ(calls.size(), 2u);
  const tavo::MatrixProductCall& first = calls[0];
  EXPECT_EQ(first.transa, 'N');
  EXPECT_EQ(first.m, 2);
  EXPECT_EQ(first.a, a.data());
  EXPECT_EQ(first.c, c.data());
  const tavo::MatrixProductCall& second = calls[1];
  EXPECT_EQ(second.transa, 'T');
  EXPECT_EQ(second.transb, 'N');
  EXPECT_EQ(std::vector<std::int32_t>({second.m, second.n, second.k, second.lda, second.ldb, second.ldc}),
            std::vector<std::int32_t>({1, 2, 2, 2, 2, 2}));
  EXPECT_EQ(second.alpha, 2.0);
  EXPECT_EQ(second.beta, 1.0);
  EXPECT_EQ(second.b, b.data());
}

// Products on eight threads at once, as evaluators on threads of their own make them, give
// the bits of the same products made one after the other: a BLAS whose work buffers are
// shared between threads gives some threads another product's numbers.
TEST(MatrixMultiplyOnThreads, ProductsAtOnceGiveTheBitsOfProductsInTurn) {
  constexpr int kThreads = 8, kProducts = 400;
  for (const std::int32_t size : {4, 24, 96}) {
    const auto products = [size](int seed) {
      std::mt19937_64 random(static_cast<std::uint64_t>(seed));
      std::uniform_real_distribution<double> value(-1.0, 1.0);
      const auto count = static_cast<std::size_t>(size) * static_cast<std::size_t>(size);
      std::vector<double> a(count), b(count), c(count), all;
      for (int p = 0; p < kProducts; ++p) {
        for (double& x : a) x = value(random);
        for (double& x : b) x = value(random);
        tavo::matrix_multiply('N', 'T', size, size, size, 1.0, a.data(), size, b.data(), size, 0.0, c.data(), size);
        all.insert(all.end(), c.begin(), c.end());
      }
      return all;
    };
    std::vector<std::vector<double>> in_turn(kThreads), at_once(kThreads);
    for (int t = 0; t < kThreads; ++t) in_turn[t] = products(t);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) threads.emplace_back([&, t] { at_once[t] = products(t); });
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_TRUE(at_once[t] == in_turn[t]) << "size " << size << ", thread " << t;
  }
}

}  // namespace
