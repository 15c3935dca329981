// One-electron moves against full evaluations: every proposal's ratio, gradient and
// Laplacian against two evaluations, on the fixed system and on the generated table; long
// walks of proposals and acceptances against a fresh evaluator at the final positions (each
// electron's derivatives as the moves keep them among the answers);
// every maintained entity after acceptances against a full build; a rejection changing
// nothing; which builds run after an acceptance; and the errors of the face.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "entities/protocol.hpp"
#include "entities/touches.hpp"
#include "fixtures.hpp"
#include "jastrow/jastrow.hpp"
#include "terms/one_electron_move.hpp"
#include "tests/face_system.hpp"
#include "tests/generated_system.hpp"

namespace {

using generated_testing::GeneratedSystem;
using generated_testing::FaceSystem;
using tavo::Provider;

constexpr double kRounding = 1e-12;

/// The largest difference of two rows relative to the largest entry of the expected one.
double row_error(std::span<const double> actual, std::span<const double> expected) {
  double largest = 0, difference = 0;
  for (std::size_t n = 0; n < expected.size(); ++n) {
    largest = std::max(largest, std::abs(expected[n]));
    difference = std::max(difference, std::abs(actual[n] - expected[n]));
  }
  return difference == 0 ? 0 : difference / std::max(largest, std::numeric_limits<double>::min());
}

double relative_error(double actual, double expected) { return row_error({&actual, 1}, {&expected, 1}); }

/// Electron i's row of a full evaluation: gradient and Laplacian.
std::array<double, 4> row_of(const jastrow::Result& r, std::size_t i) {
  return {r.gradient[3 * i], r.gradient[3 * i + 1], r.gradient[3 * i + 2], r.laplacian[i]};
}

/// Every number an evaluator answers for its current configuration, by electron row where
/// there are rows, checked against `expected` to rounding.
void expect_same_answers(jastrow::Evaluator& actual, jastrow::Evaluator& expected, double tolerance) {
  // Each electron's derivatives as the moves keep them, read before anything else is
  // requested: those of the full evaluation, and the same bits as the evaluator's own.
  std::vector<std::array<double, 4>> kept;
  for (std::int32_t i = 0; i < actual.electrons(); ++i) kept.push_back(actual.electron_derivatives(i));
  const jastrow::Result a = actual.evaluate();
  const jastrow::Result e = expected.evaluate();
  EXPECT_LE(relative_error(a.ee, e.ee), tolerance) << a.ee << " " << e.ee;
  EXPECT_LE(relative_error(a.en, e.en), tolerance) << a.en << " " << e.en;
  EXPECT_LE(relative_error(a.een, e.een), tolerance) << a.een << " " << e.een;
  EXPECT_LE(relative_error(a.total, e.total), tolerance);
  // exp(J) carries the absolute error of J into its relative one.
  EXPECT_LE(relative_error(a.factor, e.factor), tolerance * std::max(1.0, std::abs(e.total)));
  EXPECT_EQ(actual.positions(), expected.positions());
  const auto nelec = static_cast<std::size_t>(actual.electrons());
  for (std::size_t i = 0; i < nelec; ++i) {
    const auto ar = row_of(a, i), er = row_of(e, i);
    EXPECT_LE(row_error(ar, er), tolerance) << "electron " << i;
    EXPECT_EQ(kept[i], ar) << "electron " << i;
  }
  for (jastrow::Term term : {jastrow::Term::ee, jastrow::Term::en, jastrow::Term::een}) {
    const std::vector<double> ad = actual.derivatives(term), ed = expected.derivatives(term);
    for (std::size_t i = 0; i < nelec; ++i)
      EXPECT_LE(row_error(std::span(ad).subspan(4 * i, 4), std::span(ed).subspan(4 * i, 4)), tolerance)
          << "term " << static_cast<int>(term) << " electron " << i;
  }
  const std::vector<double> ar = actual.een_derivatives(jastrow::Form::reference);
  const std::vector<double> er = expected.een_derivatives(jastrow::Form::reference);
  for (std::size_t i = 0; i < nelec; ++i)
    EXPECT_LE(row_error(std::span(ar).subspan(4 * i, 4), std::span(er).subspan(4 * i, 4)), tolerance)
        << "reference form, electron " << i;
}

/// A displacement of electron i that differs from electron to electron.
std::array<double, 3> displacement(std::size_t i) {
  const double t = 0.7 * static_cast<double>(i) + 0.3;
  return {0.45 * std::cos(t), -0.35 * std::sin(1.3 * t), 0.3 * std::cos(0.6 * t + 1.0)};
}

std::array<double, 3> moved(const std::vector<double>& positions, std::size_t i, const std::array<double, 3>& d) {
  return {positions[3 * i] + d[0], positions[3 * i + 1] + d[1], positions[3 * i + 2] + d[2]};
}

std::vector<double> with_electron_at(std::vector<double> positions, std::size_t i, const std::array<double, 3>& r) {
  for (std::size_t x = 0; x < 3; ++x) positions[3 * i + x] = r[x];
  return positions;
}

template <class Case>
std::string name_of(const ::testing::TestParamInfo<Case>& test) {
  return test.param.name;
}

struct MoveCase {
  std::string name;
  std::function<FaceSystem()> make;
};

void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }

