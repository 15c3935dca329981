// The record writer: the written form of reals, the layout of records and arrays, and the
// pieces a record sink is handed.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "entities/ostream_record_sink.hpp"
#include "entities/records.hpp"

namespace {

// Checks the record text at three levels: format_real on its own, whole records collected in a
// string stream, and the separate pieces that reach a sink. The layouts build on each other: a
// finite real with a two-digit exponent takes 23 characters including its sign column, and an
// array puts one blank before each, giving columns of 24. The fixture constructs record_sink from
// out, so out has to be declared first.
class RecordsTest : public ::testing::Test {
 protected:
  std::ostringstream out;
  tavo::OstreamRecordSink record_sink{out};
};

TEST(FormatReal, WritesSeventeenSignificantDigitsInExponentForm) {
  struct Case {
    double value;
    const char* text;
  };
  // The first column holds a minus or a blank, and negative zero keeps its minus. The exponent has
  // two digits and grows to three when needed, while NaN and the infinities get no leading blank.
  const Case cases[] = {
      {-1.2345678901234567e-02, "-1.2345678901234567E-02"},
      {1.2345678901234567e-02, " 1.2345678901234567E-02"},
      {0.0, " 0.0000000000000000E+00"},
      {-0.0, "-0.0000000000000000E+00"},
      {1.0, " 1.0000000000000000E+00"},
      {0.1, " 1.0000000000000001E-01"},
      {1e-300, " 1.0000000000000000E-300"},
      {DBL_MAX, " 1.7976931348623157E+308"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {std::numeric_limits<double>::infinity(), "Infinity"},
      {-std::numeric_limits<double>::infinity(), "-Infinity"},
  };
  for (const Case& c : cases) EXPECT_EQ(tavo::format_real(c.value), c.text) << c.text;
}

TEST(FormatReal, ReadsBackAsTheSameDouble) {
  // The fixed seed gives the same bit patterns on every run.
  std::mt19937_64 random(20261220);
  std::uniform_int_distribution<std::uint64_t> bits;
  for (int n = 0; n < 20000; ++n) {
    double value;
    const std::uint64_t pattern = bits(random);
    std::memcpy(&value, &pattern, sizeof value);
    // NaN and infinities are written as words and a NaN has many bit patterns, so they are left
    // out of the round trip.
    if (!std::isfinite(value)) continue;
    const std::string text = tavo::format_real(value);
    double back = 0;
    // std::from_chars accepts a minus but no leading blank, so the blank sign column is stepped
    // over.
    const char* first = text.data() + (text.front() == ' ' ? 1 : 0);
    std::from_chars(first, text.data() + text.size(), back);
    // Comparing bytes also tells -0.0 from 0.0, which == would not.
    EXPECT_EQ(std::memcmp(&back, &value, sizeof value), 0) << text;
  }
}

TEST_F(RecordsTest, EveryRecordBeginsWithOneBlank) {
  tavo::write_text(record_sink, "Derivatives test");
  tavo::write_text(record_sink, "Deriv factor_ee ");
  tavo::write_text(record_sink, "");
  tavo::write_real(record_sink, -0.25);
  // Three blanks end up before the 5: the label's own, the separator and the empty sign column.
  tavo::write_labelled(record_sink, "J_ee = ", 0.5);
  EXPECT_EQ(out.str(),
            " Derivatives test\n"
            " Deriv factor_ee \n"
            " \n"
            " -2.5000000000000000E-01\n"
            " J_ee =   5.0000000000000000E-01\n");
}

TEST_F(RecordsTest, AnArrayIsOneStatementOfFourValuesPerLine) {
  std::vector<double> values(40);
  // Alternating signs show that a minus fills the sign column without shifting the later columns.
  for (int n = 0; n < 40; ++n) values[n] = n % 2 == 0 ? n : -n;
  tavo::write_array(record_sink, values);
  std::istringstream lines(out.str());
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    ++count;
    // Stops at a wrong length, because the column arithmetic below relies on it.
    ASSERT_EQ(line.size(), 4u * 24u) << line;
    for (int column = 0; column < 4; ++column) {
      EXPECT_EQ(line[24 * column], ' ');
      const double value = std::stod(line.substr(24 * column + 1, 23));
      const int n = 4 * (count - 1) + column;
      EXPECT_EQ(value, values[n]);
    }
  }
  EXPECT_EQ(count, 10);
}

TEST_F(RecordsTest, AShortLastLineEndsTheArray) {
  const std::vector<double> values{1, 2, 3, 4, 5, 6};
  tavo::write_array(record_sink, values);
  EXPECT_EQ(out.str(),
            "  1.0000000000000000E+00  2.0000000000000000E+00  3.0000000000000000E+00  4.0000000000000000E+00\n"
            "  5.0000000000000000E+00  6.0000000000000000E+00\n");
}

/// Keeps every piece of text it is handed apart.
class PieceSink final : public tavo::RecordSink {
 public:
  // Copies the text, since a view need not outlive the call.
  void write(std::string_view text) override { pieces.emplace_back(text); }
  void flush() override {}
  std::vector<std::string> pieces;
};

// A sink is handed each finished line in one piece, so that a record never reaches the
// output half written; a line longer than the writer's line storage comes in parts that
// add up to it.
TEST(RecordSinkPieces, EveryLineInOnePieceAnOverlongLineInParts) {
  PieceSink sink;
  tavo::write_labelled(sink, "J_ee = ", 0.5);
  tavo::write_array(sink, std::vector<double>{1, 2, 3, 4, 5});
  // An empty array still makes a record, a blank and a line end.
  tavo::write_array(sink, std::vector<double>{});
  EXPECT_THAT(sink.pieces,
              ::testing::ElementsAre(
                  " J_ee =   5.0000000000000000E-01\n",
                  "  1.0000000000000000E+00  2.0000000000000000E+00  3.0000000000000000E+00  4.0000000000000000E+00\n",
                  "  5.0000000000000000E+00\n", " \n"));

  sink.pieces.clear();
  std::string text;
  for (int n = 0; n < 1000; ++n) text += static_cast<char>('a' + n % 26);
  tavo::write_text(sink, text);
  // Makes sure the text was long enough to be split; otherwise the joining below would test
  // nothing.
  ASSERT_GT(sink.pieces.size(), 1u);
  std::string joined;
  for (const std::string& piece : sink.pieces) {
    EXPECT_FALSE(piece.empty());
    joined += piece;
  }
  // The leading blank and the line end occur once for the whole record, not once per part.
  EXPECT_EQ(joined, " " + text + "\n");
}

}  // namespace
