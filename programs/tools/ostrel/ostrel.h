// Ostrel: the Miller indices of every frame of one NeXus scan.
//
// Reads "ostrel.inp" in the working folder, five lines each read
// list-directed from that line alone: the scan file name, the wavelength
// (angstrom, used for every frame in place of the scan's) and the three rows
// of UB. For each frame it takes the scattering vector z1 of a four-circle
// diffractometer with the detector at the frame's 2theta in the horizontal
// plane (z1frmd with gamma = 2theta, nu = 0) and prints
//   frame (I6), omega, chi, phi, 2theta, h, k, l (each 1X,F9.3)
// with (h, k, l) = UB^-1 z1 in single precision: 76 characters a line.
// Failures print one line (two for a scan that cannot be read) and give
// status 1: a missing or unreadable input file or line, a wavelength that
// is not a finite number above 0, a UB row that is not finite numbers, a
// singular UB (each named with its line and values), a scan that cannot be
// read, a scan the scan check refuses for what the indices take of it (its
// angles phi, chi, omega and 2theta finite in every frame, at least one
// frame; HDF5/nexus_mod.h).
#pragma once

#include <ostream>

namespace vtlo {

// The run, listing on out; returns the exit status.
int Ostrel_Main(std::ostream& out);

}  // namespace vtlo
