#!/bin/sh
# The signed package repositories end to end, with throwaway signing keys:
#  APT: scripts/publish-repository publishes dist/'s .deb (0.0.1 here), a
#    loopback HTTP server serves it, apt (this machine's, reading only this
#    repository's entry, through the published .sources and keyring) installs
#    the launcher and the keyring package from it, signed by key A;
#  a key rotation: 0.0.2 is published signed by a new key B and by A (the
#    overlap), and `apt-get update` and `apt-get upgrade`, holding A alone,
#    bring it and the keyring package with both keys; then A is retired and
#    0.0.3, signed by B alone, comes the same way; a tampered Release (its
#    signed text changed, its signatures kept) is refused by `apt-get update`.
#  RPM: the .rpm (signed again by B once A is retired) passes `rpmkeys -K`
#    with the published key, and dnf
#    (with gpgcheck and repo_gpgcheck, in a private root) lists the package
#    from the repository's metadata; a tampered repomd.xml is refused.
# The 0.0.2 and 0.0.3 packages are the 0.0.1 one with its version raised (the repository
# is what is tested, not the program). Runs as root after scripts/package;
# whatever stops it, the trap purges what it installed.
set -eu
cd "$(dirname "$0")/../.."
name=orvane-studio-launcher
keyring_package=orvane-studio-archive-keyring
keyring=/usr/share/keyrings/$keyring_package.gpg
if [ "$(id -u)" -ne 0 ]; then
  echo "repository-test: needs root (apt-get install / purge); skipped" >&2
  exit 0
fi
for package in "$name" "$keyring_package"; do
  if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "installed"; then
    echo "repository-test: $package is already installed; purge it first" >&2
    exit 1
  fi
done
if [ -e "$keyring" ]; then
  echo "repository-test: $keyring exists already; remove it first" >&2
  exit 1
fi
started_at=$(date +%s)
work=$(mktemp -d)
# apt reads the keyring and fetches as the unprivileged _apt user.
chmod 755 "$work"
server=""
installed=no
finish() {
  status=$?
  trap - EXIT INT TERM
  [ -z "$server" ] || kill "$server" 2>/dev/null || true
  if [ "$installed" = yes ]; then
    DEBIAN_FRONTEND=noninteractive scripts/apt-get-waiting purge -y -q "$name" "$keyring_package" >/dev/null 2>&1 || true
    rm -f "$keyring"
  fi
  GNUPGHOME="$work/gnupg" gpgconf --kill gpg-agent 2>/dev/null || true
  rm -rf "$work"
  exit "$status"
}
trap finish EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
fail() { echo "repository-test: $*" >&2; exit 1; }

# Two throwaway signing keys, as the studio's would be: outside the
# repository. A signs first; B replaces it.
export GNUPGHOME="$work/gnupg"
mkdir -m 700 "$GNUPGHOME"
new_key() {
  gpg --batch --quiet --passphrase '' --quick-gen-key "Orvane Studio test archive $1 <archive@orvane-studio.example>" \
    ed25519 sign never 2>/dev/null
  gpg --batch --with-colons --list-secret-keys "archive $1" 2>/dev/null | awk -F: '/^fpr/ { print $10; exit }'
}
key_a=$(new_key A)
key_b=$(new_key B)

# The three releases: dist/'s packages, and the .deb once more as 0.0.2 and
# as 0.0.3.
mkdir "$work/release1" "$work/release2" "$work/release3" "$work/unpacked"
cp dist/*.deb dist/*.rpm "$work/release1/"
dpkg-deb -R "$(ls dist/${name}_*.deb)" "$work/unpacked"
for release in 2 3; do
  sed -i "s/^Version: .*/Version: 0.0.$release/" "$work/unpacked/DEBIAN/control"
  dpkg-deb -Zxz -b "$work/unpacked" "$work/release$release/${name}_0.0.${release}_amd64.deb" >/dev/null
done

