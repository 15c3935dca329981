// What the C++ face takes as a user writes it: a Description whose spin_up is left out
// gets the description file's default; a position is any three contiguous doubles, its
// length checked.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <span>
#include <string>
#include <vector>

#include "fixtures.hpp"
#include "jastrow/jastrow.hpp"
#include "system/system_description.hpp"

namespace {

/// A system of `electrons` around one nucleus, every coefficient small.
jastrow::System system_of(const jastrow::Description& d) {
  std::vector<double> nuclei(3 * d.nucleus_types.size(), 0.0);
  // Nuclei stand 1.4 apart along z, so none coincide: nucleus 0 at z = 0, nucleus 1 at 1.4,
  // nucleus 2 at 2.8.
  for (std::size_t a = 0; a < d.nucleus_types.size(); ++a) nuclei[3 * a + 2] = 1.4 * static_cast<double>(a);
  return jastrow::System(d, nuclei, std::vector<double>(static_cast<std::size_t>(jastrow::parameter_count(d)), 0.01));
}

TEST(FaceDescription, SpinUpLeftOutIsHalfTheElectronsAsInADescriptionFile) {
  // The odd counts pin down which way the half is rounded. The expected number comes from the file
  // parser instead of being worked out here, so the two defaults cannot drift apart unnoticed.
  for (const std::int32_t electrons : {1, 2, 3, 7, 10, 11}) {
    SCOPED_TRACE(electrons);
    jastrow::Description d;
    d.electrons = electrons;
    const jastrow::System system = system_of(d);
    const tavo::SystemDescription file =
        tavo::parse_system_description("electrons = " + std::to_string(electrons) + "\n", "system.toml");
    EXPECT_EQ(system.spin_up(), file.nelec_up);
    EXPECT_EQ(system.description().spin_up, file.nelec_up);
  }
  // A spin_up of 0 is a value given, not one left out, and must survive without being replaced by
  // the default.
  jastrow::Description given;
  given.electrons = 3;
  given.spin_up = 0;
  EXPECT_EQ(system_of(given).spin_up(), 0);
}

class FacePosition : public ::testing::Test {
 protected:
  // The evaluator is built from files.system, so `files` has to stay declared before it.
  FacePosition() : files(jastrow::read_system(JASTROW_EXAMPLES_DIR "/water", "system.toml")), evaluator(files.system) {
    evaluator.set_positions(files.positions);
  }
  jastrow::SystemFiles files;
  jastrow::Evaluator evaluator;
};

TEST_F(FacePosition, AnyThreeContiguousDoublesGiveTheSameProposal) {
  const std::array<double, 3> array{0.3, -0.2, 0.5};
  const std::vector<double> vector(array.begin(), array.end());
  const double c_array[3] = {0.3, -0.2, 0.5};
  // Nothing is accepted between these calls, so each one proposes from the same positions. The
  // comparisons are exact, without a tolerance: the form of the argument may not change a single
  // result.
  const double expected = evaluator.ratio(4, array);
  EXPECT_EQ(evaluator.ratio(4, vector), expected);
  EXPECT_EQ(evaluator.ratio(4, c_array), expected);
  EXPECT_EQ(evaluator.ratio(4, vector.data()), expected);
  EXPECT_EQ(evaluator.ratio(4, std::span<const double, 3>(array)), expected);
  EXPECT_EQ(evaluator.ratio_gradient(4, vector.data()).ratio, expected);
  EXPECT_EQ(evaluator.ratio_gradient(4, vector).gradient, evaluator.ratio_gradient(4, array).gradient);
}

TEST_F(FacePosition, AnotherLengthOrANullPointerIsRefused) {
  using ::testing::ThrowsMessage;
  const std::vector<double> two{0.3, -0.2}, four{0.3, -0.2, 0.5, 0.1};
  EXPECT_THAT([&] { evaluator.ratio(0, two); },
              ThrowsMessage<jastrow::InputError>("proposal: expected a position of 3 values (x, y, z), found 2 values"));
  EXPECT_THAT([&] { evaluator.ratio_gradient(0, four); },
              ThrowsMessage<jastrow::InputError>("proposal: expected a position of 3 values (x, y, z), found 4 values"));
  // A bare pointer carries no length, which leaves null as the one case that can be refused.
  EXPECT_THAT([&] { evaluator.ratio(0, static_cast<const double*>(nullptr)); },
              ThrowsMessage<jastrow::InputError>(
                  "proposal: expected a position of 3 values (x, y, z), found a null pointer"));
  // The refused calls must leave no proposal pending, or this acceptance would go through.
  EXPECT_THROW(evaluator.accept(), jastrow::UsageError);  // nothing was proposed
}

}  // namespace