std::vector<MoveCase> move_cases() {
  std::vector<MoveCase> cases = {{"FixedSystem", [] {
                                    const jastrow::SystemFiles files = jastrow::read_system(JASTROW_EXAMPLES_DIR);
                                    return FaceSystem{files.system, files.positions};
                                  }}};
  for (const GeneratedSystem& s : generated_testing::system_table())
    cases.push_back({s.name, [s] { return generated_testing::face_system(s); }});
  // The move sums the three-body weights of four nuclei at a time, and the partner sums
  // four electrons at a time, the whole range of the weights below eight nuclei and power
  // by power from eight on: seven and nine nuclei of two types each make whole vectors of
  // nuclei and a part of one, and 11 and 13 electrons a part of a vector of electrons. With
  // one nucleus a vector of nuclei spans four columns of the weights (two electrons about
  // one nucleus at ncord 6, as helium is sampled: a partner whose update reads them).
  const GeneratedSystem nuclei[] = {
      {"SevenNuclei", generated_testing::described(11, 5, {1, 2, 1, 1, 2, 1, 2}, 5, 5, 5),
       generated_testing::Layout::cloud, 23},
      {"NineNuclei", generated_testing::described(13, 7, {1, 2, 1, 2, 2, 1, 2, 1, 1}, 5, 5, 5),
       generated_testing::Layout::cloud, 24},
      {"HeliumLike", generated_testing::described(2, 1, {1}, 5, 5, 6), generated_testing::Layout::cloud, 25},
      // The highest order whose weights have a kernel of their own, and one nucleus with a
      // few electrons at the lowest order: the weights' last vector of nuclei against the
      // end of the components a proposal or an acceptance makes.
      {"OrderSeven", generated_testing::described(9, 4, {1, 2}, 5, 5, 7), generated_testing::Layout::cloud, 26},
      {"OneNucleusOrderTwo", generated_testing::described(5, 3, {1}, 4, 4, 2), generated_testing::Layout::cloud, 27}};
  for (const GeneratedSystem& s : nuclei) cases.push_back({s.name, [s] { return generated_testing::face_system(s); }});
  return cases;
}

/// Every answer of an evaluator for its current configuration, as bits.
std::vector<std::uint64_t> answer_bits(jastrow::Evaluator& e) {
  std::vector<std::uint64_t> bits;
  const jastrow::Result r = e.evaluate();
  for (double v : {r.ee, r.en, r.een, r.total, r.factor}) bits.push_back(std::bit_cast<std::uint64_t>(v));
  for (const std::vector<double>* values : {&r.gradient, &r.laplacian})
    for (double v : *values) bits.push_back(std::bit_cast<std::uint64_t>(v));
  for (double v : e.positions()) bits.push_back(std::bit_cast<std::uint64_t>(v));
  return bits;
}

