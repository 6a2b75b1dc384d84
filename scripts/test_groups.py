#!/usr/bin/env python3
"""Registers the cases of one GoogleTest program with CTest in groups: one entry per test file.

A process start costs a third of a second under the sanitizers, so one entry per case spends most of the
test time starting programs. Each entry runs the program once with a --gtest_filter of the cases of
one source file, so a failure still names its file and case. With --whole the program runs once for
all its cases instead (for programs whose cases take milliseconds, where even a start per file costs
more than the cases). Cases named with --separate get an entry of their own, so the slowest ones run
beside the rest instead of inside a long group.

The program is asked for its own list (--gtest_list_tests with JSON output, which names the file and
line of every case), so TEST, TEST_F, TEST_P, TYPED_TEST and their instantiations are all seen as
GoogleTest sees them. Before writing, the script checks the filters against that list: every case is
matched by exactly one entry, whether or not a suite's name is used in two files.
"""

import argparse
import fnmatch
import json
import os
import re
import subprocess
import sys
import tempfile


def list_cases(exe):
    """[(suite, name, file)] in the program's order."""
    env = dict(os.environ)
    env.setdefault("QT_QPA_PLATFORM", "offscreen")
    # Listing runs no test: leak reports at exit would only be noise from the toolkit.
    env["ASAN_OPTIONS"] = "detect_leaks=0"
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "list.json")
        subprocess.run([exe, "--gtest_list_tests", "--gtest_output=json:" + out], env=env, check=True,
                       stdout=subprocess.DEVNULL)
        with open(out, encoding="utf-8") as f:
            data = json.load(f)
    cases = []
    for suite in data.get("testsuites", []):
        for case in suite.get("testsuite", []):
            cases.append((suite["name"], case["name"], case.get("file", "")))
    return cases


def gtest_matches(filter_text, full_name):
    """GoogleTest's filter rule: positive patterns before an optional '-', negative ones after it."""
    positive, _, negative = filter_text.partition("-")

    def any_of(patterns):
        return any(fnmatch.fnmatchcase(full_name, p) for p in patterns.split(":") if p)

    return any_of(positive or "*") and not any_of(negative)


def entry_name(prefix, path, source_root, build_root):
    # A compiler launched with relative paths (ccache's base_dir does that) names files relative to
    # the build tree, where the compiler runs.
    if path and not os.path.isabs(path):
        path = os.path.normpath(os.path.join(build_root, path))
    rel = os.path.relpath(path, source_root) if source_root and path else path
    rel = rel.replace(os.sep, "/")
    stem = re.sub(r"_test\.cpp$", "", rel)
    stem = re.sub(r"\.(cpp|h)$", "", stem)
    return prefix + "." + stem.replace("/", ".")


def build_groups(cases, prefix, source_root, separate, build_root="", whole=False):
    """{entry name: [full case names]} in first-seen order."""
    groups = {}
    for suite, name, path in cases:
        full = suite + "." + name
        if any(fnmatch.fnmatchcase(full, p) for p in separate):
            key = prefix + "." + full
        elif whole:
            key = prefix
        else:
            key = entry_name(prefix, path, source_root, build_root)
        groups.setdefault(key, []).append(full)
    return groups


def filter_for(members, suites):
    """A filter matching exactly `members`: Suite.* where the entry holds the whole suite."""
    by_suite = {}
    for full in members:
        suite = full.split(".", 1)[0]
        by_suite.setdefault(suite, []).append(full)
    parts = []
    for suite, names in by_suite.items():
        if len(names) == len(suites[suite]):
            parts.append(suite + ".*")
        else:
            parts.extend(names)
    return ":".join(parts)


def check(groups, filters, cases):
    """Every case is matched by the filter of its own entry and by no other."""
    problems = []
    all_names = [s + "." + n for s, n, _ in cases]
    if len(set(all_names)) != len(all_names):
        problems.append("the program lists a case twice")
    for full in all_names:
        hits = [key for key, text in filters.items() if gtest_matches(text, full)]
        if len(hits) != 1:
            problems.append("%s is run by %d entries (%s)" % (full, len(hits), ", ".join(hits) or "none"))
        elif full not in groups[hits[0]]:
            problems.append("%s is run by %s, not by its own entry" % (full, hits[0]))
    return problems


def cmake_quote(text):
    return "[==[" + text + "]==]"


