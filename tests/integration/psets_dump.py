"""Reads the property sets that lumora-sim's `dump psets` printed into a run's output."""
import re


def sets_after(output, marker):
    """The dumped property sets after the marker line, up to the next scenario line. The project
    load writes "Quantity" without its unit and "Unit of ref." without its blank text, as it is
    made to: the Carbonet set's two lines are given without that, so that a live set and a
    reopened one compare."""
    start = output.index(marker) + 1
    while not output[start].startswith("> dump psets"):
        start += 1
    lines, current = [], None
    for line in output[start + 1:]:
        if line.startswith("> "):
            break
        header = re.match(r"  \[(.*)\]$", line)
        if header:
            current = header.group(1)
        elif current == "Carbonet":
            line = re.sub(r"^(    Quantity = \S+).*$", r"\1", line)
            line = re.sub(r'^(    Unit of ref\. = )" "', r'\1""', line)
        lines.append(line)
    return lines
