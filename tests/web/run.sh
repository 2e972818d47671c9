#!/usr/bin/env bash
# Browser tests of the editor page in the system's Chromium (Debian package chromium; no browser
# is downloaded). Installs the locked test dependencies, runs every *.test.mjs and fails on any
# failure. Screenshots go to tests/web/artifacts/.
set -euo pipefail
cd "$(dirname "$0")"

if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  echo "tests/web: node and npm are required (Debian packages nodejs, npm)" >&2
  exit 1
fi
if ! command -v chromium >/dev/null && [ ! -x /usr/bin/chromium ]; then
  echo "tests/web: chromium is required (Debian package chromium)" >&2
  exit 1
fi

export PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1
npm ci --no-audit --no-fund --prefer-offline --loglevel=error

mkdir -p artifacts
node --test --test-concurrency=1 --test-reporter=spec ./*.test.mjs
