# Sourced by the benchmarks once their options are read: makes a scratch folder, $work, and
# starts an Xvfb and a session bus of their own, for programs that run as on a desktop. Exports
# DISPLAY and DBUS_SESSION_BUS_ADDRESS, and sets $xvfb to the X server's process.
# When the benchmark exits, for whatever reason, every process it started in the background
# (the programs it measures, its own X clients, the bus and the X server) is ended, and $work is
# removed; KEEP_BENCH=1 keeps $work and prints where it is.

work=$(mktemp -d "${TMPDIR:-/tmp}/lottery-$(basename "$0" .sh).XXXXXX")
end_private_desktop() {
    local processes
    processes=$(jobs -p)
    [ -z "$processes" ] || kill $processes 2>/dev/null || true
    wait 2>/dev/null || true
    if [ -n "${KEEP_BENCH:-}" ]; then echo "kept $work" >&2; else rm -rf "$work"; fi
}
trap end_private_desktop EXIT

# A display that no X server has: the lock file shows one started with this /tmp, the abstract
# socket one started with another (in a chroot or a container on the same machine).
display=77
while [ -e "/tmp/.X$display-lock" ] || grep -q "@/tmp/.X11-unix/X$display\$" /proc/net/unix; do
    display=$((display + 1))
done
Xvfb ":$display" -screen 0 1920x1080x24 -nolisten tcp -dpi 96 -noreset >"$work/xvfb.log" 2>&1 &
xvfb=$!
export DISPLAY=":$display"
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
# A desktop session has a bus: without one Qt starts one itself, and its accessibility bridge
# talks to it from the start.
dbus-daemon --session --nofork --nosyslog --print-address=3 3>"$work/bus" 2>/dev/null &
for _ in $(seq 100); do [ -s "$work/bus" ] && break; sleep 0.05; done
DBUS_SESSION_BUS_ADDRESS=$(head -1 "$work/bus")
export DBUS_SESSION_BUS_ADDRESS