# The loopback server, on a free port, serving the repository folder.
mkdir "$work/repo"
/usr/bin/python3 -c '
import functools, http.server, sys
handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=sys.argv[1])
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
print(server.server_address[1], flush=True)
server.serve_forever()
' "$work/repo" > "$work/port" 2>/dev/null &
server=$!
until [ -s "$work/port" ]; do
  kill -0 "$server" 2>/dev/null || fail "the HTTP server did not start"
  sleep 0.05
done
url="http://127.0.0.1:$(cat "$work/port")"
publish() { # dist folder, --key KEY...
  dist=$1
  shift
  scripts/publish-repository "$@" --url "$url" --out "$work/repo" --dist "$dist" > "$work/publish.log" 2>&1 \
    || { cat "$work/publish.log" >&2; fail "publish-repository failed"; }
}
publish "$work/release1" --key "$key_a"

# --- APT: apt reads this repository only, through the published entry ------
aptdir=$work/apt
mkdir -p "$aptdir/sources.d" "$aptdir/lists/partial" "$aptdir/cache/archives/partial"
: > "$aptdir/none.list"
# The player's first step: the published keys where the keyring package
# keeps them afterwards.
installed=yes
install -m 644 "$work/repo/apt/$keyring_package.gpg" "$keyring"
cp "$work/repo/apt/orvane-studio.sources" "$aptdir/sources.d/"
grep -q "^Signed-By: $keyring$" "$aptdir/sources.d/orvane-studio.sources" || fail "the .sources entry does not name $keyring"
grep -q "^URIs: $url/apt$" "$aptdir/sources.d/orvane-studio.sources" || fail "the .sources entry does not name $url/apt"
apt_get() {
  DEBIAN_FRONTEND=noninteractive scripts/apt-get-waiting -q \
    -o Dir::Etc::sourcelist="$aptdir/none.list" -o Dir::Etc::sourceparts="$aptdir/sources.d" \
    -o Dir::State::Lists="$aptdir/lists" -o Dir::Cache="$aptdir/cache" "$@"
}
version() { dpkg-query -W -f='${Version}' "${1:-$name}" 2>/dev/null || true; }
keys_held() { gpg --batch --with-colons --show-keys "$keyring" 2>/dev/null | awk -F: '/^pub/ { getline; print $10 }' | sort | tr '\n' ' '; }
upgrade() { # version expected
  apt_get update --error-on=any > "$work/apt.log" 2>&1 && apt_get upgrade -y > "$work/apt-upgrade.log" 2>&1 \
    || { cat "$work/apt.log" "$work/apt-upgrade.log" >&2; fail "apt-get update && apt-get upgrade to $1 failed"; }
  grep -qE '^(W|E): ' "$work/apt.log" && { cat "$work/apt.log" >&2; fail "apt-get update warned on the way to $1"; }
  [ "$(version)" = "$1" ] || { cat "$work/apt-upgrade.log" >&2; fail "the upgrade left $(version), not $1"; }
}

apt_get update > "$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; fail "apt-get update of the published repository failed"; }
grep -qE '^(W|E): ' "$work/apt.log" && { cat "$work/apt.log" >&2; fail "apt-get update warned"; }
apt_get install -y --no-install-recommends "$name" "$keyring_package" > "$work/apt.log" 2>&1 \
  || { cat "$work/apt.log" >&2; fail "apt-get install from the repository failed"; }
[ "$(version)" = 0.0.1 ] || fail "installed $(version), not 0.0.1"
[ "$(keys_held)" = "$key_a " ] || fail "the keyring package holds $(keys_held), not A alone"
echo "repository-test: installed 0.0.1 and the keyring (key A) from the signed APT repository at $url"

# The rotation's overlap: B is announced, Release signed by both.
publish "$work/release2" --key "$key_b" --key "$key_a"
upgrade 0.0.2
[ "$(keys_held)" = "$(printf '%s\n' "$key_a" "$key_b" | sort | tr '\n' ' ')" ] \
  || fail "after the overlap's upgrade the keyring holds $(keys_held), not A and B"
echo "repository-test: holding A alone, apt-get upgrade brought 0.0.2 and keyring $(version "$keyring_package") with A and B"

