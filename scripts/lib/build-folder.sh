# Sourced by the scripts that build into a folder under build/ (set `root`, the checkout,
# before sourcing). It gives them:
#   - where the folders are: under $JASTROW_BUILD_ROOT when set (a test's fresh folder),
#     else under build/ of the checkout; builds run $JASTROW_BUILD_JOBS jobs (default: one
#     per processor);
#   - the folder's lock: one script builds in a folder while the others started at the
#     same time wait for it, saying so, and then find the build up to date;
#   - a configure that runs only when the folder is new or its arguments changed (a
#     configured folder is brought up to date by the build itself, which configures again
#     when a CMakeLists.txt changed);
#   - a long step that keeps its output in a log, says what it does when it takes more
#     than a moment, and shows the log only when it fails.

build_root=${JASTROW_BUILD_ROOT:-$root/build}
# The release build of everything, in $build_root/release-test: the library, the programs
# linked as they are shipped, the tests, the benchmarks and the Python module. The release
# test suite runs in it, the package check installs from it and the benchmarks run from it,
# so that the release configuration is built once for all three.
release_test_folder="$build_root/release-test"
release_test_arguments=(-DCMAKE_BUILD_TYPE=Release -DJASTROW_BUILD_TESTS=ON -DJASTROW_BUILD_BENCHMARKS=ON
  -DJASTROW_BUILD_PYTHON=ON)
# The release programs with MPI, in $build_root/release-mpi, which run-vmc.sh --ranks and
# the benchmarks over ranks share: linked dynamically (Debian's MPI has no static libraries).
release_mpi_arguments=(-DCMAKE_BUILD_TYPE=Release -DJASTROW_BUILD_TESTS=OFF -DJASTROW_BUILD_BENCHMARKS=OFF
  -DJASTROW_INSTALL=OFF -DJASTROW_STATIC_PROGRAMS=OFF -DJASTROW_MPI=ON)
build_jobs=${JASTROW_BUILD_JOBS:-$(nproc)}
script_name=$(basename "$0")

# shown_path PATH: PATH as the user reads it, relative to the checkout where it is inside.
shown_path() {
  case $1 in
    "$root"/*) printf '%s\n' "${1#"$root"/}" ;;
    *) printf '%s\n' "$1" ;;
  esac
}

# lock_build_folder DIR: makes DIR and waits until no other script builds in it; the lock
# is held until unlock_build_folder or the end of the script (the lock file's descriptor
# is closed then). A script that locks several folders holds them all to its end, and
# unlock_build_folder releases the last. A program started with exec would inherit the
# lock and keep the others waiting while it runs: unlock first.
lock_build_folder() {
  mkdir -p "$1"
  exec {build_lock_fd}>"$1/.build.lock"
  if ! flock -n "$build_lock_fd"; then
    echo "waiting for another build of $(shown_path "$1")" >&2
    flock "$build_lock_fd"
  fi
}

unlock_build_folder() {
  [[ -n "${build_lock_fd:-}" ]] && exec {build_lock_fd}>&-
  build_lock_fd=""
}

# quietly LOG MESSAGE COMMAND...: runs COMMAND with its output in LOG. When it has not
# finished within a second, MESSAGE goes to standard error first; when it fails, the end
# of LOG and where it is follow, and the script stops with COMMAND's status.
quietly() {
  local log=$1 message=$2
  shift 2
  mkdir -p "$(dirname "$log")"
  "$@" >"$log" 2>&1 &
  local pid=$! waited=0
  while kill -0 "$pid" 2>/dev/null && [[ $waited -lt 10 ]]; do
    sleep 0.1
    waited=$((waited + 1))
  done
  if kill -0 "$pid" 2>/dev/null; then echo "$message" >&2; fi
  local status=0
  wait "$pid" || status=$?
  if [[ $status -ne 0 ]]; then
    tail -n 60 "$log" >&2
    echo "$script_name: failed: $* (exit status $status; the whole log: $log)" >&2
    exit "$status"
  fi
}

# configure_build DIR WHAT CMAKE-ARGUMENTS...: configures DIR (source: the checkout) with
# the arguments, unless it was configured with the same ones before. WHAT names the build
# in the message of its first configure and build ("the programs").
configure_build() {
  local dir=$1 what=$2
  shift 2
  local arguments="$*" stamp="$dir/.configure-arguments"
  if [[ -f "$dir/CMakeCache.txt" && -f "$stamp" && "$(cat "$stamp")" == "$arguments" ]]; then
    build_first_time=false
    return
  fi
  build_first_time=true
  [[ -f "$dir/CMakeCache.txt" ]] && build_first_time=false
  rm -f "$stamp"
  quietly "$dir/configure.log" "configuring $what in $(shown_path "$dir")" cmake -S "$root" -B "$dir" "$@"
  printf '%s' "$arguments" >"$stamp"
}

# run_build DIR WHAT DURATION [TARGET...]: builds DIR (every target when none is named).
# DURATION is what a first build takes, said before it ("about a minute").
run_build() {
  local dir=$1 what=$2 duration=$3
  shift 3
  local targets=()
  [[ $# -gt 0 ]] && targets=(--target "$@")
  local message="building $what (a rebuild of what changed)"
  ${build_first_time:-false} && message="building $what (first time, $duration)"
  quietly "$dir/build.log" "$message" cmake --build "$dir" -j "$build_jobs" "${targets[@]}"
  # The build is clean of warnings; one that appears is shown, with its context. Not the
  # linker's note on the statically linked jastrow-qmc, whose HDF5 can load filter plugins
  # with dlopen (it needs the glibc it was linked with to load one; a checkpoint uses none).
  grep -v "warning: Using 'dlopen' in statically linked applications" "$dir/build.log" |
    grep -A 4 -e 'warning:' -e 'Warning:' >&2 || true
}

# build_release_qmc [GROUP...]: jastrow-qmc of the release programs, built in
# $build_root/release, which it sets `build` to (the folder run-example.sh builds the
# programs in), after installing what the build and the GROUPs of install-deps.sh need.
build_release_qmc() {
  "$root/scripts/install-deps.sh" build "$@"
  build="$build_root/release"
  lock_build_folder "$build"
  configure_build "$build" "the programs" -DCMAKE_BUILD_TYPE=Release -DJASTROW_BUILD_TESTS=OFF \
    -DJASTROW_BUILD_BENCHMARKS=OFF
  run_build "$build" "jastrow-qmc" "about a minute" jastrow-qmc
  unlock_build_folder
}

# build_release_test: the release build of everything in $release_test_folder, locked to
# the end of the script (the release test suite, the package check and the benchmarks).
build_release_test() {
  lock_build_folder "$release_test_folder"
  configure_build "$release_test_folder" "the release build" "${release_test_arguments[@]}"
  run_build "$release_test_folder" "the release build" "some minutes"
}
