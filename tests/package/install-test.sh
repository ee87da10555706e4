#!/bin/sh
# Installs dist/*.deb with apt-get, starts the installed program the way the
# desktop does (the desktop entry's Exec line, with a desktop user's PATH),
# checks its window and window class under Xvfb, purges the package and checks
# that none of its files is left. Runs as root; a package already installed
# before the test is refused rather than replaced. Whatever stops the test
# (failure, Ctrl-C, TERM), the trap purges what the test installed.
set -eu
cd "$(dirname "$0")/../.."
name=orvane-studio-launcher

if [ "$(id -u)" -ne 0 ]; then
  echo "install-test: needs root (apt-get install / purge); skipped" >&2
  exit 0
fi
deb=$(ls dist/${name}_*.deb)
if dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q "installed"; then
  echo "install-test: $name is already installed; purge it first" >&2
  exit 1
fi

work=$(mktemp -d)
started_at=$(date +%s)
dpkg-query -W -f='${Package}\n' | sort > "$work/before"
started=no
restore() {
  status=$?
  trap - EXIT INT TERM
  if [ "$started" = yes ]; then
    # Everything the install added (the package and any dependency that was
    # missing) goes again.
    dpkg-query -W -f='${Package}\n' | sort > "$work/after"
    added=$(comm -13 "$work/before" "$work/after" | tr '\n' ' ')
    # shellcheck disable=SC2086
    [ -z "$added" ] || DEBIAN_FRONTEND=noninteractive scripts/apt-get-waiting purge -y -q $added >/dev/null
  fi
  rm -rf "$work"
  exit "$status"
}
trap restore EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

started=yes
DEBIAN_FRONTEND=noninteractive scripts/apt-get-waiting install -y -q --no-install-recommends "./$deb" >"$work/apt.log" 2>&1 \
  || { cat "$work/apt.log" >&2; exit 1; }
dpkg -L "$name" > "$work/files"
echo "install-test: installed $(wc -l < "$work/files") paths from $deb"

/usr/bin/python3 tests/package/launch_installed.py "/usr/share/applications/$name.desktop"

DEBIAN_FRONTEND=noninteractive scripts/apt-get-waiting purge -y -q "$name" >"$work/apt.log" 2>&1 \
  || { cat "$work/apt.log" >&2; exit 1; }
left=""
while IFS= read -r path; do
  # Folders the distribution owns (/usr, /usr/share, ...) stay; files and
  # folders only we brought must be gone.
  if [ -e "$path" ] && ! [ -d "$path" ]; then
    left="$left $path"
  elif [ -d "$path" ] && ! dpkg-query -S "$path" >/dev/null 2>&1 && [ -z "$(ls -A "$path")" ]; then
    left="$left $path"
  fi
done < "$work/files"
if [ -n "$left" ]; then
  echo "install-test: left after purge:$left" >&2
  exit 1
fi
echo "install-test: purged; none of the package's files is left ($(($(date +%s) - started_at)) s)"
