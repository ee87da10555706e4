#!/bin/sh
# With SOURCE_DATE_EPOCH set, the asset table's file times are that moment
# whatever the checkout's times, earlier or later: two copies of one file, one
# dated long before SOURCE_DATE_EPOCH (an unpacked tarball) and one after it
# (a fresh clone), give the same table.
# usage: embed-times-test.sh <embed_assets> <scratch folder>
set -eu
tool=$1 work=$2
rm -rf "$work"
epoch=1765843200
for copy in before after; do
  mkdir -p "$work/$copy/assets/legal"
  printf 'same bytes\n' > "$work/$copy/assets/legal/notice.txt"
  printf 'font\n' > "$work/$copy/font.ttf"
done
touch -d @1000000000 "$work/before/assets/legal/notice.txt"
touch -d @$((epoch + 86400)) "$work/after/assets/legal/notice.txt"
for copy in before after; do
  SOURCE_DATE_EPOCH=$epoch "$tool" "$work/$copy/assets" "$work/$copy/table.cpp" "$work/$copy/data.S" "$work/$copy/font.ttf"
done
if ! cmp -s "$work/before/table.cpp" "$work/after/table.cpp"; then
  echo "embed-times-test: the tables differ with the files' times:" >&2
  diff "$work/before/table.cpp" "$work/after/table.cpp" >&2 || true
  exit 1
fi
grep -q "std::optional<uint64_t>{${epoch}ULL}" "$work/before/table.cpp" \
  || { echo "embed-times-test: the table does not carry SOURCE_DATE_EPOCH as the file time" >&2; exit 1; }
echo "embed-times-test: a file dated before and one dated after SOURCE_DATE_EPOCH give the same table"
