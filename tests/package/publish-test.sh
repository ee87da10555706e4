#!/bin/sh
# scripts/publish-repository's rules, on small stand-in packages (a .deb and
# an .rpm named like the launcher's, made here in seconds; the real ones are
# installed from the repository by repository-test.sh):
#  - a package whose name, version and architecture are published already
#    with other contents is refused, under its file name or another, .deb and
#    .rpm alike; the same package again is accepted;
#  - an older version than the newest published needs --allow-older;
#  - a refused run leaves the output as it was, byte for byte;
#  - Release is valid for --valid-days (30 by default) from its Date;
#  - relative --out, --dist and --gnupghome are taken from the caller's
#    folder, and no gpg-agent is left running.
set -eu
here=$(cd "$(dirname "$0")/../.." && pwd)
publish=$here/scripts/publish-repository
name=orvane-studio-launcher
work=$(mktemp -d)
trap 'GNUPGHOME="$work/gnupg" gpgconf --kill gpg-agent 2>/dev/null; rm -rf "$work"' EXIT
fail() { echo "publish-test: $*" >&2; exit 1; }
cd "$work"

export GNUPGHOME="$work/gnupg"
mkdir -m 700 "$GNUPGHOME"
gpg --batch --quiet --passphrase '' --quick-gen-key "Publish test <publish@orvane-studio.example>" ed25519 sign never 2>/dev/null
key=$(gpg --batch --with-colons --list-secret-keys | awk -F: '/^fpr/ { print $10; exit }')
gpgconf --kill gpg-agent
unset GNUPGHOME

# package VERSION FOLDER [TEXT [DEB FILE NAME]]: a .deb and an .rpm of the
# launcher's name whose one file holds TEXT (other text, other contents).
package() {
  version=$1 folder=$2 text=${3:-launcher $1} debname=${4:-${name}_$1_amd64.deb}
  mkdir -p "$folder" "$work/tree/DEBIAN" "$work/tree/usr/share/$name"
  printf 'Package: %s\nVersion: %s\nArchitecture: amd64\nMaintainer: Test <test@orvane-studio.example>\nDescription: stand-in\n stand-in\n' \
    "$name" "$version" > "$work/tree/DEBIAN/control"
  echo "$text" > "$work/tree/usr/share/$name/text"
  dpkg-deb --root-owner-group -b "$work/tree" "$folder/$debname" >/dev/null
  rm -rf "$work/tree"
  mkdir -p "$work/rpmbuild/SPECS"
  cat > "$work/rpmbuild/SPECS/p.spec" <<SPEC
Name: $name
Version: $version
Release: 1
Summary: stand-in
License: none
BuildArch: x86_64
%description
stand-in
%install
mkdir -p %{buildroot}/usr/share/$name
echo '$text' > %{buildroot}/usr/share/$name/text
%files
/usr/share/$name/text
SPEC
  rpmbuild --quiet -bb --define "_topdir $work/rpmbuild" --define "_rpmdir $work/rpmbuild/out" \
    --define "debug_package %{nil}" "$work/rpmbuild/SPECS/p.spec" >/dev/null 2>&1 || fail "rpmbuild of the stand-in failed"
  mv "$work"/rpmbuild/out/*/*.rpm "$folder/"
  rm -rf "$work/rpmbuild"
}
state() { (cd repo && find . -printf '%p %m %s %T@\n' | sort && find . -type f -exec sha256sum {} + | sort); }
run() { # expected outcome (ok|refused), what, arguments...
  want=$1 what=$2
  shift 2
  if "$publish" --key "$key" --url http://example.invalid --out repo --gnupghome gnupg "$@" > log 2>&1; then
    got=ok
  else
    got=refused
  fi
  [ "$got" = "$want" ] || { cat log >&2; fail "$what: $got, not $want"; }
  if [ "$want" = refused ]; then
    grep -q "nothing was published" log || { cat log >&2; fail "$what: refused without saying why"; }
  fi
}
refused_unchanged() { # what, arguments...
  before=$(state)
  run refused "$@"
  [ "$(state)" = "$before" ] || fail "$1: refused, yet the output changed"
  echo "publish-test: refused, output unchanged: $1 ($(sed -n 's/^publish-repository: //p' log | head -1))"
}

valid_for() { # days: Release's Valid-Until is its Date + that many days
  /usr/bin/python3 - repo/apt/dists/stable/Release "$1" <<'PY' || fail "Release's Valid-Until is not its Date + $1 days"
import email.utils, sys
fields = dict(line.split(": ", 1) for line in open(sys.argv[1]).read().splitlines() if line[:1] != " " and ": " in line)
if "Valid-Until" not in fields:
    sys.exit("Release has no Valid-Until")
date = email.utils.parsedate_to_datetime(fields["Date"])
until = email.utils.parsedate_to_datetime(fields["Valid-Until"])
sys.exit(0 if (until - date).total_seconds() == int(sys.argv[2]) * 86400 else 1)
PY
}

package 0.0.1 v1
run ok "a first publish (relative --out, --dist, --gnupghome from the caller's folder)" --dist v1
[ -f repo/apt/pool/main/${name}_0.0.1_amd64.deb ] && [ -f repo/rpm/$name-0.0.1-1.x86_64.rpm ] \
  || fail "the first publish did not put both packages in ./repo"
if GNUPGHOME="$work/gnupg" gpg-connect-agent --no-autostart 'GETINFO pid' /bye 2>/dev/null | grep -q '^D '; then
  fail "a gpg-agent is left running for the GnuPG home"
fi
valid_for 30
echo "publish-test: published 0.0.1; Release valid 30 days; no gpg-agent left"

run ok "the same packages again" --dist v1
package 0.0.1 same-name "other contents"
refused_unchanged "another 0.0.1 .deb and .rpm under the published file names" --dist same-name
rm "$work"/same-name/*.rpm
refused_unchanged "another 0.0.1 .deb alone" --dist same-name
package 0.0.1 other-name "other contents" "${name}_0.0.1-rebuilt_amd64.deb"
rm "$work"/other-name/*.rpm
refused_unchanged "another 0.0.1 .deb under another file name" --dist other-name
package 0.0.1 rpm-only "other contents"
rm "$work"/rpm-only/*.deb
refused_unchanged "another 0.0.1 .rpm alone" --dist rpm-only
# A good .deb with a refused .rpm: the .deb is not published either.
package 0.0.3 mixed
rm "$work"/mixed/*.rpm
cp "$work"/rpm-only/*.rpm "$work/mixed/"
refused_unchanged "a new .deb beside a refused .rpm" --dist mixed

package 0.0.3 v3
run ok "0.0.3" --dist v3 --valid-days 7
valid_for 7
package 0.0.2 v2
refused_unchanged "0.0.2 after 0.0.3 without --allow-older" --dist v2
run ok "0.0.2 after 0.0.3 with --allow-older" --dist v2 --allow-older
[ "$(grep -c "^Package: $name\$" repo/apt/dists/stable/main/binary-amd64/Packages)" = 3 ] \
  || fail "Packages does not list the three versions once each"
[ "$(ls repo/rpm/*.rpm | wc -l)" = 3 ] || fail "the RPM repository does not hold the three versions"
echo "publish-test: passed"
