// The ranks of a program built with MPI: MPI_COMM_WORLD when an MPI launcher started it.
// The only file of the client that includes <mpi.h>.

#include <mpi.h>

#include <climits>
#include <cstdio>
#include <numeric>
#include <stdexcept>
#include <string>

#include "qmc/parallel/serial_ranks.hpp"
#include "qmc/parallel/world.hpp"

namespace qmc {

// world_serial.cpp defines this constant as false and has its own join_ranks, so a program links
// one of the two files.
const bool kBuiltWithMpi = true;

namespace {

// The object's lifetime is MPI's: the constructor starts it and the destructor finalises it. MPI
// cannot be started again after that, so a process makes one such object. Copies are deleted
// because a second destructor would finalise twice.
class MpiRanks final : public Ranks {
 public:
  MpiRanks(int& argc, char**& argv) {
    // Only the thread that set MPI up calls it: the walkers' threads never communicate.
    int provided = 0;
    MPI_Init_thread(&argc, &argv, MPI_THREAD_FUNNELED, &provided);
    MPI_Comm_rank(MPI_COMM_WORLD, &rank_);
    MPI_Comm_size(MPI_COMM_WORLD, &size_);
    MPI_Comm node;
    // The ranks that share memory form a temporary communicator, freed once its size is read. With
    // 8 ranks on two machines of 4, each rank gets node_size_ = 4.
    MPI_Comm_split_type(MPI_COMM_WORLD, MPI_COMM_TYPE_SHARED, rank_, MPI_INFO_NULL, &node);
    MPI_Comm_size(node, &node_size_);
    MPI_Comm_free(&node);
  }
  ~MpiRanks() override { MPI_Finalize(); }
  MpiRanks(const MpiRanks&) = delete;
  MpiRanks& operator=(const MpiRanks&) = delete;

  int rank() const override { return rank_; }
  int size() const override { return size_; }
  int node_size() const override { return node_size_; }

  std::vector<int> gather_each(int value) const override {
    std::vector<int> all(static_cast<std::size_t>(size_));
    MPI_Allgather(&value, 1, MPI_INT, all.data(), 1, MPI_INT, MPI_COMM_WORLD);
    return all;
  }

  void barrier() const override { MPI_Barrier(MPI_COMM_WORLD); }

  std::vector<std::vector<std::byte>> exchange(std::span<const Parcel> outgoing,
                                               std::span<const int> sources) const override {
    const auto start = std::chrono::steady_clock::now();
    constexpr int kTag = 26;
    std::vector<MPI_Request> sends(outgoing.size());
    // The sends are posted without waiting, before the receives: with blocking sends, two ranks
    // holding parcels for each other could both wait forever. The caller's bytes must stay
    // unchanged until MPI_Waitall returns.
    for (std::size_t k = 0; k < outgoing.size(); ++k) {
      if (outgoing[k].bytes.size() > static_cast<std::size_t>(INT_MAX))
        throw std::length_error("a parcel of " + std::to_string(outgoing[k].bytes.size()) +
                                " bytes to rank " + std::to_string(outgoing[k].rank) + ", more than one message holds");
      MPI_Isend(outgoing[k].bytes.data(), static_cast<int>(outgoing[k].bytes.size()), MPI_BYTE, outgoing[k].rank,
                kTag, MPI_COMM_WORLD, &sends[k]);
    }
    // Each parcel's length is learned from its message before it is received.
    std::vector<std::vector<std::byte>> received(sources.size());
    // received[k] comes from sources[k], whatever order the messages arrive in. A listed source
    // must send a parcel, if only an empty one, or MPI_Probe waits forever.
    for (std::size_t k = 0; k < sources.size(); ++k) {
      MPI_Status status;
      MPI_Probe(sources[k], kTag, MPI_COMM_WORLD, &status);
      int length = 0;
      MPI_Get_count(&status, MPI_BYTE, &length);
      received[k].resize(static_cast<std::size_t>(length));
      MPI_Recv(received[k].data(), length, MPI_BYTE, sources[k], kTag, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
    }
    MPI_Waitall(static_cast<int>(sends.size()), sends.data(), MPI_STATUSES_IGNORE);
    count_communication(start);
    return received;
  }

  void broadcast(std::string& text, int root) const override {
    unsigned long long length = text.size();
    // The length travels first because the other ranks need room for the text before the second
    // broadcast. On the root the resize changes nothing.
    MPI_Bcast(&length, 1, MPI_UNSIGNED_LONG_LONG, root, MPI_COMM_WORLD);
    text.resize(length);
    MPI_Bcast(text.data(), static_cast<int>(length), MPI_CHAR, root, MPI_COMM_WORLD);
  }

  [[noreturn]] void abort(int status) const override {
    // Neither MPI_Abort nor _Exit has to flush the C streams, so the last messages could be lost
    // without this.
    std::fflush(stdout);
    std::fflush(stderr);
    MPI_Abort(MPI_COMM_WORLD, status);
    std::_Exit(status);  // MPI_Abort does not return; the compiler cannot know it
  }

 protected:
  std::vector<double> gather_counts(std::span<const double> mine, const std::vector<int>& counts) const override {
    std::vector<int> offsets(counts.size(), 0);
    // Counts {3, 1, 2} give offsets {0, 3, 4}; the last offset plus the last count is the total,
    // 6.
    std::exclusive_scan(counts.begin(), counts.end(), offsets.begin(), 0);
    std::vector<double> all(static_cast<std::size_t>(offsets.back() + counts.back()));
    MPI_Allgatherv(mine.data(), static_cast<int>(mine.size()), MPI_DOUBLE, all.data(), counts.data(),
                   offsets.data(), MPI_DOUBLE, MPI_COMM_WORLD);
    return all;
  }

  std::vector<std::int64_t> sum_each(std::span<const std::int64_t> mine) const override {
    std::vector<std::int64_t> sum(mine.size());
    MPI_Allreduce(mine.data(), sum.data(), static_cast<int>(mine.size()), MPI_INT64_T, MPI_SUM, MPI_COMM_WORLD);
    return sum;
  }

 private:
  int rank_ = 0, size_ = 1, node_size_ = 1;
};

}  // namespace

std::unique_ptr<Ranks> join_ranks(int& argc, char**& argv) {
  // Without a launcher MPI is not started at all. A launcher with a single process still takes the
  // MPI path.
  if (launched_processes() == 0) return std::make_unique<SerialRanks>();
  return std::make_unique<MpiRanks>(argc, argv);
}

}  // namespace qmc