class Proposals : public ::testing::TestWithParam<MoveCase> {};

// For every electron: the ratio against two full evaluations, the gradient and Laplacian
// against the full evaluation at R'; the proposals are rejected, so that each starts from
// R. Then the last proposal is accepted, and the evaluator answers as a fresh one at R'.
TEST_P(Proposals, AgreeWithFullEvaluationsForEachElectron) {
  const FaceSystem f = GetParam().make();
  jastrow::Evaluator walker(f.system);
  walker.set_positions(f.positions);
  const jastrow::Result at_r = walker.evaluate();
  jastrow::Evaluator full(f.system);
  const auto nelec = static_cast<std::size_t>(walker.electrons());
  for (std::size_t i = 0; i < nelec; ++i) {
    const std::array<double, 3> r = moved(f.positions, i, displacement(i));
    full.set_positions(with_electron_at(f.positions, i, r));
    const jastrow::Result at_moved = full.evaluate();
    const jastrow::Proposal p = walker.ratio_gradient(static_cast<std::int32_t>(i), r);
    EXPECT_LE(relative_error(p.ratio, std::exp(at_moved.total - at_r.total)), kRounding) << "electron " << i;
    EXPECT_EQ(walker.ratio(static_cast<std::int32_t>(i), r), p.ratio);
    const jastrow::GradientProposal without_laplacian = walker.ratio_and_gradient(static_cast<std::int32_t>(i), r);
    EXPECT_EQ(without_laplacian.ratio, p.ratio);
    EXPECT_EQ(without_laplacian.gradient, p.gradient);
    const std::array<double, 4> proposed{p.gradient[0], p.gradient[1], p.gradient[2], p.laplacian};
    EXPECT_LE(row_error(proposed, row_of(at_moved, i)), kRounding) << "electron " << i;
    walker.reject();
  }
  walker.ratio_gradient(static_cast<std::int32_t>(nelec - 1), moved(f.positions, nelec - 1, displacement(nelec - 1)));
  walker.accept();
  expect_same_answers(walker, full, kRounding);
}

// An acceptance computes what its proposal left out: after a proposal of the ratio alone,
// or of the ratio and the gradient, the evaluator holds what it holds after a proposal of
// every derivative, bit for bit, for every electron moved in turn.
TEST_P(Proposals, AnAcceptanceCompletesWhatItsProposalLeftOut) {
  const FaceSystem f = GetParam().make();
  jastrow::Evaluator complete(f.system), gradient_only(f.system), ratio_only(f.system);
  for (jastrow::Evaluator* e : {&complete, &gradient_only, &ratio_only}) e->set_positions(f.positions);
  std::vector<double> positions = f.positions;
  const auto nelec = static_cast<std::size_t>(complete.electrons());
  for (std::size_t m = 0; m < 2 * nelec; ++m) {
    const auto i = static_cast<std::int32_t>(m % nelec);
    const std::array<double, 3> r = moved(positions, m % nelec, displacement(m));
    complete.ratio_gradient(i, r);
    gradient_only.ratio_and_gradient(i, r);
    ratio_only.ratio(i, r);
    for (jastrow::Evaluator* e : {&complete, &gradient_only, &ratio_only}) e->accept();
    positions = with_electron_at(positions, m % nelec, r);
  }
  EXPECT_EQ(answer_bits(gradient_only), answer_bits(complete));
  EXPECT_EQ(answer_bits(ratio_only), answer_bits(complete));
  jastrow::Evaluator fresh(f.system);
  fresh.set_positions(positions);
  expect_same_answers(gradient_only, fresh, kRounding);
}

INSTANTIATE_TEST_SUITE_P(, Proposals, ::testing::ValuesIn(move_cases()),
                         name_of<MoveCase>);

