#!/usr/bin/env python3
"""Fails when a source outside src/platform/ is compiled with the platform's internals switched on
(PICSHOW_PLATFORM_INTERNALS): the tests, tools, benchmarks, fuzz targets and the show's own code
see only the platform's public headers. Sources that the build writes (into BINARY_DIR) for the
platform count as the platform's. Reads the build's compile_commands.json.

Usage: internals_stay_inside.py COMPILE_COMMANDS.json SOURCE_DIR BINARY_DIR
"""
import json
import sys
from pathlib import Path

commands, source, binary = json.loads(Path(sys.argv[1]).read_text()), Path(sys.argv[2]).resolve(), Path(sys.argv[3]).resolve()
platform = source / "src" / "platform"
inside, leaks = 0, []
for entry in commands:
    if "PICSHOW_PLATFORM_INTERNALS" not in entry.get("command", " ".join(entry.get("arguments", []))):
        continue
    file = Path(entry["file"]).resolve()
    if file.is_relative_to(platform) or file.is_relative_to(binary):
        inside += 1
    else:
        leaks.append(entry["file"])
if not inside:
    sys.exit("no source of src/platform/ is compiled with PICSHOW_PLATFORM_INTERNALS: is the name still right?")
if leaks:
    sys.exit("compiled with the platform's internals outside src/platform/:\n  " + "\n  ".join(sorted(leaks)))
print(f"{inside} sources of src/platform/ see the internals, and nothing else")
