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
#include "system/free_format_reader.hpp"
#include "system/input_file.hpp"
#include "system/packed_triples.hpp"

namespace {

/// Names coefficient `index` of a read of one group: "<group> coefficient c of n". A group
/// read for every nucleus type holds `per_type` coefficients per type, and the type is
/// named too when there is more than one.
tavo::ValueNamer coefficient_namer(std::string group, std::int32_t per_type, bool one_set_per_type,
                                   std::int32_t typenuc) {
  return [group = std::move(group), per_type, one_set_per_type, typenuc](std::size_t index) {
    const auto count = static_cast<std::size_t>(per_type);
    std::string name = group + " coefficient " + std::to_string(index % count + 1) + " of " + std::to_string(count);
    if (one_set_per_type && typenuc > 1) name += " of nucleus type " + std::to_string(index / count + 1);
    return name;
  };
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
  tavo::FreeFormatReader file(tavo::input_path(input_directory, coefficient_file.c_str()), trace);
  file.read(elements_of(aord_vect), coefficient_namer("electron-nucleus", naord + 1, true, typenuc));
  file.read(elements_of(bord_vect), coefficient_namer("electron-electron", nbord + 1, false, typenuc));
  file.read(elements_of(cord_vect), coefficient_namer("three-body", dim_cord_vect, true, typenuc));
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
}
