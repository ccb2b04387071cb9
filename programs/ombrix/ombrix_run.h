// The run of Ombrix: banner, log header, job echo, the run's files and
// folders, the fatal stop, and the driver of the two passes over the scans.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "programs/ombrix/ombrix_types.h"

namespace vtlo {

// Version text of the banner's program line.
extern const char* const Ombrix_Version;

void write_banner(std::ostream& out);
// The banner and the "Date and time:" line on the log.
void write_header();
// The echo of the job settings (phase blocks included).
void write_vtl_content(std::ostream& out, const OMBRIX_VTL_TYPE& vtl, const OMBRIX_PHASES& phases);
// Connects <name>.log, <name>.mrk and, with integrate, <name>.hkl and
// <name>.qev (appended to with append). The log is written in its place;
// the other three are result files, put in place by Ombrix_Commit_Results
// at the end of a run that completes. False, with Ombrix_Program_Error
// naming the file, when one cannot be opened.
bool open_files(const std::string& filecod, bool integrate, bool append);
void close_files(bool integrate);
// Makes Boxes, Info, Markers and (unless pro) Masks. False, with
// Ombrix_Program_Error, when one cannot be made.
bool make_folders(const std::string& method);
// The fatal stop: " => Ombrix stopped!: " + message, " => Total CPU-time: "
// F10.4 " seconds"; returns the exit status 1. No result of the run is put
// in place.
int stop_ombrix(float start_cpu);
// The end of a run that uses none of its scans (every scan missing,
// unreadable, refused or skipped, or none to use): the fatal stop with
// " => Ombrix stopped!: " + why, exit status 1, and no result of the run put
// in place, so the last good results stay as they were, byte for byte.
int Ombrix_No_Scan_Used(float start_cpu, const std::string& why);

// The line of a run whose predicted scans (their file codes) all found no
// reflection, with the wavelength they were predicted with: "no reflection
// of the crystal's cell falls on the detector in scan sF: check the
// wavelength (1.1775 Å read), the UB and the srang range" ("scans sA, sB" for several).
std::string empty_run_line(const std::vector<std::string>& scans, float wave);

// The whole run; args are the command-line arguments after the program
// name. Returns the process's exit status.
int Ombrix_Main(const std::vector<std::string>& args);

}  // namespace vtlo
