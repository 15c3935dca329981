#pragma once
// The entity graph: every entity's value and storage, grouped by the module that owns
// them, with the flags, the configured system and the build routines. One Graph is one
// complete, independent evaluation state; nothing of the computation lives outside it, so
// several graphs may exist at once and each thread may work on its own.
//
// Scalars start at zero, arrays without storage. Each value is meaningful only while the
// flag of its provider is true (entities/protocol.hpp); an array's storage is created by
// its provider and released by the teardown. Shapes are the declared ones, column-major,
// lower bound 1 unless written lower:upper.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "entities/array.hpp"
#include "entities/registry.hpp"
#include "entities/trace.hpp"
#include "system/constants.hpp"

namespace tavo {

class RecordSink;

struct electrons {
  /// Number of electrons.
  std::int32_t nelec = 0;
  /// Number of spin-up electrons: electrons 1..nelec_up are spin-up, the others spin-down.
  std::int32_t nelec_up = 0;
  /// elec_coord(nelec,3): elec_coord(i,1:3) = x, y, z of electron i, read from "elec_coord.txt".
  Array<double, 2> elec_coord{"elec_coord"};
  /// elec_dist(nelec,nelec): distance between electrons i and j; exactly symmetric, zero diagonal.
  Array<double, 2> elec_dist{"elec_dist"};
  /// asymp_jasb(2): a pair's electron-electron contribution at infinite separation;
  /// 1 = opposite-spin pair, 2 = same-spin pair.
  Array<double, 1> asymp_jasb{"asymp_jasb"};
  /// The electron-electron term.
  double factor_ee = 0;
  /// factor_ee_deriv_e(4,nelec): column i = gradient (1:3) and Laplacian (4) of factor_ee
  /// with respect to electron i.
  Array<double, 2> factor_ee_deriv_e{"factor_ee_deriv_e"};
};

struct nuclei {
  /// Number of nuclei.
  std::int32_t nnuc = 0;
  /// Number of nucleus types.
  std::int32_t typenuc = 0;
  /// typenuc_arr(nnuc): the type (1..typenuc) of each nucleus; a column of the coefficient tables.
  Array<std::int32_t, 1> typenuc_arr{"typenuc_arr"};
  /// nuc_coord(nnuc,3): nuc_coord(a,1:3) = x, y, z of nucleus a, read from "geometry.txt".
  Array<double, 2> nuc_coord{"nuc_coord"};
  /// elnuc_dist(nelec,nnuc): distance between electron i and nucleus a.
  Array<double, 2> elnuc_dist{"elnuc_dist"};
  /// The electron-nucleus term.
  double factor_en = 0;
  /// factor_en_deriv_e(4,nelec): gradient and Laplacian of factor_en per electron.
  Array<double, 2> factor_en_deriv_e{"factor_en_deriv_e"};
};

struct orders {
  /// Orders of the electron-nucleus, electron-electron and three-body polynomials.
  std::int32_t naord = 0;
  std::int32_t nbord = 0;
  std::int32_t ncord = 0;
  /// Number of three-body coefficients per nucleus type (the accepted triples; 23 for ncord 5).
  std::int32_t dim_cord_vect = 0;
  /// aord_vect(naord + 1,typenuc): electron-nucleus coefficients, one column per nucleus type.
  Array<double, 2> aord_vect{"aord_vect"};
  /// bord_vect(nbord + 1): electron-electron coefficients.
  Array<double, 1> bord_vect{"bord_vect"};
  /// cord_vect(dim_cord_vect,typenuc): three-body coefficients, packed in file order.
  Array<double, 2> cord_vect{"cord_vect"};
  /// cord_vect_lkp(0:ncord-1,0:ncord-1,2:ncord,typenuc): the three-body coefficient of the
  /// triple (l,k,p) for a nucleus type; 0 in every cell that is not an accepted triple.
  Array<double, 4> cord_vect_lkp{"cord_vect_lkp"};
  /// The builds of cord_vect_lkp so far (0 = none): a one-electron move lays the
  /// coefficients out for its three-body weights once per build, not once per proposal.
  std::uint64_t cord_vect_lkp_builds = 0;
};

struct rescale {
  /// elec_dist_deriv_e(4,nelec,nelec): (1:4,j,i) = gradient and Laplacian of r_ij with respect
  /// to electron j; zero on the diagonal.
  Array<double, 3> elec_dist_deriv_e{"elec_dist_deriv_e"};
  /// elnuc_dist_deriv_e(4,nelec,nnuc): (1:4,i,a) = gradient and Laplacian of r_ia w.r.t. electron i.
  Array<double, 3> elnuc_dist_deriv_e{"elnuc_dist_deriv_e"};
  /// The rescaling exponent and its reciprocal.
  double kappa = 0;
  double kappa_inv = 0;
  /// rescale_ee(nelec,nelec): (1 - exp(-kappa r_ij)) / kappa; symmetric, zero diagonal.
  Array<double, 2> rescale_ee{"rescale_ee"};
  /// rescale_ee_deriv_e(4,nelec,nelec): (1:4,i,j) = gradient and Laplacian of rescale_ee(i,j) w.r.t. electron i.
  Array<double, 3> rescale_ee_deriv_e{"rescale_ee_deriv_e"};
  /// rescale_en(nelec,nnuc): (1 - exp(-kappa r_ia)) / kappa.
  Array<double, 2> rescale_en{"rescale_en"};
  /// rescale_en_deriv_e(4,nelec,nnuc): (1:4,i,a) = gradient and Laplacian of rescale_en(i,a) w.r.t. electron i.
  Array<double, 3> rescale_en_deriv_e{"rescale_en_deriv_e"};
  /// rescale_een_e_ij(nelec*(nelec-1)/2,0:ncord): (k,l) = exp(-kappa r_ij)^l for the pair i < j
  /// of packed index k = (j-1)(j-2)/2 + i.
  Array<double, 2> rescale_een_e_ij{"rescale_een_e_ij"};
  /// rescale_een_e(nelec,nelec,0:ncord): (i,j,l) = exp(-kappa r_ij)^l for i != j; 0 on the diagonal.
  Array<double, 3> rescale_een_e{"rescale_een_e"};
  /// rescale_een_n(nelec,nnuc,0:ncord): (i,a,l) = exp(-kappa r_ia)^l.
  Array<double, 3> rescale_een_n{"rescale_een_n"};
  /// rescale_een_n_deriv_e(4,nelec,nnuc,0:ncord): gradient and Laplacian of rescale_een_n(i,a,l) w.r.t. electron i.
  Array<double, 4> rescale_een_n_deriv_e{"rescale_een_n_deriv_e"};
  /// rescale_een_e_deriv_e(4,nelec,nelec,0:ncord): (1:4,i,j,l) = gradient and Laplacian of
  /// rescale_een_e(i,j,l) w.r.t. electron i; zero on the diagonal.
  Array<double, 4> rescale_een_e_deriv_e{"rescale_een_e_deriv_e"};
  /// rescale_een_e_deriv_e_t(4,nelec,nelec,0:ncord): (1:4,j,i,l) = rescale_een_e_deriv_e(1:4,i,j,l).
  Array<double, 4> rescale_een_e_deriv_e_t{"rescale_een_e_deriv_e_t"};
};

struct el_nuc_el {
  /// The three-body term, loop form.
  double factor_een = 0;
  /// factor_een_deriv_e(4,nelec): a copy of factor_een_deriv_e_blas.
  Array<double, 2> factor_een_deriv_e{"factor_een_deriv_e"};
  /// factor_een_deriv_e_ref(4,nelec): gradient and Laplacian of the three-body term, reference loops.
  Array<double, 2> factor_een_deriv_e_ref{"factor_een_deriv_e_ref"};
};

struct el_nuc_el_blas {
  /// The three-body term, matrix-product form.
  double factor_een_blas = 0;
  /// factor_een_deriv_e_blas(4,nelec): gradient and Laplacian of the three-body term, matrix-product form.
  Array<double, 2> factor_een_deriv_e_blas{"factor_een_deriv_e_blas"};

