# shellcheck shell=bash
# Shared by the entry scripts, which source it with $root set to the tree.
# shellcheck disable=SC2154 # root is the sourcing script's

# The Release build that carries the tests' support code as well (the
# benchmarks, the lab tool): scripts/bench and scripts/run --lab share the one
# build folder and configure it alike, so neither undoes the other's build.
release_with_tests_build="$root/build-bench"
configure_release_with_tests() {
  cmake -S "$root" -B "$release_with_tests_build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DQR_BUILD_BENCH=ON -DQR_BUILD_TESTS=ON >/dev/null
}
