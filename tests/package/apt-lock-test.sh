#!/bin/sh
# Another package manager holding its locks (dpkg's and the package lists')
# makes scripts/apt-get-waiting wait, not fail: held for 2 s, `update` and
# `install` both succeed after the wait; held longer than the allowed wait,
# the call fails once that time is over. The update reads an empty list of
# sources, so nothing is fetched; the install names a package already
# installed, so nothing changes. Runs as root (the locks are root's).
set -eu
cd "$(dirname "$0")/../.."
if [ "$(id -u)" -ne 0 ]; then
  echo "apt-lock-test: needs root; skipped" >&2
  exit 0
fi
work=$(mktemp -d)
holder=""
trap '[ -z "$holder" ] || kill "$holder" 2>/dev/null; rm -rf "$work"' EXIT

# Holds apt's locks (fcntl locks, as apt and dpkg take them) for $1 seconds;
# returns once they are held.
hold() {
  /usr/bin/python3 -c '
import fcntl, os, sys, time
fds = []
for path in ("/var/lib/dpkg/lock-frontend", "/var/lib/dpkg/lock", "/var/lib/apt/lists/lock"):
    fd = os.open(path, os.O_RDWR | os.O_CREAT, 0o640)
    fcntl.lockf(fd, fcntl.LOCK_EX)
    fds.append(fd)
print("held", flush=True)
time.sleep(float(sys.argv[1]))
' "$1" > "$work/held" &
  holder=$!
  until grep -q held "$work/held" 2>/dev/null; do
    kill -0 "$holder" 2>/dev/null || { echo "apt-lock-test: could not take the locks" >&2; exit 1; }
    sleep 0.1
  done
}
# The machine's package lists stay as they are (no clean-up of the lists
# of sources not named).
no_sources="-o Dir::Etc::sourcelist=$work/none.list -o Dir::Etc::sourceparts=$work -o APT::Get::List-Cleanup=false"
: > "$work/none.list"

failed=0
for command in update install; do
  hold 2
  start=$(date +%s)
  if [ "$command" = update ]; then
    # shellcheck disable=SC2086
    scripts/apt-get-waiting -q update $no_sources > "$work/out" 2>&1 && ok=yes || ok=no
  else
    DEBIAN_FRONTEND=noninteractive scripts/apt-get-waiting install -y -q --no-install-recommends cmake \
      > "$work/out" 2>&1 && ok=yes || ok=no
  fi
  waited=$(($(date +%s) - start))
  wait "$holder" || true
  holder=""
  if [ "$ok" != yes ] || [ "$waited" -lt 1 ]; then
    echo "apt-lock-test: '$command' with the locks held for 2 s: success $ok after ${waited} s" >&2
    cat "$work/out" >&2
    failed=1
  fi
done

# The wait is bounded: the locks held for 20 s, a 2 s allowance ends in failure.
hold 20
start=$(date +%s)
# shellcheck disable=SC2086
ORVANE_APT_LOCK_TIMEOUT=2 scripts/apt-get-waiting -q update $no_sources > "$work/out" 2>&1 && ok=yes || ok=no
waited=$(($(date +%s) - start))
kill "$holder"; wait "$holder" 2>/dev/null || true
holder=""
if [ "$ok" != no ] || [ "$waited" -gt 10 ]; then
  echo "apt-lock-test: a 2 s allowance against a 20 s lock: success $ok after ${waited} s" >&2
  failed=1
fi
[ "$failed" -eq 0 ] && echo "apt-lock-test: apt waits for another package manager's lock, for a bounded time"
exit "$failed"
