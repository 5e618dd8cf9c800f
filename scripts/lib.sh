# Sourced: starts a virtual X display on a free display number, for pictures and window tests.
# `start_xvfb SCRATCH` sets xvfb_pid (for the caller to stop) and DISPLAY; SCRATCH is a folder of
# the caller's.
start_xvfb() {
    # Xvfb picks a free display number and writes it to the descriptor named by -displayfd.
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$1/display" 2>/dev/null &
    xvfb_pid=$!
    for _ in $(seq 100); do
        [ -s "$1/display" ] && break
        sleep 0.1
    done
    [ -s "$1/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
    export DISPLAY=":$(cat "$1/display")"
}
