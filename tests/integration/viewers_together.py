#!/usr/bin/env python3
"""Runs pairs of lumora-sim viewers of one user profile at the same time, each writing the viewer's
options file as it starts and at each `option` line: every run must end with exit code 0, and the
options file must be whole, with no temporary file left beside it.
  viewers_together.py WORK SIM PLUGIN EMULATOR PAIRS  (EMULATOR: a|b or "")"""
import os
import shutil
import subprocess
import sys

work, sim, plugin, emulator, pairs = sys.argv[1:6]
emulator = [e for e in emulator.split("|") if e]
shutil.rmtree(work, ignore_errors=True)
os.makedirs(work)
scenario = os.path.join(work, "together.scenario")
with open(scenario, "w") as f:
    f.write("".join("option together_%d %d\n" % (i, i) for i in range(20)))
failures = []
for pair in range(int(pairs)):
    profile = os.path.join(work, "profile%d" % pair)
    runs = [subprocess.Popen(emulator + [sim, "--quiet", "--profile", profile, "--plugin", plugin, "run", scenario],
                             cwd=work, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
            for _ in range(2)]
    for run in runs:
        out, _ = run.communicate(timeout=120)
        if run.returncode != 0:
            failures.append("pair %d: a viewer answered %d\n%s" % (pair, run.returncode, out))
    folder = os.path.join(profile, "AppData", "Local", "Lumora")
    left = sorted(n for n in os.listdir(folder) if n.startswith("main.cfg") and n != "main.cfg")
    if left:
        failures.append("pair %d: left beside the options file: %s" % (pair, ", ".join(left)))
    with open(os.path.join(folder, "main.cfg")) as f:
        lines = f.read().splitlines()
    if lines[:1] != ["# Lumora options"] or "together_19=19" not in lines:
        failures.append("pair %d: the options file is not whole:\n%s" % (pair, "\n".join(lines)))
if failures:
    sys.exit("\n".join(failures))
print("%s pairs of viewers ended with exit code 0" % pairs)
