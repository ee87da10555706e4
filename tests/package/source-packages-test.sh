#!/bin/sh
# A distribution's packager builds the launcher with their own tools, from a
# clean clone, without network and without root:
#   Debian: dpkg-buildpackage -us -uc -b (debian/: debhelper with CMake; the
#           tests that need no display run in dh_auto_test)
#   Fedora: rpmbuild -bb packaging/orvane-studio-launcher.spec (--nodeps here:
#           this machine has Debian's packages, not Fedora's)
# Both versions come from the one changelog, and both packages are the ones
# CPack makes (dist/, from scripts/package): the same files with the same
# modes and owners and, apart from the program itself, the same bytes; the
# same metadata and dependencies. As root, the builds run as nobody.
# The Debian build skips its own run of the unit tests (DEB_BUILD_OPTIONS=
# nocheck): scripts/test ran them already, and building them a third time
# costs minutes; --with-tests builds and runs them as a packager's default
# build does.
# usage: tests/package/source-packages-test.sh [--with-tests] [commit]
#        (commit: default HEAD; run after scripts/package)
set -eu
cd "$(dirname "$0")/../.."
name=orvane-studio-launcher
with_tests=no
if [ "${1:-}" = --with-tests ]; then
  with_tests=yes
  shift
fi
commit=$(git rev-parse --verify "${1:-HEAD}^{commit}")
cpack_deb=$(ls "$PWD"/dist/${name}_*.deb)
cpack_rpm=$(ls "$PWD"/dist/$name-*.rpm)
started=$(date +%s)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
chmod 755 "$work"
fail() { echo "source-packages-test: $*" >&2; exit 1; }
as_builder=""
if [ "$(id -u)" -eq 0 ]; then
  as_builder="setpriv --reuid=nobody --regid=nogroup --clear-groups"
fi
version=$(dpkg-parsechangelog -l packaging/changelog -S Version)

# --- Debian -----------------------------------------------------------------
mkdir "$work/deb"
git clone -q --no-checkout "$PWD" "$work/deb/$name"
git -C "$work/deb/$name" -c advice.detachedHead=false checkout -q "$commit"
[ -z "$as_builder" ] || chown -R nobody:nogroup "$work/deb"
build_options=nocheck
[ "$with_tests" = no ] || build_options=""
(cd "$work/deb/$name" && $as_builder env HOME="$work/deb" DEB_BUILD_OPTIONS="$build_options" dpkg-buildpackage -us -uc -b) \
  > "$work/deb.log" 2>&1 || { tail -60 "$work/deb.log" >&2; fail "dpkg-buildpackage failed"; }
if [ "$with_tests" = yes ]; then
  grep -E '^100% tests passed' "$work/deb.log" || fail "dh_auto_test ran no test"
fi
deb=$work/deb/${name}_${version}_amd64.deb
[ -f "$deb" ] || { ls "$work/deb" >&2; fail "dpkg-buildpackage made no $(basename "$deb")"; }
echo "source-packages-test: dpkg-buildpackage made $(basename "$deb")"

# --- RPM --------------------------------------------------------------------
top=$work/rpm
mkdir -p "$top/SOURCES"
git archive --format=tar.gz --prefix="$name-$version/" -o "$top/SOURCES/$name-$version.tar.gz" "$commit"
git show "$commit:packaging/changelog" > "$top/SOURCES/changelog"
git show "$commit:packaging/$name.spec" > "$top/$name.spec"
[ -z "$as_builder" ] || chown -R nobody:nogroup "$top"
(cd "$top" && $as_builder env HOME="$top" rpmbuild -bb --nodeps --define "_topdir $top" "$top/$name.spec") \
  > "$work/rpm.log" 2>&1 || { tail -60 "$work/rpm.log" >&2; fail "rpmbuild failed"; }
rpm=$(ls "$top"/RPMS/*/$name-$version-1.*.rpm 2>/dev/null) || { ls -R "$top/RPMS" >&2; fail "rpmbuild made no $name-$version-1 .rpm"; }
echo "source-packages-test: rpmbuild made $(basename "$rpm")"

# --- The same packages as CPack's --------------------------------------------
failed=0
differ() { echo "source-packages-test: $*" >&2; failed=1; }
same() { # what, then the two texts
  [ "$2" = "$3" ] && return 0
  differ "$1 differs from CPack's:"
  printf '%s\n' "$2" > "$work/a"
  printf '%s\n' "$3" > "$work/b"
  diff "$work/a" "$work/b" | sed 's/^/  /' >&2 || true
}
as_set() { tr ',' '\n' | sed 's/^ *//; s/ *$//' | grep . | sort; }

deb_files() { dpkg-deb -c "$1" | awk '$6 != "./" { print $1, $2, $6 }'; }
same ".deb file list" "$(deb_files "$cpack_deb")" "$(deb_files "$deb")"
for field in Package Version Architecture Maintainer Section Priority Homepage Description; do
  same ".deb $field" "$(dpkg-deb -f "$cpack_deb" "$field")" "$(dpkg-deb -f "$deb" "$field")"
done
for field in Depends Recommends; do
  same ".deb $field" "$(dpkg-deb -f "$cpack_deb" "$field" | as_set)" "$(dpkg-deb -f "$deb" "$field" | as_set)"
done
mkdir "$work/deb-cpack" "$work/deb-debian"
dpkg-deb -x "$cpack_deb" "$work/deb-cpack"
dpkg-deb -x "$deb" "$work/deb-debian"
out=$(diff -r "$work/deb-cpack/usr/share" "$work/deb-debian/usr/share" 2>&1) || differ ".deb files' contents: $out"

# The .rpm: build-id links name the program's own build, and its symbol
# versions follow the compiler's flags; everything else must agree.
rpm_files() { rpm -qlpv --nosignature "$1" | awk '$NF !~ /build-id/ && $9 !~ /build-id/ { print $1, $3, $4, $9 }'; }
same ".rpm file list" "$(rpm_files "$cpack_rpm")" "$(rpm_files "$rpm")"
for tag in NAME VERSION RELEASE ARCH SUMMARY DESCRIPTION LICENSE GROUP URL VENDOR PACKAGER; do
  same ".rpm $tag" "$(rpm -qp --nosignature --qf "%{$tag}" "$cpack_rpm")" "$(rpm -qp --nosignature --qf "%{$tag}" "$rpm")"
done
requires() { rpm -qp --nosignature --requires "$1" | grep -vE '\((GLIBC|GLIBCXX|CXXABI|GCC)_' | sort; }
same ".rpm requires" "$(requires "$cpack_rpm")" "$(requires "$rpm")"
for query in --recommends --changelog --docfiles --licensefiles; do
  same ".rpm $query" "$(rpm -qp --nosignature $query "$cpack_rpm" | sort)" "$(rpm -qp --nosignature $query "$rpm" | sort)"
done
mkdir "$work/rpm-cpack" "$work/rpm-rpmbuild"
(cd "$work/rpm-cpack" && rpm2cpio "$cpack_rpm" | cpio -id --quiet)
(cd "$work/rpm-rpmbuild" && rpm2cpio "$rpm" | cpio -id --quiet)
out=$(diff -r "$work/rpm-cpack/usr/share" "$work/rpm-rpmbuild/usr/share" 2>&1) || differ ".rpm files' contents: $out"

[ "$failed" -eq 0 ] || exit 1
echo "source-packages-test: the .deb of debian/ and the .rpm of rpmbuild are CPack's: files, contents and metadata ($(($(date +%s) - started)) s)"
