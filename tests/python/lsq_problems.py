"""The MINPACK test problems of the least-squares comparisons, in numpy:
residual functions, the standard starting points and what is known of each
minimum (the same problems are written once more in
tests/optimization/lsq_problems.h for the C++ side).

The transcendental functions (atan, exp) and the root of helical are taken
from the C library through math, one value at a time, as the C++ side takes
them: numpy's vector loops (AVX-512 on some machines) may round a last bit
otherwise, and a driver that follows the other step for step, evaluation
count included, must see the same residuals to the bit."""
import math

import numpy as np


def rosenbrock(x):
    return np.array([10 * (x[1] - x[0] ** 2), 1 - x[0]])


def helical(x):
    x = [float(v) for v in x]
    tpi = 8 * math.atan(1.0)
    t1 = 0.25 if x[1] >= 0 else -0.25
    if x[0] > 0:
        t1 = math.atan(x[1] / x[0]) / tpi
    if x[0] < 0:
        t1 = math.atan(x[1] / x[0]) / tpi + 0.5
    return np.array([10 * (x[2] - 10 * t1), 10 * (math.sqrt(x[0] * x[0] + x[1] * x[1]) - 1), x[2]])


def powell(x):
    return np.array([x[0] + 10 * x[1], np.sqrt(5) * (x[2] - x[3]), (x[1] - 2 * x[2]) ** 2,
                     np.sqrt(10) * (x[0] - x[3]) ** 2])


def freudenstein(x):
    return np.array([-13 + x[0] + ((5 - x[1]) * x[1] - 2) * x[1],
                     -29 + x[0] + ((1 + x[1]) * x[1] - 14) * x[1]])


BARD_Y = np.array([0.14, 0.18, 0.22, 0.25, 0.29, 0.32, 0.35, 0.39, 0.37, 0.58, 0.73, 0.96, 1.34, 2.10, 4.39])


def bard(x):
    u = np.arange(1, 16.0)
    v = 16 - u
    w = np.minimum(u, v)
    return BARD_Y - (x[0] + u / (v * x[1] + w * x[2]))


def _exp(a):
    return np.array([math.exp(v) for v in a])


def box3d(x):
    t = 0.1 * np.arange(1, 11.0)
    return _exp(-t * x[0]) - _exp(-t * x[1]) - x[2] * (_exp(-t) - _exp(-10 * t))


def brown(x):
    return np.array([x[0] - 1e6, x[1] - 2e-6, x[0] * x[1] - 2])


KO_V = np.array([4.0, 2.0, 1.0, 0.5, 0.25, 0.167, 0.125, 0.1, 0.0833, 0.0714, 0.0625])
KO_Y = np.array([0.1957, 0.1947, 0.1735, 0.16, 0.0844, 0.0627, 0.0456, 0.0342, 0.0323, 0.0235, 0.0246])


def kowalik(x):
    v = KO_V
    return KO_Y - x[0] * (v * v + x[1] * v) / (v * v + x[2] * v + x[3])


MEYER_Y = np.array([34780, 28610, 23650, 19630, 16370, 13720, 11540, 9744, 8261, 7030, 6005, 5147, 4427,
                    3820, 3307, 2872.0])


def meyer(x):
    t = 45 + 5 * np.arange(1, 17.0)
    return x[0] * _exp(x[1] / (t + x[2])) - MEYER_Y


def linear1(x):
    s = np.dot(np.arange(1, len(x) + 1.0), x)
    return np.arange(1, 11.0) * s - 1


M_LIN = 10
# name: (function, start, known minimum sum of squares or None, known minimiser or None)
PROBLEMS = {
    "rosenbrock": (rosenbrock, [-1.2, 1.0], 0.0, [1.0, 1.0]),
    "helical": (helical, [-1.0, 0.0, 0.0], 0.0, [1.0, 0.0, 0.0]),
    "powell": (powell, [3.0, -1.0, 0.0, 1.0], 0.0, None),
    "freudenstein": (freudenstein, [0.5, -2.0], 48.98425, None),
    "bard": (bard, [1.0, 1.0, 1.0], 8.21488e-3, None),
    "box3d": (box3d, [0.0, 10.0, 20.0], 0.0, [1.0, 10.0, 1.0]),
    "brown": (brown, [1.0, 1.0], 0.0, [1e6, 2e-6]),
    "kowalik": (kowalik, [0.25, 0.39, 0.415, 0.39], 3.07506e-4, None),
    "meyer": (meyer, [0.02, 4000.0, 250.0], 87.9459, None),
    "linear1": (linear1, [1.0, 1.0, 1.0], M_LIN * (M_LIN - 1) / (2 * (2 * M_LIN + 1)), None),
}
