// The Jastrow coefficients read from "jast_coeffs.txt" and the three-body coefficient table.

#include "system/jastrow_coefficients.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "entities/protocol.hpp"
#include "entities/state.hpp"
#include "entities/touches.hpp"
#include "system/coefficient_names.hpp"
#include "system/free_format_reader.hpp"
#include "system/input_error.hpp"
#include "system/input_file.hpp"
#include "system/packed_triples.hpp"

namespace {

/// Names coefficient `index` of a read of one group.
tavo::ValueNamer coefficient_namer(const tavo::CoefficientGroup& group, std::int32_t per_type, std::int32_t typenuc) {
  return [&group, per_type, typenuc](std::size_t index) {
    return tavo::coefficient_name(group, per_type, typenuc, index);
  };
}

/// Names the whole read of one group.
tavo::ReadNamer group_namer(const tavo::CoefficientGroup& group, std::int32_t per_type, std::int32_t typenuc) {
  return [&group, per_type, typenuc] { return tavo::coefficient_group_name(group, per_type, typenuc); };
}

/// Adds where the last read of `file` took the values of `group` to `lines_read`: "the
/// electron-nucleus coefficients from lines 1-2".
void note_lines_read(std::string& lines_read, const tavo::CoefficientGroup& group, const tavo::FreeFormatReader& file) {
  const long long first = file.first_line_of_last_read();
  const long long last = file.last_line_of_last_read();
  if (!lines_read.empty()) lines_read += ", ";
  lines_read += std::string("the ") + group.name + " coefficients from ";
  lines_read += first == last ? "line " + std::to_string(first) : "lines " + std::to_string(first) + "-" + std::to_string(last);
}

/// A file that ends before a read has its values, held to its counts, says where the
/// groups before were read: a line missing among lines of equal length shows as a group
/// that took the next group's line.
tavo::InputError with_lines_read(const tavo::InputError& error, const tavo::FreeFormatReader& file,
                                 const std::string& lines_read) {
  if (file.read_end() != tavo::ReadEnd::refuse_more_values || lines_read.empty() ||
      error.found.rfind("end of file", 0) != 0)
    return error;
  return tavo::InputError(error.file, error.line, error.expected, error.found + " (read before it: " + lines_read + ")");
}

/// All elements of an array entity, in array element order.
template <class A>
std::span<double> elements_of(A& array) {
  return {array.data(), array.size()};
}

/// The three coefficient groups in file order: aord_vect, bord_vect, cord_vect.
std::array<std::span<double>, 3> coefficient_groups(tavo::Graph& g) {
  return {elements_of(g.aord_vect), elements_of(g.bord_vect), elements_of(g.cord_vect)};
}

/// Copies coefficients in file order into aord_vect, bord_vect and cord_vect.
void copy_coefficients(tavo::Graph& g, const double* next) {
  for (std::span<double> group : coefficient_groups(g))
    for (double& value : group) value = *next++;
}

}  // namespace

void tavo::Graph::bld_dim_cord_vect() {
  dim_cord_vect = static_cast<std::int32_t>(tavo::count_three_body_coefficients(ncord));
}

// Three reads, one per coefficient group, each starting on a new line: the electron-nucleus
// coefficients of every type, the electron-electron coefficients, the three-body
// coefficients of every type; or the same groups given in memory.
void tavo::Graph::bld_aord_vect() {
  tavo::request(*this, tavo::Provider::naord);
  tavo::request(*this, tavo::Provider::nbord);
  tavo::request(*this, tavo::Provider::ncord);
  if (supplied.coefficients) {
    // The same three groups in the same order, from memory.
    copy_coefficients(*this, supplied.coefficients->data());
    return;
  }
  tavo::FreeFormatReader file(tavo::input_path(input_directory, coefficient_file.c_str()), trace, tavo::read_end_of(*this));
  using tavo::kElectronElectronGroup, tavo::kElectronNucleusGroup, tavo::kThreeBodyGroup;
  const std::span<double> groups[] = {elements_of(aord_vect), elements_of(bord_vect), elements_of(cord_vect)};
  const tavo::CoefficientGroup* names[] = {&kElectronNucleusGroup, &kElectronElectronGroup, &kThreeBodyGroup};
  const std::int32_t per_type[] = {naord + 1, nbord + 1, dim_cord_vect};
  std::string lines_read;  // where the groups before a file's end were read, for its message
  for (int group = 0; group < 3; ++group) {
    try {
      file.read(groups[group], coefficient_namer(*names[group], per_type[group], typenuc),
                group_namer(*names[group], per_type[group], typenuc));
    } catch (tavo::InputError& error) {
      throw with_lines_read(error, file, lines_read);
    }
    if (!groups[group].empty()) note_lines_read(lines_read, *names[group], file);
  }
  // Below order 2 there are no three-body coefficients: the last read is the electron-electron one.
  const int last = dim_cord_vect > 0 ? 2 : 1;
  file.finish(group_namer(*names[last], per_type[last], typenuc));
}

std::vector<double> tavo::coefficients_of(Graph& g) {
  std::vector<double> coefficients;
  for (std::span<const double> group : coefficient_groups(g))
    coefficients.insert(coefficients.end(), group.begin(), group.end());
  return coefficients;
}

void tavo::set_coefficients(Graph& g, std::span<const double> coefficients) {
  if (g.supplied.coefficients)
    g.supplied.coefficients->assign(coefficients.begin(), coefficients.end());
  else
    g.supplied.coefficients.emplace(coefficients.begin(), coefficients.end());
  if (!tavo::is_built(g, tavo::Provider::aord_vect)) return;
  copy_coefficients(g, coefficients.data());
  tavo::touch_aord_vect(g);
}

// Spreads the packed coefficients of each type over the cells of their triples; every
// other cell is 0.
void tavo::Graph::bld_cord_vect_lkp() {
  cord_vect_lkp.fill(0.0);
  for (std::int32_t alpha = 1; alpha <= nuclei::typenuc; ++alpha) {
    std::int32_t cindex = 0;
    tavo::for_each_packed_triple(ncord, [&](std::int32_t l, std::int32_t k, std::int32_t p) {
      ++cindex;
      cord_vect_lkp(l, k, p, alpha) = cord_vect(cindex, alpha);
    });
  }
  ++cord_vect_lkp_builds;
}
