#!/usr/bin/env bash
# Installs what is missing, builds and starts tarvolin on the embedded default
# project (program folder build/home, created on first start).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
export TARVOLIN_HOME=${TARVOLIN_HOME:-$PWD/build/home}
mkdir -p "$TARVOLIN_HOME"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
fi
exec build/app/tarvolin "$@"
