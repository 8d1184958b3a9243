#!/usr/bin/env python3
"""Writes a benchmark project for bench/make_vs_gnu.sh into an empty directory.

    gen_project.py layered N DIR EXPECTED
    gen_project.py diamond L DIR EXPECTED

layered: N sources sNNNNN.c and objects sNNNNN.o, 64 headers hNN.h (every
object depends on its source and 8 of them), the objects archived 100 at a
time into N/100 libraries libNNN.a, and the libraries linked into `prog`.
Every tenth source was edited after the last build, so its object, every
library and the program are out of date.

diamond: L levels of two targets, aK and bK, each depending on both targets of
the level below (aK+1 and bK+1), under one target `top`; 2^L ways lead from
`top` to each of the two files at the bottom, aL and bL.  aL was edited after
the last build, so all 2L + 1 targets are out of date.

Both write the same project three times: `makefile` for dosmake, `gnu.mk` for
GNU make (run with -r -R) and `build.ninja` for ninja, and write the commands a
dry run must print, sorted, one a line, to EXPECTED.

ninja takes a target whose command it has no record of as out of date, so a
dry run in a directory it never built in would list every command.  The
project therefore comes with the `.ninja_log` that ninja itself would have left
behind after building it: one line per output with the output's time stamp and
the hash ninja keeps of its command (ninja 1.11's log format, version 5).  With
it, ninja reads its log, looks at every file and compares times, as it does
after a real build, and the dry run lists what the other two list; the script
checks that it does.
"""

import os
import random
import sys
import time

HEADERS = 64
HEADERS_PER_OBJECT = 8
OBJECTS_PER_LIBRARY = 100
DIRTY_EVERY = 10
NAMES_PER_LINE = 30  # names on one dependency line, far below the 511-character limit
STEP = 10  # seconds between the layers' time stamps: well above DOS's 2-second resolution


class Project:
    """The rules of one project, written out in the three dialects."""

    def __init__(self, directory):
        self.directory = directory
        self.rules = []  # (target, explicit inputs, implicit inputs, command template, fields)
        # The build finished a day ago, at an even second.
        self.base = (int(time.time()) - 86400) // 2 * 2

    def rule(self, target, inputs, command, implicit=(), **fields):
        """Adds a rule.  `command` names the target as {out}, the first input
        as {in}, and a field such as {rsp} by its name; its first word is a
        tool name that both makefiles spell with a macro."""
        self.rules.append((target, list(inputs), list(implicit), command, fields))

    def touch(self, name, layer):
        """Creates the empty file `name` with the time stamp of `layer`."""
        path = os.path.join(self.directory, name)
        os.close(os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644))
        stamp = self.base + layer * STEP
        os.utime(path, (stamp, stamp))

    def write(self, header, expected_path, out_of_date):
        # dosmake: a rule line carries the first names, dependency lines the rest.
        self._write_makefile("makefile", header, "! ", "#(%s)", "\n")
        self._write_makefile("gnu.mk", header, "# ", "$(%s)", " \\\n  ")
        self._write_ninja(header)
        commands = sorted(self._command(rule) for rule in self.rules if rule[0] in out_of_date)
        with open(expected_path, "w") as out:
            out.writelines(line + "\n" for line in commands)

    @staticmethod
    def _command(rule, tools=None):
        target, inputs, _, command, fields = rule
        tool, rest = command.split(" ", 1)
        if tools:
            tool = tools[tool]
        return tool + " " + rest.format(out=target, **{"in": inputs[0]}, **fields)

    def _lines_of(self, words):
        return [" ".join(words[i:i + NAMES_PER_LINE]) for i in range(0, len(words), NAMES_PER_LINE)]

    def _tools(self):
        return sorted({rule[3].split(" ", 1)[0] for rule in self.rules})

    def _write_makefile(self, name, header, comment, macro, continuation):
        """Writes one of the twin makefiles.  Long dependency lists are split
        into lines of NAMES_PER_LINE names, joined by `continuation`."""
        out = [comment + line for line in header]
        out += ["%s = %s" % (tool.upper(), tool) for tool in self._tools()]
        tools = {tool: macro % tool.upper() for tool in self._tools()}
        for rule in self.rules:
            lines = self._lines_of(rule[1] + rule[2])
            out.append(("%s : %s" % (rule[0], continuation.join(lines))).rstrip())
            out.append("\t" + self._command(rule, tools))
        self._save(name, out)

    def _write_ninja(self, header):
        out = ["# " + line for line in header]
        kinds = {}  # a ninja rule for each command template
        for rule in self.rules:
            kinds.setdefault(self._ninja_command(rule), "r%d" % len(kinds))
        for ninja_command, kind in kinds.items():
            out += ["rule " + kind, "  command = " + ninja_command]
        log = ["# ninja log v5"]
        for rule in self.rules:
            target, inputs, implicit, _, fields = rule
            line = "build %s: %s %s" % (target, kinds[self._ninja_command(rule)], " ".join(inputs))
            if implicit:
                line += " | " + " ".join(implicit)
            out.append(line)
            out += ["  %s = %s" % field for field in sorted(fields.items())]
            mtime = os.stat(os.path.join(self.directory, target)).st_mtime_ns
            log.append("0\t1\t%d\t%s\t%x" % (mtime, target, murmur64a(self._command(rule).encode())))
        out.append("default " + self.rules[0][0])
        self._save("build.ninja", out)
        self._save(".ninja_log", log)

    @staticmethod
    def _ninja_command(rule):
        fields = {name: "$" + name for name in rule[4]}
        return rule[3].format(out="$out", **{"in": "$in"}, **fields)

    def _save(self, name, lines):
        with open(os.path.join(self.directory, name), "w") as out:
            out.writelines(line + "\n" for line in lines)