# A retired: Release signed by B alone, which the player now holds.
publish "$work/release3" --key "$key_b"
gpg --batch --verify "$work/repo/apt/dists/stable/InRelease" > "$work/verify.log" 2>&1
[ "$(grep -c 'Good signature' "$work/verify.log")" = 1 ] || { cat "$work/verify.log" >&2; fail "InRelease is not signed by B alone"; }
upgrade 0.0.3
[ "$(keys_held)" = "$key_b " ] || fail "after A's retirement the keyring holds $(keys_held), not B alone"
echo "repository-test: A retired; apt-get upgrade brought 0.0.3, signed by B alone, and the keyring with B alone"

# A Release whose text was changed after signing: apt refuses the repository
# (it keeps the index it had, and with --error-on=any says so in its status).
suite=$work/repo/apt/dists/stable
sed -i 's/^Label: Orvane Studio$/Label: Someone Else/' "$suite/Release" "$suite/InRelease"
grep -q "^Label: Someone Else" "$suite/InRelease" || fail "the test did not change InRelease"
if apt_get update --error-on=any > "$work/apt.log" 2>&1; then
  cat "$work/apt.log" >&2
  fail "apt-get update accepted a tampered Release"
fi
grep -qiE 'signature|not signed' "$work/apt.log" || { cat "$work/apt.log" >&2; fail "apt-get refused the tampered Release, but not for its signature"; }
echo "repository-test: a tampered Release is refused ($(grep -m1 -ioE 'the following signatures were invalid|bad signature|is not signed' "$work/apt.log"))"

apt_get purge -y "$name" "$keyring_package" > "$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; fail "purge failed"; }
[ ! -e "$keyring" ] || fail "purging the keyring package left $keyring"
installed=no

# --- RPM --------------------------------------------------------------------
rpmrepo=$work/repo/rpm
mkdir "$work/rpmdb"
rpmkeys --dbpath "$work/rpmdb" --import "$rpmrepo/RPM-GPG-KEY-orvane-studio"
for rpm in "$rpmrepo"/*.rpm; do
  out=$(rpmkeys --dbpath "$work/rpmdb" -Kv "$rpm" 2>&1) || { echo "$out" >&2; fail "rpmkeys -K refused $rpm"; }
  echo "$out" | grep -q "Signature, key ID .*: OK" || { echo "$out" >&2; fail "$rpm carries no signature rpm accepts"; }
done
grep -q '^gpgcheck=1$' "$rpmrepo/orvane-studio.repo" && grep -q '^repo_gpgcheck=1$' "$rpmrepo/orvane-studio.repo" \
  || fail "the .repo file does not ask for signature checks"
dnf_query() { # repository folder, private root
  mkdir -p "$2"
  dnf -q -y --installroot="$2" --releasever=38 --setopt=reposdir=/nonexistent \
    --repofrompath="orvane,file://$1" --setopt=orvane.gpgcheck=1 --setopt=orvane.repo_gpgcheck=1 \
    --setopt=orvane.skip_if_unavailable=False --setopt=orvane.gpgkey="file://$rpmrepo/RPM-GPG-KEY-orvane-studio" \
    repoquery --repo orvane --qf '%{name} %{version}-%{release}' 2>&1
}
out=$(dnf_query "$rpmrepo" "$work/dnf1") || { echo "$out" >&2; fail "dnf could not read the RPM repository"; }
echo "$out" | grep -q "^$name 0.0.1-1$" || { echo "$out" >&2; fail "dnf does not list $name 0.0.1-1"; }
cp -r "$rpmrepo" "$work/rpm-tampered"
sed -i 's|<revision>|<revision>1|' "$work/rpm-tampered/repodata/repomd.xml"
if out=$(dnf_query "$work/rpm-tampered" "$work/dnf2"); then
  echo "$out" >&2
  fail "dnf accepted a tampered repomd.xml"
fi
echo "$out" | grep -qi "signature" || { echo "$out" >&2; fail "dnf refused the tampered repomd.xml, but not for its signature"; }
echo "repository-test: the RPM repository's package and metadata signatures check; a tampered repomd.xml is refused"
echo "repository-test: passed ($(($(date +%s) - started_at)) s)"
