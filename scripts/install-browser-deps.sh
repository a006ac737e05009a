#!/usr/bin/env bash
# Installs what the viewer's browser tests need beyond the build: Debian's
# chromium, and Node with npm. Node 18 or newer is enough (Debian 12's own
# nodejs is 18), so a node and npm already on the PATH are used as they are;
# otherwise Debian's nodejs and npm packages are installed.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(chromium)
node_major=$( (node -p 'process.versions.node.split(".")[0]' 2>/dev/null || echo 0) | head -n 1)
if ! command -v npm >/dev/null 2>&1 || [ "$node_major" -lt 18 ]; then
  [ "$node_major" -eq 0 ] || echo "install-browser-deps: node $(node --version) is older than 18 or has no npm; installing Debian's nodejs and npm"
  packages+=(nodejs npm)
fi
scripts/install-packages.sh "${packages[@]}"
