// The library: what its C++ face costs on top of the entity core for one full evaluation
// and its C interface (new positions for every electron, the terms, J, exp J, the gradient and the Laplacian of
// J), the copy of an evaluator's state into another (what a branching walk does instead of
// that evaluation) and the same state as bytes written and read (what a walker that moves
// to another rank carries), and evaluations per second with one evaluator per thread at 1, 2, 4, 8
// threads and all cores.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "bench/generated_system.hpp"
#include "bench/registration.hpp"
#include "entities/protocol.hpp"
#include "entities/state.hpp"
#include "entities/touches.hpp"
#include "jastrow.h"
#include "jastrow/jastrow.hpp"
#include "system/positions.hpp"

namespace bench {
namespace {

/// The positions of a generated system, moved by a small step back and forth.
struct Walk {
  explicit Walk(std::vector<double> start) : positions(std::move(start)) {}
  const std::vector<double>& next() {
    positions[0] += step;
    step = -step;
    return positions;
  }
  std::vector<double> positions;
  double step = 1e-3;
};

/// The evaluation the face makes, written on the graph directly: the internal path.
void internal_path(benchmark::State& state) {
  GeneratedSystem system(static_cast<std::int32_t>(state.range(0)));
  tavo::Graph& g = system.graph();
  const jastrow::SystemFiles files = jastrow::read_system(system.directory().string(), kDescriptionFile);
  Walk walk(files.positions);
  std::vector<double> gradient(3 * files.positions.size() / 3), laplacian(files.positions.size() / 3);
  tavo::request(g, tavo::Provider::elec_coord);
  for (auto _ : state) {
    const std::vector<double>& positions = walk.next();
    tavo::write_positions(g.elec_coord, positions);
    tavo::touch_elec_coord(g);
    tavo::request(g, tavo::Provider::jastrow_full);
    tavo::request(g, tavo::Provider::factor_ee_deriv_e);
    tavo::request(g, tavo::Provider::factor_en_deriv_e);
    tavo::request(g, tavo::Provider::factor_een_blas);
    for (std::int32_t i = 1; i <= g.nelec; ++i) {
      const auto row = static_cast<std::size_t>(i - 1);
      for (std::int32_t x = 1; x <= 3; ++x)
        gradient[3 * row + (x - 1)] =
            (g.factor_ee_deriv_e(x, i) + g.factor_en_deriv_e(x, i)) + g.factor_een_deriv_e_blas(x, i);
      laplacian[row] = (g.factor_ee_deriv_e(4, i) + g.factor_en_deriv_e(4, i)) + g.factor_een_deriv_e_blas(4, i);
    }
    benchmark::DoNotOptimize(g.jastrow_full);
    benchmark::DoNotOptimize(laplacian.data());
  }
}

/// The same through jastrow::Evaluator, into the caller's storage.
void cpp_face(benchmark::State& state) {
  GeneratedSystem system(static_cast<std::int32_t>(state.range(0)));
  const jastrow::SystemFiles files = jastrow::read_system(system.directory().string(), kDescriptionFile);
  jastrow::Evaluator evaluator(files.system);
  Walk walk(files.positions);
  std::vector<double> gradient(files.positions.size()), laplacian(files.positions.size() / 3);
  for (auto _ : state) {
    evaluator.set_positions(walk.next());
    benchmark::DoNotOptimize(evaluator.evaluate(gradient, laplacian));
  }
}

/// An evaluator set at `positions`, evaluated, and each electron moved by `shift` and
/// accepted in turn: its electron-pair tables released, as a walk leaves them.
void walk_every_electron(jastrow::Evaluator& e, const std::vector<double>& positions, double shift) {
  e.set_positions(positions);
  e.evaluate();
  for (std::int32_t i = 0; i < e.electrons(); ++i) {
    const auto at = 3 * static_cast<std::size_t>(i);
    const double r[3] = {positions[at] + shift, positions[at + 1], positions[at + 2] - shift};
    e.ratio_gradient(i, r);
    e.accept();
  }
}

/// An evaluator's state after accepted moves (its electron-pair tables released, as a walk
/// leaves them) copied into another that stood elsewhere in the same state's shapes.
void cpp_copy(benchmark::State& state) {
  GeneratedSystem system(static_cast<std::int32_t>(state.range(0)));
  const jastrow::SystemFiles files = jastrow::read_system(system.directory().string(), kDescriptionFile);
  jastrow::Evaluator parent(files.system), child(files.system);
  walk_every_electron(parent, files.positions, 0.01);
  walk_every_electron(child, files.positions, -0.02);
  for (auto _ : state) {
    child.copy_from(parent);
    benchmark::ClobberMemory();
  }
}

/// The walked evaluator's state as bytes, what a walker that moves to another rank sends:
/// appended into a buffer that has held it before, and read into an evaluator of a
/// separately made System that stood elsewhere in the same shapes. "bytes" is the state's size.
void walked_state(benchmark::State& state, bool read) {
  GeneratedSystem system(static_cast<std::int32_t>(state.range(0)));
  const jastrow::SystemFiles files = jastrow::read_system(system.directory().string(), kDescriptionFile);
  const jastrow::SystemFiles reader_files = jastrow::read_system(system.directory().string(), kDescriptionFile);
  jastrow::Evaluator walker(files.system), reader(reader_files.system);
  walk_every_electron(walker, files.positions, 0.01);
  walk_every_electron(reader, files.positions, -0.02);
  std::vector<std::byte> bytes;
  walker.append_state(bytes);
  for (auto _ : state) {
    if (read) {
      benchmark::DoNotOptimize(reader.read_state(bytes));
    } else {
      bytes.clear();
      walker.append_state(bytes);
      benchmark::DoNotOptimize(bytes.data());
    }
    benchmark::ClobberMemory();
  }
  state.counters["bytes"] = static_cast<double>(bytes.size());
}
void append_state(benchmark::State& state) { walked_state(state, false); }
void read_state(benchmark::State& state) { walked_state(state, true); }

/// The same through the C interface.
void c_interface(benchmark::State& state) {
  GeneratedSystem system(static_cast<std::int32_t>(state.range(0)));
  jastrow_system* handle = nullptr;
  jastrow_evaluator* evaluator = nullptr;
  if (jastrow_system_read(system.directory().c_str(), kDescriptionFile, &handle) != JASTROW_OK ||
      jastrow_evaluator_create(handle, &evaluator) != JASTROW_OK) {
    state.SkipWithError(jastrow_errmsg());
    return;
  }
  std::vector<double> start(3 * static_cast<std::size_t>(system.nelec()));
  jastrow_system_file_positions(handle, start.data(), start.size());
  Walk walk(start);
  std::vector<double> gradient(start.size()), laplacian(start.size() / 3);
  jastrow_terms terms;
  for (auto _ : state) {
    const std::vector<double>& positions = walk.next();
    jastrow_evaluator_set_positions(evaluator, positions.data(), positions.size());
    jastrow_evaluator_evaluate(evaluator, &terms, gradient.data(), gradient.size(), laplacian.data(), laplacian.size());
    benchmark::DoNotOptimize(terms);
  }
  jastrow_evaluator_free(evaluator);
  jastrow_system_free(handle);
}

/// One evaluator per thread, each on a system of its own: evaluations per second.
void evaluators_on_threads(benchmark::State& state) {
  const auto nelec = static_cast<std::int32_t>(state.range(0));
  std::unique_ptr<jastrow::Evaluator> evaluator;
  std::unique_ptr<Walk> walk;
  {
    // The generated system's directory is made the working directory while it is set up,
    // so the threads read their systems one at a time.
    static std::mutex setting_up;
    const std::lock_guard<std::mutex> lock(setting_up);
    GeneratedSystem system(nelec);
    const jastrow::SystemFiles files = jastrow::read_system(system.directory().string(), kDescriptionFile);
    evaluator = std::make_unique<jastrow::Evaluator>(files.system);
    walk = std::make_unique<Walk>(files.positions);
  }
  std::vector<double> gradient(3 * static_cast<std::size_t>(nelec)), laplacian(static_cast<std::size_t>(nelec));
  for (auto _ : state) {
    evaluator->set_positions(walk->next());
    benchmark::DoNotOptimize(evaluator->evaluate(gradient, laplacian));
  }
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

void register_library(const Options& options) {
  benchmark::RegisterBenchmark("Interface/internal", internal_path)
      ->Arg(10)
      ->ArgName("nelec")
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("Interface/cpp", cpp_face)->Arg(10)->ArgName("nelec")->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("Interface/c", c_interface)->Arg(10)->ArgName("nelec")->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("Interface/copy", cpp_copy)
      ->Arg(10)
      ->Arg(100)
      ->ArgName("nelec")
      ->Unit(benchmark::kMicrosecond);
  for (auto* b : {benchmark::RegisterBenchmark("Interface/append_state", append_state),
                  benchmark::RegisterBenchmark("Interface/read_state", read_state)})
    b->Arg(4)->Arg(10)->Arg(80)->ArgName("nelec")->Unit(benchmark::kMicrosecond);
  const int cores = static_cast<int>(std::thread::hardware_concurrency());
  std::vector<int> thread_counts{1, 2, 4, 8};
  if (cores > 8) thread_counts.push_back(cores);
  if (options.smoke) thread_counts = {1, 2};
  for (const std::int32_t nelec : {10, 100}) {
    auto* b = benchmark::RegisterBenchmark("EvaluatorsOnThreads", evaluators_on_threads);
    b->Arg(nelec)->ArgName("nelec")->Unit(benchmark::kMicrosecond)->UseRealTime();
    for (const int threads : thread_counts)
      if (threads <= cores || threads <= 2) b->Threads(threads);
  }
}

}  // namespace bench
