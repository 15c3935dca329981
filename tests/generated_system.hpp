#pragma once
// Generated systems for the tests that run the whole evaluation on systems of many shapes:
// from a system description and a seed, a configuration (the electron and nuclear
// positions and the coefficients of every nucleus type), the three input files written for
// it, a fresh entity graph configured to match, and a snapshot of every term and
// derivative array.
//
// The positions and the coefficients come from a 64-bit Mersenne twister whose output is
// turned into reals by this file's own arithmetic, so a seed gives the same configuration
// on every platform. Nuclei stand at least 1.2 apart, in a cloud or, for a chain, about 1.4
// apart along a tilted line; each electron stands 0.35 to 1.6 from a nucleus (electron i
// around nucleus (i - 1) mod nnuc), and no two particles are closer than 0.35. The
// coefficients are small and fall with the order, as fitted ones do: the two first
// coefficients of each pair polynomial are c_1 x / (1 + c_2 x) with c_2 > 0, so the
// denominator stays positive for every rescaled distance x >= 0; every nucleus type gets a
// coefficient set of its own.

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "entities/protocol.hpp"
#include "entities/state.hpp"
#include "system/constants.hpp"
#include "system/packed_triples.hpp"
#include "tests/fixtures.hpp"
#include "tests/rescale_system.hpp"

namespace generated_testing {

using rescale_testing::Point;

/// How the nuclei of a generated system stand.
enum class Layout {
  cloud,  ///< at random in a ball that grows with their number
  chain,  ///< one after the other along a line, about 1.4 apart
};

/// A row of a table of systems: the name the tests are called by, the system, how its
/// nuclei stand and the seed of its configuration.
struct GeneratedSystem {
  std::string name;
  tavo::SystemDescription description;
  Layout layout = Layout::cloud;
  std::uint64_t seed = 1;
};

/// Names the row in the messages of a failed check.
inline void PrintTo(const GeneratedSystem& system, std::ostream* os) { *os << system.name; }

/// What the three input files hold.
struct Configuration {
  std::vector<Point> electrons;               ///< nelec positions
  std::vector<Point> nuclei;                  ///< nnuc positions
  std::vector<std::vector<double>> en;        ///< per nucleus type, naord + 1 coefficients
  std::vector<double> ee;                     ///< nbord + 1 coefficients
  std::vector<std::vector<double>> een;       ///< per nucleus type, dim_cord_vect packed coefficients
};

/// Reals from a fixed-seed generator, the same on every platform.
class Draws {
 public:
  explicit Draws(std::uint64_t seed) : generator_(seed) {}
  /// Uniform on [0, 1), from the 53 high bits of one output.
  double unit() { return static_cast<double>(generator_() >> 11) * 0x1.0p-53; }
  double between(double low, double high) { return low + (high - low) * unit(); }
  double sign() { return unit() < 0.5 ? -1.0 : 1.0; }
  /// A direction uniformly on the unit sphere.
  Point direction() {
    const double z = between(-1.0, 1.0);
    const double phi = between(0.0, 2.0 * std::acos(-1.0));
    const double rho = std::sqrt(1.0 - z * z);
    return {rho * std::cos(phi), rho * std::sin(phi), z};
  }

