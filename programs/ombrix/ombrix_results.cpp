// Result files of Ombrix.
#include "programs/ombrix/ombrix_results.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>

#include "foundation/vtlo_strings.h"
#include "instruments/vtlo_oxn_instrm_data.h"
#include "programs/ombrix/ombrix_scan.h"
#include "runtime/vtlo_format.h"
#include "runtime/vtlo_readback.h"

namespace vtlo {

namespace {

Fmt_Arg L(float v) { return Fmt_Lossless(v); }

// The .hkl's intensity or sigma in its eight columns (F8.2), its first
// column always blank so that it never runs into the value before it: a
// value F8.2 writes in all eight (10000 and above) is written in the most
// precise form of seven, F7.1 or F7.0 while one fits (11619.5, 123457.),
// else its digits and an exponent (12346E2 for 1234567). A value above 0
// that F8.2 writes as 0.00 (below 0.005) takes the exponent form too
// (1235E-6 for 0.0012345), so that a positive intensity never reads as the
// 0.00 of one not above 0.
std::string Apart_F8_2(float v) {
    const std::string whole = Fmt_F_Lossless(v, 8, 2);
    const bool tiny = v > 0.0f && whole == "    0.00";
    if (!tiny && (whole.empty() || whole[0] == ' ')) return whole;
    for (int d = 1; d >= 0 && !tiny; --d) {
        const std::string t = Fmt_F(v, 7, d);
        if (t.find('*') == std::string::npos) return " " + t;
    }
    for (int digits = 6; digits >= 1; --digits) {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%.*e", digits - 1, double(v));
        const std::string e(buf);
        const std::size_t at = e.find('e');
        std::string mantissa = e.substr(0, at);
        mantissa.erase(std::remove(mantissa.begin(), mantissa.end(), '.'), mantissa.end());
        const std::string t = mantissa + "E" + std::to_string(std::stoi(e.substr(at + 1)) - (digits - 1));
        if (t.size() <= 7) return std::string(8 - t.size(), ' ') + t;
    }
    return whole;
}

}  // namespace

std::string hkl_line(const TYPE_OMBRIX_REFLECTION& r, std::string_view code) {
    const bool positive = r.norm_intensity > 0.0f;
    const float i = positive ? r.norm_intensity : 0.0f;
    const float s = positive ? r.norm_sigma : 1.0f;
    return Fmt("(3F8.3,2A8,2I4,3(F10.3,1X),A,5X,A)", L(r.refl_hkl[0]), L(r.refl_hkl[1]), L(r.refl_hkl[2]),
               Apart_F8_2(i), Apart_F8_2(s), r.phase_index, r.domain_index, L(r.pred_centre[0] - 1.0f),
               L(r.pred_centre[1] - 1.0f), L(r.pred_centre[2] - 1.0f), Readback_Name(Trim_Right(code)),
               r.is_strong ? "S" : "W");
}

bool qev_line(const TYPE_OMBRIX_REFLECTION& r, const NEXUS_TYPE& scan, std::string_view instrument_name,
              std::string& line) {
    const std::string name = Lower_Case(instrument_name);
    std::array<float, 6> v{};
    if (name.find("k21") != std::string::npos || name.find("calbrin") != std::string::npos) {
        v = {r.x_mm_obs, r.z_mm_obs, r.gamma_det, r.scan_angle, r.chi_scan, r.phi_scan};
    } else if (name.find("k12") != std::string::npos || name.find("k5") != std::string::npos) {
        if (scan.geometry.find("4C") != std::string::npos)
            v = {r.centroid[0], r.centroid[1], r.gamma_det, r.scan_angle, r.chi_scan, r.phi_scan};
        else if (scan.geometry.find("NB") != std::string::npos)
            v = {r.centroid[0], r.centroid[1], r.gamma_det, r.scan_angle, r.nu_det, 0.0f};
        else
            return false;
    } else {
        return false;
    }
    // The intensity and sigma as the readers of reflection lines take them
    // back: split at blanks and as plain numbers (Ortel reads no exponent),
    // so each is set apart by a blank where it fills its field and written
    // whole in a wider one where F8.2 does not give it back.
    line = Fmt("(3F8.3,6F8.2,1X,A)", L(r.refl_hkl[0]), L(r.refl_hkl[1]), L(r.refl_hkl[2]), L(v[0]), L(v[1]), L(v[2]),
               L(v[3]), L(v[4]), L(v[5]), Readback_Name(Trim_Right(scan.filcod))) +
           Set_Apart(Fmt_Readback(r.norm_intensity, 8, 2)) + Set_Apart(Fmt_Readback(r.norm_sigma, 8, 2));
    return true;
}

std::string Ombrix_Unwritable(const TYPE_OMBRIX_REFLECTION& r, float job_monitor) {
    // the reflection as a refusal names it, said only where there is one
    const auto refl = [&r] {
        return "reflection (" + Fmt_Short(r.refl_hkl[0]) + " " + Fmt_Short(r.refl_hkl[1]) + " " +
               Fmt_Short(r.refl_hkl[2]) + ")";
    };
    if (!std::isfinite(r.norm_intensity) || !std::isfinite(r.norm_sigma)) {
        return "the intensity " + Fmt_Short(r.intensity) + " and sigma " + Fmt_Short(r.sigma) + " of " + refl() +
               " normalised by the factor " + Fmt_Short(r.norm_factor) + " (the Lorentz factor " +
               Fmt_Short(r.lorentz) + ", the job's monitor " + Fmt_Short(job_monitor) + " over the mean " +
               (Ombrix_By_Monitor(r) ? "monitor " + Fmt_Short(r.monitor_mean) : "counting time " + Fmt_Short(r.time_mean)) +
               " of its frames) give " + Fmt_Short(r.norm_intensity) + " and " + Fmt_Short(r.norm_sigma);
    }
    // the .hkl's values, then those of the .qev of a STRONG reflection
    const std::pair<const char*, float> values[] = {
        {"h", r.refl_hkl[0]},           {"k", r.refl_hkl[1]},           {"l", r.refl_hkl[2]},
        {"predicted z", r.pred_centre[0]}, {"predicted x", r.pred_centre[1]}, {"predicted frame", r.pred_centre[2]},
        {"centroid z", r.centroid[0]},  {"centroid x", r.centroid[1]},  {"observed x", r.x_mm_obs},
        {"observed z", r.z_mm_obs},     {"detector gamma", r.gamma_det}, {"detector nu", r.nu_det},
        {"scan angle", r.scan_angle},   {"chi", r.chi_scan},            {"phi", r.phi_scan}};
    const std::size_t written = r.is_strong ? std::size(values) : 6;
    for (std::size_t k = 0; k < written; ++k)
        if (!std::isfinite(values[k].second))
            return refl() + " gives the " + std::string(values[k].first) + " " + Fmt_Short(values[k].second);
    return std::string();
}

std::vector<std::string> box_lines(const OMBRIX_REFLIST& list, std::string_view method, bool background) {
    std::vector<std::string> lines;
    lines.push_back(Fmt("(6(A10,1X),3(A6,1X))", "Z_i", "Z_f", "X_i", "X_f", "Frame_i", "Frame_f", "h", "k", "l"));
    if (method.substr(0, 3) != "box") return lines;
    for (const TYPE_OMBRIX_REFLECTION& r : list) {
        if (r.status != 0 || r.is_edge) continue;
        const OMBRIX_BOX& b = background ? r.bg_box : r.peak_box;
        lines.push_back(Fmt("(6(I10,1X),3(F6.2,1X))", b[0] - 1, b[3] - 1, b[1] - 1, b[4] - 1, b[2] - 1, b[5] - 1,
                            r.refl_hkl));
    }
    return lines;
}

std::vector<std::string> mask_lines(const OMBRIX_SCAN_MASK& m) {
    std::vector<std::string> lines{"OMBRIX Mask"};
    const std::size_t frame = static_cast<std::size_t>(m.nz) * static_cast<std::size_t>(m.nx);
    // Every number in five columns followed by a blank; the blank after the
    // last number of a line is not written.
    auto field = [](std::string& line, int32_t v) {
        if (!line.empty()) line += ' ';
        line += Fmt("(I5)", v);
    };
    // rows of the frame holding a masked cell, found in one pass over the
    // frame in storage order; rows without any give no line
    std::vector<uint8_t> row_masked(static_cast<std::size_t>(std::max(m.nz, 0)));
    for (int32_t f = 1; f <= m.nframes; ++f) {
        const uint8_t* plane = m.cells.data() + frame * static_cast<std::size_t>(f - 1);
        std::fill(row_masked.begin(), row_masked.end(), uint8_t{0});
        for (int32_t x = 0; x < m.nx; ++x) {
            const uint8_t* col = plane + static_cast<std::size_t>(m.nz) * static_cast<std::size_t>(x);
            for (std::size_t z = 0; z < row_masked.size(); ++z) row_masked[z] |= static_cast<uint8_t>(col[z] == 1);
        }
        for (int32_t z = 1; z <= m.nz; ++z) {
            if (row_masked[static_cast<std::size_t>(z - 1)] == 0) continue;
            const uint8_t* cell = plane + static_cast<std::size_t>(z - 1);
            bool open = false, started = false;
            std::string line;
            for (int32_t x = 1; x <= m.nx; ++x) {
                const bool masked = cell[static_cast<std::size_t>(m.nz) * static_cast<std::size_t>(x - 1)] == 1;
                if (masked && !open) {
                    if (!started) {
                        field(line, f - 1);
                        field(line, z - 1);
                        started = true;
                    }
                    field(line, x - 1);
                    open = true;
                } else if (!masked && open) {
                    field(line, x - 1);
                    open = false;
                }
            }
            if (open) field(line, m.nx);
            if (started) lines.push_back(std::move(line));
        }
    }
    return lines;
}

std::vector<std::string> mask_lines(const std::vector<OMBRIX_MASK_RUN>& runs) {
    std::vector<std::string> lines{"OMBRIX Mask"};
    std::string line;
    for (std::size_t k = 0; k < runs.size(); ++k) {
        const OMBRIX_MASK_RUN& r = runs[k];
        if (line.empty()) line = Fmt("(I5,1X,I5)", r.f - 1, r.z - 1);
        line += Fmt("(1X,I5,1X,I5)", r.x0 - 1, r.x1);
        if (k + 1 == runs.size() || runs[k + 1].f != r.f || runs[k + 1].z != r.z) lines.push_back(std::move(line)), line.clear();
    }
    return lines;
}

bool write_text_file(const std::string& path, const std::vector<std::string>& lines, std::string_view who,
                     Result_Set* results) {
    Result_File file(path);
    std::ostream& out = file.stream();
    for (const std::string& l : lines) out << l << '\n';
    return Ombrix_Put_Result(file, true, std::string(who) + ": cannot write the file " + path, results);
}

bool write_boxes(std::string_view code, const OMBRIX_REFLIST& list, std::string_view method, Result_Set* results) {
    const std::string c(Trim_Right(code));
    if (!write_text_file(Ombrix_Scan_Path("Boxes", c, ".bxp"), box_lines(list, method, false), "write_boxes", results))
        return false;
    return write_text_file(Ombrix_Scan_Path("Boxes", c, ".bxb"), box_lines(list, method, true), "write_boxes",
                           results);
}

bool write_mask_file(std::string_view code, Result_Set* results) {
    const std::vector<OMBRIX_MASK_RUN>* runs = scan_mask_runs();
    return write_text_file(Ombrix_Scan_Path("Masks", Trim_Right(code), ".msk"),
                           runs ? mask_lines(*runs) : mask_lines(scan_mask()), "write_mask_file", results);
}

}  // namespace vtlo
