#!/usr/bin/env bash
# The whole test suite, from a fresh Debian machine: installs what is missing
# (build packages and test tools, scripts/install-test-tools.sh),
# then builds and tests the normal, ASan+UBSan and TSan configurations, then
# runs the extra checks in scripts/checks/ (each a script of its own).
set -euo pipefail
cd "$(dirname "$0")/.."

stage_started=$SECONDS
stageTime() { echo "   ($((SECONDS - stage_started)) s; $((SECONDS / 60)) min since the start)"; stage_started=$SECONDS; }

scripts/install-test-tools.sh
stageTime

# The Windows libraries of the cross check (Qt, OpenCV, libtiff, libpng) take
# a fresh machine a quarter of an hour to build, once. They are built from the
# start, beside the Linux builds and tests at the lowest priority, so that
# they use the processor time those leave; the cross check waits for them and
# then finds them in the cache (a build that failed here is run again there,
# where its errors are shown).
windowsDepsLog="${TMPDIR:-/tmp}/folderfeed-windows-deps.log"
windowsDeps=""
if command -v x86_64-w64-mingw32-g++-posix >/dev/null; then
    # A session of its own, so that it can be stopped whole; the kernel then
    # schedules that session as a group of its own, whose own niceness is
    # what counts against the tests (/proc/PID/autogroup).
    setsid bash -c 'echo 19 >/proc/self/autogroup 2>/dev/null || true
                    exec nice -n 19 scripts/windows-deps/build.sh' >"${windowsDepsLog}" 2>&1 &
    windowsDeps=$!
    trap '[ -z "${windowsDeps}" ] || kill -- -"${windowsDeps}" 2>/dev/null || true' EXIT
fi

for preset in default asan tsan; do
    echo "== ${preset}: build"
    cmake --preset "${preset}" >/dev/null
    cmake --build --preset "${preset}"
    stageTime
    echo "== ${preset}: test"
    # No test found means GoogleTest was missing at configuration: a failure.
    ctest --preset "${preset}" --no-tests=error
    stageTime
done

shopt -s nullglob
for check in scripts/checks/*.sh; do
    echo "== check: $(basename "${check}" .sh)"
    bash "${check}"
    stageTime
done
echo "== all tests passed"
