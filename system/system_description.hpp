#pragma once
// The system description: a short TOML file that sets the sizes, the nucleus types and
// kappa of the system to evaluate, in this form (every key optional):
//
//   electrons = 10          # nelec, an integer >= 1 (default 10)
//   spin_up = 5             # nelec_up, 0..electrons (default (electrons + 1) / 2)
//   nucleus_types = [1, 1]  # the type (>= 1) of each nucleus; nnuc = its length (>= 1)
//   kappa = 0.6             # > 0, finite and not subnormal; an integer is accepted
//   elements = ["O", "H"]   # optional: the name of each nucleus type (its element), type 1's first
//
//   [orders]
//   electron_nucleus = 5    # naord >= 1
//   electron_electron = 5   # nbord >= 1
//   three_body = 5          # ncord >= 0; below 2 the three-body term is 0
//
// It may also hold the whole Jastrow factor, in place of nucleus_types, "geometry.txt"
// and "jast_coeffs.txt" (system/description_contents.hpp):
//
//   [[nucleus]]             # one table per nucleus, in order: nnuc = their number
//   type = 1                # >= 1
//   position = [0.0, 0.0, 0.0]
//
//   [coefficients]          # typenuc = the largest type of a nucleus
//   electron_nucleus = [[...naord + 1...], ...]   # one list per type
//   electron_electron = [...nbord + 1...]
//   three_body = [[...dim_cord_vect...], ...]     # one list per type; left out below order 2
//
// An empty file is the fixed system. Anything else is an input error of the file, at the
// line of the first problem in it: an unknown key or table, a value of the wrong type or
// out of its range, a list of another length than the sizes ask for, a syntax error of
// TOML, and a system whose arrays would not fit the entities' 32-bit extents or the
// memory available (system/storage_need.hpp).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "system/constants.hpp"

namespace tavo {

/// What a description file gives: the system, and the nuclear positions and the
/// coefficients when it holds them (else they are read from "geometry.txt" and
/// "jast_coeffs.txt").
struct DescribedSystem {
  SystemDescription system;
  std::optional<std::vector<double>> nuclear_positions;  ///< x, y, z of each nucleus in turn
  std::optional<std::vector<double>> coefficients;       ///< in the order of "jast_coeffs.txt"
};

/// Reads the whole description in `file_name` (relative to the current working
/// directory), as read_system_description does.
DescribedSystem read_described_system(const std::string& file_name);

/// Reads a whole description from its text; `file_name` names it in messages.
DescribedSystem parse_described_system(std::string_view text, const std::string& file_name);


/// The system a description's coefficients are read for, and how messages name it ("the
/// run's").
struct DescriptionFit {
  SystemDescription system;
  std::string whose;
};

/// The coefficients of the whole description in `file_name`, which must describe the
/// system of `fit` (its sizes, nucleus types, kappa, orders, and the names of the types
/// where both name them; the nuclear positions may differ) and hold the coefficients. The
/// first difference is refused at its line: "FILE:9: expected orders.three_body = 4 (the
/// run's), found 5".
std::vector<double> read_fitting_coefficients(const std::string& file_name, const DescriptionFit& fit);

struct Graph;

/// The folder of a file's path, as input_path takes it: "" for a name without one.
std::string folder_of(const std::string& file_name);

/// Configures graph g, before its first request, for the description in `file_name`: the
/// system it sets, the nuclear positions and the coefficients it holds (which are then not
/// read from their files), the data files read from the description's folder, and held
/// to the system's counts (Graph::reads_held_to_counts).
void configure_from_description(Graph& g, const std::string& file_name);

/// Reads the description in `file_name` (relative to the current working directory). A
/// missing or unreadable file is reported as a missing input file is.
SystemDescription read_system_description(const std::string& file_name);

/// Reads a description from its text; `file_name` names it in messages.
SystemDescription parse_system_description(std::string_view text, const std::string& file_name);

}  // namespace tavo
