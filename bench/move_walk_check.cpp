// The long walk of one-electron moves, run in the release build by the benchmark script:
// 100 000 proposals at 100 electrons (about half of them accepted, a Metropolis walk for
// exp(2 J) times a Gaussian that keeps the electrons near the nuclei), then every term and
// every electron's derivatives against a full evaluation at the final positions, to 1e-12
// of the largest entry of each electron's row. The test suite walks a tenth of this in its
// debug build. Exit status 0 when everything agrees, 1 otherwise, with one line per
// disagreement.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>

#include "bench/generated_system.hpp"
#include "entities/floating_point_mode.hpp"
#include "entities/protocol.hpp"
#include "entities/state.hpp"
#include "entities/touches.hpp"
#include "terms/one_electron_move.hpp"

namespace {

using tavo::Provider;

constexpr double kRounding = 1e-12;
constexpr Provider kEverything[] = {Provider::jastrow_full, Provider::factor_ee_deriv_e, Provider::factor_en_deriv_e,
                                    Provider::factor_een_blas, Provider::factor_een_deriv_e_ref};

void request_everything(tavo::Graph& g) {
  for (Provider p : kEverything) tavo::request(g, p);
}

int disagreements = 0;

void check(const char* what, int electron, double error) {
  if (error <= kRounding) return;
  ++disagreements;
  std::printf("move_walk_check: %s of electron %d differs by %.3g relative\n", what, electron, error);
}

double relative(double actual, double expected) {
  return actual == expected ? 0.0 : std::abs(actual - expected) / std::max(std::abs(expected), 1e-300);
}

void check_rows(const char* what, const tavo::Array<double, 2>& actual, const tavo::Array<double, 2>& expected) {
  for (std::int32_t i = 1; i <= expected.extent(1); ++i) {
    double largest = 0, difference = 0;
    for (std::int32_t x = 1; x <= 4; ++x) {
      largest = std::max(largest, std::abs(expected(x, i)));
      difference = std::max(difference, std::abs(actual(x, i) - expected(x, i)));
    }
    check(what, i, difference == 0 ? 0 : difference / std::max(largest, 1e-300));
  }
}

}  // namespace

int main() {
  tavo::set_flush_to_zero_mode();
  constexpr std::int32_t nelec = 100;
  constexpr int steps = 100000;
  bench::GeneratedSystem walked(nelec);
  tavo::Graph& g = walked.graph();
  request_everything(g);

  std::mt19937_64 generator(2024);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  int accepted = 0;
  for (int step = 0; step < steps; ++step) {
    const auto i = static_cast<std::int32_t>(unit(generator) * nelec) % nelec + 1;
    double r[3];
    double old_square = 0, new_square = 0;
    for (int x = 0; x < 3; ++x) {
      const double now = g.elec_coord(i, x + 1);
      r[x] = now + 3.5 * (2 * unit(generator) - 1);
      old_square += now * now;
      new_square += r[x] * r[x];
    }
    tavo::propose_move(g, i, r, step % 3 == 0 ? tavo::MoveParts::ratio_and_derivatives : tavo::MoveParts::ratio);
    const double ratio = tavo::move_ratio(g);
    if (unit(generator) < ratio * ratio * std::exp(-(new_square - old_square) / 8.0)) {
      tavo::accept_move(g);
      ++accepted;
    } else {
      tavo::drop_move(g);
    }
  }
  request_everything(g);

  bench::GeneratedSystem fresh(nelec);
  tavo::Graph& f = fresh.graph();
  tavo::request(f, Provider::elec_coord);
  for (std::int32_t i = 1; i <= nelec; ++i)
    for (std::int32_t x = 1; x <= 3; ++x) f.elec_coord(i, x) = g.elec_coord(i, x);
  tavo::touch_elec_coord(f);
  request_everything(f);

  check("factor_ee", 0, relative(g.factor_ee, f.factor_ee));
  check("factor_en", 0, relative(g.factor_en, f.factor_en));
  check("factor_een", 0, relative(g.factor_een, f.factor_een));
  check("factor_een_blas", 0, relative(g.factor_een_blas, f.factor_een_blas));
  check("J", 0, relative((g.factor_ee + g.factor_en) + g.factor_een, (f.factor_ee + f.factor_en) + f.factor_een));
  check_rows("factor_ee_deriv_e", g.factor_ee_deriv_e, f.factor_ee_deriv_e);
  check_rows("factor_en_deriv_e", g.factor_en_deriv_e, f.factor_en_deriv_e);
  check_rows("factor_een_deriv_e_blas", g.factor_een_deriv_e_blas, f.factor_een_deriv_e_blas);
  check_rows("factor_een_deriv_e_ref", g.factor_een_deriv_e_ref, f.factor_een_deriv_e_ref);
  std::printf("move_walk_check: %d proposals at %d electrons, %.1f%% accepted: %s\n", steps, nelec,
              100.0 * accepted / steps, disagreements == 0 ? "every term and derivative agrees" : "DISAGREES");
  return disagreements == 0 ? 0 : 1;
}
