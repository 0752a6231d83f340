#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the program need,
# only those that are missing, and the locales the tests run under.
set -euo pipefail
packages=(cmake g++ make clang-format pkg-config qt6-base-dev qt6-wayland libsqlite3-dev sqlite3 libqcustomplot-dev libxlsxwriter-dev
          googletest libgtest-dev qt6-translations-l10n fonts-noto-cjk xvfb xauth python3-openpyxl tzdata locales
          dpkg-dev lintian desktop-file-utils postgresql libpq-dev clang libclang-rt-14-dev libzip-dev
          libcups2-dev)
# postgresql: the server the tests start a throwaway cluster of (with its
# client tools); libpq-dev: the tests' connection to it. clang and its
# libFuzzer runtime: the fuzzers (scripts/fuzz). libzip-dev: reading workbooks.
# libcups2-dev: receipts sent to a print queue as raw jobs. clang-format:
# the layout check of every C++ file (tests/format_check.sh).
# The tests run under these; a locale the C library lacks silently falls back
# to "C", and a comma-decimal region would go untested.
locales=(zh_CN.UTF-8 en_US.UTF-8 de_DE.UTF-8 ru_RU.UTF-8)
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
have="$(locale -a 2>/dev/null | tr '[:upper:]' '[:lower:]' | sed 's/utf-8/utf8/')"
generate=()
for l in "${locales[@]}"; do
  key="$(echo "$l" | tr '[:upper:]' '[:lower:]' | sed 's/utf-8/utf8/')"
  grep -qx "$key" <<<"$have" || generate+=("$l")
done
if [ ${#generate[@]} -gt 0 ]; then
  echo "Generating locales: ${generate[*]}"
  for l in "${generate[@]}"; do
    grep -q "^$l UTF-8" /etc/locale.gen 2>/dev/null || echo "$l UTF-8" | $sudo tee -a /etc/locale.gen >/dev/null
  done
  $sudo locale-gen >/dev/null
fi
