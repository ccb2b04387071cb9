"""Client of the legacy_math_tool test program: batches command lines and
parses the "<error flag>|<message>|<values>" answers."""
import numpy as np


class Answer:
    def __init__(self, line):
        err, msg, vals = line.split("|", 2)
        self.error = err == "1"
        self.msg = msg
        self.values = np.array([float(v) for v in vals.split()], dtype=np.float64)


def run(tool, lines):
    """Runs the command lines through one legacy_math_tool process."""
    out = tool("legacy_math_tool", input_text="\n".join(lines) + "\n")
    answers = [Answer(line) for line in out.splitlines()]
    assert len(answers) == len(lines)
    return answers


def fmt(values):
    """Exact texts of the values (17 significant digits round-trip)."""
    return " ".join(repr(float(v)) for v in np.ravel(values))
