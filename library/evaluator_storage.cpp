/*
 * Prices an evaluator by passing one fixed list of requested entities to the storage estimate,
 * then refuses a system whose total exceeds the memory available.
 */
#include "library/evaluator_storage.hpp"

#include <string>

#include "library/errors.hpp"
#include "system/storage_need.hpp"

namespace jastrow::detail {
namespace {

using tavo::Provider;

// An entity evaluated but neither listed here nor a dependency of one listed would be left out of
// the estimate.
constexpr Provider kRequests[] = {Provider::jastrow_full, Provider::factor_ee_deriv_e, Provider::factor_en_deriv_e,
                                  Provider::factor_een_blas, Provider::factor_een_deriv_e_ref};

}  // namespace

// The span views a static array, so callers may keep it.
std::span<const Provider> evaluator_requests() { return kRequests; }

double evaluator_storage_bytes(const tavo::SystemDescription& system) {
  return tavo::storage_need(system, evaluator_requests()).bytes;
}

void check_evaluator_fits(const tavo::SystemDescription& system, std::optional<double> available) {
  const double needed = evaluator_storage_bytes(system);
  // An exact fit passes; an unknown amount refuses nothing.
  if (available && needed > *available)
    throw input_error("evaluator",
                      "an evaluator whose storage fits in the available memory (" + tavo::bytes_text(*available) + ")",
                      tavo::sizes_text(system) + ", whose evaluator needs " + tavo::bytes_text(needed));
}

}  // namespace jastrow::detail
