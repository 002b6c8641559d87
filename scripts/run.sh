#!/usr/bin/env bash
# Builds and starts Kavulo. Without hardware it runs on the emulated device bus; name another
# bus with KAVULO_HID (for example KAVULO_HID=hidraw) to use real devices. With a display
# ($DISPLAY) the windows show on it; KAVULO_UI=headless keeps them off screen.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build
export KAVULO_HID="${KAVULO_HID:-sim:keyboard,mouse,receiver,pad,hub,headset}"
exec build/bin/Kavulo "$@"
