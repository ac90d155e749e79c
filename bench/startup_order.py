#!/usr/bin/python3
"""Writes src/startup_order.ld: a linker script that puts the functions a
usual run executes side by side, at the start of the program's code.

    bench/startup_order.py [path/to/quendril] [--output FILE]

The kernel maps a program's code in blocks of 64 kB around each page a run
touches; with the functions a run needs spread over all of the code, every
block is mapped. Grouped, a run maps about 200 kB of code instead of about
500 kB. The script runs the Release program (built with -ffunction-sections,
as CMakeLists.txt builds it) under callgrind in a pseudo-terminal: a 10-item
menu at 80 x 25 and at 300 x 100, and the benchmark's 700-item set, each
with Down, PgDn, PgUp and Escape. Every function of the program that ran is
named in the script. A function renamed or added later is only left out of
the group: the link never fails for a stale list, so the list is made again
when the start-up code has changed much (docs/benchmarks.md).
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, os.pardir, "tests", "e2e"))
sys.path.insert(0, HERE)
from pty_driver import Session  # noqa: E402
import screen_bench  # noqa: E402

HEADER = """\
/* The functions that a usual run executes, side by side at the start of the
   program's code, so that the kernel maps fewer blocks of it. Made by
   bench/startup_order.py from the functions a run executed; a name that no
   longer exists matches nothing. */
SECTIONS
{
  .text.startup_order :
  {
"""
FOOTER = """\
  }
}
INSERT BEFORE .text;
"""


def run_under_callgrind(binary, menus, directory, rows, cols, out):
    valgrind = shutil.which("valgrind")
    if valgrind is None:
        sys.exit("startup_order: valgrind is not installed")
    session = Session([valgrind, "--tool=callgrind", "--demangle=no", "--callgrind-out-file=" + out,
                       binary] + menus, rows=rows, cols=cols, cwd=directory)
    try:
        session.wait_ready(timeout=120)
        for key in ("Down", "PgDn", "PgUp"):
            before = len(session.raw)
            session.key(key)
            session.wait_until(lambda: len(session.raw) > before, "the screen after " + key, 60)
        session.key("Escape")
        session.wait_exit(timeout=120)
    finally:
        session.close()


def defined_functions(binary):
    """The names of the functions the program itself defines."""
    listing = subprocess.run(["nm", "--defined-only", binary], capture_output=True, text=True, check=True).stdout
    return {fields[2] for fields in (line.split() for line in listing.splitlines())
            if len(fields) == 3 and fields[1] in "tTwW"}


def executed_functions(profile, binary, defined):
    """The mangled names of the program's own functions that ran. Callgrind
    names no object for the functions that an earlier order already moved
    out of .text, so the names are held against the program's own instead."""
    listing = subprocess.run(["callgrind_annotate", "--threshold=100", profile],
                             capture_output=True, text=True, check=True).stdout
    names = set()
    pattern = re.compile(r"^\s*[\d,]+ \([^)]*\)\s+\S*?:(\S+?)(?:'\d+)? \[(.*)\]$")
    for line in listing.splitlines():
        match = pattern.match(line)
        if match and match.group(2) in ("???", binary) and match.group(1) in defined:
            names.add(match.group(1))
    return names


def section_patterns(name):
    """The sections `name` can be in. A complete-object constructor or
    destructor (C1, D1) is an alias of the base-object one (C2, D2), whose
    section holds the code."""
    variants = {name, re.sub(r"([CD])1E", r"\g<1>2E", name)}
    return [prefix + variant for variant in sorted(variants) for prefix in (".text.", ".text.startup.", ".text.hot.")]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary", nargs="?", default="build-rel/quendril")
    parser.add_argument("--output", default=os.path.join(HERE, os.pardir, "src", "startup_order.ld"))
    args = parser.parse_args()
    binary = os.path.abspath(args.binary)
    names = set()
    defined = defined_functions(binary)
    with tempfile.TemporaryDirectory() as directory:
        ten = screen_bench.write_menus_10(directory)
        set_700 = screen_bench.write_menus_700(directory)
        for number, (menus, rows, cols) in enumerate(((ten, 25, 80), (ten, 100, 300), (set_700, 25, 80))):
            profile = os.path.join(directory, "profile.%d" % number)
            run_under_callgrind(binary, menus, directory, rows, cols, profile)
            names |= executed_functions(profile, binary, defined)
    if not names:
        sys.exit("startup_order: callgrind named no function of %s" % binary)
    with open(args.output, "w") as script:
        script.write(HEADER)
        for name in sorted(names):
            script.write("    *(%s)\n" % " ".join(section_patterns(name)))
        script.write(FOOTER)
    print("startup_order: %d functions in %s" % (len(names), os.path.relpath(args.output)))


if __name__ == "__main__":
    main()
