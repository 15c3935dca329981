// The rebuild path allocates nothing: after a first evaluation, moving an electron,
// touching elec_coord and requesting again every entity of the evaluation rebuilds them all
// in the storage they already have, the scratch of the matrix-product build included. The
// records of jastrow_full are text and go through the record writer; they are not storage
// and are left out here.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <new>

#include "entities/protocol.hpp"
#include "entities/state.hpp"
#include "entities/touches.hpp"
#include "fixtures.hpp"
#include "tests/counted_allocations.hpp"

namespace {

using tavo::Provider;

class RebuildAllocationTest : public testing_support::CoreTest {};

TEST_F(RebuildAllocationTest, ASamplingStepRebuildsEveryEntityWithoutAllocating) {
  testing_support::InputDirectory directory(testing_support::example_inputs());
  // Everything the jastrow program builds, and the two-body derivatives besides.
  const Provider evaluation[] = {Provider::factor_een_blas,   Provider::factor_een_deriv_e,
                                 Provider::factor_een_deriv_e_ref, Provider::factor_een,
                                 Provider::factor_ee,         Provider::factor_en,
                                 Provider::factor_ee_deriv_e, Provider::factor_en_deriv_e};
  for (Provider p : evaluation) tavo::request(g, p);
  g.trace = nullptr;  // the trace's own records would be counted

  for (int step = 0; step < 3; ++step) {
    g.elec_coord(1, 1) += step % 2 == 0 ? 1e-3 : -1e-3;
    const std::size_t before = counted_allocations::count;
    tavo::touch_elec_coord(g);
    for (Provider p : evaluation) tavo::request(g, p);
    EXPECT_EQ(counted_allocations::count - before, 0u) << "step " << step;
    for (Provider p : evaluation) EXPECT_TRUE(tavo::is_built(g, p));
  }
}

}  // namespace
