#!/usr/bin/env python3
"""disk_steps.py TRACE: checks the disk steps a run of the simulated viewer traced (one line a
step: "flush DEV:INO PATH", "folder PATH", "rename DEV:INO PATH", "replace DEV:INO PATH"): every
file that replaced another was flushed before the rename, and the folder after it. Fails when the
run replaced no file at all, which would leave nothing checked."""
import os
import sys

steps = [line.rstrip("\n").split(" ", 2) for line in open(sys.argv[1], encoding="utf-8", errors="replace")]
flushed = set()
pending = []  # replaced files whose folder is not flushed yet: (folder, path)
replaced = []
failed = []
for step in steps:
    kind = step[0]
    if kind == "flush":
        flushed.add(step[1])
    elif kind == "folder":
        pending = [p for p in pending if p[0] != step[1]]
    elif kind == "replace":
        replaced.append(step[2])
        if step[1] not in flushed:
            failed.append("replaced without a flush first: %s" % step[2])
        pending.append((os.path.dirname(step[2]) or ".", step[2]))
    if kind in ("rename", "replace"):
        flushed.discard(step[1])  # its inode may come back for another file
for folder, path in pending:
    failed.append("its folder not flushed after the rename: %s" % path)
if not replaced:
    failed.append("the run replaced no file")
if failed:
    print("\n".join(failed))
    sys.exit(1)
print("flushed before and after each of %d replacements" % len(replaced))
