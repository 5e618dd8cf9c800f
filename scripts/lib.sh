# Sourced by the scripts: what several of them need, written once.

# The project's version, as the CMake project declares it. Run from the source folder.
project_version() {
    sed -n 's/^project(Cadrelo VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt
}

# The newest changelog entry's time stands for every date and time in what is packed (manual
# pages, file times, the zip's entries, the programs' headers), so that the same sources make the
# same packages: `use_source_date_epoch` exports it as SOURCE_DATE_EPOCH. Run from the source folder.
use_source_date_epoch() {
    SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l packaging/debian/changelog -S Timestamp)
    export SOURCE_DATE_EPOCH
}

# `build_targets DIR TARGET...` builds the targets in the Ninja build folder DIR, showing the
# progress, and says nothing when they are up to date (ninja would say "no work to do").
build_targets() {
    local dir=$1
    shift
    if [ "$(cd "$dir" && ninja -n "$@" 2>&1)" != "ninja: no work to do." ]; then
        cmake --build "$dir" --target "$@"
    fi
}

# Sanitizer reports name functions and source lines only with llvm-symbolizer, which llvm-14
# installs outside PATH (/usr/lib/llvm-14/bin).
use_symbolizer() {
    export PATH="$PATH:/usr/lib/llvm-14/bin"
    if symbolizer=$(command -v llvm-symbolizer); then
        export ASAN_SYMBOLIZER_PATH="${ASAN_SYMBOLIZER_PATH:-$symbolizer}"
        export UBSAN_SYMBOLIZER_PATH="${UBSAN_SYMBOLIZER_PATH:-$symbolizer}"
    fi
}

# Wine converts arguments, environment and file names between UTF-16 and the bytes of Linux through
# the locale's character set: without a UTF-8 locale (no LANG, as in a container or a minimal
# install, or LC_ALL=C) a name beyond ASCII reaches the program mangled. C.UTF-8 is always there.
use_utf8_locale() {
    export LC_ALL=C.UTF-8
    unset LANGUAGE
}

# `use_wine_prefix PREFIX [--unmanaged]` makes Wine use PREFIX (64-bit, quiet, in a UTF-8 locale),
# making the prefix on first use. With --unmanaged, Wine draws the windows' frames itself (there is
# no window manager on a virtual display) and does not wait for one to take a closing window away.
use_wine_prefix() {
    use_utf8_locale
    export WINEPREFIX=$1 WINEDEBUG=-all WINEARCH=win64
    if [ ! -e "$WINEPREFIX/system.reg" ]; then
        echo "Making a Wine prefix in $WINEPREFIX" >&2
        mkdir -p "$WINEPREFIX"
        wine wineboot --init >/dev/null 2>&1
        # wineboot returns before the prefix is written: wait until its server is gone.
        wineserver -w
        if [ "${2:-}" = --unmanaged ]; then
            wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
        fi
    fi
}

# `start_xvfb SCRATCH [WIDTHxHEIGHT]` starts a virtual X display (1024x768 unless told) on a free
# display number, for pictures and window tests; sets xvfb_pid (for the caller to stop) and
# DISPLAY. SCRATCH is a folder of the caller's.
start_xvfb() {
    # Xvfb picks a free display number and writes it to the descriptor named by -displayfd.
    Xvfb -displayfd 3 -screen 0 "${2:-1024x768}x24" -nolisten tcp 3>"$1/display" 2>/dev/null &
    xvfb_pid=$!
    for _ in $(seq 100); do
        [ -s "$1/display" ] && break
        sleep 0.1
    done
    [ -s "$1/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
    export DISPLAY=":$(cat "$1/display")"
}

# Checks that go on after a failure: `fail TEXT` says one and counts it; `end_checks TEXT` exits 1
# when any failed, else says TEXT.
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
end_checks() {
    if [ "$failures" -gt 0 ]; then
        echo "$failures failures" >&2
        exit 1
    fi
    echo "$1"
}

# `make_test_signer DIR` makes a throw-away self-signed certificate for the signing tests:
# DIR/cert.pem, and DIR/signer.pfx with its key under the password in CADRELO_SIGN_PASSWORD.
make_test_signer() {
    openssl req -x509 -newkey rsa:2048 -nodes -keyout "$1/key.pem" -out "$1/cert.pem" \
        -subj "/CN=Cadrelo test signer" -days 2 2>/dev/null
    openssl pkcs12 -export -inkey "$1/key.pem" -in "$1/cert.pem" -out "$1/signer.pfx" \
        -passout env:CADRELO_SIGN_PASSWORD
}
