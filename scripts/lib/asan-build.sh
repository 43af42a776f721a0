# SPDX-License-Identifier: GPL-3.0-or-later
# The one sanitizer build (sourced, not run): clang with AddressSanitizer and
# UndefinedBehaviorSanitizer in build-asan/, the fuzz targets included, so that
# scripts/test --sanitize and scripts/fuzz build the libraries once between them.
#   configure_asan_build   configures it and sets ASAN_BUILD to its directory
ASAN_BUILD=build-asan

configure_asan_build() {
  cmake -S . -B "$ASAN_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DQUIZKIT_SANITIZE=ON -DQUIZKIT_FUZZ=ON -DQUIZKIT_BENCH=OFF
}
