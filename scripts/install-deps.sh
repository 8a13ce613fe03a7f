#!/usr/bin/env bash
# Installs what Field Console needs to build, run and test on Debian 12 (run as root).
set -euo pipefail
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
packages=(build-essential cmake qt6-base-dev qt6-serialport-dev qt6-qpa-plugins libgl-dev
          qt6-charts-dev libqt6opengl6-dev
          fonts-dejavu-core pkgconf poppler-utils)
# poppler-utils: pdftotext and pdfinfo read the service report back in its end-to-end test.
# field-console-agent: its HTTP server and MQTT client, and the real engines its tests run against
# (a mosquitto broker with its command-line clients, a Prometheus server). Qt HTTP Server's CMake
# files need Qt WebSockets' too, which its Debian package does not pull in.
packages+=(qt6-httpserver-dev qt6-websockets-dev libmosquitto-dev mosquitto mosquitto-clients prometheus)
if [ "${FC_WITH_FUZZ:-0}" = 1 ]; then packages+=(clang libclang-rt-14-dev); fi
# The benchmarks that compare the program with a generic Modbus master (bench_nettcp: mbpoll).
if [ "${FC_WITH_BENCH:-0}" = 1 ]; then packages+=(mbpoll); fi
# The package checks (scripts/package.sh): dpkg-shlibdeps, lintian, the desktop entry and AppStream
# validators, strace to see which icon files the installed program opens.
if [ "${FC_WITH_PACKAGE:-0}" = 1 ]; then
  packages+=(dpkg-dev lintian desktop-file-utils appstream strace man-db)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
fi
