// Ortel: the job state that every module of the program shares.
//
// One run handles one job. Everything the job reader fills, the refinement
// moves and the listings print lives in one Ortel_Job object that the
// routines receive by reference, so tests can set a job up directly.
//
// Units: angles are degrees in files and listings and radians inside (the
// conversion factor is the single-precision 57.295776, Ortel_Rad); detector
// positions are pixels (or mm for anode/cathode channel input). All
// arithmetic is float, as the listings depend on it.
//
// Channels. Output goes to sinks chosen by number, as the listings name them:
//   1 scratch file "PROGRAM_QEV_UB.tmp"   4 "ubfrom.qev"
//   6 the screen (standard output)        7 the listing <job up to its last ".">lpt
// A channel without a sink swallows its text. A failed write to a file
// stops the run (Ortel_Stop) with " !!! Error writing <name> !!!".
// Input channels: 2 the job file, 3 a reflection file, each held as its
// lines with a read position (so stepping back one line is an index).
//
// Stops (end of file where a line must be, I/O errors, IPSD/IORD, the
// singular normal matrix) throw Ortel_Stop, which Ortel_Main turns into its
// exit status; nothing else is thrown.
#pragma once

#include <array>
#include <cstdint>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "runtime/vtlo_result_file.h"

namespace vtlo {

inline constexpr float Ortel_Rad = 57.295776f;             // degrees per radian
inline constexpr int32_t Ortel_Capacity = 1000000;        // reflections at most
inline constexpr const char* Ortel_Tag = "PROGRAM_QEV_UB";

using Ortel_Mat3 = std::array<std::array<float, 3>, 3>;  // element (i, j) = m[i-1][j-1]
using Ortel_Vec3 = std::array<float, 3>;

// A stop of the run: the exit status (the message has been written).
struct Ortel_Stop {
    int status = 1;
};

struct JobSettings {
    std::string Title;            // first line, 80 characters (blank padded)
    int32_t GeometryCode = 0;     // 1..8
    int32_t InstrumentId = 0;     // 0..10
    float PixelSizeMm = 1.0f;
    int32_t ZeroCount = 0;        // 5 (geometries 1, 5, 6, 7) or 3
    int32_t OutputLevel = 0;
    int32_t DiskOutput = 0;
    int32_t OrientingChoice = 0;
    int32_t ThetaOmegaCoupled = 0;
    int32_t PositionMode = 1;
    float ANMI = 43.0f;           // degrees
    float MaxDiscrepancy = 3.0f;  // radians after the echo
    int32_t MaxCycles = 4;
    int32_t ConvergenceTests = 0;
    float FiniteIncrement = 0.005f;
    int32_t TraceOption = 0;
    float Wavelength = 0.0f;      // Angstrom
    int32_t WavelengthFlag = 0;
    std::array<float, 6> Cell{};  // a, b, c (A), alpha, beta, gamma (deg)
    std::array<int32_t, 6> CellFlags{};
    std::array<float, 5> ZeroOffsets{};  // the third stored divided by PixelSizeMm
    std::array<int32_t, 5> ZeroFlags{};
};

struct Detector_State {
    float X0 = 0.0f, Z0 = 0.0f;   // centre, pixels
    float DS0 = 0.0f;             // sample-detector distance, pixels
    int32_t MirrorX = 0, MirrorZ = 0;
    bool RescaledInput = false;
    int32_t IPSD = 2;             // 1 vertically curved, 2 flat, 3 horizontally curved
    int32_t IORD = 1;
    float AnodePixelWidth = 2.54f, CathodePixelWidth = 5.0f;  // mm
    float AnodeCentre = 255.5f, CathodeCentre = 7.5f;         // pixels
    std::array<float, 5> WorkingZeros{};
};

// Reflections, index 1..ReflectionCount (stored at [n-1]); the storage grows
// with the reflections read.
struct Reflection_Table {
    int32_t ReflectionCount = 0;
    std::vector<Ortel_Vec3> HKL;
    std::vector<std::array<float, 4>> OBS;
    std::vector<Ortel_Vec3> SettingAngles;
    std::vector<int32_t> ReflectionSign;
    std::array<int32_t, 2> OrientingPair{};
    std::array<Ortel_Vec3, 2> OrientingHKL{};
};

struct Orientation_State {
    std::array<float, 6> CellTrig{};        // sin alpha, beta, gamma, then cos
    float CellVolume = 0.0f;
    std::array<float, 6> ReciprocalCell{};  // a*, b*, c*, alpha*, beta*, gamma* (deg)
    std::array<float, 6> ReciprocalTrig{};  // sin, then cos of the reciprocal angles
    Ortel_Mat3 BMatrix{};
    Ortel_Mat3 UMatrix{};
    Ortel_Mat3 UB{};
    std::array<float, 6> VECORI{};          // u1, u2
    std::array<float, 3> DIAL{};            // degrees
};

// Results of the refinement and of the last observed/calculated table.
struct Refinement_Results {
    std::array<float, 3> MeanDeviations{};
    int32_t FalseCount = 0;
    float WavelengthSigma = 0.0f;
    std::array<float, 6> CellSigma{};
    std::array<float, 5> ZeroSigma{};
    std::array<std::string, 5> ZeroLabels;
    std::array<std::string, 5> ZeroUnits;
    bool SigmaUndetermined = false;  // a sigma could not be determined (given as 0)
    // Refined quantities the data do not determine (left at their start
    // values, their sigmas 0); b, c, beta, gamma tied to one follow it.
    struct Not_Determined {
        bool wavelength = false;
        std::array<bool, 5> zero{};
        std::array<bool, 6> cell{};
    } NotDetermined;
};

// One input channel: the lines of a file and the next line to read.
struct Ortel_Input {
    std::string name;
    std::vector<std::string> lines;
    std::size_t next = 0;
    bool open = false;
};

struct Ortel_Channels {
    std::ostream* scratch = nullptr;  // 1
    std::ostream* ubfrom = nullptr;   // 4
    std::ostream* screen = nullptr;   // 6
    std::ostream* listing = nullptr;  // 7
    // ubfrom.qev is a result file, put in place when the run ends well
    std::unique_ptr<vtlo::Result_File> ubfrom_file;
    std::string scratch_name = "PROGRAM_QEV_UB.tmp";
    std::string ubfrom_name = "ubfrom.qev";
    std::string listing_name;
    Ortel_Input job;                  // 2
    Ortel_Input reflections;          // 3
    int32_t JobStream = 2;
    int32_t ReflectionStream = 2;
    int32_t ListingStream = 7;
    int32_t EchoStream = 6;
    int32_t DetailStream = 1;
    bool write_failure_said = false;  // a run says its first failed write only
};

struct Ortel_Job {
    JobSettings job;
    Detector_State det;
    Reflection_Table refl;
    Orientation_State ori;
    Refinement_Results res;
    Ortel_Channels ch;
    std::string job_file;             // the job file's name as given
    // working storage of the job reader: GAMMA, OMEGA-NB, NU, THETA (rad)
    std::vector<std::array<float, 4>> NormalBeamAngles;
};

// Writes one record (a text that may hold several lines joined by "\n") and
// a newline to the channel. Unknown or unset channels swallow the text.
void Ortel_Put(Ortel_Job& s, int32_t unit, const std::string& text);
// The same text to the listing, then to the screen.
void Ortel_Put_Both(Ortel_Job& s, const std::string& text);

// Says on the screen that the file `name` could not be written, with the
// system's reason (`reason`, else what the disk, the process's limits or
// `error`, errno saved at the failure, say) and that none of the run's
// results was put in place: " !!! Error writing j.lpt: File too large;
// none of the results of this run was put in place !!!". A run says its
// first failed write only: what fails after it follows from it.
void Ortel_Write_Failed(Ortel_Channels& c, const std::string& name, int error, const std::string& reason = "");

// The current local date and time "DD/MM/YYYY hh:mm:ss", or the time given
// by ORTEL_CLOCK ("YYYY MM DD hh mm ss [mmm]") so that runs repeat exactly.
std::string Current_Date_Time();

// An angle of magnitude above 180 degrees brought into [-180, 180] by whole
// turns (Angle_Fold_180); angles within it unchanged.
float Ortel_Fold_Degrees(float a);

}  // namespace vtlo