/// A Metropolis walk of one-electron moves for the density exp(2 J) times a Gaussian that
/// keeps the electrons near the nuclei: each step proposes a random electron at a random
/// displacement, and about half the proposals are accepted. Returns the acceptance rate.
double walk(jastrow::Evaluator& walker, int steps, double step_size, std::uint64_t seed) {
  std::mt19937_64 generator(seed);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<double> positions = walker.positions();
  const auto nelec = static_cast<std::size_t>(walker.electrons());
  int accepted = 0;
  for (int step = 0; step < steps; ++step) {
    const auto i = static_cast<std::size_t>(unit(generator) * static_cast<double>(nelec)) % nelec;
    std::array<double, 3> r{};
    double old_square = 0, new_square = 0;
    for (std::size_t x = 0; x < 3; ++x) {
      r[x] = positions[3 * i + x] + step_size * (2 * unit(generator) - 1);
      old_square += positions[3 * i + x] * positions[3 * i + x];
      new_square += r[x] * r[x];
    }
    const auto electron = static_cast<std::int32_t>(i);
    const double ratio = step % 3 == 0   ? walker.ratio_gradient(electron, r).ratio
                         : step % 3 == 1 ? walker.ratio_and_gradient(electron, r).ratio
                                         : walker.ratio(electron, r);
    const double envelope = std::exp(-(new_square - old_square) / 8.0);
    if (unit(generator) < ratio * ratio * envelope) {
      walker.accept();
      for (std::size_t x = 0; x < 3; ++x) positions[3 * i + x] = r[x];
      ++accepted;
    } else {
      walker.reject();
    }
  }
  return static_cast<double>(accepted) / steps;
}

GeneratedSystem walk_system(std::int32_t nelec) {
  std::vector<std::int32_t> types;
  for (std::int32_t a = 0; a < std::max(2, nelec / 10); ++a) types.push_back(1 + a % 2);
  return {"walk" + std::to_string(nelec), generated_testing::described(nelec, nelec / 2, types, 5, 5, 5),
          generated_testing::Layout::cloud, 7};
}

/// A walk of `steps` proposals at nelec, with the displacements of a cube of half-edge
/// `step_size`, then everything against a fresh evaluator.
void expect_walk_agrees(std::int32_t nelec, int steps, double step_size) {
  const FaceSystem f = generated_testing::face_system(walk_system(nelec));
  jastrow::Evaluator walker(f.system);
  walker.set_positions(f.positions);
  const double rate = walk(walker, steps, step_size, 2024);
  EXPECT_GT(rate, 0.3);
  EXPECT_LT(rate, 0.7);
  jastrow::Evaluator fresh(f.system);
  fresh.set_positions(walker.positions());
  expect_same_answers(walker, fresh, kRounding);
}

TEST(OneElectronWalk, TenElectronsAfter100000Proposals) { expect_walk_agrees(10, 100000, 1.7); }

// The full count at 100 electrons takes too long in the debug build: bench/move_walk_check
// walks it in the release build (scripts/run-benchmarks.sh runs it, in CI too); the suite
// walks a tenth of it.
TEST(OneElectronWalk, HundredElectronsAfter10000Proposals) { expect_walk_agrees(100, 10000, 0.6); }

// ---------------------------------------------------------------------------------------
// The core: the entities an acceptance maintains, and those it does not.

/// The maintained entities' arrays and scalars of two graphs, element by element, to
/// rounding of each array's largest element.
void expect_same_maintained_entities(tavo::Graph& actual, tavo::Graph& expected) {
  for (Provider p : tavo::move_maintained_entities()) {
    EXPECT_TRUE(tavo::is_built(actual, p)) << tavo::info(p).name;
    for (const tavo::ArrayEntity& array : tavo::info(p).arrays) {
      tavo::ArrayStorage& a = array.storage(actual);
      tavo::ArrayStorage& e = array.storage(expected);
      ASSERT_EQ(a.size(), e.size()) << a.name();
      const std::span<const double> av(static_cast<const double*>(a.address()), a.size());
      const std::span<const double> ev(static_cast<const double*>(e.address()), e.size());
      EXPECT_LE(row_error(av, ev), kRounding) << a.name();
    }
  }
  EXPECT_LE(relative_error(actual.factor_ee, expected.factor_ee), kRounding);
  EXPECT_LE(relative_error(actual.factor_en, expected.factor_en), kRounding);
  EXPECT_LE(relative_error(actual.factor_een, expected.factor_een), kRounding);
  EXPECT_LE(relative_error(actual.factor_een_blas, expected.factor_een_blas), kRounding);
}

