// The storage of an evaluator, worked out before it is made: exactly what the evaluation,
// the reference derivatives and a proposal create (the parameter derivatives read only what
// these depend on), on the generated systems; and an evaluator the memory cannot hold
// refused in its system's terms.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "entities/protocol.hpp"
#include "entities/state.hpp"
#include "jastrow/jastrow.hpp"
#include "library/evaluator_storage.hpp"
#include "terms/one_electron_move.hpp"
#include "terms/three_body_scratch.hpp"
#include "tests/generated_system.hpp"

namespace {

using generated_testing::GeneratedSystem;

/// The bytes of every array and scratch array that has storage in g.
double bytes_held(tavo::Graph& g) {
  double bytes = 0;
  const auto add = [&bytes](const tavo::ArrayStorage& s) {
    bytes += static_cast<double>(s.size() * s.element_size());
  };
  for (const tavo::ProviderInfo& provider : tavo::registry())
    for (const tavo::ArrayEntity& array : provider.arrays) add(array.storage(g));
  for (const auto& list : {tavo::scratch_arrays(), tavo::move_scratch_arrays()})
    for (const tavo::ScratchArray& scratch : list) add(scratch.storage(g));
  return bytes;
}

class EvaluatorStorageTest : public ::testing::TestWithParam<GeneratedSystem> {};

// Everything an evaluator can be asked for, made at once before an acceptance gives the
// electron-pair tables back, holds exactly the storage foreseen.
TEST_P(EvaluatorStorageTest, IsExactlyWhatItsAnswersCreate) {
  const GeneratedSystem& s = GetParam();
  const generated_testing::Configuration c = generated_testing::generate(s);
  generated_testing::LiveSystem live(s.description, c);
  tavo::Graph& g = live.graph();
  for (tavo::Provider p : jastrow::detail::evaluator_requests()) tavo::request(g, p);
  const double r[3] = {0.1, 0.2, 0.3};
  tavo::propose_move(g, 1, r);
  EXPECT_EQ(bytes_held(g), jastrow::detail::evaluator_storage_bytes(s.description));
}

INSTANTIATE_TEST_SUITE_P(, EvaluatorStorageTest, ::testing::ValuesIn(generated_testing::system_table()),
                         [](const ::testing::TestParamInfo<GeneratedSystem>& p) { return p.param.name; });

TEST(EvaluatorStorage, AnEvaluatorTheMemoryCannotHoldIsRefusedInItsSystemsTerms) {
  tavo::SystemDescription system;
  system.nelec = 1000;
  system.nelec_up = 500;
  const double needed = jastrow::detail::evaluator_storage_bytes(system);
  EXPECT_GT(needed, 300.0 * 1024 * 1024);  // the electron-pair tables at 1000 electrons
  EXPECT_NO_THROW(jastrow::detail::check_evaluator_fits(system, std::nullopt));
  EXPECT_NO_THROW(jastrow::detail::check_evaluator_fits(system, needed));
  try {
    jastrow::detail::check_evaluator_fits(system, 64.0 * 1024 * 1024);
    FAIL() << "not refused";
  } catch (const jastrow::InputError& e) {
    EXPECT_THAT(e.what(), ::testing::MatchesRegex("evaluator: expected an evaluator whose storage fits in the "
                                                  "available memory \\(64\\.0 MiB\\), found 1000 electrons, 2 nuclei "
                                                  "of 1 type and orders 5, 5, 5 \\(electron-nucleus, "
                                                  "electron-electron, three-body\\), whose evaluator needs "
                                                  "3[0-9.]+ MiB"));
  }
}

}  // namespace
