"""Independent numpy model of the diffractometer geometry, shared by the tests
of the library (through geom_tool) and of the Python module.

Written from the frame definitions: beam along +y, z up, gamma from +y
towards +x, nu the elevation, z4 = k_out - k_in, Busing-Levy circle matrices
(omega and phi about z, chi about y), and the detector geometry of the flat
(ipsd 2) and cylindrical (ipsd 3) area detectors, the pixel numbered k
(from 1) centred on coordinate k.
"""
import numpy as np


def d2r(a):
    return np.radians(a)


def rz(a):
    c, s = np.cos(d2r(a)), np.sin(d2r(a))
    return np.array([[c, s, 0], [-s, c, 0], [0, 0, 1.0]])


def ry(a):
    c, s = np.cos(d2r(a)), np.sin(d2r(a))
    return np.array([[c, 0, s], [0, 1, 0], [-s, 0, c]])


def k_out(wave, ga, nu):
    g, n = d2r(ga), d2r(nu)
    return np.array([np.sin(g) * np.cos(n), np.cos(g) * np.cos(n), np.sin(n)]) / wave


def z4_model(wave, ga, nu):
    return k_out(wave, ga, nu) - np.array([0, 1.0, 0]) / wave


def z1_model(wave, om, ch, ph, ga, nu):
    return (rz(om) @ ry(ch) @ rz(ph)).T @ z4_model(wave, ga, nu)


def z1_nb_model(wave, ga, om, nu):
    """Normal beam: only omega turns the sample."""
    return rz(om).T @ z4_model(wave, ga, nu)


# ---------------------------------------------------------------------------
# Area detectors


def detector_position(ipsd, D, x, z, off):
    ox, oy, oz = off
    if ipsd == 2:
        return np.array([x + ox, D + oy, z + oz])
    return np.array([D * np.sin(x / D) + ox, D * np.cos(x / D) + oy, z + oz])


def turn_z(ga_D):
    """Right-handed rotation turning +y towards +x by ga_D about z."""
    g = d2r(ga_D)
    return np.array([[np.cos(g), np.sin(g), 0], [-np.sin(g), np.cos(g), 0], [0, 0, 1.0]])


def pixel_to_angles_model(ipsd, D, nh, nv, cg, ag, off, nbin, ga_D, nu_D, px, pz, origin):
    mh, mv = origin in (1, 2), origin in (0, 1)
    nhb, cgb = nh * nbin, cg / nbin
    pxp = nhb + 1 - px if mh else px
    pzp = nv + 1 - pz if mv else pz
    x = (pxp - 0.5 - nhb / 2) * cgb
    z = (pzp - 0.5 - nv / 2) * ag
    P = detector_position(ipsd, D, x, z, off)
    if nu_D == 0:
        # Turning the detector by ga_D is a true rotation about z.
        Q = turn_z(ga_D) @ P
        return (np.degrees(np.arctan2(Q[0], Q[1])) % 360 + 540) % 360 - 180, np.degrees(
            np.arctan2(Q[2], np.hypot(Q[0], Q[1])))
    return np.degrees(np.arctan2(P[0], P[1])) + ga_D, np.degrees(np.arctan2(P[2], np.hypot(P[0], P[1]))) + nu_D
