// The C++ side of bench/python_overhead.py: the time of one full evaluation through the
// library's face, set_positions then evaluate, as the Python module makes it, on a system
// read from a directory. Prints one line per way of calling, "NAME NANOSECONDS" (the median
// over the rounds of the time per call).
//
//   evaluator_call_timing DIRECTORY [DESCRIPTION [CALLS [ROUNDS]]]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "jastrow/jastrow.hpp"

namespace {

/// The median over `rounds` of the time per call of `calls` calls of `call`, in ns.
template <class Call>
double median_ns_per_call(int calls, int rounds, Call&& call) {
  std::vector<double> times;
  for (int round = 0; round < rounds; ++round) {
    const auto start = std::chrono::steady_clock::now();
    for (int n = 0; n < calls; ++n) call();
    const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
    times.push_back(elapsed.count() / calls);
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 5) {
    std::fprintf(stderr, "usage: evaluator_call_timing DIRECTORY [DESCRIPTION [CALLS [ROUNDS]]]\n");
    return 2;
  }
  try {
    const jastrow::SystemFiles files = jastrow::read_system(argv[1], argc > 2 ? argv[2] : "");
    const int calls = argc > 3 ? std::atoi(argv[3]) : 20000;
    const int rounds = argc > 4 ? std::atoi(argv[4]) : 7;
    jastrow::Evaluator evaluator(files.system);
    const std::size_t electrons = static_cast<std::size_t>(files.system.electrons());
    std::vector<double> gradient(3 * electrons), laplacian(electrons);
    double sink = 0;
    evaluator.set_positions(files.positions);
    evaluator.evaluate();
    std::printf("electrons %zu\n", electrons);
    std::printf("set_positions+evaluate(vectors) %.1f\n", median_ns_per_call(calls, rounds, [&] {
                  evaluator.set_positions(files.positions);
                  sink += evaluator.evaluate().total;
                }));
    std::printf("set_positions+evaluate(spans) %.1f\n", median_ns_per_call(calls, rounds, [&] {
                  evaluator.set_positions(files.positions);
                  sink += evaluator.evaluate(gradient, laplacian).total;
                }));
    return sink == 0 ? 1 : 0;
  } catch (const jastrow::Error& error) {
    std::fprintf(stderr, "evaluator_call_timing: %s\n", error.what());
    return 1;
  }
}
