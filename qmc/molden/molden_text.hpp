#pragma once
// The pieces of text the Molden reader works with: lines, words, numbers, and the quoting
// of what it found where something else was expected.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qmc::molden_text {

/// The lines of a text, without their line ends ("\n" or "\r\n").
std::vector<std::string_view> split_lines(std::string_view text);
/// The text without leading and trailing blanks and tabs.
std::string_view trim(std::string_view text);
/// The words of a line, separated by blanks, tabs or commas.
std::vector<std::string_view> words(std::string_view line);
/// The text in lower case (ASCII).
std::string lower(std::string_view text);
/// A finite real ("1.5", "-2.0E-01", "3.0D+00"), or false.
bool parse_number(std::string_view word, double& value);
/// A decimal integer that fits 32 bits, or false.
bool parse_integer(std::string_view word, std::int32_t& value);
/// The text as a message shows it: in single quotes, bytes outside printable ASCII as \xNN,
/// cut after 40 characters with "...".
std::string quoted_text(std::string_view text);

}  // namespace qmc::molden_text
