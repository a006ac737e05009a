#!/usr/bin/env bash
# Keeps the documents honest about the tree: every repository path they name
# must exist, and every function they name must be found in the file named
# beside it; the forge workflow must parse as YAML and run .ci/run.
#
# Usage: scripts/check-docs.sh [--workflow FILE] [DOCUMENT...]
#   (default: README.md, every docs/*.md, and
#    .github/workflows/ci.yml)
#
# A document names a path in backticks or as a link target: `bench/host/`,
# [x](../bench/host/box.h). A path may end in a glob (`bench/machine/native_*`).
# A link's #anchor into a Markdown file (or the document itself) must be one
# of that file's headings. A document names functions as `FILE: NAME` or
# `FILE: NAME, NAME`; a NAME written Class::member is found either so written
# in FILE or, in a header, as `member(` inside a file that declares
# `class Class` or `struct Class`. A bare name in backticks that has a capital
# letter or `::` (`GaugeUpdate`, `PanelSession::frame`) must be found so in
# some source file of the tree.
# Exit status 1 names every missing path, function and heading.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

workflow=.github/workflows/ci.yml
documents=()
while [ $# -gt 0 ]; do
  case "$1" in
    --workflow) workflow="$2"; shift 2 ;;
    -h|--help) sed -n '2,19p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) documents+=("$1"); shift ;;
  esac
