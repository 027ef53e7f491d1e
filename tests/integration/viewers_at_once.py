#!/usr/bin/env python3
"""Runs a lumora-sim scenario of one user profile while other things happen beside it: each time
the run waits for a file (a `wait NAME` line), the action given for NAME is done, then NAME is made
and the run goes on. Actions:
  run:SCENARIO[:OPTION...]  a second viewer of the same profile, run whole (exit code 0)
  move:FROM:TO              a file of the working folder moved
  copy:FROM:TO              a file copied into the working folder
  readonly:GLOB             the files that match made read-only (relative to the working folder)
The action for the NAME "start" is done before the run starts. The output (the first run's, with each second run's where it ran) must hold every line of the
expected file, in order.
  viewers_at_once.py WORK EXPECTED SIM PLUGIN EMULATOR SCENARIO NAME=ACTION...  (EMULATOR: a|b or "")"""
import glob
import os
import shutil
import subprocess
import sys

work, expected, sim, plugin, emulator, scenario = sys.argv[1:7]
actions = dict(a.split("=", 1) for a in sys.argv[7:])
emulator = [e for e in emulator.split("|") if e]
shutil.rmtree(work, ignore_errors=True)
os.makedirs(work)
profile = os.path.join(work, "user.profile")


def viewer(path, options=()):
    shutil.copy(path, work)
    return emulator + [sim, *options, "--profile", profile, "--plugin", plugin, "run",
                       os.path.join(work, os.path.basename(path))]


def act(name):
    kind, *args = actions[name].split(":")
    if kind == "run":
        second = subprocess.run(viewer(args[0], args[1:]), cwd=work, capture_output=True, text=True, timeout=120)
        output.append(second.stdout)
        if second.returncode != 0:
            return "the second viewer answered %d\n%s%s" % (second.returncode, second.stdout, second.stderr)
    elif kind in ("move", "copy"):
        (os.replace if kind == "move" else shutil.copy)(os.path.join(work, args[0]), os.path.join(work, args[1]))
    elif kind == "readonly":
        files = glob.glob(os.path.join(work, args[0]))
        if not files:
            return "no file matches " + args[0]
        for f in files:
            os.chmod(f, 0o444)
    return None


output = []
if "start" in actions:
    failed = act("start")
    if failed:
        sys.exit(failed)
first = subprocess.Popen(viewer(scenario), cwd=work, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
for line in first.stdout:
    output.append(line)
    if not line.startswith("  waiting for "):
        continue
    name = line[len("  waiting for "):].strip()
    failed = act(name)
    if failed:
        first.kill()
        sys.exit(failed + "\n--- the run ---\n" + "".join(output))
    open(os.path.join(work, name), "w").close()
code = first.wait(timeout=120)
text = "".join(output)
if code != 0:
    sys.exit("lumora-sim answered %d\n%s" % (code, text))
rest = text
for want in open(expected, encoding="utf-8").read().splitlines():
    at = rest.find(want)
    if at < 0:
        sys.exit("not found in order: %s\n--- output ---\n%s" % (want, text))
    rest = rest[at + len(want):]
print(text)
