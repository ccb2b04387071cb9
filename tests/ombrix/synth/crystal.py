"""Phases of a synthetic crystal: cell, orientation of each twin domain,
space-group absences and propagation vectors, and the candidate reflections
of a phase (listed reflections within the sin(theta)/lambda range, then the
satellites of each listed reflection and of the origin)."""
from dataclasses import dataclass, field

import numpy as np

from . import model

# Reflection conditions of the few groups the generator writes, written out:
# a group name as the crystal file gives it -> a test "h is absent".
def _absent_p212121(h):
    h0, k0, l0 = (h[:, i] == 0 for i in range(3))
    return ((k0 & l0 & (h[:, 0] % 2 != 0)) | (h0 & l0 & (h[:, 1] % 2 != 0))
            | (h0 & k0 & (h[:, 2] % 2 != 0)))


def _absent_none(h):
    return np.zeros(len(h), dtype=bool)


GROUPS = {"P 21 21 21": _absent_p212121, "P 1": _absent_none}
# Generators the crystal file gives for each group (International Tables' operators).
GENERATORS = {"P 21 21 21": "-x+1/2,-y,z+1/2;-x,y+1/2,-z+1/2", "P 1": "x,y,z"}


@dataclass
class Phase:
    cell: tuple                          # a, b, c (A), alpha, beta, gamma (deg)
    ubs: list                            # UB matrix of each twin domain
    group: str = "P 21 21 21"
    kvecs: list = field(default_factory=list)    # propagation vectors (r.l.u.)
    qcoeffs: list = field(default_factory=list)  # integer coefficient sets

    def props(self):
        """The propagation vectors the program derives: q, then -q unless equivalent."""
        out = []
        for c in self.qcoeffs:
            q = sum(ci * np.asarray(k, dtype=float) for ci, k in zip(c, self.kvecs))
            out.append(q)
            if not np.allclose(2 * q, np.round(2 * q), atol=1e-6):
                out.append(-q)
        return out


def listed_reflections(phase, srang):
    """Indices of the phase's reflection list: sin(theta)/lambda in srang, origin
    and absences removed, in the generation order (h outermost, l innermost)."""
    bmat = model.b_matrix(phase.cell)
    lim = [int(np.floor(c * 2 * srang[1] + 1 + 0.5)) for c in phase.cell[:3]]
    grid = np.array(np.meshgrid(*[np.arange(-m, m + 1) for m in lim], indexing="ij"))
    h = grid.reshape(3, -1).T
    s = np.linalg.norm(h @ bmat.T, axis=1) / 2.0
    keep = (s <= srang[1]) & (s >= srang[0]) & np.any(h != 0, axis=1)
    h, s = h[keep], s[keep]
    keep = ~GROUPS[phase.group](h)
    return h[keep].astype(float), s[keep]


def candidates(phases, srang):
    """Every (indices, phase, domain) the program tries, with its UB and s.

    Satellites are made of every listed reflection and, when the smallest
    sin(theta)/lambda is 0, of the origin; satellites beyond |UB.h| = 2 are
    dropped (the program's satellite limit)."""
    rows = []
    for ip, ph in enumerate(phases, start=1):
        h, s = listed_reflections(ph, srang)
        props = ph.props()
        sat_base = h
        if props and srang[0] == 0:
            sat_base = np.vstack([h, np.zeros((1, 3))])
        blocks = [(h, s, True)]
        bmat = model.b_matrix(ph.cell)
        for q in props:
            hs = sat_base + q
            ss = np.linalg.norm(hs @ bmat.T, axis=1) / 2.0
            keep = np.linalg.norm(hs @ ph.ubs[0].T, axis=1) <= 2.0
            blocks.append((hs[keep], ss[keep], False))
        for idom, ub in enumerate(ph.ubs, start=1):
            for hh, ss, is_main in blocks:
                rows.append((hh, ss, np.full(len(hh), ip), np.full(len(hh), idom),
                             np.full(len(hh), is_main), np.repeat(ub[None], len(hh), axis=0)))
    cat = [np.concatenate([r[i] for r in rows]) for i in range(6)]
    return {"hkl": cat[0], "s": cat[1], "phase": cat[2].astype(int), "domain": cat[3].astype(int),
            "main": cat[4].astype(bool), "ub": cat[5]}
