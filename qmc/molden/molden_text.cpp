/*
 * Cuts text into pieces and converts single words. Lines, trimmed text and words are views into
 * the caller's text and stay valid only as long as it does. A conversion succeeds only if it uses
 * the word to its last character, and reports failure by returning false, which leaves the message
 * to the caller.
 */
#include "qmc/molden/molden_text.hpp"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace qmc::molden_text {

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    // A last line without a line end still counts, and a final line end adds no empty line: "a\nb"
    // and "a\nb\n" both give two lines.
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

std::string_view trim(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> result;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == ',')) ++i;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != ',') ++i;
    // Runs of separators make no empty words: "1, 2" gives two.
    if (i > start) result.push_back(line.substr(start, i - start));
  }
  return result;
}

std::string lower(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return result;
}

bool parse_number(std::string_view word, double& value) {
  if (word.empty() || word.size() > 64) return false;
  // A copy, because from_chars knows neither the D exponent nor a leading plus sign: "+1.0D-02" is
  // read as "1.0E-02".
  std::string text(word);
  for (char& c : text)
    if (c == 'D' || c == 'd') c = 'E';
  const char* begin = text.data();
  if (*begin == '+') ++begin;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(begin, end, value);
  // from_chars also accepts "inf" and "nan", which isfinite() refuses. It comes last because value
  // is set only on success.
  return error == std::errc() && stop == end && std::isfinite(value);
}

bool parse_integer(std::string_view word, std::int32_t& value) {
  const char* end = word.data() + word.size();
  const auto [stop, error] = std::from_chars(word.data(), end, value);
  return !word.empty() && error == std::errc() && stop == end;
}

std::string quoted_text(std::string_view text) {
  // Counts bytes of the input, so escapes can make the result longer.
  constexpr std::size_t kShown = 40;
  std::string result = "'";
  for (std::size_t i = 0; i < text.size() && i < kShown; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7F) {
      result.push_back(static_cast<char>(c));
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      result.append(escaped);
    }
  }
  result.append(text.size() > kShown ? "...'" : "'");
  return result;
}

}  // namespace qmc::molden_text
