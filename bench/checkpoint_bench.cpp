// The checkpoints of jastrow-vmc: the size of the file and the time of a write (the whole
// write: HDF5 into the temporary file, its flush to the disk, the rename and the folder's
// flush) and of a read, against the walkers, for water's 10 electrons after 100 blocks,
// and what a write costs as a fraction of the run at the default interval.
//
//   checkpoint_bench [--smoke] [FOLDER]     FOLDER: where the files go (default: .)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "qmc/checkpoint/checkpoint_file.hpp"
#include "qmc/checkpoint/checkpoint_schedule.hpp"

namespace {

qmc::Checkpoint water_checkpoint(std::int32_t walkers) {
  constexpr std::int32_t kElectrons = 10, kBlocks = 100;
  qmc::Checkpoint c;
  c.inputs = {"0123456789abcdef", "fedcba9876543210", ""};
  qmc::SamplerState& s = c.sampling.emplace();
  s.blocks_done = kBlocks;
  s.step = 0.07;
  s.walkers = walkers;
  s.electrons = kElectrons;
  for (std::int64_t k = 0; k < std::int64_t{walkers} * kElectrons * 3; ++k)
    s.positions.push_back(0.001 * static_cast<double>(k % 2001) - 1.0);
  for (std::int32_t w = 0; w < walkers; ++w)
    s.streams.push_back({{static_cast<std::uint64_t>(1000 + w), 0, 0, 0}, w % 4, w % 2 == 0, 0.5});
  s.block_energies.assign(kBlocks, -76.1);
  s.samples = std::int64_t{walkers} * kBlocks * 50;
  return c;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  bool smoke = false;
  std::filesystem::path folder = ".";
  for (int k = 1; k < argc; ++k) {
    if (std::string_view(argv[k]) == "--smoke")
      smoke = true;
    else
      folder = argv[k];
  }
  const std::vector<std::int32_t> sizes = smoke ? std::vector<std::int32_t>{60} : std::vector<std::int32_t>{60, 600, 6000};
  const int repetitions = smoke ? 3 : 11;
  const std::string path = (folder / "checkpoint-bench.h5").string();
  std::printf("checkpoints of water (10 electrons, 100 blocks done), median of %d writes and reads\n", repetitions);
  std::printf("%8s %12s %10s %10s %22s\n", "walkers", "bytes", "write ms", "read ms", "write / 300 s interval");
  for (const std::int32_t walkers : sizes) {
    const qmc::Checkpoint c = water_checkpoint(walkers);
    std::vector<double> writes, reads;
    for (int r = 0; r < repetitions; ++r) {
      auto t0 = std::chrono::steady_clock::now();
      qmc::write_checkpoint(path, c);
      auto t1 = std::chrono::steady_clock::now();
      const qmc::Checkpoint back = qmc::read_checkpoint(path);
      auto t2 = std::chrono::steady_clock::now();
      writes.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
      reads.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
      if (back.sampling->positions != c.sampling->positions) {
        std::fprintf(stderr, "checkpoint_bench: the positions read back differ\n");
        return 1;
      }
    }
    const double write = median(writes);
    std::printf("%8d %12ju %10.2f %10.2f %21.1e\n", walkers, static_cast<std::uintmax_t>(std::filesystem::file_size(path)),
                write, median(reads), write / (1000 * qmc::kCheckpointSeconds));
  }
  std::filesystem::remove(path);
  return 0;
}