 private:
  std::mt19937_64 generator_;
};

inline double distance(const Point& a, const Point& b) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

inline bool keeps_apart(const Point& candidate, const std::vector<Point>& placed, double closest) {
  for (const Point& p : placed)
    if (distance(candidate, p) < closest) return false;
  return true;
}

/// The nuclear positions of a system. The whole arrangement is off the origin, so that a
/// rotation about the origin moves every particle.
inline std::vector<Point> generate_nuclei(std::int32_t nnuc, Layout layout, Draws& draws) {
  const Point centre{0.4, -0.25, 0.15};
  std::vector<Point> nuclei;
  if (layout == Layout::chain) {
    const Point along{0.96, 0.24, 0.14};  // a line through no coordinate axis
    const double norm = std::sqrt(along[0] * along[0] + along[1] * along[1] + along[2] * along[2]);
    for (std::int32_t a = 0; a < nnuc; ++a) {
      const double s = 1.4 * (a - 0.5 * (nnuc - 1)) / norm;
      nuclei.push_back({centre[0] + s * along[0] + draws.between(-0.1, 0.1),
                        centre[1] + s * along[1] + draws.between(-0.1, 0.1),
                        centre[2] + s * along[2] + draws.between(-0.1, 0.1)});
    }
    return nuclei;
  }
  const double radius = 1.0 * std::cbrt(static_cast<double>(nnuc));
  while (static_cast<std::int32_t>(nuclei.size()) < nnuc) {
    const Point d = draws.direction();
    const double r = radius * std::cbrt(draws.unit());
    const Point candidate{centre[0] + r * d[0], centre[1] + r * d[1], centre[2] + r * d[2]};
    if (keeps_apart(candidate, nuclei, 1.2)) nuclei.push_back(candidate);
  }
  return nuclei;
}

/// Electron i (from 0) around nucleus i mod nnuc, no two particles closer than 0.35.
inline std::vector<Point> generate_electrons(std::int32_t nelec, const std::vector<Point>& nuclei, Draws& draws) {
  std::vector<Point> placed = nuclei;
  std::vector<Point> electrons;
  while (static_cast<std::int32_t>(electrons.size()) < nelec) {
    const Point& home = nuclei[electrons.size() % nuclei.size()];
    const Point d = draws.direction();
    const double r = draws.between(0.35, 1.6);
    const Point candidate{home[0] + r * d[0], home[1] + r * d[1], home[2] + r * d[2]};
    if (!keeps_apart(candidate, placed, 0.35)) continue;
    electrons.push_back(candidate);
    placed.push_back(candidate);
  }
  return electrons;
}

/// c_1 in [first_low, first_high], c_2 in [0.2, 1], then c_(p+1) for p = 2 .. order of
/// either sign and of magnitude 0.04 to 0.12 times 0.5^(p - 2).
inline std::vector<double> pair_coefficients(std::int32_t order, double first_low, double first_high, Draws& draws) {
  std::vector<double> c{draws.between(first_low, first_high), draws.between(0.2, 1.0)};
  for (std::int32_t p = 2; p <= order; ++p) c.push_back(draws.sign() * draws.between(0.04, 0.12) * std::pow(0.5, p - 2));
  return c;
}

/// The packed three-body coefficients of one nucleus type: of either sign, of magnitude
/// 0.015 to 0.045 times 0.6^(p - 2) for the triple's total order p.
inline std::vector<double> three_body_coefficients(std::int32_t ncord, Draws& draws) {
  std::vector<double> c;
  tavo::for_each_packed_triple(ncord, [&](std::int32_t, std::int32_t, std::int32_t p) {
    c.push_back(draws.sign() * draws.between(0.015, 0.045) * std::pow(0.6, p - 2));
  });
  return c;
}

inline Configuration generate(const GeneratedSystem& system) {
  const tavo::SystemDescription& d = system.description;
  Draws draws(system.seed);
  Configuration c;
  c.nuclei = generate_nuclei(d.nnuc(), system.layout, draws);
  c.electrons = generate_electrons(d.nelec, c.nuclei, draws);
  for (std::int32_t t = 1; t <= d.typenuc(); ++t) c.en.push_back(pair_coefficients(d.naord, -1.0, -0.3, draws));
  c.ee = pair_coefficients(d.nbord, 0.25, 0.5, draws);
  for (std::int32_t t = 1; t <= d.typenuc(); ++t) c.een.push_back(three_body_coefficients(d.ncord, draws));
  return c;
}

/// "jast_coeffs.txt": three reads, each starting on a line of its own, every digit of each
/// value; the sets of the nucleus types one after the other, type 1 first. A read of no
/// values (no three-body coefficients) leaves an empty line.
inline std::string coefficient_file(const Configuration& c) {
  std::string text;
  char value[40];
  const auto append = [&](const std::vector<double>& values) {
    for (double v : values) {
      std::snprintf(value, sizeof value, " %.17g", v);
      text += value;
    }
  };
  for (const auto& set : c.en) append(set);
  text += '\n';
  append(c.ee);
  text += '\n';
  for (const auto& set : c.een) append(set);
  text += '\n';
  return text;
}

inline std::map<std::string, std::string> input_files(const Configuration& c) {
  return {{"elec_coord.txt", rescale_testing::coordinate_lines(c.electrons)},
          {"geometry.txt", rescale_testing::coordinate_lines(c.nuclei)},
          {"jast_coeffs.txt", coefficient_file(c)}};
}

/// A fresh entity graph evaluating `description` on `configuration`: the system configured
/// and the input files written into a temporary working directory, which stays while the
/// object lives. Nothing is requested yet; the graph writes no records.
class LiveSystem {
 public:
  LiveSystem(const tavo::SystemDescription& description, const Configuration& configuration)
      : inputs_(input_files(configuration)) {
    graph_.system = description;
  }
  tavo::Graph& graph() { return graph_; }

