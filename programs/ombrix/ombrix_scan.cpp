// Scan loading of Ombrix: the NeXus scan into the program's scan record, its
// counts reoriented to the program's pixel convention, the motor offsets.
#include "programs/ombrix/ombrix_scan.h"

#include <cmath>
#include <iostream>
#include <string>
#include <utility>

#include "foundation/vtlo_strings.h"
#include "instruments/vtlo_oxn_instrm_data.h"
#include "runtime/vtlo_format.h"
#include "runtime/vtlo_platform.h"

namespace vtlo {

NEXUS_TYPE Ombrix_Scan;

namespace {

// Mirrors every frame of the counts in place: rows (z -> nz + 1 - z) and/or
// columns (x -> nx + 1 - x).
void mirror_counts(NEXUS_TYPE& scan, bool rows, bool cols) {
    if (!rows && !cols) return;
    const int64_t nz = scan.nz, nx = scan.nx, nf = scan.nframes;
    int32_t* c = scan.counts.data();
    for (int64_t f = 0; f < nf; ++f) {
        int32_t* frame = c + f * nz * nx;  // frame[(z - 1) + nz * (x - 1)]
        if (cols) {
            for (int64_t x = 0; x < nx / 2; ++x) {
                int32_t* a = frame + nz * x;
                int32_t* b = frame + nz * (nx - 1 - x);
                for (int64_t z = 0; z < nz; ++z) std::swap(a[z], b[z]);
            }
        }
        if (rows) {
            for (int64_t x = 0; x < nx; ++x) {
                int32_t* col = frame + nz * x;
                for (int64_t z = 0; z < nz / 2; ++z) std::swap(col[z], col[nz - 1 - z]);
            }
        }
    }
}

}  // namespace

void announce_scan(std::string_view filename) {
    std::cout << Fmt("(4x,a,1x,a)", "Loading nexus file", std::string(Trim_Right(filename))) << '\n';
}

Nexus_Scan_Use Ombrix_Scan_Use(bool integrate, bool scan_wavelength, std::string_view instrument_file) {
    Nexus_Scan_Use use;
    use.rows = Nexus_Rows({1, 2, 3, 6, 7, Nexus_Detector_Row(Current_Instrm.name)});
    // frames are placed by (omega - start) / step
    use.scanned_axis_steps = true;
    use.norm = integrate ? Nexus_Norm::Monitor_Or_Time : Nexus_Norm::None;
    use.monitor_floor = Ombrix_Monitor_Floor;
    use.wavelength = scan_wavelength;
    if (!scan_wavelength && !instrument_file.empty()) {
        use.wavelength_taken = Current_Instrm.wave;
        use.wavelength_taken_from = Instrument_Wave_Source(instrument_file);
    }
    use.geometry = true;
    use.nz = Current_Instrm.nz;
    use.nx = Current_Instrm.nx;
    return use;
}

bool load_scan(std::string_view filename, NEXUS_TYPE& scan, bool announce, const Nexus_Scan_Use& use, bool notes) {
    const std::string name(Trim_Right(filename));
    if (announce) announce_scan(name);
    {
        // reset, keeping the memory of the counts for this scan's counts
        Nexus_Array<int32_t> spare = std::move(scan.counts);
        spare.clear();
        INITIALIZE_NEXUS(scan);
        scan.counts = std::move(spare);
    }
    if (const std::string problem = Input_File_Problem(name); !problem.empty()) {
        Ombrix_Scan_Error.set("File " + name + " " + problem);
        return false;
    }
    err_nexus = false;
    READ_NEXUS(name, scan);
    if (err_nexus) {
        Ombrix_Scan_Error.set("Error reading " + name + ": " + std::string(Trim_Right(ERR_NEXUS_MESS)));
        return false;
    }
    // What the scan holds, against what the run takes of it: counts of the
    // instrument's size and none below 0, finite angles, a monitor or time
    // above 0, a usable wavelength and geometry (HDF5/nexus_mod.h).
    const Nexus_Scan_Verdict verdict = Nexus_Scan_Check(scan, use);
    if (!verdict.ok()) {
        Ombrix_Scan_Error.set(verdict.refusal + ": skipped");
        return true;
    }
    if (notes)
        for (const std::string& note : verdict.notes) std::cout << "    " << note << '\n';
    const std::string type(Trim_Right(scan.scan_type));
    if (type != "omega" && type != "canne") {
        Ombrix_Scan_Error.set("Scan " + name +
                              (type.empty() ? " has no scan type (" + Nexus_Unclassified_Reason(scan) + ")"
                                            : " is a " + type + " scan") +
                              ": only omega and canne scans are integrated by ombrix");
        return true;
    }
    // Frames are placed by (omega - start) / step: a scan without a usable
    // step cannot be predicted or integrated.
    if (!std::isfinite(scan.scan_step) || scan.scan_step == 0.0f) {
        Ombrix_Scan_Error.set("Scan step of " + name + " is zero or not finite");
        return true;
    }
    const COUNTS_ORIENTATION o = Counts_Orientation(Current_Instrm.data_ordering, Current_Instrm.bl_frame);
    mirror_counts(scan, o.rows, o.cols);
    return true;
}

void apply_angle_offsets(NEXUS_TYPE& scan) {
    const float om = Current_Instrm.ang_offsets[2];
    const float ch = Current_Instrm.ang_offsets[3];
    const float ph = Current_Instrm.ang_offsets[4];
    const int64_t nf = scan.angles.extent(2);
    if (scan.angles.extent(1) < 8) return;
    for (int64_t f = 1; f <= nf; ++f) {
        scan.angles(6, f) += om;
        scan.angles(3, f) += om;
        scan.angles(2, f) += ch;
        scan.angles(1, f) += ph;
    }
}

}  // namespace vtlo