void request_everything(tavo::Graph& g) {
  for (Provider p : {Provider::jastrow_full, Provider::factor_een_blas, Provider::factor_ee_deriv_e,
                     Provider::factor_en_deriv_e, Provider::factor_een_deriv_e_ref, Provider::factor_een_deriv_e})
    tavo::request(g, p);
}

class MaintainedEntities : public ::testing::TestWithParam<GeneratedSystem> {};

// Two sweeps of accepted moves over every electron; then every maintained entity holds what
// a full build at the final positions holds, and the others are invalid and rebuilt as a
// full evaluation builds them.
TEST_P(MaintainedEntities, MatchAFullEvaluationAfterAccepts) {
  const GeneratedSystem& s = GetParam();
  generated_testing::Configuration c = generated_testing::generate(s);
  generated_testing::LiveSystem live(s.description, c);
  tavo::Graph& g = live.graph();
  request_everything(g);
  for (std::size_t m = 0; m < 2 * c.electrons.size(); ++m) {
    const std::size_t i = m % c.electrons.size();
    const std::array<double, 3> d = displacement(m);
    for (std::size_t x = 0; x < 3; ++x) c.electrons[i][x] += d[x];
    const double r[3] = {c.electrons[i][0], c.electrons[i][1], c.electrons[i][2]};
    tavo::propose_move(g, static_cast<std::int32_t>(i + 1), r);
    tavo::accept_move(g);
  }
  for (Provider p : tavo::move_unmaintained_entities()) EXPECT_FALSE(tavo::is_built(g, p)) << tavo::info(p).name;

  generated_testing::LiveSystem fresh(s.description, c);
  const generated_testing::Evaluation expected = generated_testing::snapshot(fresh.graph());
  expect_same_maintained_entities(g, fresh.graph());
  const generated_testing::Evaluation rebuilt = generated_testing::snapshot(g);
  for (std::size_t i = 0; i < c.electrons.size(); ++i) {
    EXPECT_LE(row_error(rebuilt.factor_een_deriv_e_ref[i], expected.factor_een_deriv_e_ref[i]), kRounding);
    EXPECT_LE(row_error(rebuilt.factor_een_deriv_e[i], expected.factor_een_deriv_e[i]), kRounding);
  }
  EXPECT_LE(relative_error(rebuilt.jastrow_full, expected.jastrow_full), kRounding);
}

INSTANTIATE_TEST_SUITE_P(, MaintainedEntities, ::testing::ValuesIn(generated_testing::system_table()),
                         name_of<GeneratedSystem>);

/// Every flag, scalar and array element of the evaluation state of a graph, as bytes.
std::vector<unsigned char> state_bytes(tavo::Graph& g) {
  std::vector<unsigned char> bytes(std::begin(g.flags), std::end(g.flags));
  const auto add = [&](const void* p, std::size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    bytes.insert(bytes.end(), b, b + n);
  };
  for (const double* v : {&g.factor_ee, &g.factor_en, &g.factor_een, &g.factor_een_blas, &g.jastrow_full})
    add(v, sizeof *v);
  for (const tavo::ProviderInfo& provider : tavo::registry())
    for (const tavo::ArrayEntity& array : provider.arrays) {
      const tavo::ArrayStorage& storage = array.storage(g);
      add(storage.address(), storage.size() * storage.element_size());
    }
  return bytes;
}

class MoveCoreTest : public testing_support::CoreTest {};

