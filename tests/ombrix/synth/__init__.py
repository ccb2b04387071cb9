"""Synthetic Ombrix datasets with known truth.

Run by Debian's /usr/bin/python3 with numpy and h5py; independent of the
suite's code.

  model      the forward model of a normal-beam scan on a flat detector
             (scattering vector, omega root, detector angles, hit point,
             pixel and frame conventions); shared with the prediction tests
  crystal    phases: cells, twin domains, absences, propagation vectors and
             the candidate reflections of a phase
  placement  peak blocks, close pairs and the checks by the masking rule
  nexus      writer of one scan in the institute's NeXus layout
  files      instrument, crystal, job and user.hkl writers
  dataset    configuration search, seeded, and the files of a run with its
             truth (truth.json)
"""
