// Memory of evaluators as a walk holds them: "evaluator_memory NELEC [EVALUATORS]" makes
// EVALUATORS (default 1) evaluators of the two-nuclei system of NELEC electrons, each given
// the positions, evaluated, walked over one sweep of one-electron moves (a proposal with
// the gradient, then its acceptance, for every electron) and evaluated again, and prints
// one JSON object: per evaluator, the growth of the resident high-water mark (VmHWM, the
// peak) and of the resident size after the walk (VmRSS, what it holds between steps), both
// over the resident size before the first evaluator was made.

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/generated_system.hpp"
#include "bench/process_memory.hpp"
#include "jastrow/jastrow.hpp"

namespace {

/// One sweep: every electron in turn proposed at a small step and accepted.
void sweep(jastrow::Evaluator& evaluator, const std::vector<double>& positions) {
  for (std::int32_t i = 0; i < evaluator.electrons(); ++i) {
    const auto at = 3 * static_cast<std::size_t>(i);
    const std::array<double, 3> r{positions[at] + 0.01, positions[at + 1] - 0.01, positions[at + 2] + 0.005};
    evaluator.ratio_gradient(i, r);
    evaluator.accept();
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: evaluator_memory NELEC [EVALUATORS]\n");
    return 2;
  }
  const int nelec = std::atoi(argv[1]);
  const int count = argc == 3 ? std::atoi(argv[2]) : 1;
  if (nelec < 2 || count < 1) {
    std::fprintf(stderr, "evaluator_memory: NELEC must be at least 2 and EVALUATORS at least 1\n");
    return 2;
  }
  const bench::GeneratedSystem generated(nelec);
  const jastrow::SystemFiles files =
      jastrow::read_system(generated.directory().string(), bench::kDescriptionFile);
  const double resident_before = bench::status_bytes("VmRSS:");
  std::vector<std::unique_ptr<jastrow::Evaluator>> evaluators;
  for (int e = 0; e < count; ++e) {
    evaluators.push_back(std::make_unique<jastrow::Evaluator>(files.system));
    jastrow::Evaluator& evaluator = *evaluators.back();
    evaluator.set_positions(files.positions);
    evaluator.evaluate();
    sweep(evaluator, files.positions);
    evaluator.evaluate();
  }
  const double peak = (bench::status_bytes("VmHWM:") - resident_before) / count;
  const double held = (bench::status_bytes("VmRSS:") - resident_before) / count;
  std::printf("{\"nelec\": %d, \"evaluators\": %d, \"peak_bytes_per_evaluator\": %.0f, "
              "\"held_bytes_per_evaluator\": %.0f}\n",
              nelec, count, peak, held);
  return 0;
}
