// Fuzz target: the reader of system descriptions on an arbitrary text.
//
// The whole input is the description. What every reading must show, else a finding:
//   - either it returns a system that keeps every constraint of the description: at least
//     one electron, 0 to nelec of them spin-up, a non-empty list of nucleus types all >= 1,
//     kappa > 0, finite and not subnormal, orders naord, nbord >= 1 and ncord >= 0, and
//     arrays whose extents and element counts all fit the 32-bit entities; and, where the
//     description holds them, 3 finite coordinates per nucleus and exactly the system's
//     count of finite coefficients;
//   - or it throws tavo::InputError naming the file, a line that exists in it (line 1 for
//     an empty text), a non-empty expected and found, and a message of one line of
//     printable ASCII characters;
//   - and nothing else: no other exception, no crash, no sanitizer report.

#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <string>
#include <optional>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_workspace.hpp"
#include "system/constants.hpp"
#include "system/input_error.hpp"
#include "system/storage_need.hpp"
#include "system/system_description.hpp"
#include "terms/parameter_derivatives.hpp"

namespace {

constexpr const char* kFile = "system.toml";
constexpr double kLargestCount = std::numeric_limits<std::int32_t>::max();

bool printable(std::string_view text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) return false;
  return true;
}

void check_system(const tavo::SystemDescription& system) {
  if (system.nelec < 1) fuzzing::finding("a system without electrons: " + std::to_string(system.nelec));
  if (system.nelec_up < 0 || system.nelec_up > system.nelec)
    fuzzing::finding("spin-up electrons out of 0 to nelec: " + std::to_string(system.nelec_up));
  if (system.nucleus_types.empty()) fuzzing::finding("a system without nuclei");
  for (const std::int32_t type : system.nucleus_types)
    if (type < 1) fuzzing::finding("a nucleus type below 1: " + std::to_string(type));
  if (!std::isfinite(system.kappa) || system.kappa < std::numeric_limits<double>::min())
    fuzzing::finding("kappa not a finite normal number > 0: " + std::to_string(system.kappa));
  if (system.naord < 1 || system.nbord < 1 || system.ncord < 0) fuzzing::finding("an order out of its range");
  const tavo::StorageNeed need = tavo::storage_need(system);
  if (need.largest_elements > kLargestCount || need.largest_extent > kLargestCount)
    fuzzing::finding("a system accepted whose " + need.largest_array + " overflows the 32-bit arrays");
}

void check_values(const std::optional<std::vector<double>>& values, std::size_t count, const char* what) {
  if (!values) return;
  if (values->size() != count)
    fuzzing::finding(std::string("a description accepted with ") + std::to_string(values->size()) + " " + what +
                     " where the system takes " + std::to_string(count));
  for (const double value : *values)
    if (!std::isfinite(value)) fuzzing::finding(std::string("a description accepted with a non-finite ") + what);
}

void check_described(const tavo::DescribedSystem& described) {
  check_system(described.system);
  check_values(described.nuclear_positions, 3 * described.system.nucleus_types.size(), "nuclear coordinates");
  check_values(described.coefficients, static_cast<std::size_t>(tavo::parameter_count(described.system)),
               "coefficients");
}

void check_error(const tavo::InputError& error, std::string_view text) {
  const long long lines = fuzzing::line_count(text);
  if (error.file != kFile) fuzzing::finding("the error names another file: " + error.file);
  if (error.line < 1 || error.line > (lines > 0 ? lines : 1))
    fuzzing::finding("the error names a line the file lacks: " + std::string(error.what()));
  if (error.expected.empty() || error.found.empty())
    fuzzing::finding("the error says nothing of what was expected or found: " + std::string(error.what()));
  if (!printable(error.what())) fuzzing::finding("the message is not one printable line: " + std::string(error.what()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    check_described(tavo::parse_described_system(text, kFile));
  } catch (const tavo::InputError& error) {
    check_error(error, text);
  } catch (const std::exception& error) {
    fuzzing::finding(std::string("an exception other than an input error: ") + error.what());
  } catch (...) {
    fuzzing::finding("an exception that is not a std::exception");
  }
  return 0;
}
