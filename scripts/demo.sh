#!/usr/bin/env bash
# The main job end to end: Romburn writes a sample firmware file, unattended
# from its command line, into the simulated boot-loader printer on a
# pseudo-terminal mapped as COM1. Prints Romburn's exit code, its history line
# and whether the printer's flash now holds the file. Exits non-zero when the
# write failed or the flash differs.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}

"$root/scripts/setup.sh" || exit 1
cmake -S "$root" -B "$build" -G Ninja >/dev/null || exit 1
cmake --build "$build" --parallel "$(nproc)" --target Romburn qvsim-boot || exit 1
bin="$build/bin"

work=$(mktemp -d "${TMPDIR:-/tmp}/romburn-demo.XXXXXX") || exit 1
sim_pid=
stop_sim() {
    [ -n "$sim_pid" ] || return 0
    kill -TERM "$sim_pid" 2>/dev/null
    for _ in $(seq 50); do
        kill -0 "$sim_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -KILL "$sim_pid" 2>/dev/null
    wait "$sim_pid" 2>/dev/null
    sim_pid=
}
cleanup() {
    stop_sim
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# A sample main program, version 2.00; its version block makes the printer
# report that version (and the ID the file names) once it runs it.
"$bin/qvsim-boot" --make-firmware "$work/sample.mot" --fw-version 2.00 --fw-program-id 1 || exit 1

# The printer: boot loader at 9600 bit/s, 8N1, linked as COM1 in a private port map.
mkdir -p "$work/ports" "$work/run" && chmod 700 "$work/run"
"$bin/qvsim-boot" --baud 9600 --link "$work/ports/COM1" --flash-dump "$work/flash.mot" \
    >"$work/sim.out" 2>"$work/sim.err" &
sim_pid=$!
for _ in $(seq 100); do
    [ -L "$work/ports/COM1" ] && break
    sleep 0.1
done
if [ ! -L "$work/ports/COM1" ]; then
    echo "The simulated printer did not start:" >&2
    cat "$work/sim.err" >&2
    exit 1
fi
echo "Simulated printer on $(cat "$work/sim.out") as COM1"

# Romburn from a link in the work folder, so its history file (beside the
# program) and its single-instance lock are the demo's own.
ln -s "$bin/Romburn" "$work/Romburn"
echo "Running: Romburn -c 1 -b 9600 -p n sample.mot"
(
    cd "$work" &&
        QT_QPA_PLATFORM=offscreen QV_PORT_DIR="$work/ports" XDG_RUNTIME_DIR="$work/run" \
            timeout -k 10 180 ./Romburn -c 1 -b 9600 -p n sample.mot >"$work/romburn.log" 2>&1
)
code=$?

# The printer writes its flash when it ends.
stop_sim
echo "Romburn exit code: $code"
echo "History line:"
if [ -s "$work/Romburn.csv" ]; then
    sed 's/\r$//; s/^/  /' "$work/Romburn.csv"
else
    echo "  (none)"
fi

# The file's header and information records (0xBFFE00 and up) describe it and
# are not sent; every data byte must be in flash, and nothing else.
same=no
if [ -s "$work/flash.mot" ] &&
    srec_cat "$work/sample.mot" -crop 0 0xBFFE00 -o "$work/file.data" -data-only 2>/dev/null &&
    srec_cat "$work/flash.mot" -o "$work/flash.data" -data-only 2>/dev/null &&
    srec_cmp "$work/file.data" "$work/flash.data" 2>/dev/null; then
    same=yes
fi
echo "Printer flash equals the file: $same"

if [ "$code" -ne 0 ] || [ "$same" != yes ]; then
    echo "Demo FAILED. Romburn said:" >&2
    sed 's/^/  /' "$work/romburn.log" >&2
    exit 1
fi
echo "Demo passed."
