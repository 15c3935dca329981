#pragma once
// Whether this build writes and reads checkpoints: they need HDF5, which CMake finds or
// not (qmc/CMakeLists.txt defines QMC_CHECKPOINTS accordingly). Without it, the keys and
// the option that ask for checkpoints are refused with a message that says so.

#ifndef QMC_CHECKPOINTS
#error "QMC_CHECKPOINTS is defined by qmc/CMakeLists.txt (1 with HDF5, 0 without)"
#endif

namespace qmc {

inline constexpr bool kCheckpointsBuilt = QMC_CHECKPOINTS != 0;

/// What a build without HDF5 says it lacks, in the messages that refuse checkpoints.
inline constexpr const char* kCheckpointsMissing = "a jastrow-vmc built with HDF5 (this one was built without it)";

}  // namespace qmc