// A rejected proposal, or one replaced by another, leaves every entity as it was, bit for
// bit, even a proposal onto another electron or onto a nucleus.
TEST_F(MoveCoreTest, ARejectionLeavesEveryEntityBitForBit) {
  testing_support::InputDirectory directory(testing_support::example_inputs());
  request_everything(g);
  const std::vector<unsigned char> before = state_bytes(g);
  const double elsewhere[3] = {0.3, -0.2, 0.9};
  const double on_electron_2[3] = {g.elec_coord(2, 1), g.elec_coord(2, 2), g.elec_coord(2, 3)};
  const double on_nucleus_1[3] = {g.nuc_coord(1, 1), g.nuc_coord(1, 2), g.nuc_coord(1, 3)};
  for (const auto* r : {&elsewhere, &on_electron_2, &on_nucleus_1}) {
    tavo::propose_move(g, 1, *r);
    EXPECT_TRUE(std::isfinite(tavo::move_ratio(g)));
  }
  tavo::drop_move(g);
  EXPECT_EQ(state_bytes(g), before);
  EXPECT_EQ(g.move_electron, 0);
}

// After an acceptance, a full request of everything builds only entities the move does
// not maintain, each once: exp(J), the copy and the reference loops, and the electron-pair
// tables those read. The pair tables of the two-body term are not built: its term and
// derivatives are kept by the move.
TEST_F(MoveCoreTest, AfterAnAcceptanceOnlyTheUnmaintainedEntitiesAreRebuilt) {
  testing_support::InputDirectory directory(testing_support::example_inputs());
  request_everything(g);
  const double r[3] = {0.3, -0.2, 0.9};
  tavo::propose_move(g, 4, r);
  tavo::accept_move(g);
  trace.builds.clear();
  request_everything(g);
  EXPECT_THAT(trace.builds,
              ::testing::UnorderedElementsAre("jastrow_full", "elec_dist", "rescale_een_e_ij", "rescale_een_e",
                                              "elec_dist_deriv_e", "rescale_een_e_deriv_e", "rescale_een_e_deriv_e_t",
                                              "factor_een_deriv_e", "factor_een_deriv_e_ref"));
  std::vector<std::string> unmaintained;
  for (Provider p : tavo::move_unmaintained_entities()) unmaintained.emplace_back(tavo::info(p).name);
  for (const std::string& built : trace.builds) EXPECT_THAT(unmaintained, ::testing::Contains(built));
}

// The entities a move keeps current are those whose storage is linear in the electrons;
// the electron-pair tables are built on request.
TEST(MovePartition, TheElectronPairTablesAreBuiltOnRequest) {
  std::vector<std::string> maintained, unmaintained;
  for (Provider p : tavo::move_maintained_entities()) maintained.emplace_back(tavo::info(p).name);
  for (Provider p : tavo::move_unmaintained_entities()) unmaintained.emplace_back(tavo::info(p).name);
  EXPECT_THAT(maintained, ::testing::UnorderedElementsAre(
                              "elnuc_dist", "elnuc_dist_deriv_e", "rescale_en", "rescale_en_deriv_e", "rescale_een_n",
                              "rescale_een_n_deriv_e", "factor_ee", "factor_ee_deriv_e", "factor_en",
                              "factor_en_deriv_e", "factor_een", "factor_een_blas"));
  EXPECT_THAT(unmaintained, ::testing::UnorderedElementsAre(
                                "elec_dist", "elec_dist_deriv_e", "rescale_ee", "rescale_ee_deriv_e",
                                "rescale_een_e_ij", "rescale_een_e", "rescale_een_e_deriv_e", "rescale_een_e_deriv_e_t",
                                "factor_een_deriv_e", "factor_een_deriv_e_ref", "jastrow_full"));
}

// ---------------------------------------------------------------------------------------
// The face's rules.

class MoveFaceTest : public ::testing::Test {
 protected:
  void SetUp() override { evaluator.set_positions(files.positions); }
  jastrow::SystemFiles files = jastrow::read_system(JASTROW_EXAMPLES_DIR);
  jastrow::Evaluator evaluator{files.system};
  std::array<double, 3> r{0.3, -0.2, 0.9};
};

