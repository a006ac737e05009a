#!/usr/bin/env python3
"""Keeps the example commands of the README and of the pages in docs/ honest.

Every example in a ```console block (a line `$ COMMAND`, then its output)
must stand in a transcript under tests/transcripts/ as `  $ COMMAND`, and the
transcript's expected output for it must match the document's output line for
line (a transcript line ending in ` (re)` or ` (glob)` matches as cram
matches it; exit-status lines `[N]` are not shown in documents). Every other
line of a fenced block that runs a program of the bench (`gaugebench`,
`gaugebench_stats`, with or without `build/` in front) must either stand in a
transcript or follow a `<!-- not run: REASON -->` comment on the line before
the block's fence.

Usage: scripts/check-examples.py [DOCUMENT...]   (default: README.md and docs/*.md)
Exit status 1 names every example that is not run or whose output differs.
"""
import fnmatch
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
PROGRAM = re.compile(r"^(build/)?gaugebench(_stats|-view)?( |$)")
NOT_RUN = re.compile(r"^<!-- not run: \S.* -->$")


def transcript_commands():
    """Each transcript command with its expected output lines."""
    commands = {}
    for path in sorted((ROOT / "tests" / "transcripts").glob("*.t")):
        lines = path.read_text().splitlines()
        for i, line in enumerate(lines):
            if not line.startswith("  $ "):
                continue
            output = []
            for after in lines[i + 1:]:
                if not after.startswith("  ") or after.startswith("  $ ") or after.startswith("  > "):
                    break
                if not re.fullmatch(r"  \[\d+\]", after):
                    output.append(after[2:])
            commands.setdefault(line[4:], []).append((path.name, output))
    return commands


def line_matches(expected, shown):
    if expected == shown:
        return True
    if expected.endswith(" (re)"):
        return re.fullmatch(expected[:-5], shown) is not None
    if expected.endswith(" (glob)"):
        return fnmatch.fnmatchcase(shown, expected[:-7].replace("\\*", "[*]").replace("\\?", "[?]"))
    return False


def fenced_blocks(text):
    """(line number of the fence, info string, the comment before it, lines)."""
    lines = text.splitlines()
    i = 0
    while i < len(lines):
        fence = re.match(r"^(\s*)```(\S*)", lines[i])
        if not fence:
            i += 1
            continue
        indent, info = fence.group(1), fence.group(2)
        before = lines[i - 1].strip() if i > 0 else ""
        body = []
        j = i + 1
        while j < len(lines) and not lines[j].strip().startswith("```"):
            body.append(lines[j][len(indent):] if lines[j].startswith(indent) else lines[j].strip())
            j += 1
        yield i + 1, info, before, body
        i = j + 1


def display_name(document):
    """The document's name as the messages give it: from the tree's root when inside it."""
    try:
        return str(document.resolve().relative_to(ROOT))
    except ValueError:
        return str(document)


def check(document, commands):
    problems = []
    for fence_line, info, before, body in fenced_blocks(document.read_text()):
        where = f"{display_name(document)}:{fence_line}"
        if info == "console":
            current = None
            shown = {}
            order = []
            for line in body:
                if line.startswith("$ "):
                    current = line[2:]
                    order.append(current)
                    shown[current] = []
                elif current is not None:
                    shown[current].append(line)
            for command in order:
                runs = commands.get(command)
                if not runs:
                    problems.append(f"{where}: no transcript runs `{command}`")
                    continue
                if not any(len(out) == len(shown[command]) and all(map(line_matches, out, shown[command]))
                           for _, out in runs):
                    names = ", ".join(name for name, _ in runs)
                    problems.append(f"{where}: `{command}` shows other output than in {names}")
            continue
        for line in body:
            if PROGRAM.match(line.strip()) and line.strip() not in commands and not NOT_RUN.match(before):
                problems.append(f"{where}: `{line.strip()}` is run by no transcript and not marked "
                                "<!-- not run: REASON -->")
    return problems


def main(argv):
    if any(arg in ("-h", "--help") for arg in argv):
        print(__doc__.strip())
        return 0
    documents = [pathlib.Path(arg) for arg in argv] or [ROOT / "README.md", *sorted((ROOT / "docs").glob("*.md"))]
    commands = transcript_commands()
    problems = [problem for document in documents for problem in check(document, commands)]
    for problem in problems:
        print("check-examples: " + problem, file=sys.stderr)
    if not problems:
        print(f"check-examples: {', '.join(display_name(d) for d in documents)}: every example is run by a transcript")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
