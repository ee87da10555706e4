#!/bin/sh
# The packages' dependencies: what the launcher runs without (the tray's GTK 3
# and AppIndicator, libdecor's plugin for Wayland decorations) is recommended,
# never required, in the .deb and the .rpm alike; libcurl is required from
# 7.85.0 on in both.
# usage: check-dependencies.sh <.deb> <.rpm>
set -eu
deb=$1 rpm=$2
failed=0
fault() { echo "check-dependencies: $*"; failed=1; }
depends=$(dpkg-deb -f "$deb" Depends)
recommends=$(dpkg-deb -f "$deb" Recommends)
rpm_requires=$(rpm -qp --requires "$rpm")
rpm_recommends=$(rpm -qp --recommends "$rpm")
for package in libgtk-3-0 libayatana-appindicator3-1 libdecor-0-plugin-1-cairo; do
  echo "$depends" | grep -qw -- "$package" && fault ".deb Depends names $package"
  echo "$recommends" | grep -qw -- "$package" || fault ".deb Recommends lacks $package"
done
echo "$depends" | grep -q 'libcurl4 (>= 7.85.0)' || fault ".deb Depends lacks libcurl4 (>= 7.85.0)"
for capability in 'libgtk-3.so.0()(64bit)' 'libayatana-appindicator3.so.1()(64bit)' libdecor; do
  echo "$rpm_requires" | grep -qxF -- "$capability" && fault ".rpm requires $capability"
  echo "$rpm_recommends" | grep -qxF -- "$capability" || fault ".rpm does not recommend $capability"
done
echo "$rpm_requires" | grep -qF 'libcurl >= 7.85.0' || fault ".rpm has no libcurl >= 7.85.0 floor"
if [ "$failed" -ne 0 ]; then exit 1; fi
echo ".deb Depends: $depends"
echo ".deb Recommends: $recommends"
echo ".rpm Recommends: $(echo "$rpm_recommends" | tr '\n' ' ')"