  /// The scratch of its build (not entities: no flag, no failure lines; shapes declared in
  /// terms/three_body_scratch.hpp). Kept from one build to the next, so that a rebuild
  /// makes no allocation, and re-created only when the sizes give it another shape; no
  /// value survives into a later build. Only that build writes them, so while
  /// factor_een_blas is built tmp_c and dtmp_c hold the products of the current tables,
  /// which the parameter derivatives read (terms/parameter_derivatives.hpp) -- unless a
  /// one-electron move was accepted since, which keeps factor_een_blas valid but not the
  /// products: een_products_current says which.
  Array<double, 4> tmp_c{"tmp_c"};    ///< (nelec,nnuc,0:ncord,0:ncord-1)
  Array<double, 5> dtmp_c{"dtmp_c"};  ///< (4,nelec,nnuc,0:ncord,0:ncord-1)
  Array<double, 1> cn{"cn"};          ///< (nnuc)
  /// True from a build of factor_een_blas until the next accepted one-electron move.
  bool een_products_current = false;
};

/// A one-electron move (terms/one_electron_move.hpp): the pending proposal, what it
/// changes, and the scratch it is computed in. Not entities: no flag, no failure lines;
/// the scratch is shaped on the first proposal for the sizes, as the three-body scratch is,
/// and kept, so that neither a proposal nor an acceptance allocates.
struct one_electron_move {
  /// The moved electron (1-based) of the pending proposal; 0 = no proposal pending.
  std::int32_t move_electron = 0;
  /// Its proposed position x, y, z.
  double move_position[3] = {0, 0, 0};
  /// The change of each term from the current configuration to the proposed one.
  double move_delta_ee = 0;
  double move_delta_en = 0;
  double move_delta_een = 0;
  /// exp of their sum: the ratio of the factor at the proposed configuration to the
  /// current one, made once a proposal (its acceptance asks for it again).
  double move_factor_ratio = 0;
  /// (1:4) gradient and Laplacian of each term with respect to the moved electron, at the
  /// proposed configuration.
  double move_deriv_ee[4] = {0, 0, 0, 0};
  double move_deriv_en[4] = {0, 0, 0, 0};
  double move_deriv_een[4] = {0, 0, 0, 0};
  /// True when the gradients above are computed (a proposal of the ratio alone leaves them
  /// to the acceptance), with the Laplacians of the two-body terms.
  bool move_has_derivatives = false;
  /// True when the three-body Laplacian is computed too (a proposal of the ratio and the
  /// gradient leaves it to the acceptance).
  bool move_has_laplacian = false;

