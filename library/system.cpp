// Systems made in code or read from files, checked as the programs check theirs.

#include "jastrow/system.hpp"

#include <cmath>
#include <string>
#include <utility>

#include "entities/protocol.hpp"
#include "entities/state.hpp"
#include "library/errors.hpp"
#include "library/file_forms.hpp"
#include "library/system_data.hpp"
#include "system/description_checks.hpp"
#include "system/description_writer.hpp"
#include "system/input_file.hpp"
#include "system/jastrow_coefficients.hpp"
#include "system/packed_triples.hpp"
#include "system/positions.hpp"
#include "system/storage_need.hpp"
#include "system/system_description.hpp"
#include "terms/parameter_derivatives.hpp"

namespace jastrow {
namespace {

std::string count_text(std::size_t count) { return std::to_string(count) + " values"; }

/// `what` names the values in a message, `argument` names them with an index (0-based, as
/// the face counts): "coefficients[4] = inf".
void check_values(const char* what, const char* argument, const std::vector<double>& values, std::size_t wanted) {
  // The length is checked first, so a wrong count is what the message reports even when a value is
  // also not finite.
  if (values.size() != wanted)
    throw detail::input_error("System", std::string(what) + " of " + count_text(wanted), count_text(values.size()));
  if (const auto n = detail::first_non_finite(values))
    throw detail::input_error("System", std::string(what) + " of finite values",
                              std::string(argument) + "[" + std::to_string(*n) + "] = " + std::to_string(values[*n]));
}

}  // namespace

// Translates the public description field by field and checks nothing: callers that take a
// description from outside run first_problem on the result.
tavo::SystemDescription detail::core_description(const Description& d) {
  tavo::SystemDescription system;
  system.nelec = d.electrons;
  // Without a given count the odd electron is spin-up: 5 electrons give (5 + 1) / 2 = 3, and 4
  // give 2. The sum is taken in 64 bits because adding 1 to the largest 32-bit count would
  // overflow.
  system.nelec_up = d.spin_up.value_or(static_cast<std::int32_t>((static_cast<std::int64_t>(d.electrons) + 1) / 2));
  system.nucleus_types = d.nucleus_types;
  system.kappa = d.kappa;
  system.naord = d.electron_nucleus_order;
  system.nbord = d.electron_electron_order;
  system.ncord = d.three_body_order;
  system.elements = d.elements;
  return system;
}

// The inverse of core_description. The spin-up count is set explicitly here, so translating back
// does not fall to the default.
Description detail::face_description(const tavo::SystemDescription& system) {
  Description d;
  d.electrons = system.nelec;
  d.spin_up = system.nelec_up;
  d.nucleus_types = system.nucleus_types;
  d.kappa = system.kappa;
  d.electron_nucleus_order = system.naord;
  d.electron_electron_order = system.nbord;
  d.three_body_order = system.ncord;
  d.elements = system.elements;
  return d;
}

// Builds a core description on each call, copying its vectors; code that needs the count often
// should keep it.
std::int32_t parameter_count(const Description& d) {
  return static_cast<std::int32_t>(tavo::parameter_count(detail::core_description(d)));
}

// The checks run from the description to the arrays, since the wanted lengths are worked out from
// the description. Nothing is stored until they have passed.
System::System(Description description, std::vector<double> nuclear_positions, std::vector<double> coefficients) {
  const tavo::SystemDescription core = detail::core_description(description);
  // Stores the count that was worked out, so that spin_up() can read the optional without testing
  // it.
  description.spin_up = core.nelec_up;
  // Must come before the lines below, which use the orders and the nucleus types to work out
  // sizes.
  if (const auto problem = tavo::first_problem(core)) throw detail::input_error("System", problem->expected, problem->found);
  detail::translating_errors([&] { tavo::check_system_fits(core, "System", 0); });
  // Three coordinates for each nucleus: 2 nuclei want 6 values.
  check_values("nuclear positions", "nuclear_positions", nuclear_positions, 3 * core.nucleus_types.size());
  check_values("coefficients", "coefficients", coefficients, static_cast<std::size_t>(jastrow::parameter_count(description)));
  // The data is const from here on, so what the checks established holds as long as it lives. The
  // core description was made earlier and does not depend on the moved arguments.
  data_ = std::make_shared<const Data>(Data{std::move(description), std::move(nuclear_positions), std::move(coefficients)});
}

const Description& System::description() const { return data_->description; }
std::int32_t System::electrons() const { return data_->description.electrons; }
std::int32_t System::spin_up() const { return *data_->description.spin_up; }
std::int32_t System::nuclei() const { return static_cast<std::int32_t>(data_->description.nucleus_types.size()); }
// Worked out through a fresh core description on each call, unlike the accessors that return
// stored values.
std::int32_t System::types() const { return detail::core_description(data_->description).typenuc(); }
const std::vector<double>& System::nuclear_positions() const { return data_->nuclear_positions; }
const std::vector<double>& System::coefficients() const { return data_->coefficients; }
std::int32_t System::parameter_count() const { return jastrow::parameter_count(data_->description); }
std::int32_t System::three_body_coefficient_count() const {
  return static_cast<std::int32_t>(tavo::count_three_body_coefficients(data_->description.three_body_order));
}

// Reads through a temporary graph that knows just the system and the file. The description is
// checked first because its orders tell how the file's values are to be taken.
std::vector<double> read_coefficients(const std::string& path, const Description& description) {
  const tavo::SystemDescription core = detail::core_description(description);
  if (const auto problem = tavo::first_problem(core)) throw detail::input_error("System", problem->expected, problem->found);
  return detail::translating_errors([&] {
    tavo::Graph g;
    g.system = core;
    g.coefficient_file = path;
    tavo::request(g, tavo::Provider::aord_vect);
    return tavo::coefficients_of(g);
  });
}

// Like read_coefficients, but the file must fit the orders given, and `whose` names the owner of
// those orders in the message.
std::vector<double> read_fitting_coefficients(const std::string& path, const Description& description,
                                              const std::string& whose) {
  const tavo::SystemDescription core = detail::core_description(description);
  if (const auto problem = tavo::first_problem(core)) throw detail::input_error("System", problem->expected, problem->found);
  return detail::translating_errors([&] {
    // A path that names a description takes another route: its reader gets the orders and `whose`
    // directly, and no graph is set up.
    if (detail::names_description(path))
      return tavo::read_fitting_coefficients(path, tavo::DescriptionFit{core, whose});
    tavo::Graph g;
    g.system = core;
    g.coefficient_file = path;
    // Makes a count that does not fit the orders an error, which the handler below then explains.
    g.reads_held_to_counts = true;
    try {
      tavo::request(g, tavo::Provider::aord_vect);
    } catch (const tavo::InputError& error) {
      // A file of other orders shows as a count that does not fit: the message says for
      // which orders the values were counted.
      if (error.line == 0) throw;
      throw tavo::InputError(error.file, error.line,
                             error.expected + " for " + whose + " orders " + std::to_string(core.naord) + ", " +
                                 std::to_string(core.nbord) + ", " + std::to_string(core.ncord) +
                                 " (electron-nucleus, electron-electron, three-body)",
                             error.found);
    }
    return tavo::coefficients_of(g);
  });
}

// One graph reads everything, so each file is read against the same description. The results are
// then copied out and the graph is dropped.
SystemFiles read_system(const std::string& directory, const std::string& description) {
  return detail::translating_errors([&] {
    tavo::Graph g;
    // "." is treated as no directory given.
    g.input_directory = directory == "." ? "" : directory;
    // With an empty name this step is skipped, and the files are read against the description a
    // new graph starts with.
    if (!description.empty()) tavo::configure_from_description(g, tavo::input_path(g.input_directory, description.c_str()));
    g.reads_held_to_counts = true;
    // The order in which the jastrow program reads its files.
    tavo::request(g, tavo::Provider::elec_coord);
    tavo::request(g, tavo::Provider::nuc_coord);
    tavo::request(g, tavo::Provider::aord_vect);
    // The System constructor runs its own checks on what was read. The electron positions are
    // returned beside it because a System holds just the nuclei's.
    return SystemFiles{System(detail::face_description(g.system), tavo::positions_of(g.nuc_coord),
                              tavo::coefficients_of(g)),
                       tavo::positions_of(g.elec_coord)};
  });
}

// Works from the stored description, in which the spin-up count is already filled in even if the
// caller had left it out.
std::string to_toml(const System& system) {
  return tavo::described_system_text(detail::core_description(system.description()), system.nuclear_positions(),
                                     system.coefficients());
}

}  // namespace jastrow
