#!/usr/bin/env bash
# Romburn started attended on a virtual X server and used through the
# accessibility bus (romburn_user.py): the simulated printer on a pty named
# COM1, a setup file naming it and a firmware file; afterwards the printer's
# flash must hold every byte of the file. Usage: romburn_desktop_test.sh BIN_DIR
set -euo pipefail
bin=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/romburn-desktop-XXXXXX)
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/ports" "$work/run" "$work/app" "$work/locks"
chmod 700 "$work/run"
export XDG_RUNTIME_DIR=$work/run HOME=$work LANG=C.UTF-8 QV_LOCK_DIR=$work/locks

"$bin/qvsim-boot" --make-firmware "$work/fw.mot" >/dev/null
"$bin/qvsim-boot" --baud 9600 --link "$work/ports/COM1" --flash-dump "$work/flash.mot" >"$work/sim.log" 2>&1 &
sim=$!
pids+=("$sim")

# Own folder for the program: its settings (Japanese on a Japanese system, no instance lock),
# history and lock are the test's.
ln -s "$bin/Romburn" "$work/app/Romburn"
printf '[Application]\r\nLanguage=1\r\nMutex=0\r\n' >"$work/app/Romburn.ini"
printf '[Communication]\r\nIF=0\r\nCOMPort=0\r\nBaudRate=6\r\nParity=0\r\n[File]\r\nFile0=%s\r\nSheet=1\r\n' \
  "$work/fw.mot" >"$work/bench.ini"

Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp >"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(head -n1 "$work/display")
dbus-daemon --session --nofork --address="unix:path=$work/bus" >"$work/dbus.log" 2>&1 &
pids+=($!)
export DBUS_SESSION_BUS_ADDRESS=unix:path=$work/bus
for _ in $(seq 100); do [ -S "$work/bus" ] && break; sleep 0.1; done
/usr/libexec/at-spi-bus-launcher --launch-immediately >"$work/atspi.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -L "$work/ports/COM1" ] && break; sleep 0.1; done

(cd "$work/app" && LANG=ja_JP.UTF-8 QV_PORT_DIR=$work/ports QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 \
  QT_QPA_PLATFORM=xcb exec ./Romburn) >"$work/romburn.log" 2>&1 &
romburn=$!
pids+=("$romburn")

status=0
/usr/bin/python3 "$here/romburn_user.py" "$work/bench.ini" || status=$?
romburn_exit=0
for _ in $(seq 200); do kill -0 "$romburn" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$romburn" 2>/dev/null; then
  echo "Romburn did not end after Exit"; status=1
  kill -9 "$romburn"
fi
wait "$romburn" || romburn_exit=$?
echo "Romburn ended: $romburn_exit"
kill "$sim" && wait "$sim" || true
echo "printer ended"
if [ "$status" -ne 0 ]; then
  echo "--- romburn.log"; cat "$work/romburn.log"; echo "--- sim.log"; tail -20 "$work/sim.log"
  exit "$status"
fi
echo "Romburn exit code: $romburn_exit"
/usr/bin/python3 - "$work/fw.mot" "$work/flash.mot" <<'PY'
import sys
def image(path):
    out = {}
    for line in open(path):
        line = line.strip()
        if len(line) < 4 or line[0] != "S" or line[1] not in "123":
            continue
        raw = bytes.fromhex(line[2:])
        width = {"1": 2, "2": 3, "3": 4}[line[1]]
        address = int.from_bytes(raw[1:1 + width], "big")
        for i, b in enumerate(raw[1 + width:-1]):
            out[address + i] = b
    return out
fw, flash = image(sys.argv[1]), image(sys.argv[2])
# The header and information records (0xBFFE00 and up) describe the file and are not sent.
fw = {a: b for a, b in fw.items() if a < 0xBFFE00}
wrong = [a for a, b in fw.items() if flash.get(a) != b]
print(f"{len(fw)} bytes of the file, {len(wrong)} differ in the printer's flash")
sys.exit(1 if wrong or not fw else 0)
PY
