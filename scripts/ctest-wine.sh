#!/usr/bin/env bash
# Runs the tests of a Windows build under Wine through ctest and writes one
# JUnit report. Under load, Wine's client can lose its connection to the
# wineserver while Wine starts, before the test has run ("wine client error:
# ...: recvmsg: Connection reset by peer"): that is the emulator failing, not
# the test. Wine can also fail to start the program at all: the test then
# fails at once with no output, not even the first line every test program
# prints. Each test that failed with that message in its output, or with no
# output at all, runs once more on its own, and the report holds that run in
# its place. A test that failed any other way is not run again: its failure
# stands, and so does a second failure of a test run again.
#
# Usage: ctest-wine.sh REPORT CTEST_ARGUMENT...
#   REPORT: where the JUnit report goes (an absolute path, as ctest writes
#   a relative one into the build folder).
# Exit status: 0 when no failure stands, otherwise ctest's.
set -euo pipefail
report=$1
shift

# The names of the failed tests in a ctest JUnit report whose output holds
# Wine's lost connection, or is empty (the program never started), one a
# line.
lost_connection_failures() {
  python3 - "$1" <<'EOF'
import re, sys
import xml.etree.ElementTree as ET
lost = re.compile(r"wine client error:[^\n]*recvmsg")
for case in ET.parse(sys.argv[1]).getroot().iter("testcase"):
    output = case.findtext("system-out") or ""
    if case.get("status") == "fail" and (lost.search(output) or not output.strip()):
        print(case.get("name"))
EOF
}

# Writes REPORT: the first report with each rerun's test case in place of its
# first run, and the counts of the suite changed to match. Prints how many
# failures stand.
merge_reports() {
  python3 - "$@" <<'EOF'
import sys
import xml.etree.ElementTree as ET
out, first, reruns = sys.argv[1], sys.argv[2], sys.argv[3:]
tree = ET.parse(first)
suite = tree.getroot()
counted = {"fail": "failures", "disabled": "disabled", "notrun": "skipped"}
def count(status, step):
    if status in counted:
        name = counted[status]
        suite.set(name, str(int(suite.get(name, "0")) + step))
cases = {c.get("name"): c for c in suite.iter("testcase")}
for rerun in reruns:
    for case in ET.parse(rerun).getroot().iter("testcase"):
        old = cases.get(case.get("name"))
        if old is None:
            continue
        count(old.get("status"), -1)
        count(case.get("status"), +1)
        old.clear()
        old.attrib.update(case.attrib)
        old.text = case.text
        old.extend(list(case))
tree.write(out, encoding="UTF-8", xml_declaration=True)
print(suite.get("failures"))
EOF
}

# A test name as a CTest regular expression that matches it alone.
exact_name() {
  printf '^%s$' "$(sed 's/[][\\.^$*+?(){}|]/\\&/g' <<<"$1")"
}

status=0
ctest "$@" --output-junit "$report" || status=$?
[ "$status" -ne 0 ] && [ -f "$report" ] || exit "$status"

mapfile -t lost < <(lost_connection_failures "$report")
[ "${#lost[@]}" -gt 0 ] || exit "$status"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
reruns=()
for name in "${lost[@]}"; do
  echo "== again, as Wine lost its wineserver or did not start the test: $name"
  rerun=$work/rerun-${#reruns[@]}.xml
  ctest "$@" -R "$(exact_name "$name")" --output-junit "$rerun" || true
  [ -f "$rerun" ] && reruns+=("$rerun")
done
cp "$report" "$work/first.xml"
standing=$(merge_reports "$report" "$work/first.xml" "${reruns[@]}")
echo "ctest-wine.sh: ${#lost[@]} run again after Wine lost its wineserver or did not start them; $standing failed"
[ "$standing" -eq 0 ] || exit "$status"