def self_test():
    """The grouping on a made-up list: a suite in two files, a parameterised and a typed suite, a case
    of its own; and the check catches a filter that runs a case twice or not at all."""
    cases = [("Shared", "A", "/t/x/one_test.cpp"), ("Solo", "A", "/t/x/one_test.cpp"),
             ("Solo", "Slow", "/t/x/one_test.cpp"), ("Shared", "B", "/t/x/two_test.cpp"),
             ("Typed/0", "T", "/t/x/two_test.cpp"), ("Inst/Param", "T/0", "/t/x/sub/three_test.cpp"),
             ("Inst/Param", "T/1", "/t/x/sub/three_test.cpp"), ("SharedTail", "A", "/t/x/two_test.cpp")]
    suites = {}
    for suite, name, _ in cases:
        suites.setdefault(suite, []).append(name)
    groups = build_groups(cases, "x", "/t/x", ["Solo.Slow"])
    filters = {key: filter_for(members, suites) for key, members in groups.items()}
    expected = {"x.one": "Shared.A:Solo.A", "x.Solo.Slow": "Solo.Slow",
                "x.two": "Shared.B:Typed/0.*:SharedTail.*", "x.sub.three": "Inst/Param.*"}
    failures = []
    if filters != expected:
        failures.append("filters %r" % filters)
    if check(groups, filters, cases):
        failures.append("a sound grouping was refused: %r" % check(groups, filters, cases))
    twice = dict(filters, **{"x.one": "Shared.*:Solo.A"})
    if not any("Shared.B is run by 2 entries" in p for p in check(groups, twice, cases)):
        failures.append("a case run twice was not caught")
    skipped = dict(filters, **{"x.two": "Shared.B:SharedTail.*"})
    if not any("Typed/0.T is run by 0 entries" in p for p in check(groups, skipped, cases)):
        failures.append("a case run by no entry was not caught")
    # The whole program in one entry, the slow case still beside it.
    groups = build_groups(cases, "x", "/t/x", ["Solo.Slow"], whole=True)
    filters = {key: filter_for(members, suites) for key, members in groups.items()}
    if filters != {"x": "Shared.*:Solo.A:Typed/0.*:Inst/Param.*:SharedTail.*", "x.Solo.Slow": "Solo.Slow"}:
        failures.append("whole-program filters %r" % filters)
    if check(groups, filters, cases):
        failures.append("a sound whole-program grouping was refused: %r" % check(groups, filters, cases))
    for f in failures:
        print("test_groups self-test: " + f, file=sys.stderr)
    return 1 if failures else 0


def main():
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--exe", required=True)
    ap.add_argument("--out", required=True, help="CTest script to write")
    ap.add_argument("--prefix", required=True, help="entry names start with it (the folder)")
    ap.add_argument("--source-root", default="", help="file names in entry names are relative to it")
    ap.add_argument("--build-root", default=os.getcwd(), help="where the compiler ran (for relative names)")
    ap.add_argument("--env", action="append", default=[], help="KEY=VALUE for every entry")
    ap.add_argument("--separate", action="append", default=[],
                    help="pattern of full case names that get an entry each")
    ap.add_argument("--whole", action="store_true",
                    help="one entry (named after the prefix) for every case not given its own")
    ap.add_argument("--timeout", type=int, default=900)
    args = ap.parse_args()

    cases = list_cases(args.exe)
    if not cases:
        print("test_groups: %s lists no cases" % args.exe, file=sys.stderr)
        return 1
    suites = {}
    for suite, name, _ in cases:
        suites.setdefault(suite, []).append(name)
    groups = build_groups(cases, args.prefix, args.source_root, args.separate, args.build_root, args.whole)
    filters = {key: filter_for(members, suites) for key, members in groups.items()}
    problems = check(groups, filters, cases)
    if problems:
        for p in problems:
            print("test_groups: " + p, file=sys.stderr)
        return 1

    lines = ["# Written by scripts/test_groups.py from the case list of %s." % os.path.basename(args.exe)]
    env = ";".join(args.env)
    for key, members in groups.items():
        lines.append("add_test(%s %s %s)" % (cmake_quote(key), cmake_quote(args.exe),
                                             cmake_quote("--gtest_filter=" + filters[key])))
        # ctest starts the costliest entries first; a case of its own is there because it is slow.
        cost = 1000 if "." in key and key.split(".", 1)[1] in members else len(members)
        lines.append("set_tests_properties(%s PROPERTIES ENVIRONMENT %s TIMEOUT %d COST %d)"
                     % (cmake_quote(key), cmake_quote(env), args.timeout, cost))
    tmp = args.out + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    os.replace(tmp, args.out)
    print("test_groups: %s: %d cases in %d entries" % (args.prefix, len(cases), len(groups)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