// A new proposal replaces one that was not answered: accepting gives the second one's
// configuration, as a fresh evaluator there gives it.
TEST_F(MoveFaceTest, ANewProposalReplacesAnUnansweredOne) {
  evaluator.ratio(2, r);
  const std::array<double, 3> second{-0.4, 0.1, 0.2};
  evaluator.ratio(5, second);
  evaluator.accept();
  jastrow::Evaluator fresh(files.system);
  fresh.set_positions(with_electron_at(files.positions, 5, second));
  expect_same_answers(evaluator, fresh, kRounding);
}

// refresh() evaluates again from the positions: after acceptances it gives what a fresh
// evaluator gives, bit for bit.
TEST_F(MoveFaceTest, RefreshGivesAFreshEvaluationBitForBit) {
  evaluator.ratio(2, r);
  evaluator.accept();
  evaluator.refresh();
  jastrow::Evaluator fresh(files.system);
  fresh.set_positions(evaluator.positions());
  EXPECT_EQ(answer_bits(evaluator), answer_bits(fresh));
}

// A ratio that is not finite and positive is refused on acceptance, and nothing changes:
// with electron-electron coefficients near the largest double, any move changes J by
// more than a double's exponential can hold, one way (infinite ratio) or the other (0).
TEST(MoveRefusal, AcceptingARatioThatIsNotFiniteAndPositiveIsRefused) {
  const jastrow::SystemFiles files = jastrow::read_system(JASTROW_EXAMPLES_DIR);
  std::vector<double> coefficients = files.system.coefficients();
  const auto ee_first = static_cast<std::size_t>(files.system.description().electron_nucleus_order + 1) *
                        static_cast<std::size_t>(files.system.types());
  coefficients[ee_first] = 1e300;
  const jastrow::System huge(files.system.description(), files.system.nuclear_positions(), coefficients);
  jastrow::Evaluator evaluator(huge);
  evaluator.set_positions(files.positions);
  const std::vector<std::uint64_t> before = answer_bits(evaluator);
  ASSERT_TRUE(std::isfinite(evaluator.evaluate().total));
  for (const double dz : {0.5, -0.5}) {
    const std::array<double, 3> r = moved(files.positions, 0, {0.0, 0.0, dz});
    const double ratio = evaluator.ratio(0, r);
    ASSERT_FALSE(std::isfinite(ratio) && ratio > 0) << ratio;
    EXPECT_THROW(evaluator.accept(), jastrow::UsageError);
    EXPECT_EQ(answer_bits(evaluator), before);
  }
}

// The parameter derivatives read the products of the matrix-product build, which an
// acceptance leaves behind: after one they are those of a fresh evaluator all the same.
// And a change of the parameters drops a pending proposal, made with the old ones.
TEST_F(MoveFaceTest, ParameterDerivativesAfterAnAcceptanceAreThoseOfAFreshEvaluator) {
  evaluator.parameter_derivatives();
  evaluator.ratio_gradient(3, r);
  evaluator.accept();
  jastrow::Evaluator fresh(files.system);
  fresh.set_positions(evaluator.positions());
  const jastrow::ParameterDerivatives a = evaluator.parameter_derivatives();
  const jastrow::ParameterDerivatives e = fresh.parameter_derivatives();
  EXPECT_LE(row_error(a.value, e.value), kRounding);
  EXPECT_LE(row_error(a.gradient, e.gradient), kRounding);
  EXPECT_LE(row_error(a.laplacian, e.laplacian), kRounding);
  EXPECT_LE(row_error(a.kinetic, e.kinetic), kRounding);

  evaluator.ratio(0, r);
  evaluator.set_parameters(evaluator.parameters());
  EXPECT_THROW(evaluator.accept(), jastrow::UsageError);
}

