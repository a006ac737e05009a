#!/usr/bin/env bash
# The man pages that help2man makes from the programs' --help render as pages:
# each program's synopsis stands whole in SYNOPSIS (and nothing of it spills
# into DESCRIPTION), the table of host variables keeps a row a line, every
# command is a subsection, and none of the option parser's types or markers
# show. Read as `man -l` shows them at 80 columns.
#
# Usage: tests/man_pages_test.sh MAN_DIR   (the build's man/, with *.1.gz)
set -uo pipefail
man_dir="${1:?usage: $0 MAN_DIR}"
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

render() {  # the page as man shows it, plain ASCII without hyphenation marks
  MANWIDTH=80 LC_ALL=C MAN_KEEP_FORMATTING= man -l "$man_dir/$1.1.gz" 2>&1 | col -bx
}

# section PAGE_TEXT NAME: the lines under heading NAME, up to the next heading.
section() {
  awk -v name="$2" '/^[A-Z][A-Z ]*$/ { on = ($0 == name); next } on' <<<"$1"
}

# has TEXT WHAT EXTENDED_REGEX: some line of TEXT matches.
has() {
  grep -qE -- "$3" <<<"$1" || fail "$2: no line matches /$3/"
}

page=$(render gaugebench)
synopsis=$(section "$page" SYNOPSIS)
for command in "inspect \[OPTIONS\] FILE" "render \[OPTIONS\] FILE -o OUT.png" "play \[OPTIONS\] FILE SCRIPT" \
               "test \[OPTIONS\] FILE SCRIPT_OR_DIR\.\.\." "view \[OPTIONS\] FILE"; do
  has "$synopsis" "gaugebench(1) SYNOPSIS" "^ +gaugebench $command$"
  has "$page" "gaugebench(1) the command's subsection" "^ +gaugebench $command:$"
done
# Each row of the table a paragraph of its own, its token as the tag.
has "$page" "gaugebench(1) host variables" "^ +318 +StripOffset: +the +strip +and +pointer"
has "$page" "gaugebench(1) host variables" "^ +324 +ArmFlag: +the +speed +brake's +arm +flag"
has "$page" "gaugebench(1) host variables" "^ +326 +LeverPosition: +the +lever +position, +0 +to +16382"
has "$page" "gaugebench(1) options" "^ +--scale N$"
has "$page" "gaugebench(1) options" "^ +-o, --output OUT.png$"
has "$page" "gaugebench(1) scenario steps" "^ +expect frame NAME within N$"

stats=$(render gaugebench_stats)
has "$(section "$stats" SYNOPSIS)" "gaugebench_stats(1) SYNOPSIS" \
  "^ +gaugebench_stats \[OPTION\]\.\.\. \[--benchmark_FLAG=VALUE\]\.\.\.$"
[ "$(section "$stats" SYNOPSIS | grep -c .)" -eq 1 ] ||
  fail "gaugebench_stats(1) SYNOPSIS is not one line: $(section "$stats" SYNOPSIS)"
first=$(section "$stats" DESCRIPTION | grep -m1 .)
grep -qE "^ +Prints its figures in one run, under three headings" <<<"$first" ||
  fail "gaugebench_stats(1) DESCRIPTION starts with: $first"
has "$stats" "gaugebench_stats(1) options" "^ +--cold-runs=N$"

for name in gaugebench gaugebench_stats; do
  text=$(render $name)
  grep -q "^NAME" <<<"$text" || fail "$name(1) does not render: $(head -3 <<<"$text")"
  for internal in REQUIRED TEXT ':INT' ':FLOAT' ' in \[' SUBCOMMAND; do
    ! grep -qE -- "$internal" <<<"$text" || fail "$name(1) shows the parser's '$internal': $(grep -E -- "$internal" <<<"$text" | head -1)"
  done
done

if [ "$failures" -gt 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "both man pages render: synopses whole, the host-variable table a row a line, no parser types"
