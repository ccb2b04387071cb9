// Integration pass of Ombrix.
#include "programs/ombrix/ombrix_integration.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/vtlo_strings.h"
#include "instruments/vtlo_oxn_instrm_data.h"
#include "programs/ombrix/ombrix_boxes.h"
#include "programs/ombrix/ombrix_first_pass.h"
#include "programs/ombrix/ombrix_reports.h"
#include "programs/ombrix/ombrix_results.h"
#include "programs/ombrix/ombrix_scan.h"
#include "runtime/vtlo_convert.h"
#include "runtime/vtlo_format.h"
#include "runtime/vtlo_threads.h"

namespace vtlo {

int32_t grown_size(int32_t s, float factor) {
    const float g = static_cast<float>(s) * factor;
    int32_t n = 0;
    const int64_t plus2 = static_cast<int64_t>(s) + 2;
    if (Checked_Nint(g, n)) return static_cast<int64_t>(n) - s >= 2 ? n : static_cast<int32_t>(plus2);
    // Too large for an integer (or not a number): the largest request, which
    // the box clips to the area, when it grows; else the box plus 2.
    if (g > static_cast<float>(s)) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(std::min<int64_t>(plus2, std::numeric_limits<int32_t>::max()));
}

void peak_box_request(const OMBRIX_VTL_TYPE& vtl, const TYPE_LIBRARY& library, const TYPE_OMBRIX_REFLECTION& r,
                      std::array<int32_t, 3>& centre, std::array<int32_t, 3>& size, bool& ok) {
    if (r.is_strong) {
        ok = centre_of(r.centroid, centre);
        for (int a = 0; a < 3; ++a)
            size[static_cast<std::size_t>(a)] = grown_size(r.est_box[static_cast<std::size_t>(a + 6)], vtl.fex_p);
        return;
    }
    ok = predicted_cell_of(r.pred_centre, centre);
    if (vtl.use_library) {
        if (auto ij = find_slot(library, r.gamma_calc, r.nu_calc)) {
            const TYPE_SLOT& s = library.slot(ij->first, ij->second);
            if (s.npeaks >= 1) {
                size = s.slot_box;
                return;
            }
        }
    }
    size = vtl.weak_box_set ? vtl.weak_box : std::array<int32_t, 3>{20, 20, 20};
}

namespace {

// The sums of get_monitor_time over the cells that count(z, x, f) gives.
template <class Count>
void monitor_time_sums(const NEXUS_TYPE& scan, const OMBRIX_VTL_TYPE& vtl, TYPE_OMBRIX_REFLECTION& r, bool cells_ok,
                       const Count& count) {
    const OMBRIX_BOX& bb = r.bg_box;
    const OMBRIX_BOX& pb = r.peak_box;
    double msum = 0, tsum = 0;  // a monitor of 1e15 a frame over hundreds of frames: beyond a 4-byte sum
    double sp = 0, sb = 0;
    int64_t np = 0, nb = 0;
    const OMBRIX_BOX_MASK& bm = box_mask();
    cells_ok = cells_ok && !bm.empty() && bm.box == bb;
    for (int32_t f = bb[2]; f <= bb[5]; ++f) {
        if (scan.is_monitor && f >= 1 && f <= static_cast<int32_t>(scan.monitor.size())) msum += scan.monitor(f);
        if (scan.is_timef && f >= 1 && f <= static_cast<int32_t>(scan.timef.size())) tsum += scan.timef(f);
        if (!cells_ok) continue;
        const bool f_in = f >= pb[2] && f <= pb[5];
        for (int32_t z = bb[0]; z <= bb[3]; ++z) {
            const OMBRIX_BOX_MASK::Row& row = bm.row(z, f);
            const bool zf_in = f_in && z >= pb[0] && z <= pb[3];
            for (int32_t x = row.lo; x <= row.hi; ++x) {
                const double c = count(z, x, f);
                if (zf_in && x >= pb[1] && x <= pb[4]) {
                    sp += c;
                    ++np;
                } else {
                    sb += c;
                    ++nb;
                }
            }
        }
    }
    const double nfr = static_cast<double>(bb[8]);
    r.monitor_mean = scan.is_monitor ? static_cast<float>(msum / nfr) : 0.0f;
    r.time_mean = scan.is_timef ? static_cast<float>(tsum / nfr) : 0.0f;
    r.peak_points = static_cast<int32_t>(np);
    r.bg_points = static_cast<int32_t>(nb);
    if (nb < 10) {
        r.status = 2;
        return;
    }
    const float m = Ombrix_By_Monitor(r) ? r.monitor_mean : r.time_mean;
    if (m == 0.0f) {
        r.status = 2;
        r.reason = "Integration FAILED. Monitor and time are zero.";
        return;
    }
    // The step's magnitude: a scan recorded with decreasing angle gives the
    // same intensities as its increasing twin.
    const float F = r.lorentz * (std::fabs(scan.scan_step) * vtl.monitor) / m / 0.05f;
    const double B = sb / static_cast<double>(nb);
    const double I = sp - static_cast<double>(np) * B;
    const double sig = std::sqrt(static_cast<double>(np) * static_cast<double>(np) * B / static_cast<double>(nb) + sp);
    r.peak_sum = static_cast<float>(sp);
    r.bg_sum = static_cast<float>(sb);
    r.bg_mean = static_cast<float>(B);
    r.intensity = static_cast<float>(I);
    r.sigma = static_cast<float>(sig);
    r.peak_sum_sig = static_cast<float>(std::sqrt(sp));
    r.bg_sum_sig = static_cast<float>(std::sqrt(sb));
    r.norm_factor = F;
    r.norm_intensity = r.intensity * F;
    r.norm_sigma = r.sigma * F;
}

// The threads of the integration pass (runtime/vtlo_threads.h): the work of
// a reflection is its background box, at most the largest box its peak box
// request can give (clipped to the scan), at this cost a cell on one thread
// of this machine with its mask, sums and report, measured with
// bench/ombrix_b1.py; and a reflection not integrated costs its report only.
constexpr double Integrate_Ns_Per_Cell = 6.0;
constexpr double Integrate_Ns_Per_Reflection = 20000.0;

// The work of integrating reflection r, in nanoseconds of one thread.
double integration_ns(const OMBRIX_VTL_TYPE& vtl, const TYPE_LIBRARY& library, const NEXUS_TYPE& scan,
                      const TYPE_OMBRIX_REFLECTION& r, bool box) {
    if (r.status != 0 || !box) return Integrate_Ns_Per_Reflection;
    std::array<int32_t, 3> centre{}, size{};
    bool ok = true;
    peak_box_request(vtl, library, r, centre, size, ok);
    if (!ok) return Integrate_Ns_Per_Reflection;
    const int32_t extent[3] = {scan.nz, scan.nx, scan.nframes};
    double cells = 1;
    for (int a = 0; a < 3; ++a) {
        const int64_t grown = grown_size(std::max(size[static_cast<std::size_t>(a)], 0), vtl.fex_b);
        cells *= static_cast<double>(std::clamp<int64_t>(grown, 1, std::max(extent[a], 1)));
    }
    return Integrate_Ns_Per_Reflection + cells * Integrate_Ns_Per_Cell;
}

// What the integration of one reflection came to, for the counters and the
// files written in list order.
enum class Outcome { none, failed, edge, integrated };

// Everything the integration pass does for reflection k but the line that
// starts its report and the .hkl and .qev lines: report lines to out, results
// into the reflection. Counts from kept when it covers the background box,
// else from the scan. Reads the scan, the library and the other reflections'
// positions only, so reflections may be integrated on several threads at once.
Outcome integrate_reflection(std::ostream& report, const OMBRIX_VTL_TYPE& vtl, const NEXUS_TYPE& scan,
                             const TYPE_LIBRARY& library, OMBRIX_REFLIST& list, std::size_t k, bool box,
                             int angle_row, const OMBRIX_KEPT_BOX* kept) {
    const int32_t n = static_cast<int32_t>(k) + 1;
    TYPE_OMBRIX_REFLECTION& r = list[k];
    if (r.status != 0) {
        report << Fmt("(/,4X,A)", "Integration of this reflection was aborted during the first pass") << '\n';
        return Outcome::none;
    }
    report << Fmt("(/,4X,A)", r.is_strong ? "This reflection was classified as STRONG in first pass"
                                          : "This reflection was classified as WEAK in first pass")
           << '\n';
    if (!box) return Outcome::none;
    bool at_edge = false;
    const OMBRIX_BOX_STEP step = integration_boxes(vtl, library, scan, r, at_edge);
    if (at_edge) write_edge(report, r);
    if (step == OMBRIX_BOX_STEP::out_of_range) {
        r.status = 2;
        r.reason = "Integration FAILED. Box centre out of range.";
        return Outcome::failed;
    }
    if (step == OMBRIX_BOX_STEP::edge) {
        r.is_edge = true;
        return Outcome::edge;
    }
    build_mask(vtl.dmask, vtl.overlap, list, n, r.bg_box);
    write_mask_report(report, vtl.dmask, list);
    if (!scan.is_monitor && !scan.is_timef) {
        r.monitor_mean = 0;
        r.time_mean = 0;
        r.status = 2;
        r.reason = "Integration FAILED. Neither monitor nor time found.";
    } else if (kept != nullptr && kept->covers(r.bg_box)) {
        monitor_time_sums(scan, vtl, r, true, [kept](int32_t z, int32_t x, int32_t f) { return kept->at(z, x, f); });
    } else {
        get_monitor_time(scan, vtl, r);
    }
    if (r.status != 0) return Outcome::failed;
    report_box_integration(report, r);
    if (r.is_strong) {
        // The observed position on the detector, in mm from its centre: the
        // centroid counts from 1 with pixel k centred at k, so the centre
        // lies at (n + 1) / 2.
        r.x_mm_obs = (r.centroid[1] - static_cast<float>(Current_Instrm.nx + 1) * 0.5f) * Current_Instrm.cathode_gap;
        r.z_mm_obs = (r.centroid[0] - static_cast<float>(Current_Instrm.nz + 1) * 0.5f) * Current_Instrm.anode_gap;
        // The scan angle at the centroid's frame, between the frames around
        // it (the frame nearest it was up to half a step off the peak).
        const int64_t nf = scan.angles.allocated() ? scan.angles.extent(2) : 0;
        const double cf = r.centroid[2];
        if (angle_row != 0 && nf >= 1 && std::isfinite(cf)) {
            const double f = std::clamp(cf, 1.0, double(nf));
            const int64_t k = std::min<int64_t>(static_cast<int64_t>(std::floor(f)), nf);
            const double t = f - double(k);
            const double a = scan.angles(angle_row, k);
            r.scan_angle = static_cast<float>(k < nf ? a + (double(scan.angles(angle_row, k + 1)) - a) * t : a);
        }
    }
    return Outcome::integrated;
}

}  // namespace

void get_monitor_time(const NEXUS_TYPE& scan, const OMBRIX_VTL_TYPE& vtl, TYPE_OMBRIX_REFLECTION& r) {
    monitor_time_sums(scan, vtl, r, scan.counts.allocated(),
                      [&scan](int32_t z, int32_t x, int32_t f) { return scan.counts(z, x, f); });
}

OMBRIX_BOX_STEP integration_boxes(const OMBRIX_VTL_TYPE& vtl, const TYPE_LIBRARY& library, const NEXUS_TYPE& scan,
                                  TYPE_OMBRIX_REFLECTION& r, bool& at_edge, bool background_at_edge) {
    at_edge = false;
    std::array<int32_t, 3> centre{}, size{};
    bool ok = true;
    peak_box_request(vtl, library, r, centre, size, ok);
    if (!ok) return OMBRIX_BOX_STEP::out_of_range;
    OMBRIX_BOX_STEP step = OMBRIX_BOX_STEP::ready;
    set_box(vtl, scan.nframes, size, centre, r.peak_box, r.edge_code);
    if (!r.edge_code.empty()) {
        at_edge = true;
        // On the instruments k5 and k12 the scan's own reflection is
        // integrated at the edge too.
        const std::string instrument = Lower_Case(Current_Instrm.name);
        bool own = instrument.find("k5") != std::string::npos || instrument.find("k12") != std::string::npos;
        for (int a = 0; a < 3 && own; ++a)
            own = std::fabs(r.refl_hkl[static_cast<std::size_t>(a)] - scan.hkl[static_cast<std::size_t>(a)]) < 0.01f;
        if (!own && !background_at_edge) return OMBRIX_BOX_STEP::edge;
        if (!own) step = OMBRIX_BOX_STEP::edge;
    }
    std::array<int32_t, 3> bsize{};
    for (int a = 0; a < 3; ++a)
        bsize[static_cast<std::size_t>(a)] = grown_size(r.peak_box[static_cast<std::size_t>(a + 6)], vtl.fex_b);
    std::string scratch;
    set_box(vtl, scan.nframes, bsize, centre, r.bg_box, scratch);
    return step;
}

OMBRIX_PASS_COUNTERS integrate_scan_to(std::ostream& report, std::ostream& hkl, std::ostream& qev,
                                       const OMBRIX_VTL_TYPE& vtl, const NEXUS_TYPE& scan, const OMBRIX_PHASES& phases,
                                       const TYPE_LIBRARY& library, OMBRIX_REFLIST& list, bool write_files,
                                       const std::vector<OMBRIX_KEPT_BOX>* kept, OMBRIX_PASS_NOTES* notes,
                                       Result_Set* results) {
    OMBRIX_PASS_NOTES own;
    OMBRIX_PASS_NOTES& said = notes != nullptr ? *notes : own;
    said = OMBRIX_PASS_NOTES{};
    OMBRIX_PASS_COUNTERS cnt{};  // total, strong, weak, edge, failed
    cnt[0] = static_cast<int32_t>(list.size());
    const std::string code(Trim_Right(scan.filcod));
    write_scan_report(report, scan, phases, vtl.nphases, list, true);
    allocate_scan_arrays(scan.nz, scan.nx, scan.nframes, static_cast<int32_t>(list.size()));
    index_list(list);
    const bool box = vtl.method.compare(0, 3, "box") == 0;
    const int angle_row = scan.scan_type.find("omega") != std::string::npos   ? 3
                          : scan.scan_type.find("canne") != std::string::npos ? 6
                                                                               : 0;
    // Reflections are integrated in parallel, a block at a time; their report
    // texts, .hkl and .qev lines and counters follow in list order, so every
    // output is the same for any number of threads. The scan's .hkl and .qev
    // lines go to the run's files once every one of them can be written.
    std::ostringstream hkl_lines, qev_lines;
    constexpr std::size_t block = 512;
    std::vector<std::string> text;
    std::vector<Outcome> outcome;
    for (std::size_t k0 = 0; k0 < list.size(); k0 += block) {
        const std::size_t k1 = std::min(list.size(), k0 + block);
        text.assign(k1 - k0, std::string());
        outcome.assign(k1 - k0, Outcome::none);
        const int64_t n0 = static_cast<int64_t>(k0), n1 = static_cast<int64_t>(k1);
        double work = 0;
        for (std::size_t k = k0; k < k1; ++k) work += integration_ns(vtl, library, scan, list[k], box);
        const int team = Team_Size(n1 - n0, work);
#pragma omp parallel for schedule(dynamic, 1) num_threads(team) if (team > 1)
        for (int64_t k = n0; k < n1; ++k) {
            const std::size_t j = static_cast<std::size_t>(k);
            const OMBRIX_KEPT_BOX* kb = kept != nullptr && j < kept->size() ? &(*kept)[j] : nullptr;
            std::ostringstream one;
            outcome[j - k0] = integrate_reflection(one, vtl, scan, library, list, j, box, angle_row, kb);
            text[j - k0] = std::move(one).str();
        }
        for (std::size_t k = k0; k < k1; ++k) {
            TYPE_OMBRIX_REFLECTION& r = list[k];
            write_started_reflection(report, static_cast<int32_t>(k) + 1, r);
            report << text[k - k0];
            switch (outcome[k - k0]) {
                case Outcome::none:
                    break;
                case Outcome::failed:
                    ++cnt[4];
                    break;
                case Outcome::edge:
                    ++cnt[3];
                    break;
                case Outcome::integrated:
                    if (said.refusal = Ombrix_Unwritable(r, vtl.monitor); !said.refusal.empty()) return OMBRIX_PASS_COUNTERS{};
                    if (!Ombrix_By_Monitor(r)) ++said.by_time;
                    hkl_lines << hkl_line(r, code) << '\n';
                    if (!r.is_strong) {
                        ++cnt[2];
                        break;
                    }
                    if (std::string line; qev_line(r, scan, Current_Instrm.name, line)) qev_lines << line << '\n';
                    ++cnt[1];
                    break;
            }
        }
    }
    errno = 0;
    hkl << hkl_lines.str();
    if (!hkl) {
        Ombrix_Write_Failed("write_hkl: cannot write the file " + Ombrix_Files.hkl_name,
                            Ombrix_Written_Path(Ombrix_Files.hkl_file, Ombrix_Files.hkl_name), errno);
        return cnt;
    }
    errno = 0;
    qev << qev_lines.str();
    if (!qev) {
        Ombrix_Write_Failed("write_qev: cannot write the file " + Ombrix_Files.qev_name,
                            Ombrix_Written_Path(Ombrix_Files.qev_file, Ombrix_Files.qev_name), errno);
        return cnt;
    }
    if (write_files) {
        if (!write_boxes(code, list, vtl.method, results)) return cnt;
        // No folder Masks is made for the method pro, and no mask file written.
        if (vtl.method.compare(0, 3, "pro") != 0) write_mask_file(code, results);
    }
    return cnt;
}

OMBRIX_PASS_COUNTERS integrate_scan(const OMBRIX_VTL_TYPE& vtl, const NEXUS_TYPE& scan, const OMBRIX_PHASES& phases,
                                    const TYPE_LIBRARY& library, OMBRIX_REFLIST& list,
                                    const std::vector<OMBRIX_KEPT_BOX>* kept, OMBRIX_PASS_NOTES* notes,
                                    Result_Set* results) {
    const std::string path = Ombrix_Scan_Path("Info", std::string(Trim_Right(scan.filcod)) + "_integration", ".dat");
    Result_File file(path);
    std::ostream& report = file.stream();
    if (!report) {
        Ombrix_Write_Failed("integrate_scan: cannot write the file " + path, path, 0, file.reason());
        return {};
    }
    OMBRIX_PASS_NOTES own;
    OMBRIX_PASS_NOTES& said = notes != nullptr ? *notes : own;
    OMBRIX_PASS_COUNTERS c = integrate_scan_to(report, Ombrix_Files.hkl, Ombrix_Files.qev, vtl, scan, phases, library,
                                               list, true, kept, &said, results);
    // a refused scan leaves no report: its temporary goes with the file
    if (!said.refusal.empty()) return c;
    // an error of the result lists stands before one of the report
    const OMBRIX_ERROR_TYPE before = Ombrix_Program_Error;
    if (!Ombrix_Put_Result(file, true, "integrate_scan: cannot write the file " + path, results) && before.flag)
        Ombrix_Program_Error = before;
    return c;
}

}  // namespace vtlo