  /// The sizes the scratch below was last shaped for (all 0 = not shaped).
  ShapeSizes move_scratch_sizes;
  /// The build of cord_vect_lkp (its count, cord_vect_lkp_builds) whose coefficients
  /// mv_een_weight_coefficients holds; 0 = none.
  std::uint64_t move_coefficients_build = 0;

  /// The moved electron's row of each table at the proposed position (shapes as declared
  /// in terms/one_electron_move.cpp); derivatives with respect to the moved electron.
  Array<double, 1> mv_elec_dist{"mv_elec_dist"};                       ///< (nelec)
  Array<double, 2> mv_elec_dist_deriv_e{"mv_elec_dist_deriv_e"};       ///< (4,nelec)
  Array<double, 1> mv_elnuc_dist{"mv_elnuc_dist"};                     ///< (nnuc)
  Array<double, 2> mv_elnuc_dist_deriv_e{"mv_elnuc_dist_deriv_e"};     ///< (4,nnuc)
  Array<double, 1> mv_rescale_ee{"mv_rescale_ee"};                     ///< (nelec)
  Array<double, 2> mv_rescale_ee_deriv_e{"mv_rescale_ee_deriv_e"};     ///< (4,nelec)
  Array<double, 1> mv_rescale_en{"mv_rescale_en"};                     ///< (nnuc)
  Array<double, 2> mv_rescale_en_deriv_e{"mv_rescale_en_deriv_e"};     ///< (4,nnuc)
  /// (4,nelec): the derivatives of each electron pair's function with respect to the moved electron.
  Array<double, 2> mv_ee_pair_deriv_e{"mv_ee_pair_deriv_e"};
  Array<double, 2> mv_rescale_een_e{"mv_rescale_een_e"};               ///< (nelec,0:ncord)
  Array<double, 3> mv_rescale_een_e_deriv_e{"mv_rescale_een_e_deriv_e"};  ///< (4,nelec,0:ncord)
  Array<double, 2> mv_rescale_een_n{"mv_rescale_een_n"};               ///< (nnuc,0:ncord)
  Array<double, 3> mv_rescale_een_n_deriv_e{"mv_rescale_een_n_deriv_e"};  ///< (4,nnuc,0:ncord)
  /// The moved electron's electron-pair rows at its current position, computed from the
  /// positions by each proposal (values) and acceptance (derivatives), as the full builds
  /// would give them: an acceptance does not keep the electron-pair tables current.
  Array<double, 1> mv_now_elec_dist{"mv_now_elec_dist"};                       ///< (nelec)
  Array<double, 2> mv_now_elec_dist_deriv_e{"mv_now_elec_dist_deriv_e"};       ///< (4,nelec)
  Array<double, 1> mv_now_rescale_ee{"mv_now_rescale_ee"};                     ///< (nelec)
  Array<double, 2> mv_now_rescale_ee_deriv_e{"mv_now_rescale_ee_deriv_e"};     ///< (4,nelec)
  /// (4,nelec): the derivatives of each current electron pair's function with respect to
  /// the partner.
  Array<double, 2> mv_now_ee_pair_deriv_e{"mv_now_ee_pair_deriv_e"};
  Array<double, 2> mv_now_rescale_een_e{"mv_now_rescale_een_e"};               ///< (nelec,0:ncord)
  Array<double, 3> mv_now_rescale_een_e_deriv_e{"mv_now_rescale_een_e_deriv_e"};  ///< (4,nelec,0:ncord)
  /// The three-body weights of the moved electron, (nnuc,0:ncord,0:ncord-1,0:4,1:2): for
  /// the proposed (1) and the current (2) position, component 0 the weight of N_q(j,a) in
  /// the pair terms of E_k, components 1:4 the weight's gradient and Laplacian; one column
  /// of nnuc (ncord + 1) values per (k, component, position).
  Array<double, 5> mv_een_weights{"mv_een_weights"};
  /// (padded nnuc,1:2 dim_cord_vect): the coefficient of each term of the weights (two per
  /// triple, in summation order) at each nucleus, by its type; nnuc padded to whole vectors
  /// of lanes (the padding 0), so that the weights of four nuclei are summed at once.
  Array<double, 2> mv_een_weight_coefficients{"mv_een_weight_coefficients"};
  /// (padded nnuc,0:ncord,0:4): the moved electron's powers N_q(i,a) (component 0) or their
  /// gradient and Laplacian (1:4) at one position, nucleus by nucleus, as the weights read them.
  Array<double, 3> mv_een_power_lanes{"mv_een_power_lanes"};
  /// (nelec,0:ncord-1,0:4,1:2): for each partner j, sum over (a,q) of the weights times
  /// N_q(j,a), by component of the weights; proposed (1) and current (2) position.
  Array<double, 4> mv_een_partner_sums{"mv_een_partner_sums"};
  /// (4,nelec,0:ncord-1,1:2): the same weights (component 0) times the derivatives of
  /// N_q(j,a) with respect to electron j.
  Array<double, 4> mv_een_partner_derivs{"mv_een_partner_derivs"};
};

struct jastrow_provider {
  /// The total Jastrow factor exp(factor_ee + factor_en + factor_een).
  double jastrow_full = 0;
};

/// The storage faults a test asks for (the seam of the storage failure paths): when an
/// entity's name is set here, the graph's next requests to create (or to release) that
/// entity's storage fail.
struct StorageFaults {
  std::string fail_allocation_of;  ///< "" = every allocation succeeds
  std::string fail_release_of;     ///< "" = every release succeeds
};

/// Inputs given in memory instead of in the data files, as an evaluator gives them: a build
/// whose input is given copies it, and reads its file otherwise. Each is checked for its
/// length and finiteness by whoever gives it.
struct SuppliedInputs {
  /// x, y, z of each electron in turn, instead of "elec_coord.txt".
  std::optional<std::vector<double>> electron_positions;
  /// x, y, z of each nucleus in turn, instead of "geometry.txt".
  std::optional<std::vector<double>> nuclear_positions;
  /// The coefficients in the order of "jast_coeffs.txt", instead of that file.
  std::optional<std::vector<double>> coefficients;
};

/// One entity graph.
struct Graph : electrons, nuclei, orders, rescale, el_nuc_el, el_nuc_el_blas, jastrow_provider, one_electron_move {
  Graph() = default;
  Graph(const Graph&) = delete;
  Graph& operator=(const Graph&) = delete;

