/*
 * Builds the error for a line the TOML parser refused by reading that line again with regular
 * expressions. It names the key with its table if the line has the form of a key, and otherwise
 * falls back on a general message with the parser's words.
 */
#include "qmc/run/toml_syntax.hpp"

#include <regex>
#include <vector>

#include "qmc/run/input_error.hpp"

namespace qmc {
namespace {

std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> lines;
  std::string line;
  for (const char c : text) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else if (c != '\r') {
      line += c;
    }
  }
  // The piece after the last newline counts as a line even when empty, so an error reported at the
  // very end of the text still has one.
  lines.push_back(line);
  return lines;
}

}  // namespace

jastrow::InputError toml_syntax_error(std::string_view text, const std::string& file_name, int line,
                                      const std::string& description) {
  const std::string syntax = "a syntax error (" + description + ")";
  const std::vector<std::string> lines = lines_of(text);
  // Group 3 is what follows '=' outside a comment: empty for `walkers = # six`, "6 6" for `walkers
  // = 6 6`.
  static const std::regex key_line(R"(^\s*([A-Za-z0-9_.-]+)\s*=\s*(#.*)?(.*)$)");
  static const std::regex table_line(R"(^\s*\[\[?\s*([A-Za-z0-9_.-]+)\s*\]\]?\s*(#.*)?$)");
  std::smatch key;
  // The range is tested before the line is used as an index.
  if (line < 1 || static_cast<std::size_t>(line) > lines.size() ||
      !std::regex_match(lines[static_cast<std::size_t>(line) - 1], key, key_line))
    return input_error(file_name, line, "a TOML document", syntax);
  // The table the key is in: the last header above it.
  std::string table;
  // A key above the first header leaves the table empty and is named alone.
  for (int n = line - 1; n >= 1 && table.empty(); --n) {
    std::smatch header;
    if (std::regex_match(lines[static_cast<std::size_t>(n) - 1], header, table_line)) table = header[1].str() + ".";
  }
  const bool nothing = key[3].str().find_first_not_of(" \t") == std::string::npos;
  return input_error(file_name, line, table + key[1].str() + " = VALUE", nothing ? "nothing after '='" : syntax);
}

}  // namespace qmc
