#!/usr/bin/env bash
# Fails when docs/ARCHITECTURE.md is no longer a map of the library folders:
# a library folder without its "## folder/" section, a "## folder/" section
# for a folder that is not built (any more), or the library folders'
# sections out of the layer order.
#
# The library folders are the add_subdirectory lines of the top
# CMakeLists.txt, in their order (the layer order), each taken by its first
# part (components/richedit and components/styled_listbox are components/);
# tools, tests, bench and fuzz sit around the library and have sections of
# their own that are not required, as has scripts.
#
# Exit 0 when the map is whole; 1 with each fault on a line of its own.
set -euo pipefail
cd "$(dirname "$0")/.."

around='tools tests bench fuzz scripts'

folders=$(sed -nE 's/^[[:space:]]*add_subdirectory\(([A-Za-z0-9_\/]+)\).*/\1/p' CMakeLists.txt |
  sed 's,/.*,,' | awk -v around=" $around " 'index(around, " " $0 " ") == 0 && !seen[$0]++')
if [ -z "$folders" ]; then
  echo "check_docs: no library folders found in CMakeLists.txt"
  exit 1
fi

# The folder headings of the map, in their order: "## folder/" with
# anything after the slash (a space and words, or nothing).
headings=$(sed -nE 's,^## ([A-Za-z0-9_]+)/([[:space:]].*)?$,\1,p' docs/ARCHITECTURE.md)

faults=$(awk -v folders="$folders" -v headings="$headings" -v around="$around" '
  BEGIN {
    nf = split(folders, f, "\n")
    for (i = 1; i <= nf; i++) rank[f[i]] = i
    na = split(around, a, " ")
    for (i = 1; i <= na; i++) beside[a[i]] = 1
    nh = split(headings, h, "\n")
    for (i = 1; i <= nh; i++) {
      if (h[i] in rank) {
        if (h[i] in have) print "  ## " h[i] "/: more than one section"
        have[h[i]] = 1
        # Judged against the highest folder before it, so that one section
        # out of place is named once.
        if (top != "" && rank[h[i]] < rank[top])
          print "  ## " h[i] "/: after ## " top "/, against the layer order of CMakeLists.txt"
        else top = h[i]
      } else if (!(h[i] in beside)) {
        print "  ## " h[i] "/: not a library folder of CMakeLists.txt"
      }
    }
    for (i = 1; i <= nf; i++)
      if (!(f[i] in have)) print "  " f[i] "/: no \"## " f[i] "/\" section"
  }')
if [ -n "$faults" ]; then
  echo "docs/ARCHITECTURE.md does not map the library folders:"
  echo "$faults"
  exit 1
fi
