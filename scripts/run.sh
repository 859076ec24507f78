#!/usr/bin/env bash
# Installs what is missing, builds, and starts the converter. Without a display it starts
# it on a virtual one (Xvfb), so the command still works on a machine without a desktop.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh normal --target Gleamcast
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "No display found: starting Gleamcast on a virtual display (Xvfb)."
  exec xvfb-run -a -s "-screen 0 1280x1024x24" build/normal/converter/app/Gleamcast "$@"
fi
exec build/normal/converter/app/Gleamcast "$@"
