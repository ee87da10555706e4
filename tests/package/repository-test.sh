#!/bin/sh
# The signed package repositories end to end, with a throwaway signing key:
#  APT: scripts/publish-repository publishes dist/'s .deb (0.0.1 here), a
#    loopback HTTP server serves it, apt (this machine's, reading only this
#    repository's entry, through the published .sources and keyring) installs
#    the launcher from it; a 0.0.2 is published, and `apt-get update` and
#    `apt-get upgrade` bring it, signature checked; a tampered Release (its
#    signed text changed, its signatures kept) is refused by `apt-get update`.
#  RPM: the signed .rpm passes `rpmkeys -K` with the published key, and dnf
#    (with gpgcheck and repo_gpgcheck, in a private root) lists the package
#    from the repository's metadata; a tampered repomd.xml is refused.
# The 0.0.2 package is the 0.0.1 one with its version raised (the repository
# is what is tested, not the program). Runs as root after scripts/package;
# whatever stops it, the trap purges what it installed.
set -eu
cd "$(dirname "$0")/../.."
name=orvane-studio-launcher
if [ "$(id -u)" -ne 0 ]; then
  echo "repository-test: needs root (apt-get install / purge); skipped" >&2
  exit 0
fi
if dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q "installed"; then
  echo "repository-test: $name is already installed; purge it first" >&2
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
    DEBIAN_FRONTEND=noninteractive scripts/apt-get-waiting purge -y -q "$name" >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
  exit "$status"
}
trap finish EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
fail() { echo "repository-test: $*" >&2; exit 1; }

# A throwaway signing key, as the studio's would be: outside the repository.
export GNUPGHOME="$work/gnupg"
mkdir -m 700 "$GNUPGHOME"
gpg --batch --quiet --passphrase '' --quick-gen-key "Orvane Studio test archive <archive@orvane-studio.example>" \
  ed25519 sign never 2>/dev/null
key=$(gpg --batch --with-colons --list-secret-keys 2>/dev/null | awk -F: '/^fpr/ { print $10; exit }')

# The two releases: dist/'s packages, and the .deb once more as 0.0.2.
mkdir "$work/release1" "$work/release2" "$work/unpacked"
cp dist/*.deb dist/*.rpm "$work/release1/"
dpkg-deb -R "$(ls dist/${name}_*.deb)" "$work/unpacked"
sed -i 's/^Version: .*/Version: 0.0.2/' "$work/unpacked/DEBIAN/control"
dpkg-deb -Zxz -b "$work/unpacked" "$work/release2/${name}_0.0.2_amd64.deb" >/dev/null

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
publish() {
  scripts/publish-repository --key "$key" --url "$url" --out "$work/repo" --dist "$1" > "$work/publish.log" 2>&1 \
    || { cat "$work/publish.log" >&2; fail "publish-repository failed"; }
}
publish "$work/release1"

# --- APT: apt reads this repository only, through the published entry ------
aptdir=$work/apt
mkdir -p "$aptdir/sources.d" "$aptdir/lists/partial" "$aptdir/cache/archives/partial" "$aptdir/keyrings"
: > "$aptdir/none.list"
cp "$work/repo/apt/orvane-studio.gpg" "$aptdir/keyrings/"
chmod 644 "$aptdir/keyrings/orvane-studio.gpg"
sed "s|^Signed-By: .*|Signed-By: $aptdir/keyrings/orvane-studio.gpg|" "$work/repo/apt/orvane-studio.sources" \
  > "$aptdir/sources.d/orvane-studio.sources"
grep -q "^URIs: $url/apt$" "$aptdir/sources.d/orvane-studio.sources" || fail "the .sources entry does not name $url/apt"
apt_get() {
  DEBIAN_FRONTEND=noninteractive scripts/apt-get-waiting -q \
    -o Dir::Etc::sourcelist="$aptdir/none.list" -o Dir::Etc::sourceparts="$aptdir/sources.d" \
    -o Dir::State::Lists="$aptdir/lists" -o Dir::Cache="$aptdir/cache" "$@"
}
version() { dpkg-query -W -f='${Version}' "$name" 2>/dev/null || true; }

apt_get update > "$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; fail "apt-get update of the published repository failed"; }
grep -qE '^(W|E): ' "$work/apt.log" && { cat "$work/apt.log" >&2; fail "apt-get update warned"; }
installed=yes
apt_get install -y --no-install-recommends "$name" > "$work/apt.log" 2>&1 \
  || { cat "$work/apt.log" >&2; fail "apt-get install from the repository failed"; }
[ "$(version)" = 0.0.1 ] || fail "installed $(version), not 0.0.1"
echo "repository-test: installed 0.0.1 from the signed APT repository at $url"

publish "$work/release2"
apt_get update > "$work/apt.log" 2>&1 && apt_get upgrade -y > "$work/apt-upgrade.log" 2>&1 \
  || { cat "$work/apt.log" "$work/apt-upgrade.log" >&2; fail "apt-get update && apt-get upgrade failed"; }
[ "$(version)" = 0.0.2 ] || { cat "$work/apt-upgrade.log" >&2; fail "the upgrade left $(version), not 0.0.2"; }
echo "repository-test: apt-get upgrade brought 0.0.2"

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

apt_get purge -y "$name" > "$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; fail "purge failed"; }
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
