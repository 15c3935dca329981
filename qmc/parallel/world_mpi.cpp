// The ranks of a program built with MPI: MPI_COMM_WORLD when an MPI launcher started it.
// The only file of the client that includes <mpi.h>.

#include <mpi.h>

#include <cstdio>
#include <numeric>

#include "qmc/parallel/serial_ranks.hpp"
#include "qmc/parallel/world.hpp"

namespace qmc {

const bool kBuiltWithMpi = true;

namespace {

class MpiRanks final : public Ranks {
 public:
  MpiRanks(int& argc, char**& argv) {
    // Only the thread that set MPI up calls it: the walkers' threads never communicate.
    int provided = 0;
    MPI_Init_thread(&argc, &argv, MPI_THREAD_FUNNELED, &provided);
    MPI_Comm_rank(MPI_COMM_WORLD, &rank_);
    MPI_Comm_size(MPI_COMM_WORLD, &size_);
    MPI_Comm node;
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

  void broadcast(std::string& text, int root) const override {
    unsigned long long length = text.size();
    MPI_Bcast(&length, 1, MPI_UNSIGNED_LONG_LONG, root, MPI_COMM_WORLD);
    text.resize(length);
    MPI_Bcast(text.data(), static_cast<int>(length), MPI_CHAR, root, MPI_COMM_WORLD);
  }

  [[noreturn]] void abort(int status) const override {
    std::fflush(stdout);
    std::fflush(stderr);
    MPI_Abort(MPI_COMM_WORLD, status);
    std::_Exit(status);  // MPI_Abort does not return; the compiler cannot know it
  }

 protected:
  std::vector<double> gather_counts(std::span<const double> mine, const std::vector<int>& counts) const override {
    std::vector<int> offsets(counts.size(), 0);
    std::exclusive_scan(counts.begin(), counts.end(), offsets.begin(), 0);
    std::vector<double> all(static_cast<std::size_t>(offsets.back() + counts.back()));
    MPI_Allgatherv(mine.data(), static_cast<int>(mine.size()), MPI_DOUBLE, all.data(), counts.data(),
                   offsets.data(), MPI_DOUBLE, MPI_COMM_WORLD);
    return all;
  }

 private:
  int rank_ = 0, size_ = 1, node_size_ = 1;
};

}  // namespace

std::unique_ptr<Ranks> join_ranks(int& argc, char**& argv) {
  if (launched_processes() == 0) return std::make_unique<SerialRanks>();
  return std::make_unique<MpiRanks>(argc, argv);
}

}  // namespace qmc