done
[ ${#documents[@]} -gt 0 ] || documents=(README.md docs/*.md)

# The top folders of the repository a path may start with.
readonly top='(bench|gauge|kit|tests|scripts|cmake|docs|examples|fuzz|probe|scenarios|\.ci|\.github)'
problems=0
fail() {
  echo "check-docs: $*" >&2
  problems=$((problems + 1))
}

exists() {  # a path relative to the repository root, possibly a glob
  compgen -G "$1" >/dev/null || [ -e "$1" ]
}

# Finds NAME in FILE (see above). Literal text: names are matched with
# grep -F after the word boundaries are checked by hand.
names_in() {
  local file="$1" name="$2" class member
  if grep -qE "(^|[^A-Za-z0-9_:])${name//./\\.}([^A-Za-z0-9_]|$)" "$file"; then return 0; fi
  if [[ "$name" == *::* ]]; then
    class="${name%::*}" member="${name##*::}"
    grep -qE "(class|struct) ${class##*::}([^A-Za-z0-9_]|$)" "$file" &&
      grep -qE "(^|[^A-Za-z0-9_:])${member}[[:space:]]*\(" "$file" && return 0
  fi
  return 1
}

# The anchors of a Markdown file's headings, as the forges make them: lower
# case, punctuation dropped, spaces as hyphens; fenced code is not read.
anchors() {
  sed '/^```/,/^```/d' "$1" | sed -n 's/^#\{1,6\} \{1,\}//p' | tr 'A-Z' 'a-z' | sed 's/[^a-z0-9 _-]//g; s/ /-/g'
}

# The source files a bare name may live in: code, not prose or scripts.
mapfile -t sources < <(find bench gauge kit tests fuzz cmake -type f \( -name '*.cpp' -o -name '*.h' \
  -o -name '*.c' -o -name '*.S' -o -name '*.def' -o -name '*.rc' -o -name '*.ld' -o -name '*.cmake' \
  -o -name CMakeLists.txt \) 2>/dev/null)

# A bare name (`GaugeUpdate`, `PanelSession::frame`): in some source file.
name_in_sources() {
  local name="$1" file
  grep -qE "(^|[^A-Za-z0-9_:])${name}([^A-Za-z0-9_]|$)" "${sources[@]}" && return 0
  [[ "$name" == *::* ]] || return 1
  for file in $(grep -lE "(class|struct) ${name%::*}([^A-Za-z0-9_]|$)" "${sources[@]}"); do
    names_in "$file" "$name" && return 0
  done
  return 1
}

for document in "${documents[@]}"; do
  if [ ! -f "$document" ]; then
    fail "$document: no such document"
    continue
  fi
  base="$(dirname "$document")"
  found=0
  # Backticked tokens and link targets, one a line; a token may run over a
  # line break, and fenced code blocks are not read.
  while IFS= read -r token; do
    [ -n "$token" ] || continue
    if [[ "$token" == *": "* ]]; then
      file="${token%%: *}" list="${token#*: }"
    else
      file="$token" list=""
    fi
    # Link targets are relative to the document; web links are not ours. A
    # link's #anchor into a Markdown file must be one of its headings.
    if [[ "$file" == LINK:* ]]; then
      file="${file#LINK:}"
      [[ "$file" != *://* && "$file" != mailto:* ]] || continue
      anchor=""
      [[ "$file" != *#* ]] || anchor="${file#*#}"
      file="${file%%#*}"
      target="$document"
      [ -z "$file" ] || target="$(realpath -m --relative-to="$root" "$base/$file")"
      if [[ -n "$anchor" && "$target" == *.md && -f "$target" ]]; then
        found=$((found + 1))
        anchors "$target" | grep -qxF -- "$anchor" ||
          fail "$document: links to $target#$anchor, a heading $target does not have"
      fi
      [ -n "$file" ] || continue
      file="$target"
    fi
    if [[ -z "$list" && "$file" =~ ^[A-Za-z_][A-Za-z0-9_]*(::[A-Za-z_][A-Za-z0-9_]*)*$ &&
          ( "$file" == *::* || "$file" =~ [A-Z] ) ]]; then
      found=$((found + 1))
      name_in_sources "$file" || fail "$document: names $file, which is in no source file"
      continue
    fi
    [[ "$file" =~ ^${top}(/[A-Za-z0-9_.*+-]*)*$ ]] || continue
    found=$((found + 1))
    if ! exists "$file"; then
      fail "$document: names $file, which does not exist"
      continue
    fi
    [ -n "$list" ] || continue
    IFS=',' read -ra names <<<"$list"
    for name in "${names[@]}"; do
      name="$(echo "$name" | tr -d ' ()')"
      [[ "$name" =~ ^[A-Za-z_][A-Za-z0-9_:]*$ ]] || { fail "$document: \`$token\`: '$name' is not a name"; continue; }
      names_in "$file" "$name" || fail "$document: names $name in $file, which is not there"
    done
  done < <(sed '/^```/,/^```/d' "$document" | tr '\n' ' ' | tr -s ' ' |
           grep -oE '`[^`]+`|\]\([^)]+\)' | sed -E 's/^`(.*)`$/\1/; s/^\]\((.*)\)$/LINK:\1/')
  [ "$found" -gt 0 ] || fail "$document: names no repository path at all (is the extraction broken?)"
done

# The workflow: valid YAML, and some job has a step that runs .ci/run.
# Debian's python3-yaml, through Debian's own python3.
if [ -n "$workflow" ]; then
  "$root/scripts/install-packages.sh" python3-yaml
  if ! /usr/bin/python3 - "$workflow" <<'EOF'
import sys, yaml
path = sys.argv[1]
try:
    with open(path, encoding="utf-8") as f:
        doc = yaml.safe_load(f)
except (OSError, yaml.YAMLError) as e:
    sys.exit(f"{path}: not valid YAML: {e}")
jobs = doc.get("jobs") if isinstance(doc, dict) else None
if not isinstance(jobs, dict) or not jobs:
    sys.exit(f"{path}: no jobs")
for job in jobs.values():
    for step in (job or {}).get("steps") or []:
        run = step.get("run") if isinstance(step, dict) else None
        if isinstance(run, str) and any(
                word.endswith(".ci/run") for line in run.splitlines() for word in line.split()):
            sys.exit(0)
sys.exit(f"{path}: no step runs .ci/run")
EOF
  then
    fail "the workflow check failed (above)"
  fi
fi

if [ "$problems" -gt 0 ]; then
  echo "check-docs: $problems problem(s)" >&2
  exit 1
fi
echo "check-docs: ${documents[*]} and ${workflow:-no workflow}: every named path and function exists"
