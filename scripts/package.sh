#!/usr/bin/env bash
# What a user installs, built and checked as released: builds the plug-ins and tools into build/
# (the maker's update address, no tests), checks `cmake --install`, makes the Debian package
# build/palvero_1.0.1_amd64.deb with CPack and checks it (fields, contents, lintian, and the
# plug-ins unpacked from it loading in the test host, built in build-tests/).
#   scripts/package.sh
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh --build dpkg-dev lintian

TARGETS="Palvero_All palvero-render palvero_install_data" scripts/build.sh -UPALVERO_UPDATE_URL \
    -DPALVERO_BUILD_TESTS=OFF -DPALVERO_BUILD_BENCHMARKS=OFF
tests/package/check-install.sh build

(cd build && cpack -G DEB)

# The host that loads the unpacked plug-ins comes from the test build.
BUILD_DIR=build-tests TARGETS=palvero_host_check scripts/build.sh -DPALVERO_UPDATE_URL=https://127.0.0.1:1
tests/package/check-debian-package.sh build/palvero_1.0.1_amd64.deb \
    "$(pwd)/build-tests/tests/palvero_host_check_artefacts/Release/palvero_host_check"
