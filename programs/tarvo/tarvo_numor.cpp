#include "tarvo_numor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "nexus_mod.h"
#include "vtlo_format.h"
#include "vtlo_globals.h"
#include "vtlo_text.h"

namespace vtlo {

std::string numor_path;
SXTAL_NUMOR_TYPE current_numor;
Tarvo_Frame_List frame_time{};
Tarvo_Frame_List frame_monitor{};
Tarvo_Frame_List frame_omega{};
Tarvo_Frame_List frame_gamma{};

namespace {

// A scanned angle that moves less than this between the frames of the
// coupling factor does not move: the factor is 0.
constexpr float Still_Angle = 0.001f;

// Frames of the current numor whose dead-time correction was left out.
int32_t uncorrected_frames = 0;

std::size_t At(int32_t f) { return static_cast<std::size_t>(f - 1); }

void Skip(const std::string& text, int32_t numor) {
    err_prog = true;
    err_prog_mess = " !!! " + std::string(Trim_Right(text)) + " Numor " + Numor_Six(numor) + " Skipped !!!";
}

void Skip_Too_Many(int32_t nframes, int32_t numor) {
    err_prog = true;
    err_prog_mess = " !!! Too Many Points In Numor : " + Fmt_I(nframes, 5) + "Points (Max = " +
                    Fmt_I(Tarvo_Max_Frames, 5) + "). Numor " + Numor_Six(numor) + " Skipped !!!";
}

std::string Size_Text(int64_t a, int64_t b) { return std::to_string(a) + " x " + std::to_string(b); }

// Value f of a per-frame array, 0 where the scan holds none.
float Per_Frame(const Nexus_Array<float>& a, int32_t f) {
    return a.allocated() && a.rank() == 1 && f >= 1 && f <= a.extent(1) ? a(f) : 0.0f;
}

// Angle row r of frame f, 0 where the scan holds none.
float Angle(const NEXUS_TYPE& n, int32_t r, int32_t f) {
    const auto& a = n.angles;
    return a.allocated() && a.rank() == 2 && r <= a.extent(1) && f >= 1 && f <= a.extent(2) ? a(r, f) : 0.0f;
}

// |dg| / |da|, or with its sign (dg / da) when signed; 0 when the scanned
// angle does not move.
float Coupling(float dg, float da, bool sign) {
    if (!(std::fabs(da) >= Still_Angle)) return 0.0f;
    return sign ? dg / da : std::fabs(dg) / std::fabs(da);
}

void Load_Nexus_Numor(int32_t numor) {
    numor_path += ".nxs";
    NEXUS_TYPE scan;
    read_nexus(numor_path, scan);
    if (err_nexus) {
        Skip(ERR_NEXUS_MESS, numor);
        err_nexus = false;
        ERR_NEXUS_MESS = " ";
        return;
    }
    const int32_t nframes = std::max<int32_t>(scan.nframes, 0);
    Initialize_Sxtal_Numor(current_numor, 7, std::nullopt, nframes);
    if (nframes > Tarvo_Max_Frames) {
        Skip_Too_Many(nframes, numor);
        return;
    }
    if (nframes == 0) return;
    const auto& c = scan.counts;
    if (!c.allocated() || c.rank() != 3 || c.extent(1) != det_rows || c.extent(2) != det_cols ||
        c.extent(3) < nframes) {
        Skip("Frames of " + Size_Text(c.extent(1), c.extent(2)) + " pixels, configured detector " +
                 Size_Text(det_rows, det_cols) + ".",
             numor);
        return;
    }
    // Phi scans: the scanned angle of each frame is phi (row 1).
    const bool phi_scan = scan.scan_type == "phi";
    const int32_t scan_row = phi_scan ? 1 : 3;
    const bool scan_given = phi_scan ? scan.is_phi : scan.is_omega;
    for (int32_t f = 1; f <= nframes; ++f) {
        const float t = scan.is_timef ? Per_Frame(scan.timef, f) : 1.0f;
        frame_time[At(f)] = t;
        float C = 0.0f;
        if (scan.is_total_counts) {
            C = Per_Frame(scan.total_counts, f);
        } else {
            double sum = 0.0;
            const int32_t* p = c.data() + static_cast<std::size_t>(f - 1) * static_cast<std::size_t>(det_rows) *
                                              static_cast<std::size_t>(det_cols);
            for (std::size_t k = 0, n = static_cast<std::size_t>(det_rows) * static_cast<std::size_t>(det_cols); k < n;
                 ++k)
                sum += p[k];
            C = static_cast<float>(sum);
        }
        frame_monitor[At(f)] = scan.is_monitor ? Per_Frame(scan.monitor, f) : 0.0f;
        frame_omega[At(f)] = scan_given ? Angle(scan, scan_row, f) : 0.0f;
        frame_gamma[At(f)] = scan.is_gamma ? Angle(scan, 4, f) : 0.0f;
        auto& tm = current_numor.tmc_ang;
        tm(1, f) = Per_Frame(scan.timef, f);
        tm(2, f) = Per_Frame(scan.monitor, f);
        tm(3, f) = Per_Frame(scan.total_counts, f);
        tm(4, f) = Angle(scan, 3, f);
        tm(5, f) = Angle(scan, 4, f);
        for (int32_t j = 1; j <= det_cols; ++j)
            for (int32_t i = 1; i <= det_rows; ++i) frame_counts(i, j, f) = static_cast<float>(c(i, j, f));
        if (!Dead_Time_Correction(f, t, C)) ++uncorrected_frames;
    }
    current_numor.conditions = {scan.setp_temp, scan.reg_temp, scan.temperature, 0.0f, scan.magnetic_field};
    current_numor.hkl_min = scan.hkl;
    current_numor.ub = scan.ub;
    current_numor.scans[1] = scan.scan_step;
    current_numor.wave = scan.wave;
    const bool normal_beam = scan.geometry == "NB";
    current_numor.calc_type = normal_beam ? 2 : 1;
    for (int32_t r = 1; r <= 5; ++r)
        current_numor.angles[At(r)] = 0.5f * (Angle(scan, r, 1) + Angle(scan, r, nframes));
    // Normal beam: the second setting angle is the detector's nu (row 7).
    if (normal_beam) current_numor.angles[1] = 0.5f * (Angle(scan, 7, 1) + Angle(scan, 7, nframes));
    const int32_t K = std::clamp(config.k_last, 1, nframes);
    current_numor.coupling_factor =
        Coupling(frame_gamma[At(K)] - frame_gamma[0], frame_omega[At(K)] - frame_omega[0], false);
    if (scan.scan_type == "omega" || scan.scan_type == "canne") {
        current_numor.manip = 2;
    } else if (phi_scan) {
        current_numor.manip = 4;
        current_numor.coupling_factor = Coupling(Angle(scan, 4, K) - Angle(scan, 4, 1),
                                                 Angle(scan, 1, K) - Angle(scan, 1, 1), true);
    }
}

// The raw numor file to read: numor_path, or its ".Z" file unpacked when the
// plain file is missing. False with the numor skipped when the unpack failed.
bool Raw_File(int32_t numor, std::string& file) {
    file = numor_path;
    if (Trim_Right(config.data_dir).empty()) return true;
    std::error_code ec;
    const std::string z = numor_path + ".Z";
    if (std::filesystem::exists(numor_path, ec) || !std::filesystem::is_regular_file(z, ec)) return true;
    std::string unpacked, reason;
    int status = 0;
    if (!Unpack_Numor_File(z, Numor_Six(numor), unpacked, status, &reason)) {
        Skip("Unpacking " + z + " failed (exit status " + std::to_string(status) + ").", numor);
        return false;
    }
    file = unpacked;
    return true;
}

void Load_Raw_Numor(int32_t numor) {
    std::string file;
    if (!Raw_File(numor, file)) return;
    Read_Sxtal_Numor(std::string(Trim_Right(file)), Trim_Right(config.instrument), current_numor);
    if (Lib_Error.ierr != 0) {
        Skip(Lib_Error.msg, numor);
        Clear_Error();
        return;
    }
    const int32_t nframes = current_numor.nframes;
    if (nframes > Tarvo_Max_Frames) {
        Skip_Too_Many(nframes, numor);
        return;
    }
    if (nframes <= 0) return;
    const int32_t pixels = det_rows * det_cols;
    const auto& counts = current_numor.counts;
    const auto& tm = current_numor.tmc_ang;
    if (counts.rows() != pixels || counts.cols() < nframes || current_numor.npixels != pixels) {
        Skip("Frames of " + std::to_string(current_numor.npixels) + " pixels, configured detector " +
                 Size_Text(det_rows, det_cols) + ".",
             numor);
        return;
    }
    if (tm.rows() < 3 || tm.cols() < nframes) {
        Skip("Frames without time, monitor and total counts.", numor);
        return;
    }
    const int32_t n = current_numor.nangles;
    const bool row_order = config.year_cycle >= 702 && config.year_cycle <= 990;
    for (int32_t f = 1; f <= nframes; ++f) {
        const float t = tm(1, f);
        frame_time[At(f)] = t;
        frame_monitor[At(f)] = tm(2, f);
        const float C = tm(3, f);
        frame_omega[At(f)] = n < 1 || tm.rows() < 4 ? current_numor.angles[2] : tm(4, f);
        frame_gamma[At(f)] = n < 2 || tm.rows() < 5 ? current_numor.angles[3] : tm(5, f);
        const float* p = counts.column(f);
        if (row_order) {
            for (int32_t i = 1; i <= det_rows; ++i)
                for (int32_t j = 1; j <= det_cols; ++j) frame_counts(i, j, f) = *p++ * det_efficiency(i, j);
        } else {
            for (int32_t j = 1; j <= det_cols; ++j)
                for (int32_t i = 1; i <= det_rows; ++i) frame_counts(i, j, f) = *p++ * det_efficiency(i, j);
        }
        if (!Dead_Time_Correction(f, t, C)) ++uncorrected_frames;
    }
}

void Orient_Frames() {
    const int32_t nframes = std::clamp(current_numor.nframes, 0, Tarvo_Max_Frames);
    const int32_t x = config.invert_x, z = config.invert_z;
    const bool keep_rows = z == 1 && (x == 1 || x == -1);
    const bool keep_cols = x == 1 && (z == 1 || z == -1);
    const bool flip_rows = !keep_rows, flip_cols = !keep_cols;
    for (int32_t f = 1; f <= nframes; ++f)
        for (int32_t i = 1; i <= det_rows; ++i) {
            const int32_t si = flip_rows ? det_rows + 1 - i : i;
            for (int32_t j = 1; j <= det_cols; ++j)
                oriented_counts(i, j, f) = frame_counts(si, flip_cols ? det_cols + 1 - j : j, f);
        }
}

}  // namespace

std::string Numor_Six(int32_t numor) { return Fmt_I(numor, 6, 6); }

bool Dead_Time_Correction(int32_t f, float t, float C) {
    const float tau = config.dead_time;
    if (!(tau > 0.0f)) return true;
    const std::string inst(Trim_Right(config.instrument));
    if (inst != "k5" && inst != "k12") return true;
    if (!(t > 0.0f)) return false;
    const float q = tau / t;
    if (inst == "k12") {
        const float d = 1.0f - C * q;
        if (!(d > 0.0f)) return false;
        for (int32_t i = 1; i <= det_rows; ++i)
            for (int32_t j = 1; j <= det_cols; ++j) frame_counts(i, j, f) /= d;
        return true;
    }
    std::vector<float> R(static_cast<std::size_t>(det_rows), 0.0f), S(static_cast<std::size_t>(det_cols), 0.0f);
    for (int32_t i = 1; i <= det_rows; ++i)
        for (int32_t j = 1; j <= det_cols; ++j) {
            const float v = frame_counts(i, j, f);
            R[At(i)] += v;
            S[At(j)] += v;
        }
    float largest = 0.0f;
    for (float r : R) largest = std::max(largest, r);
    for (float s : S) largest = std::max(largest, s);
    if (!(1.0f - largest * q > 0.0f)) return false;
    for (int32_t i = 1; i <= det_rows; ++i)
        for (int32_t j = 1; j <= det_cols; ++j) frame_counts(i, j, f) /= 1.0f - std::max(R[At(i)], S[At(j)]) * q;
    return true;
}

void Load_Numor(int32_t numor) {
    uncorrected_frames = 0;
    if (Trim_Right(config.data_dir).empty()) {
        numor_path.clear();
        Get_Numor_Path(numor, Trim_Right(config.instrument), numor_path);
    } else {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%06d", static_cast<int>(numor));
        numor_path = std::string(Trim_Right(config.data_dir)) + digits;
    }
    if (config.nexus_numors)
        Load_Nexus_Numor(numor);
    else
        Load_Raw_Numor(numor);
    if (err_prog) return;
    Orient_Frames();
    if (uncorrected_frames > 0) {
        if (Tarvo_File* ans = Output_File(".ans"))
            ans->Write_Line(" !!! Dead time correction left out on " + std::to_string(uncorrected_frames) +
                            " frame(s) of Numor " + Numor_Six(numor) +
                            ": frame time or dead-time divisor not above 0 !!!");
    }
}

}  // namespace vtlo
