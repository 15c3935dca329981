// A graph configured by a system description.

#include <string>
#include <utility>

#include "entities/state.hpp"
#include "system/system_description.hpp"

namespace tavo {

// Cuts at the last slash, so "runs/a/b.toml" gives "runs/a". A slash at position 0 is kept as "/",
// because cutting there would leave nothing of the root folder.
std::string folder_of(const std::string& file_name) {
  const std::size_t slash = file_name.rfind('/');
  if (slash == std::string::npos) return "";
  return slash == 0 ? "/" : file_name.substr(0, slash);
}

// The description is read completely before g is touched, so an exception from the read leaves the
// graph as it was.
void configure_from_description(Graph& g, const std::string& file_name) {
  DescribedSystem described = read_described_system(file_name);
  // The system is replaced whole, but positions and coefficients are moved in when the description
  // holds them; otherwise g.supplied keeps what it had.
  g.system = std::move(described.system);
  if (described.nuclear_positions) g.supplied.nuclear_positions = std::move(described.nuclear_positions);
  if (described.coefficients) g.supplied.coefficients = std::move(described.coefficients);
  g.input_directory = folder_of(file_name);
  g.reads_held_to_counts = true;
}

}  // namespace tavo