 private:
  testing_support::InputDirectory inputs_;
  tavo::Graph graph_;
};

/// A (4,nelec) derivative array by electron: x, y, z derivative and Laplacian.
using Derivatives = std::vector<std::array<double, 4>>;

inline Derivatives columns_of(const tavo::Array<double, 2>& array) {
  Derivatives columns(static_cast<std::size_t>(array.extent(1)));
  for (std::int32_t i = 1; i <= array.extent(1); ++i)
    for (std::int32_t r = 1; r <= 4; ++r) columns[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(r - 1)] = array(r, i);
  return columns;
}

/// Every term and derivative array of one evaluation.
struct Evaluation {
  double factor_ee, factor_en, factor_een, factor_een_blas, jastrow_full;
  Derivatives factor_ee_deriv_e, factor_en_deriv_e, factor_een_deriv_e_ref, factor_een_deriv_e_blas,
      factor_een_deriv_e;
  /// The logarithm of the total factor.
  double J() const { return (factor_ee + factor_en) + factor_een; }
};

/// Requests everything on graph g and copies it out.
inline Evaluation snapshot(tavo::Graph& g) {
  using tavo::Provider;
  for (Provider p : {Provider::jastrow_full, Provider::factor_een_blas, Provider::factor_ee_deriv_e,
                     Provider::factor_en_deriv_e, Provider::factor_een_deriv_e_ref, Provider::factor_een_deriv_e})
    tavo::request(g, p);
  return {g.factor_ee,
          g.factor_en,
          g.factor_een,
          g.factor_een_blas,
          g.jastrow_full,
          columns_of(g.factor_ee_deriv_e),
          columns_of(g.factor_en_deriv_e),
          columns_of(g.factor_een_deriv_e_ref),
          columns_of(g.factor_een_deriv_e_blas),
          columns_of(g.factor_een_deriv_e)};
}

/// Evaluates `description` on `configuration` on a fresh graph.
inline Evaluation evaluate(const tavo::SystemDescription& description, const Configuration& configuration) {
  LiveSystem live(description, configuration);
  return snapshot(live.graph());
}

/// A system description from its sizes, orders and kappa.
inline tavo::SystemDescription described(std::int32_t nelec, std::int32_t nelec_up, std::vector<std::int32_t> types,
                                         std::int32_t naord, std::int32_t nbord, std::int32_t ncord, double kappa = 0.6) {
  tavo::SystemDescription d;
  d.nelec = nelec;
  d.nelec_up = nelec_up;
  d.nucleus_types = std::move(types);
  d.naord = naord;
  d.nbord = nbord;
  d.ncord = ncord;
  d.kappa = kappa;
  return d;
}

/// The table of systems the whole-evaluation tests run on: electrons, spin-up electrons,
/// the type of each nucleus, the orders naord, nbord, ncord and kappa; then the layout of
/// the nuclei and the seed.
inline const std::vector<GeneratedSystem>& system_table() {
  static const std::vector<GeneratedSystem> table = {
      {"OneElectronOneNucleus", described(1, 1, {1}, 5, 5, 5), Layout::cloud, 11},
      {"OneSpinDownElectron", described(1, 0, {1, 1}, 5, 5, 5), Layout::cloud, 12},
      {"WaterLike", described(10, 5, {1, 2, 2}, 5, 5, 5), Layout::cloud, 13},
      {"SevenElectronsFourUp", described(7, 4, {1, 2}, 3, 4, 2), Layout::cloud, 14},
      {"HydrogenChain", described(20, 10, std::vector<std::int32_t>(20, 1), 5, 5, 5), Layout::chain, 15},
      {"AllSpinUp", described(6, 6, {1, 1, 1}, 4, 5, 4), Layout::cloud, 16},
      {"LowElectronNucleusOrder", described(6, 3, {1, 2}, 1, 8, 8), Layout::cloud, 17},
      {"LowElectronElectronOrder", described(5, 2, {2, 1, 2}, 8, 1, 3), Layout::cloud, 18},
      {"NoThreeBodyOrder", described(4, 2, {1, 1}, 5, 5, 0), Layout::cloud, 19},
      {"ThreeBodyOrderOne", described(4, 2, {1, 2}, 5, 5, 1), Layout::cloud, 20},
      {"TypeWithoutNucleus", described(4, 2, {3, 1}, 4, 4, 4), Layout::cloud, 21},
      {"KappaOnePointThree", described(8, 4, {1, 2}, 5, 5, 5, 1.3), Layout::cloud, 22},
  };
  return table;
}

}  // namespace generated_testing
