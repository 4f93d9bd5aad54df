#!/usr/bin/env bash
# Fetches the ad-filter lists that the build converts and ships, pinned by version, into
# third_party/lists (not kept in git):
# - EasyList, from Debian's webext-ublock-origin-firefox (installed by install-deps.sh;
#   the build checks its version);
# - the AdGuard Chinese filter (EasyList China and AdGuard's Chinese rules), the list text
#   that npm's @adguard/dnr-rulesets carries in its ruleset 224, checked against the
#   registry's published integrity.
# To move to newer lists, change the versions here and in cmake/FilterLists.cmake
# together, and read the converter's reports (build/filter-reports).
set -euo pipefail
cd "$(dirname "$0")/.."

adguard_version=3.3.20260320140136
adguard_integrity='sha512-n0DqlWWlDYs4P6UdG1H5HQR/nVCMMxq6B6JMj6gvcP4uMvjmLKQw6rPg07vy5+Mn0ty9Q/3OYQldiHsqNSPzuQ=='
dest=third_party/lists
list=$dest/adguard-chinese-$adguard_version.txt
[ -s "$list" ] && [ -s "$dest/adguard-LICENSE" ] && exit 0

mkdir -p "$dest"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tarball=$work/dnr-rulesets.tgz
curl -fsSL --retry 3 -o "$tarball" \
    "https://registry.npmjs.org/@adguard/dnr-rulesets/-/dnr-rulesets-$adguard_version.tgz"
actual="sha512-$(openssl dgst -sha512 -binary "$tarball" | base64 -w0)"
if [ "$actual" != "$adguard_integrity" ]; then
    echo "fetch-lists: @adguard/dnr-rulesets $adguard_version is not the published tarball" >&2
    exit 1
fi
ruleset=package/dist/filters/declarative/ruleset_224/ruleset_224.json
tar -xzf "$tarball" -C "$work" "$ruleset" package/LICENSE
python3 -c 'import json, sys; sys.stdout.write(json.load(open(sys.argv[1]))[0]["metadata"]["rawFilterList"])' \
    "$work/$ruleset" >"$list.part"
mv "$list.part" "$list"
cp "$work/package/LICENSE" "$dest/adguard-LICENSE"
echo "fetch-lists: $list"
