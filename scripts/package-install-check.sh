#!/usr/bin/env bash
# Installs the Debian package on this machine and checks it as operators get
# it: two scratch users in the group oxbelt save through /usr/bin/oxbelt-batch
# (the second replacing the first one's files), a third outside the group is
# refused; removing and purging the package keep the saved files. Everything
# it made (the package, the group, the users, the saved files) is taken away
# again at the end. Root only, and only where oxbelt is not installed and no
# group oxbelt exists; the test command does not run it.
#   scripts/package-install-check.sh [DEB]   (default: the one in build/packages)
set -euo pipefail
cd "$(dirname "$0")/.."
deb=${1:-$(echo build/packages/oxbelt_*.deb)}
[[ $(id -u) -eq 0 ]] || { echo "run as root" >&2; exit 2; }
[[ -f $deb ]] || { echo "no package $deb: run cpack in build/ first" >&2; exit 2; }
if dpkg-query -W oxbelt >/dev/null 2>&1 || getent group oxbelt >/dev/null; then
  echo "oxbelt is installed or a group oxbelt exists here: not touching them" >&2
  exit 2
fi
users=(oxbelt-check-a oxbelt-check-b oxbelt-check-c)
for user in "${users[@]}"; do
  if id "$user" >/dev/null 2>&1; then echo "user $user exists: not touching it" >&2; exit 2; fi
done

scratch=$(mktemp -d)
chmod 755 "$scratch"
cleanup() {
  for user in "${users[@]}"; do userdel "$user" 2>/dev/null || true; done
  dpkg -P oxbelt >/dev/null 2>&1 || true
  rm -rf /opt/oxbelt "$scratch"
  groupdel oxbelt 2>/dev/null || true
}
trap cleanup EXIT
fail() {
  echo "install check: $*" >&2
  exit 1
}
cp examples/karvon-minta.txt examples/sulyok-minta.csv "$scratch"
chmod 644 "$scratch"/*

echo "== installed with its dependencies, then once more over itself with dpkg -i"
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
  "$(realpath "$deb")" </dev/null >/dev/null
dpkg -i "$deb" >/dev/null
getent group oxbelt >/dev/null || fail "no group oxbelt"
for folder in /opt/oxbelt/bin/Osszefuzott /opt/oxbelt/bin/log; do
  [[ $(stat -c '%U:%G %a' "$folder") == "root:oxbelt 2770" ]] ||
    fail "$folder is $(stat -c '%U:%G %a' "$folder"), not root:oxbelt 2770"
done

useradd --no-create-home --groups oxbelt oxbelt-check-a
useradd --no-create-home --groups oxbelt oxbelt-check-b
useradd --no-create-home oxbelt-check-c
merge() {  # USER [NAME]: one merge through the link in /usr/bin, as that user with umask 022
  (cd "$scratch" && umask 022 && runuser -u "$1" -- /usr/bin/oxbelt-batch karvon-minta.txt \
    sulyok-minta.csv --column 2 --name "${2:-common.txt}")
}
saved=/opt/oxbelt/bin/Osszefuzott/common.txt
log=/opt/oxbelt/bin/log/common.txt.log

echo "== an operator in the group saves"
merge oxbelt-check-a >/dev/null || fail "oxbelt-check-a could not save"
[[ $(stat -c %G "$saved") == oxbelt && $(stat -c %G "$log") == oxbelt ]] ||
  fail "the saved files do not belong to the group oxbelt"
for file in "$saved" "$log"; do
  [[ $(stat -c %a "$file") == 660 ]] || fail "$file is $(stat -c %a "$file"), not 660: bits for others"
done

echo "== another operator in the group replaces that file"
merge oxbelt-check-b >/dev/null || fail "oxbelt-check-b could not replace oxbelt-check-a's files"
[[ $(stat -c %U "$saved") == oxbelt-check-b ]] || fail "$saved was not replaced"

echo "== a user outside the group is refused, for a new file and an existing one"
for name in other.txt common.txt; do
  status=0
  refusal=$(merge oxbelt-check-c "$name" 2>&1 >/dev/null) || status=$?
  ((status == 1)) || fail "oxbelt-check-c: status $status, not 1"
  [[ $refusal == "oxbelt-batch: Unable to create file \"/opt/oxbelt/bin/Osszefuzott/$name\": "* ]] ||
    fail "oxbelt-check-c: $refusal"
  echo "   $refusal"
done
[[ ! -e /opt/oxbelt/bin/Osszefuzott/other.txt && $(stat -c %U "$saved") == oxbelt-check-b ]] ||
  fail "oxbelt-check-c changed the output folder"

echo "== removing and purging keep the saved files"
before=$(cat "$saved" "$log" | md5sum)
dpkg -r oxbelt >/dev/null 2>&1
[[ ! -e /usr/bin/oxbelt-batch && ! -e /opt/oxbelt/bin/oxbelt ]] || fail "dpkg -r left the programs"
[[ $(cat "$saved" "$log" | md5sum) == "$before" ]] || fail "dpkg -r took the saved files"
dpkg -P oxbelt >/dev/null 2>&1
[[ $(cat "$saved" "$log" | md5sum) == "$before" ]] || fail "dpkg -P took the saved files"
dpkg-statoverride --list /opt/oxbelt/bin/Osszefuzott >/dev/null && fail "purge kept the statoverride"
echo "install check: the group saves, others are refused, saved files outlive the package"
