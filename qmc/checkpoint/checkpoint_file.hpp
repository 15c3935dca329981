#pragma once
// A checkpoint in an HDF5 file (serial HDF5, written by one process), in HDF5's own groups,
// datasets and attributes:
//
//   /                 format = "jastrow-vmc checkpoint", version = 2, phase ("optimising"
//                     or "sampling"), the inputs' digests (run, orbitals, coefficients) and
//                     the contents' digest
//   /optimisation     at an iteration's start (optimising) or done (sampling after an
//                     optimisation): iteration, have_kept, seconds; parameters, kept (the
//                     mean of the kept iterations' parameters so far), and when done the
//                     coefficients and the kept coefficients' closing sample (first_kept,
//                     last_kept, kept_samples, kept_energy, kept_energy_error,
//                     kept_error_converged); the iterations reported, a dataset per field
//                     (iteration, method, energy, energy_error, error_converged, ...)
//   /sampling         the sampler between two blocks: blocks_done, step, walkers,
//                     electrons, the sums and seconds; positions (walkers x electrons x 3),
//                     the random streams (counter: walkers x 4, next, has_spare, spare) and
//                     block_energies
//
// A checkpoint is written whole under a temporary name beside the file (FILE.writing),
// flushed to the disk and renamed over the previous one, so a failure or a crash during a
// write leaves the previous checkpoint as it was.

#include <functional>
#include <string>

#include "qmc/checkpoint/checkpoint.hpp"

namespace qmc {

/// Writes `checkpoint` to `path` as above; `before_rename`, when given, is called once the
/// temporary file is on the disk and before the rename. Throws jastrow::InputError
/// ("PATH: expected a file that can be written, found ...") when the file cannot be
/// written, the previous file then as it was.
void write_checkpoint(const std::string& path, const Checkpoint& checkpoint,
                      const std::function<void()>& before_rename = {});

/// Reads the checkpoint at `path`. Throws jastrow::InputError ("PATH: expected a
/// jastrow-vmc checkpoint ..., found ...") for a missing file, one that is not HDF5 or is
/// truncated, one that lacks a part or whose parts disagree, and one whose contents are
/// not those written (their digest).
Checkpoint read_checkpoint(const std::string& path);

}  // namespace qmc
