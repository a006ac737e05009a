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
# Each file is read once (file_text); across lines the boundaries are the same
# as grep's line by line, a newline being neither a name's character nor ':'.
declare -A file_texts=()
file_text() {
  [ -n "${file_texts[$1]+set}" ] || file_texts[$1]=$(<"$1")
  text=${file_texts[$1]}
}
names_in() {
  local file="$1" name="$2" class member text pattern
  file_text "$file"
  pattern="(^|[^A-Za-z0-9_:])${name//./\\.}([^A-Za-z0-9_]|$)"
  if [[ $text =~ $pattern ]]; then return 0; fi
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
# Whether FILE has a heading whose anchor is ANCHOR; each file's anchors are
# made once.
declare -A file_anchors=()
has_anchor() {
  [ -n "${file_anchors[$1]+set}" ] || file_anchors[$1]=$'\n'$(anchors "$1")$'\n'
  [[ "${file_anchors[$1]}" == *$'\n'"$2"$'\n'* ]]
}

# The source files a bare name may live in: code, not prose or scripts.
mapfile -t sources < <(find bench gauge kit tests fuzz cmake -type f \( -name '*.cpp' -o -name '*.h' \
  -o -name '*.c' -o -name '*.S' -o -name '*.def' -o -name '*.rc' -o -name '*.ld' -o -name '*.cmake' \
  -o -name CMakeLists.txt \) 2>/dev/null)

# What the documents name, gathered first so that the sources are searched
# in a few passes rather than once per name: the backticked names and the
# link targets of every document (tokens as the loop below reads them).
tokens_of() {
  sed '/^```/,/^```/d' "$1" | tr '\n' ' ' | tr -s ' ' |
    grep -oE '`[^`]+`|\]\([^)]+\)' | sed -E 's/^`(.*)`$/\1/; s/^\]\((.*)\)$/LINK:\1/'
}
declare -A document_tokens=()
for document in "${documents[@]}"; do
  [ -f "$document" ] && document_tokens[$document]=$(tokens_of "$document")
done
mapfile -t bare_names < <(printf '%s\n' "${document_tokens[@]}" |
  grep -E '^[A-Za-z_][A-Za-z0-9_]*(::[A-Za-z_][A-Za-z0-9_]*)*$' | grep -E '::|[A-Z]' | sort -u)

# The bare names found in the sources with the boundaries name_in_sources
# uses. One grep of all names at once reports at least one match on every
# line where any of them stands, but may hide a name behind a neighbour's
# match; so it runs again on the names not yet found until a pass finds
# none: those are in no source file.
declare -A searched=() found_in_sources=()
remaining=("${bare_names[@]}")
while [ ${#remaining[@]} -gt 0 ]; do
  for name in "${remaining[@]}"; do searched[$name]=1; done
  alternatives=$(IFS='|'; echo "${remaining[*]}")
  mapfile -t matched < <(grep -ohE "(^|[^A-Za-z0-9_:])(${alternatives})([^A-Za-z0-9_]|$)" "${sources[@]}" |
                           sed -E 's/^[^A-Za-z_]//; s/[^A-Za-z0-9_]$//' | sort -u)
  [ ${#matched[@]} -gt 0 ] || break
  for name in "${matched[@]}"; do found_in_sources[$name]=1; done
  next=()
  for name in "${remaining[@]}"; do [ -n "${found_in_sources[$name]:-}" ] || next+=("$name"); done
  remaining=("${next[@]}")
done
# The files declaring each class a Class::member name not found so names.
declare -A class_files=()
classes=()
for name in "${remaining[@]}"; do [[ "$name" != *::* ]] || classes+=("${name%::*}"); done
if [ ${#classes[@]} -gt 0 ]; then
  while IFS=: read -r file declaration; do
    class=$(sed -E 's/^(class|struct) //; s/[^A-Za-z0-9_]$//' <<<"$declaration")
    class_files[$class]+="$file"$'\n'
  done < <(grep -oHE "(class|struct) ($(IFS='|'; echo "${classes[*]}"))([^A-Za-z0-9_]|$)" "${sources[@]}" | sort -u)
fi

# A bare name (`GaugeUpdate`, `PanelSession::frame`): in some source file.
name_in_sources() {
  local name="$1" file files
  [ -z "${found_in_sources[$name]:-}" ] || return 0
  if [ -z "${searched[$name]:-}" ]; then
    grep -qE "(^|[^A-Za-z0-9_:])${name}([^A-Za-z0-9_]|$)" "${sources[@]}" && return 0
  fi
  [[ "$name" == *::* ]] || return 1
  if [ -n "${searched[$name]:-}" ]; then
    files=${class_files[${name%::*}]:-}
  else
    files=$(grep -lE "(class|struct) ${name%::*}([^A-Za-z0-9_]|$)" "${sources[@]}")
  fi
  for file in $files; do
    names_in "$file" "$name" && return 0
  done
  return 1
}

# Link targets relative to the repository, made in one call of realpath
# (-m: a target need not exist) and kept by the path they were made from.
declare -A relative_paths=()
mapfile -t link_paths < <(for document in "${!document_tokens[@]}"; do
  base=$(dirname "$document")
  while IFS= read -r token; do
    [[ "$token" == LINK:* ]] || continue
    file="${token#LINK:}" file="${file%%: *}" file="${file%%#*}"
    [[ -n "$file" && "$file" != *://* && "$file" != mailto:* ]] && echo "$base/$file"
  done <<<"${document_tokens[$document]}"
done | sort -u)
if [ ${#link_paths[@]} -gt 0 ]; then
  mapfile -t made < <(realpath -m --relative-to="$root" -- "${link_paths[@]}")
  if [ ${#made[@]} -eq ${#link_paths[@]} ]; then
    for i in "${!link_paths[@]}"; do relative_paths[${link_paths[$i]}]=${made[$i]}; done
  fi
fi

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
      [ -z "$file" ] || target=${relative_paths[$base/$file]-$(realpath -m --relative-to="$root" "$base/$file")}
      if [[ -n "$anchor" && "$target" == *.md && -f "$target" ]]; then
        found=$((found + 1))
        has_anchor "$target" "$anchor" ||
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
      name="${name//[ ()]/}"
      [[ "$name" =~ ^[A-Za-z_][A-Za-z0-9_:]*$ ]] || { fail "$document: \`$token\`: '$name' is not a name"; continue; }
      names_in "$file" "$name" || fail "$document: names $name in $file, which is not there"
    done
  done <<<"${document_tokens[$document]}"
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
