"""Client of the maths_tool test program: batches command lines, parses the
"<ierr>|<msg>|<values>" answers."""
import numpy as np


def f32(values):
    """Texts of the values rounded to single precision (exact round trip)."""
    return " ".join(repr(float(np.float32(v))) for v in np.ravel(values))


def ints(values):
    return " ".join(str(int(v)) for v in np.ravel(values))


def cplx(values):
    flat = []
    for z in np.ravel(values):
        flat += [z.real, z.imag]
    return f32(flat)


class Answer:
    def __init__(self, line):
        ierr, msg, vals = line.split("|", 2)
        self.ierr = int(ierr)
        self.msg = msg
        self.values = np.array([float(v) for v in vals.split()], dtype=np.float64)


def run(tool, lines):
    """Runs the command lines through one maths_tool process."""
    out = tool("maths_tool", input_text="\n".join(lines) + "\n")
    answers = [Answer(l) for l in out.splitlines()]
    assert len(answers) == len(lines)
    return answers