  /// The flags X_is_built of the 38 providers, by provider index. Written only by the
  /// protocol, the touches, the teardown and the reset.
  bool flags[kProviderCount] = {};
  /// The system the size builds, bld_typenuc and bld_kappa assign: the fixed system unless
  /// it was configured otherwise before the first request.
  SystemDescription system;
  /// Where the records of the builds (the terms that bld_jastrow_full reports) and the
  /// storage failure lines go; nullptr = nowhere.
  RecordSink* records = nullptr;
  /// What the graph did, for tests; nullptr = nothing is recorded.
  Trace* trace = nullptr;
  StorageFaults storage_faults;
  SuppliedInputs supplied;
  /// The directory the data files are read from ("" = the current directory); messages
  /// name a file by the path it was opened under.
  std::string input_directory;
  /// The name of the coefficient file in input_directory.
  std::string coefficient_file = "jast_coeffs.txt";
  /// Whether the data files are held to the system's counts (a run with a description and
  /// the library's reads): a value beyond what a read takes on its last line, or anything
  /// after a file's last read, is then an input error. False: the files are read as the
  /// fixed system's programs always read them, the rest of a read's last line and
  /// everything after the last read never looked at.
  bool reads_held_to_counts = false;

  // The 38 build routines, one per provider (defined in the files of their modules). A
  // build reads its dependencies in place (they are valid when it runs) and writes its own
  // entities into the storage its provider prepared; it neither sets a flag nor prepares
  // storage.
  void bld_nelec();
  void bld_nelec_up();
  void bld_elec_coord();
  void bld_elec_dist();
  void bld_asymp_jasb();
  void bld_factor_ee();
  void bld_factor_ee_deriv_e();
  void bld_nnuc();
  void bld_typenuc();
  void bld_nuc_coord();
  void bld_elnuc_dist();
  void bld_factor_en();
  void bld_factor_en_deriv_e();
  void bld_naord();
  void bld_nbord();
  void bld_ncord();
  void bld_dim_cord_vect();
  void bld_aord_vect();
  void bld_cord_vect_lkp();
  void bld_elec_dist_deriv_e();
  void bld_elnuc_dist_deriv_e();
  void bld_kappa();
  void bld_kappa_inv();
  void bld_rescale_ee();
  void bld_rescale_ee_deriv_e();
  void bld_rescale_en();
  void bld_rescale_en_deriv_e();
  void bld_rescale_een_e_ij();
  void bld_rescale_een_e();
  void bld_rescale_een_n();
  void bld_rescale_een_n_deriv_e();
  void bld_rescale_een_e_deriv_e();
  void bld_rescale_een_e_deriv_e_t();
  void bld_factor_een();
  void bld_factor_een_deriv_e();
  void bld_factor_een_deriv_e_ref();
  void bld_factor_een_blas();
  void bld_jastrow_full();
};

/// The storage of an array member of a graph (an entity or a scratch array), as the tables
/// that list arrays (the registry, the teardown order, the scratch lists) refer to it:
/// storage_of<&Graph::elec_coord>.
template <auto array>
ArrayStorage& storage_of(Graph& g) {
  return g.*array;
}

}  // namespace tavo
