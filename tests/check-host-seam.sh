#!/bin/sh
# Fails when a file of the product outside the host folders includes an operating system's header:
# only platform/posix, platform/win32 (and what they share in platform/host) and the Win32 window
# classes in forms/win32 call the system. Tests, benchmarks and fuzzers may.
# Usage: check-host-seam.sh SOURCE_DIR
set -eu
root=${1:?usage: check-host-seam.sh SOURCE_DIR}
cd "$root"
found=$(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<(unistd\.h|fcntl\.h|windows\.h|io\.h|dirent\.h|sys/[a-z_]+\.h)>' \
    --include='*.cpp' --include='*.h' platform cipher workbook generator cli forms ui |
    grep -vE '^(platform/posix|platform/win32|platform/host|forms/win32)/' || true)
if [ -n "$found" ]; then
    echo "Operating system headers outside the host folders:" >&2
    echo "$found" >&2
    exit 1
fi
