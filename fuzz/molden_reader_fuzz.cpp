// Fuzz target: the Molden reader of the Monte Carlo client on an arbitrary text.
//
// The whole input is the file. What every reading must show, else a finding:
//   - either it gives a molecule: at least one nucleus, orbital sets with at least as many
//     spin-up as spin-down orbitals, which evaluate at a point without a crash;
//   - or it throws jastrow::InputError whose message is "input.molden:LINE: expected ...,
//     found ..." for a line that exists in the text (line 1 for an empty one), on one line
//     of printable ASCII characters;
//   - and nothing else: no other exception, no crash, no sanitizer report.

#include <cstdint>
#include <exception>
#include <jastrow/error.hpp>
#include <string>
#include <string_view>
#include <vector>

// Found beside this file: the client's include path holds no project root.
#include "fuzz_workspace.hpp"
#include "qmc/molden/read_molden.hpp"

namespace {

constexpr const char* kFile = "input.molden";

void check_message(const std::string& message, std::string_view text) {
  const std::string prefix = std::string(kFile) + ":";
  if (message.compare(0, prefix.size(), prefix) != 0) fuzzing::finding("message without the file: " + message);
  std::size_t digits = prefix.size();
  while (digits < message.size() && message[digits] >= '0' && message[digits] <= '9') ++digits;
  if (digits == prefix.size()) fuzzing::finding("message without a line: " + message);
  const long line = std::stol(message.substr(prefix.size(), digits - prefix.size()));
  std::size_t lines = 0;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n' && i + 1 < text.size()) ++lines;
  lines += 1;
  if (line < 1 || static_cast<std::size_t>(line) > lines)
    fuzzing::finding("message names line " + std::to_string(line) + " of " + std::to_string(lines) + ": " + message);
  if (message.compare(digits, 11, ": expected ") != 0 || message.find(", found ") == std::string::npos)
    fuzzing::finding("message not of the form FILE:LINE: expected ..., found ...: " + message);
  for (const char c : message)
    if (c < 0x20 || c > 0x7E) fuzzing::finding("message with an unprintable byte: " + message);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const qmc::Molecule molecule = qmc::molecule_of(qmc::parse_molden(text, kFile));
    if (molecule.nuclei.empty()) fuzzing::finding("a molecule without nuclei");
    if (molecule.up->count() < molecule.down->count()) fuzzing::finding("fewer spin-up than spin-down orbitals");
    for (const auto* orbitals : {molecule.up.get(), molecule.down.get()}) {
      const auto n = static_cast<std::size_t>(orbitals->count());
      std::vector<double> value(n), gradient(3 * n), laplacian(n), workspace(orbitals->workspace_size());
      orbitals->evaluate(molecule.nuclei[0].position, value, gradient, laplacian, workspace);
      orbitals->evaluate({0.5, -1.0, 2.0}, value, gradient, laplacian, workspace);
    }
  } catch (const jastrow::InputError& error) {
    check_message(error.what(), text);
  } catch (const std::exception& error) {
    fuzzing::finding(std::string("an exception other than an input error: ") + error.what());
  }
  return 0;
}