// A move reads the coefficients of the moment: after moves with the system's coefficients
// and new ones set, a proposal gives what full evaluations with the new ones give, and an
// acceptance leaves what a fresh evaluator with them holds.
TEST_F(MoveFaceTest, MovesAfterNewParametersUseThem) {
  evaluator.ratio_and_gradient(3, r);
  evaluator.accept();
  std::vector<double> changed = evaluator.parameters();
  for (std::size_t n = 0; n < changed.size(); ++n) changed[n] *= 1.0 + 0.1 * std::cos(static_cast<double>(n));
  evaluator.set_parameters(changed);
  const jastrow::System system(files.system.description(), files.system.nuclear_positions(), changed);
  jastrow::Evaluator full(system);
  full.set_positions(evaluator.positions());
  const double at_r = full.evaluate().total;
  const std::array<double, 3> second{-0.4, 0.1, 0.2};
  full.set_positions(with_electron_at(evaluator.positions(), 5, second));
  const jastrow::Result at_moved = full.evaluate();
  const jastrow::Proposal p = evaluator.ratio_gradient(5, second);
  EXPECT_LE(relative_error(p.ratio, std::exp(at_moved.total - at_r)), kRounding);
  const std::array<double, 4> proposed{p.gradient[0], p.gradient[1], p.gradient[2], p.laplacian};
  EXPECT_LE(row_error(proposed, row_of(at_moved, 5)), kRounding);
  evaluator.accept();
  expect_same_answers(evaluator, full, kRounding);
}

TEST_F(MoveFaceTest, ErrorsNameWhatWasWrong) {
  EXPECT_THROW(evaluator.accept(), jastrow::UsageError);  // no proposal yet
  evaluator.ratio(0, r);
  evaluator.reject();
  EXPECT_THROW(evaluator.accept(), jastrow::UsageError);  // rejected
  evaluator.ratio(0, r);
  evaluator.set_positions(files.positions);
  EXPECT_THROW(evaluator.accept(), jastrow::UsageError);  // dropped by new positions
  evaluator.ratio(0, r);
  evaluator.refresh();
  EXPECT_THROW(evaluator.accept(), jastrow::UsageError);  // dropped by the refresh

  EXPECT_THAT([&] { evaluator.ratio(-1, r); },
              ::testing::ThrowsMessage<jastrow::InputError>(::testing::HasSubstr("expected an electron 0..9, found electron -1")));
  EXPECT_THROW(evaluator.ratio_gradient(10, r), jastrow::InputError);
  EXPECT_THAT([&] { evaluator.electron_derivatives(10); },
              ::testing::ThrowsMessage<jastrow::InputError>(::testing::HasSubstr("expected an electron 0..9, found electron 10")));
  for (const double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    const std::array<double, 3> not_finite{0.1, bad, 0.2};
    EXPECT_THROW(evaluator.ratio(3, not_finite), jastrow::InputError);
  }
  jastrow::Evaluator without_positions(files.system);
  EXPECT_THROW(without_positions.ratio(0, r), jastrow::UsageError);
  EXPECT_THROW(without_positions.accept(), jastrow::UsageError);
  EXPECT_THROW(without_positions.electron_derivatives(0), jastrow::UsageError);
}

// A proposal onto another electron or onto a nucleus gives a finite ratio; accepting the
// one onto another electron and moving away again leaves an evaluator that agrees with a
// fresh one.
TEST_F(MoveFaceTest, ProposalsOntoAnotherParticleGiveFiniteRatios) {
  const std::array<double, 3> on_electron{files.positions[3], files.positions[4], files.positions[5]};
  const auto& nuclei = files.system.nuclear_positions();
  const std::array<double, 3> on_nucleus{nuclei[0], nuclei[1], nuclei[2]};
  EXPECT_TRUE(std::isfinite(evaluator.ratio(0, on_nucleus)));
  EXPECT_TRUE(std::isfinite(evaluator.ratio(0, on_electron)));
  evaluator.accept();
  evaluator.ratio(0, r);
  evaluator.accept();
  jastrow::Evaluator fresh(files.system);
  fresh.set_positions(evaluator.positions());
  expect_same_answers(evaluator, fresh, kRounding);
}

}  // namespace
