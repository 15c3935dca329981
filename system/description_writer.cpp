#include "system/description_writer.hpp"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "system/coefficient_names.hpp"
#include "system/packed_triples.hpp"

namespace tavo {
namespace {

/// The values a line of a written list holds, as in "jast_coeffs.txt".
constexpr std::size_t kValuesPerLine = 6;

/// A finite double as a TOML real that reads back as the same double: its shortest form,
/// with ".0" where that form has neither a point nor an exponent ("-0.0", "2.0").
std::string real_text(double value) {
  char text[32];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value);
  std::string shown(text, end);
  if (shown.find_first_of(".e") == std::string::npos) shown += ".0";
  return shown;
}

/// A TOML basic string: the text in quotes, with a quote, a backslash and a control
/// character escaped.
std::string string_text(const std::string& value) {
  std::string text = "\"";
  for (const char c : value) {
    if (c == '"' || c == '\\') {
      text += '\\';
      text += c;
    } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
      text += escape;
    } else {
      text += c;
    }
  }
  return text + "\"";
}

/// A list of reals, on one line when it is short, else kValuesPerLine to a line, each line
/// indented by `indent`.
std::string list_text(std::span<const double> values, const std::string& indent) {
  std::string text = "[";
  const bool one_line = values.size() <= kValuesPerLine;
  for (std::size_t n = 0; n < values.size(); ++n) {
    if (!one_line && n % kValuesPerLine == 0) text += "\n" + indent + "  ";
    text += real_text(values[n]);
    if (n + 1 < values.size()) text += n % kValuesPerLine == kValuesPerLine - 1 && !one_line ? "," : ", ";
  }
  if (!one_line) text += "\n" + indent;
  return text + "]";
}

/// A group with one set per nucleus type: a list of the types' lists, type 1's first.
std::string sets_text(std::span<const double> values, std::size_t per_type, std::int32_t typenuc) {
  std::string text = "[\n";
  for (std::int32_t t = 0; t < typenuc; ++t) {
    text += "  " + list_text(values.subspan(static_cast<std::size_t>(t) * per_type, per_type), "  ");
    text += ",  # nucleus type " + std::to_string(t + 1) + "\n";
  }
  return text + "]";
}

}  // namespace

std::string described_system_text(const SystemDescription& system, std::span<const double> nuclear_positions,
                                  std::span<const double> coefficients) {
  std::string text;
  text += "electrons = " + std::to_string(system.nelec) + "\n";
  text += "spin_up = " + std::to_string(system.nelec_up) + "\n";
  text += "kappa = " + real_text(system.kappa) + "\n";
  if (!system.elements.empty()) {
    text += "elements = [";
    for (std::size_t t = 0; t < system.elements.size(); ++t)
      text += (t == 0 ? "" : ", ") + string_text(system.elements[t]);
    text += "]\n";
  }
  text += "\n[orders]\n";
  text += std::string(kElectronNucleusGroup.key) + " = " + std::to_string(system.naord) + "\n";
  text += std::string(kElectronElectronGroup.key) + " = " + std::to_string(system.nbord) + "\n";
  text += std::string(kThreeBodyGroup.key) + " = " + std::to_string(system.ncord) + "\n";
  for (std::int32_t a = 0; a < system.nnuc(); ++a) {
    text += "\n[[nucleus]]\n";
    text += "type = " + std::to_string(system.nucleus_types[static_cast<std::size_t>(a)]) + "\n";
    text += "position = " + list_text(nuclear_positions.subspan(3 * static_cast<std::size_t>(a), 3), "") + "\n";
  }
  const std::int32_t typenuc = system.typenuc();
  const auto en_count = static_cast<std::size_t>(system.naord + 1);
  const auto ee_count = static_cast<std::size_t>(system.nbord + 1);
  const auto three_body_count = static_cast<std::size_t>(count_three_body_coefficients(system.ncord));
  const std::size_t en_values = en_count * static_cast<std::size_t>(typenuc);
  text += "\n[coefficients]\n";
  text += std::string(kElectronNucleusGroup.key) + " = " + sets_text(coefficients.first(en_values), en_count, typenuc) + "\n";
  text += std::string(kElectronElectronGroup.key) + " = " + list_text(coefficients.subspan(en_values, ee_count), "") + "\n";
  if (three_body_count > 0)
    text += std::string(kThreeBodyGroup.key) + " = " +
            sets_text(coefficients.subspan(en_values + ee_count), three_body_count, typenuc) + "\n";
  return text;
}

}  // namespace tavo
