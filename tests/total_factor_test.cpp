// The total factor: its four records and its value from given terms. The terms are set by
// the caller and touched, so the build of jastrow_full is the only one that runs.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "entities/protocol.hpp"
#include "entities/records.hpp"
#include "entities/state.hpp"
#include "entities/touches.hpp"
#include "fixtures.hpp"

namespace {

using tavo::Provider;

class TotalFactorTest : public testing_support::CoreTest {
 protected:
  void set_terms(double ee, double en, double een) {
    g.factor_ee = ee;
    tavo::touch(g, Provider::factor_ee);
    g.factor_en = en;
    tavo::touch(g, Provider::factor_en);
    g.factor_een = een;
    tavo::touch(g, Provider::factor_een);
  }
  static std::string records(double ee, double en, double een, double sum) {
    return " J_ee =  " + tavo::format_real(ee) + "\n J_en =  " + tavo::format_real(en) + "\n J_een =  " +
           tavo::format_real(een) + "\n J = J_ee + J_en + J_een =  " + tavo::format_real(sum) + "\n";
  }
};

// The sum is formed as (J_ee + J_en) + J_een: here that double differs from the one
// nearest to -0.15 in its last bit, and the record shows it.
TEST_F(TotalFactorTest, WorkedExampleSumsInItsOrderAndExponentiates) {
  set_terms(0.1, -0.3, 0.05);
  tavo::request(g, Provider::jastrow_full);
  const double s = (0.1 + -0.3) + 0.05;
  ASSERT_NE(s, -0.15);
  EXPECT_EQ(out.str(), records(0.1, -0.3, 0.05, s));
  EXPECT_EQ(g.jastrow_full, std::exp(s));
  EXPECT_NEAR(g.jastrow_full, 0.86, 0.005);
  EXPECT_THAT(trace.builds, ::testing::ElementsAre("jastrow_full"));
}

TEST_F(TotalFactorTest, ZeroTermsGiveOne) {
  set_terms(0.0, 0.0, 0.0);
  tavo::request(g, Provider::jastrow_full);
  EXPECT_EQ(out.str(), records(0.0, 0.0, 0.0, 0.0));
  EXPECT_EQ(g.jastrow_full, 1.0);
}

// The records come with every build and only then: a second request prints nothing, a
// request after a term was touched prints them again with the new term.
TEST_F(TotalFactorTest, RecordsAreWrittenOncePerBuild) {
  set_terms(0.25, -1.0, 0.5);
  tavo::request(g, Provider::jastrow_full);
  tavo::request(g, Provider::jastrow_full);
  EXPECT_EQ(out.str(), records(0.25, -1.0, 0.5, -0.25));
  out.str("");
  g.factor_een = 1.0;
  tavo::touch(g, Provider::factor_een);
  tavo::request(g, Provider::jastrow_full);
  EXPECT_EQ(out.str(), records(0.25, -1.0, 1.0, 0.25));
  EXPECT_EQ(g.jastrow_full, std::exp(0.25));
}

}  // namespace