def murmur64a(data):
    """The 64-bit hash ninja keeps of each command in its log."""
    mask = (1 << 64) - 1
    m = 0xC6A4A7935BD1E995
    h = (0xDECAFBADDECAFBAD ^ (len(data) * m)) & mask
    end = len(data) & ~7
    for i in range(0, end, 8):
        k = (int.from_bytes(data[i:i + 8], "little") * m) & mask
        k = ((k ^ (k >> 47)) * m) & mask
        h = ((h ^ k) * m) & mask
    if end < len(data):
        h = ((h ^ int.from_bytes(data[end:], "little")) * m) & mask
    h = ((h ^ (h >> 47)) * m) & mask
    return h ^ (h >> 47)


def layered(project, n):
    width = max(5, len(str(n - 1)))
    lib_width = max(3, len(str(n // OBJECTS_PER_LIBRARY - 1)))
    headers = ["h%02d.h" % h for h in range(HEADERS)]
    for name in headers:
        project.touch(name, 0)
    pick = random.Random(20000)
    libraries = ["lib%0*d.a" % (lib_width, lib) for lib in range(n // OBJECTS_PER_LIBRARY)]
    project.rule("prog", libraries, "cc -o {out} @{rsp}", rsp="prog.rsp")
    project.touch("prog", 3)
    out_of_date = {"prog"}
    for lib, library in enumerate(libraries):
        first = lib * OBJECTS_PER_LIBRARY
        stems = ["s%0*d" % (width, i) for i in range(first, first + OBJECTS_PER_LIBRARY)]
        project.rule(library, [stem + ".o" for stem in stems], "ar rcs {out} @{rsp}",
                     rsp="lib%0*d.rsp" % (lib_width, lib))
        project.touch(library, 2)
        for i, stem in enumerate(stems, first):
            mine = sorted(pick.sample(range(HEADERS), HEADERS_PER_OBJECT))
            project.rule(stem + ".o", [stem + ".c"], "cc -c {in} -o {out}", [headers[h] for h in mine])
            project.touch(stem + ".o", 1)
            dirty = i % DIRTY_EVERY == DIRTY_EVERY - 3
            project.touch(stem + ".c", 4 if dirty else 0)
            if dirty:
                out_of_date |= {stem + ".o", library}
    return out_of_date, [
        "Benchmark project written by bench/gen_project.py: %d objects, each built from its" % n,
        "source and 8 of 64 headers, archived 100 to a library, the %d libraries linked" % len(libraries),
        "into prog.  Every tenth source is newer than its object.",
    ]


def diamond(project, levels):
    names = lambda level: ["a%d" % level, "b%d" % level]
    project.rule("top", names(0), "touch {out}")
    project.touch("top", 1)
    for level in range(levels):
        for name in names(level):
            project.rule(name, names(level + 1), "touch {out}")
            project.touch(name, 1)
    bottom_a, bottom_b = names(levels)
    project.touch(bottom_a, 2)
    project.touch(bottom_b, 0)
    return {rule[0] for rule in project.rules}, [
        "Benchmark diamond written by bench/gen_project.py: %d levels of two targets," % levels,
        "each depending on both targets of the level below; %s is newer than the rest." % bottom_a,
    ]


def main(argv):
    kinds = {"layered": layered, "diamond": diamond}
    if len(argv) != 5 or argv[1] not in kinds or not argv[2].isdigit():
        sys.exit(__doc__.split("\n\n")[1])
    size = int(argv[2])
    if argv[1] == "layered" and (size <= 0 or size % OBJECTS_PER_LIBRARY):
        sys.exit("the number of objects must be a positive multiple of %d" % OBJECTS_PER_LIBRARY)
    if argv[1] == "diamond" and size <= 0:
        sys.exit("the number of levels must be positive")
    project = Project(argv[3])
    out_of_date, header = kinds[argv[1]](project, size)
    project.write(header, argv[4], out_of_date)


if __name__ == "__main__":
    main(sys.argv)
