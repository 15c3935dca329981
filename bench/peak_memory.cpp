// Peak memory of one evaluation at a given size against the sum of the entity arrays'
// sizes: "peak_memory NELEC" generates the system, makes the requests of jastrow once and
// prints one JSON object. The peak is the growth of the process's resident high-water mark
// (VmHWM) over its resident size just before the first request.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "bench/generated_system.hpp"
#include "bench/operation_counts.hpp"
#include "bench/process_memory.hpp"
#include "entities/floating_point_mode.hpp"
#include "entities/protocol.hpp"
#include "entities/registry.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: peak_memory NELEC\n");
    return 2;
  }
  const int nelec = std::atoi(argv[1]);
  if (nelec < 2) {
    std::fprintf(stderr, "peak_memory: NELEC must be at least 2\n");
    return 2;
  }
  tavo::set_flush_to_zero_mode();
  bench::GeneratedSystem system(nelec);
  const double resident_before = bench::status_bytes("VmRSS:");
  tavo::Graph& g = system.graph();
  for (tavo::Provider p : bench::jastrow_requests()) tavo::request(g, p);
  const double high_water = bench::status_bytes("VmHWM:");

  double entity_bytes = 0;
  for (const tavo::ProviderInfo& provider : tavo::registry())
    for (const tavo::ArrayEntity& array : provider.arrays) {
      const tavo::ArrayStorage& storage = array.storage(g);
      entity_bytes += static_cast<double>(storage.size() * storage.element_size());
    }
  std::printf("{\"nelec\": %d, \"peak_bytes\": %.0f, \"entity_bytes\": %.0f, \"ratio\": %.4f}\n", nelec,
              high_water - resident_before, entity_bytes, (high_water - resident_before) / entity_bytes);
  return 0;
}
