// The three-body term through matrix products: its value and its per-electron gradient
// and Laplacian.
//
// Two sweeps of products, one call per electron-electron power k = 0 .. ncord-1, do all the
// work that is quadratic in the number of electrons, once per build:
//
//   tmp_c(i,a,q,k)    = sum_j E_k(i,j) N_q(j,a)                     (E_k times all of N)
//   dtmp_c(x,i,a,q,k) = sum_j rescale_een_e_deriv_e(x,i,j,k) N_q(j,a) (its four derivative rows)
//
// with E_k(i,j) = rescale_een_e(i,j,k) and N_q(j,a) = rescale_een_n(j,a,q), viewing
// rescale_een_n as one nelec x nnuc*(ncord+1) matrix (columns (a,q), a fastest). The loops
// over the triples and nuclei then combine columns of these products at a cost linear in the
// number of electrons. Electron i occurs in a pair once as the first and once as the second
// electron; E_k being symmetric, both give the four product-rule terms of the gradient rows,
// and the Laplacian adds the cross terms 2 grad(E) . grad(N).

#include <cstdint>
#include <new>
#include <span>

#include "entities/array.hpp"
#include "entities/state.hpp"
#include "rescale/electron_lanes.hpp"
#include "terms/matrix_multiply.hpp"
#include "terms/three_body_combination.hpp"
#include "terms/three_body_scratch.hpp"
#include "terms/three_body_triples.hpp"

using lanes::Lanes;
using lanes::load;
using lanes::store;

namespace {

using tavo::declared_bounds;

// No value of the scratch survives into a later build: the products overwrite every
// element of tmp_c and dtmp_c and each triple sets cn for every nucleus before reading it.
const tavo::ScratchArray kScratch[] = {
    {tavo::storage_of<&tavo::Graph::tmp_c>,
     [](const tavo::ShapeSizes& s) {
       return declared_bounds({{1, s.nelec}, {1, s.nnuc}, {0, s.ncord}, {0, s.ncord - 1}});
     }},
    {tavo::storage_of<&tavo::Graph::dtmp_c>,
     [](const tavo::ShapeSizes& s) {
       return declared_bounds({{1, 4}, {1, s.nelec}, {1, s.nnuc}, {0, s.ncord}, {0, s.ncord - 1}});
     }},
    {tavo::storage_of<&tavo::Graph::cn>,
     [](const tavo::ShapeSizes& s) {
       return declared_bounds({{1, s.nnuc}});
     }},
};

}  // namespace

std::span<const tavo::ScratchArray> tavo::scratch_arrays() { return kScratch; }

bool tavo::shape_scratch(Graph& g, const ScratchArray& scratch) {
  const tavo::StorageBounds wanted = tavo::storage_bounds(scratch.declared_bounds(tavo::current_shape_sizes(g)));
  const std::span<const tavo::Bound> bounds = wanted.span();
  tavo::ArrayStorage& storage = scratch.storage(g);
  if (storage.extents_equal(bounds)) return true;
  if (storage.has_storage()) storage.release();
  for (const tavo::Bound& b : bounds)
    if (b.extent() <= 0) return false;
  // Scratch is not an entity and has no failure lines; not getting it stops the run.
  if (g.storage_faults.fail_allocation_of == storage.name() || storage.allocate(bounds) != 0) throw std::bad_alloc();
  return true;
}

