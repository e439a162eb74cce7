#!/usr/bin/env python3
"""scripts/check-layering on small trees: each bad include is named with its file
and line and fails the check; includes a room may use pass.

usage: layering_test.py CHECK_SCRIPT
"""
import os
import subprocess
import sys
import tempfile

# (files of the tree: path -> text, expected exit code, lines the output must hold)
CASES = [
    ("a library includes the tool",
     {"src/mp4/mp4writer.cpp": '#include "mp4/mp4writer.h"\n#include "tools/toolerror.h"\n'},
     1, ['src/mp4/mp4writer.cpp:2: includes "tools/toolerror.h"']),
    ("the writer module includes the tool",
     {"writer/sink.h": '#pragma once\n#include "tools/options.h"\n'},
     1, ['writer/sink.h:2: includes "tools/options.h"']),
    ("the writer module includes the file source",
     {"writer/sink.cpp": '#include "render/muxrenderer.h"\n#include "source/filesource.h"\n'},
     1, ['writer/sink.cpp:2: includes "source/filesource.h": a room writer may not use']),
    ("a lower room includes a higher one",
     {"src/stream/packet.cpp": '#include <vector>\n#include "engine/muxengine.h"\n'},
     1, ['src/stream/packet.cpp:2: includes "engine/muxengine.h"']),
    ("allowed rooms, the public headers, system headers and paths beside the file",
     {"src/render/muxrenderer.cpp": '#include <string>\n#include "mp4/packetsink.h"\n'
                                    '#include "tesselmux/muxguids.h"\n#include "render/muxrenderer.h"\n',
      "src/platform/native/com.cpp": '#include "../platform.h"\n',
      "src/platform/platform.h": '#pragma once\n',
      "tools/main.cpp": '#include "source/filesource.h"\n#include "tools/options.h"\n'},
     0, []),
]


def run_case(check, files):
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w") as f:
                f.write(text)
        result = subprocess.run([sys.executable, check, root], capture_output=True, text=True)
        return result.returncode, result.stdout


def main():
    check = sys.argv[1]
    failures = 0
    for name, files, want_code, want_lines in CASES:
        code, out = run_case(check, files)
        problems = []
        if code != want_code:
            problems.append(f"exit {code}, expected {want_code}")
        problems += [f"no line starting {line!r}" for line in want_lines
                     if not any(o.startswith(line) for o in out.splitlines())]
        if want_code == 0 and out:
            problems.append("printed " + out.strip())
        if len(out.splitlines()) != len(want_lines):
            problems.append(f"{len(out.splitlines())} lines printed, expected {len(want_lines)}")
        for problem in problems:
            print(f"{name}: {problem}\n{out}")
        failures += bool(problems)
    print(f"{len(CASES) - failures} of {len(CASES)} cases passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
