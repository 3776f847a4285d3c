#!/usr/bin/env bash
# What a user installs, built and checked as released: builds the plug-ins and tools into build/
# (the maker's update address, no tests), checks `cmake --install`, makes the Debian package
# build/palvero_<version>_amd64.deb with CPack and checks it (fields, contents, lintian, and the
# plug-ins unpacked from it loading in the test host, built in build-tests/).
#   scripts/package.sh
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh --build dpkg-dev lintian

TARGETS="Palvero_All palvero-render palvero_install_data" scripts/build.sh -UPALVERO_UPDATE_URL
tests/package/check-install.sh build

(cd build && cpack -G DEB)

# The host that loads the unpacked plug-ins comes from the test build.
PRESET=tests TARGETS=palvero_host_check scripts/build.sh
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/CMakeCache.txt)
tests/package/check-debian-package.sh "build/palvero_${version}_amd64.deb" \
    "$(pwd)/build-tests/tests/hosts/palvero_host_check_artefacts/Release/palvero_host_check"
