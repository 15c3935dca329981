// The checkpoint file of a build without HDF5: the run description and the options that
// ask for checkpoints are refused before a run starts (qmc/checkpoint/checkpoints_built.hpp),
// so these are never reached.

#include <stdexcept>

#include "qmc/checkpoint/checkpoint_file.hpp"
#include "qmc/checkpoint/checkpoints_built.hpp"

namespace qmc {

void write_checkpoint(const std::string&, const Checkpoint&, const std::function<void()>&) {
  throw std::logic_error(std::string("checkpoints need ") + kCheckpointsMissing);
}

Checkpoint read_checkpoint(const std::string&) {
  throw std::logic_error(std::string("checkpoints need ") + kCheckpointsMissing);
}

}  // namespace qmc
