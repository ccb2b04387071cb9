// Scan loading of Ombrix: one NeXus scan into the program's scan record, its
// counts reoriented to the program's pixel convention, and the instrument's
// zero offsets added to the motor angles. The run holds one NEXUS_TYPE, the
// current scan (Ombrix_Scan), read for every scan in the first pass; the
// integration pass takes what it needs from the first (ombrix_kept.h) and
// reads a scan again only when that does not suffice.
#pragma once

#include <string_view>

#include "programs/ombrix/ombrix_types.h"

namespace vtlo {

// The current scan of the run.
extern NEXUS_TYPE Ombrix_Scan;

// The integration normalises a reflection by the mean monitor of its
// background box's frames when that is above this, else by their mean
// counting time; so the scan check asks for a usable time as well wherever a
// frame's monitor is at or below it.
constexpr float Ombrix_Monitor_Floor = 1.0f;

// Whether the integration normalised r by the mean monitor of its frames
// (above Ombrix_Monitor_Floor), not by their mean counting time; the mean
// monitor of a reflection of a scan without one is 0.
inline bool Ombrix_By_Monitor(const TYPE_OMBRIX_REFLECTION& r) { return r.monitor_mean > Ombrix_Monitor_Floor; }

// What the run takes of every scan, for the scan check (Nexus_Scan_Check):
// the instrument's rows and columns (DIM_XZP), every frame of the angles
// phi, chi, omega, canne, nu and the detector's angle (2theta for the
// instruments k12 and calbrin, else gamma), a geometry of NB, 4C or MT; with
// integrate the monitor, or the counting time of a scan without one or of a
// frame whose monitor is at or below Ombrix_Monitor_Floor; with
// scan_wavelength (the instrument's WAVE below 0.01) the scan's own
// wavelength; without it, given the instrument file's name, the note of a
// scan whose own wavelength differs by more than 1 % from the instrument's,
// which the run takes. Read from Current_Instrm when called.
Nexus_Scan_Use Ombrix_Scan_Use(bool integrate, bool scan_wavelength, std::string_view instrument_file = {});

// Loads the scan file (name as in the job's scan list; trailing blanks
// ignored). On failure sets Ombrix_Scan_Error: "File <name> not found" (or
// "is a folder", "is not a regular file"), "Error reading <name>: <the
// reader's message>", the scan check's refusal for `use` followed by ":
// skipped", "Scan <name> is a <type> scan: only omega and canne scans are
// integrated by ombrix" (or "has no scan type (<why>): ..."), "Scan step of
// <name> is zero or not finite". The check's notes (counts rounded) are
// written after four blanks (with notes false, not: a scan read again in
// the integration pass said them in the first). True when the file was
// read, whether or not the scan can be used (false: missing, no regular
// file, or the reader's error).
// announce: the line "Loading nexus file <name>" to standard output first.
bool load_scan(std::string_view filename, NEXUS_TYPE& scan, bool announce = true,
               const Nexus_Scan_Use& use = Ombrix_Scan_Use(false, false), bool notes = true);
// The line load_scan announces a scan with.
void announce_scan(std::string_view filename);
// Adds the omega offset (third motor) to rows 3 and 6, the chi offset
// (fourth) to row 2 and the phi offset (fifth) to row 1 of every frame.
void apply_angle_offsets(NEXUS_TYPE& scan);

}  // namespace vtlo