double terms::combine_triple_nucleus(tavo::Graph& g, tavo::ExponentTriple t, std::int32_t a, double cn_a,
                                     double* f) {
  const std::int32_t l = t.l;
  const std::int32_t k = t.k;
  const std::int32_t m = t.m;
  const std::int32_t nelec = g.nelec;
  // The columns of this (triple, nucleus), each contiguous over the electrons i (and over
  // the rows x of the four-row arrays).
  const double* tmp_c_m = g.tmp_c.at(1, a, m, k);
  const double* tmp_c_ml = g.tmp_c.at(1, a, m + l, k);
  const double* dtmp_c_m = g.dtmp_c.at(1, 1, a, m, k);
  const double* dtmp_c_ml = g.dtmp_c.at(1, 1, a, m + l, k);
  const double* n_m = g.rescale_een_n.at(1, a, m);
  const double* n_ml = g.rescale_een_n.at(1, a, m + l);
  const double* dn_m = g.rescale_een_n_deriv_e.at(1, 1, a, m);
  const double* dn_ml = g.rescale_een_n_deriv_e.at(1, 1, a, m + l);

  double accu = 0.0;
  for (std::int32_t i = 0; i < nelec; ++i) accu = accu + tmp_c_ml[i] * n_m[i];

  // The four rows x of electron i side by side, each with its own product-rule sum, then
  // the cross terms of the Laplacian added to row 4 in the order x = 1, 2, 3.
  for (std::int32_t i = 0; i < nelec; ++i) {
    const Lanes row = cn_a * (tmp_c_m[i] * load<Lanes>(dn_ml + 4 * i) + n_ml[i] * load<Lanes>(dtmp_c_m + 4 * i) +
                              n_m[i] * load<Lanes>(dtmp_c_ml + 4 * i) + tmp_c_ml[i] * load<Lanes>(dn_m + 4 * i));
    store<Lanes>(f + 4 * i, load<Lanes>(f + 4 * i) + row);
  }

  for (std::int32_t i = 0; i < nelec; ++i) {
    const Lanes products = load<Lanes>(dtmp_c_m + 4 * i) * load<Lanes>(dn_ml + 4 * i) +
                           load<Lanes>(dtmp_c_ml + 4 * i) * load<Lanes>(dn_m + 4 * i);
    const double cross = ((0.0 + products[0]) + products[1]) + products[2];
    f[4 * i + 3] = f[4 * i + 3] + 2.0 * cn_a * cross;
  }
  return accu;
}

void tavo::Graph::bld_factor_een_blas() {
  factor_een_blas = 0.0;
  factor_een_deriv_e_blas.fill(0.0);

  const bool products_have_storage = tavo::shape_scratch(*this, kScratch[0]) && tavo::shape_scratch(*this, kScratch[1]);
  const bool nuclei_have_storage = tavo::shape_scratch(*this, kScratch[2]);

  // First sweep: tmp_c(:,:,:,k) = E_k N. Second sweep: dtmp_c(:,:,:,:,k) = (grad E_k, lap E_k) N,
  // the 4 nelec rows (x,i) of rescale_een_e_deriv_e(:,:,:,k) as one matrix. With ncord < 1
  // neither sweep makes a call; with any other empty extent there is nothing to multiply.
  if (products_have_storage) {
    const std::int32_t columns = nnuc * (ncord + 1);
    for (std::int32_t k = 0; k <= ncord - 1; ++k)
      tavo::matrix_multiply('N', 'N', nelec, columns, nelec, 1.0, rescale_een_e.at(1, 1, k),
                            rescale_een_e.leading_dimension(), rescale_een_n.at(1, 1, 0),
                            rescale_een_n.leading_dimension(), 0.0, tmp_c.at(1, 1, 0, k), nelec);
    for (std::int32_t k = 0; k <= ncord - 1; ++k)
      tavo::matrix_multiply('N', 'N', 4 * nelec, columns, nelec, 1.0, rescale_een_e_deriv_e.at(1, 1, 1, k),
                            4 * rescale_een_e_deriv_e.extent(1), rescale_een_n.at(1, 1, 0),
                            rescale_een_n.leading_dimension(), 0.0, dtmp_c.at(1, 1, 1, 0, k), 4 * nelec);
  }
  een_products_current = true;

  if (ncord < 2 || !products_have_storage || !nuclei_have_storage) return;

  double* f = factor_een_deriv_e_blas.at(1, 1);
  tavo::for_each_summation_triple(ncord, [this, f](tavo::ExponentTriple t) {
    for (std::int32_t a = 1; a <= nnuc; ++a) cn(a) = cord_vect_lkp(t.l, t.k, t.p, typenuc_arr(a));
    for (std::int32_t a = 1; a <= nnuc; ++a) {
      const double cn_a = cn(a);
      const double accu = terms::combine_triple_nucleus(*this, t, a, cn_a, f);
      factor_een_blas = factor_een_blas + accu * cn_a;
    }
  });
}
