// Common two-theta axis, powder integration of frame 1 and pattern names.
#include "powder/polvex/polvex_integration.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>

#include "foundation/vtlo_globals.h"
#include "foundation/vtlo_strings.h"
#include "geometry/vtlo_sxtal_geom.h"
#include "instruments/vtlo_oxn_instrm_data.h"
#include "runtime/vtlo_format.h"

namespace vtlo {

std::vector<float> TTH_AXIS;
int32_t N_TTH = 0;

namespace {

constexpr double Deg = 57.29577951308232;

// Each cell of the band (columns outer, rows inner): the axis point k
// (1-based, 0 when the cell is not counted) and the share f of point k + 1.
struct Cell_Map {
    // the geometry the map was built for: the detector at gamma ga_d and nu
    // nu_d, of the kind ipsd (2 flat, else a cylinder about the vertical
    // axis) with the offsets ox, oy, oz (mm); flip and rows: the stored
    // columns and rows run against the detector's (the data ordering)
    float ga_d = 0, cgap = 0, dist = 0, agap = 0, xmin = 0, step = 0;
    float nu_d = 0, ox = 0, oy = 0, oz = 0;
    int32_t nh = 0, nv = 0, j1 = 0, j2 = 0, npts = 0, ipsd = 3;
    bool flip = false, rows = false;
    bool valid = false;
    std::vector<int32_t> k;
    std::vector<float> f;

    bool same(const Cell_Map& o) const {
        return valid && ga_d == o.ga_d && cgap == o.cgap && dist == o.dist && agap == o.agap && xmin == o.xmin &&
               step == o.step && nh == o.nh && nv == o.nv && j1 == o.j1 && j2 == o.j2 && npts == o.npts &&
               flip == o.flip && nu_d == o.nu_d && ox == o.ox && oy == o.oy && oz == o.oz && ipsd == o.ipsd &&
               rows == o.rows;
    }
    // a cylinder of no offsets at nu 0: each column's gamma and each row's
    // nu apart, a row and its mirror about the centre of one two-theta
    bool symmetric_cylinder() const { return ipsd != 2 && nu_d == 0 && ox == 0 && oy == 0 && oz == 0; }
};

// The axis point and share of a cell of two-theta t (degrees).
void Put_Cell(Cell_Map& m, std::size_t idx, float t) {
    const float p = (t - m.xmin) / m.step;
    // tested in floating point before any conversion: below the first
    // point, on the last point or beyond, or not a number: not counted
    if (!(p >= 0.0f) || !(p < float(m.npts - 1))) return;
    const float whole = std::floor(p);
    const int32_t k = int32_t(whole) + 1;
    if (k >= m.npts) return;
    m.k[idx] = k;
    m.f[idx] = p - whole;
}

// Any other detector: every cell's two-theta from the angles of its pixel's
// centre by the library's pixel-to-angle conversion, the stored column and
// row turned as the data ordering says.
void Build_Cells_Converted(Cell_Map& m) {
    DIFFRACTOMETER_TYPE d;
    d.ipsd = m.ipsd == 2 ? 2 : 3;
    d.dist = m.dist;
    d.cathode_gap = m.cgap;
    d.anode_gap = m.agap;
    d.nx = m.nh;
    d.nz = m.nv;
    d.det_offsets = {m.ox, m.oy, m.oz};
    const int32_t rows = m.j2 - m.j1 + 1;
    for (int32_t i = 1; i <= m.nh; ++i) {
        float px = float(m.flip ? m.nh + 1 - i : i);
        for (int32_t j = m.j1; j <= m.j2; ++j) {
            float pz = float(m.rows ? m.nv + 1 - j : j);
            float x = 0, z = 0, ga = 0, nu = 0;
            Clear_Error();
            PSD_Convert(d, 1, 0, m.ga_d, m.nu_d, px, pz, x, z, ga, nu, false, 3);
            if (Lib_Error.ierr != 0) continue;
            const double c = std::cos(double(ga) / Deg) * std::cos(double(nu) / Deg);
            float t = float(std::acos(std::clamp(c, -1.0, 1.0)) * Deg);
            if (ga < 0.0f) t = -t;
            Put_Cell(m, std::size_t(i - 1) * std::size_t(rows) + std::size_t(j - m.j1), t);
        }
    }
    Clear_Error();
    m.valid = true;
}

Cell_Map map_cache;
std::vector<float> last_length;
bool reuse_geometry = true;

void Build_Cells(Cell_Map& m) {
    const int32_t rows = m.j2 - m.j1 + 1;
    m.k.assign(std::size_t(m.nh) * std::size_t(rows), 0);
    m.f.assign(m.k.size(), 0.0f);
    if (!m.symmetric_cylinder()) {
        Build_Cells_Converted(m);
        return;
    }
    // row angles: rows equally spaced in height around the detector centre
    const float z0 = -0.5f * (float(m.nv) * m.agap - m.agap);
    std::vector<float> nus(std::size_t(m.nv + 1));
    for (int32_t j = 1; j <= m.nv; ++j)
        nus[std::size_t(j)] = float(std::atan2(double(z0 + float(j - 1) * m.agap), double(m.dist)) * Deg);
    // column angles: equally spaced in angle
    const float w = float(double(float(m.nh - 1) * m.cgap / m.dist) * Deg);
    const float g0 = m.ga_d - 0.5f * w;
    std::vector<float> gammas(std::size_t(m.nh + 1));
    for (int32_t i = 1; i <= m.nh; ++i) {
        const int32_t k = m.flip ? m.nh - i : i - 1;
        gammas[std::size_t(i)] = float(double(g0) + double(k) * Deg * double(m.cgap) / double(m.dist));
    }
    const float to_rad = float(1.0 / Deg);
    for (int32_t i = 1; i <= m.nh; ++i) {
        const float cg = std::cos(gammas[std::size_t(i)] * to_rad);
        for (int32_t j = m.j1; j <= m.j2; ++j) {
            float t = std::acos(std::cos(nus[std::size_t(j)] * to_rad) * cg) * float(Deg);
            if (gammas[std::size_t(i)] < 0.0f) t = -t;
            Put_Cell(m, std::size_t(i - 1) * std::size_t(rows) + std::size_t(j - m.j1), t);
        }
    }
    m.valid = true;
}

}  // namespace

const std::vector<float>& Last_Point_Weights() { return last_length; }

void Set_Geometry_Reuse(bool on) {
    reuse_geometry = on;
    map_cache = Cell_Map();
}

void GET_TTH_AXIS(float tth_max, float tth_min, float delta_tth) {
    int32_t n = 0;
    if (!Tth_Axis_Points(tth_max, tth_min, delta_tth, n)) n = 0;
    N_TTH = n;
    TTH_AXIS.assign(std::size_t(n), 0.0f);
    for (int32_t i = 1; i <= n; ++i) TTH_AXIS[std::size_t(i - 1)] = tth_min + float(i - 1) * delta_tth;
}

bool GET_POWDER_PATTERN(VTL_TYPE& vtl, const NEXUS_TYPE& scan, DIFFPAT_E_TYPE& pat) {
    // "<what> in <file> (<why>): scan skipped"; the file and the reason
    // only where they are known
    const std::string file(Trim_Right(scan.filename));
    auto skip = [&file](const std::string& text, const std::string& why = std::string()) {
        std::cout << "    " << text << (file.empty() ? "" : " in " + file) << (why.empty() ? "" : " (" + why + ")")
                  << ": scan skipped\n";
        return false;
    };
    const int32_t nv = Current_Instrm.nz, nh = scan.nx;
    if (scan.nz != nv)
        return skip("Detector rows of the scan differ from the instrument",
                    std::to_string(scan.nz) + " rows, not " + std::to_string(nv));
    if (!scan.monitor.allocated() || scan.monitor.size() < 1 || !(scan.monitor(1) != 0.0f) ||
        !std::isfinite(scan.monitor(1)))
        return skip("Monitor of frame 1 missing or zero", Nexus_Monitor_Reason(scan));
    const bool has_frame = scan.counts.allocated() && scan.counts.extent(1) == scan.nz &&
                           scan.counts.extent(2) == scan.nx && scan.counts.extent(3) >= 1 && scan.nx >= 1 &&
                           scan.angles.allocated() && scan.angles.extent(1) >= 8 && scan.angles.extent(2) >= 1;
    if (!has_frame) return skip("Detector geometry gives no two theta axis", Nexus_Angles_Reason(scan));

    // 1. column order: the stored column 1 is the right one (towards higher
    // gamma) unless the ordering names "left" ("unknown" and an ordering of
    // neither side count as right); a z-down frame turns the columns once
    // more: the library's reading, as in every program that turns the counts
    const COUNTS_ORIENTATION turn = Counts_Orientation(Current_Instrm.data_ordering, Current_Instrm.bl_frame);
    const bool flip = turn.cols;
    // 2. detector centre angles: gamma (the job's when given) and nu of frame 1
    float ga_d = IS_CALBRIN && !scan.is_virtual ? scan.angles(8, 1) : scan.angles(4, 1);
    if (vtl.is_gamma) ga_d = vtl.gamma;
    const float nu_d = scan.angles(7, 1);
    // 3. spacing and width
    const float cgap = scan.is_virtual ? scan.virtual_cgap : Current_Instrm.cathode_gap;
    const float dist = Current_Instrm.dist, agap = Current_Instrm.anode_gap;
    const float w = float(double(float(nh - 1) * cgap / dist) * Deg);
    if (!std::isfinite(ga_d) || !std::isfinite(nu_d) || !std::isfinite(w) || !std::isfinite(agap) || !(dist != 0.0f) ||
        !std::isfinite(dist) || !(cgap != 0.0f))
        return skip("Detector geometry gives no two theta axis");
    // 4. the axis from the detector, unless one is in force
    float tth_min = 0, tth_max = 0, delta_tth = 0;
    int32_t npts_new = 0;
    if (!vtl.is_tth_axis) {
        tth_min = ga_d - 0.5f * w;
        tth_max = ga_d + 0.5f * w;
        delta_tth = nh > 1 ? w / float(nh - 1) : 0.0f;
        if (!Tth_Axis_Points(tth_max, tth_min, delta_tth, npts_new))
            return skip("Detector geometry gives no two theta axis");
    } else if (N_TTH < 2) {
        return skip("Detector geometry gives no two theta axis");
    }
    // 8. band of rows: one that holds no row of the detector, above it or
    // below it, is refused (a band below it was raised onto row 1)
    const int64_t asked_first = int64_t(vtl.rect_centre) - vtl.rect_height / 2;
    const int64_t asked_last = asked_first + vtl.rect_height - 1;
    int32_t j1 = vtl.rect_centre - vtl.rect_height / 2;
    if (j1 < 2) j1 = 1;
    int32_t j2 = int32_t(std::min<int64_t>(int64_t(j1) + vtl.rect_height - 1, nv));
    if (j1 > nv || j2 < j1 || asked_last < 1)
        return skip("Integration area outside the detector",
                    "rectangle " + std::to_string(vtl.rect_height) + " " + std::to_string(vtl.rect_centre) +
                        ": rows " + std::to_string(asked_first) + " to " + std::to_string(asked_last) +
                        ", the detector's 1 to " + std::to_string(nv));

    Current_Instrm.nx = nh;
    if (!vtl.is_tth_axis) {
        GET_TTH_AXIS(tth_max, tth_min, delta_tth);
        if (vtl.align) vtl.is_tth_axis = true;
    }

    // 7. the pattern's fields
    Allocate_Pattern(pat, N_TTH);
    const std::string title = "Integration of scan " + std::string(Trim_Right(scan.filcod));
    pat.title = title.substr(0, 180);
    pat.radiation = "neutron";
    pat.scat_var = "2theta";
    pat.xmin = TTH_AXIS.front();
    pat.xmax = TTH_AXIS.back();
    pat.step = TTH_AXIS[1] - TTH_AXIS[0];
    pat.conversion[0] = Current_Instrm.wave;
    pat.x = TTH_AXIS;
    pat.sample_temp = scan.temperature;
    pat.setpoint_temp = scan.setp_temp;
    pat.norm_monitor = vtl.monitor;  // the header's NORM. MONITOR: what the points are normalised to
    std::vector<float> length(std::size_t(pat.num_points), 0.0f);

    std::cout << "    Vertical Integration between cells: " << Fmt("(2i4)", j1, j2) << '\n';

    Cell_Map want;
    want.ga_d = ga_d;
    want.cgap = cgap;
    want.dist = dist;
    want.agap = agap;
    want.xmin = pat.xmin;
    want.step = pat.step;
    want.nh = nh;
    want.nv = nv;
    want.j1 = j1;
    want.j2 = j2;
    want.npts = pat.num_points;
    want.flip = flip;
    want.rows = turn.rows;
    want.nu_d = nu_d;
    want.ipsd = Current_Instrm.ipsd;
    // the offsets place a real detector's pixels; a virtual detector's
    // columns are gammas about its stored one, of no offset
    if (!scan.is_virtual) {
        want.ox = Current_Instrm.det_offsets[0];
        want.oy = Current_Instrm.det_offsets[1];
        want.oz = Current_Instrm.det_offsets[2];
    }
    Cell_Map fresh;
    Cell_Map* cells = &map_cache;
    if (reuse_geometry) {
        if (!map_cache.same(want)) {
            map_cache = want;
            Build_Cells(map_cache);
        }
    } else {
        fresh = want;
        Build_Cells(fresh);
        cells = &fresh;
    }

    // 9. accumulation over the band of frame 1
    const int32_t* counts = scan.counts.data();
    const int32_t rows = j2 - j1 + 1;
    float* y = pat.y.data();
    float* sigma = pat.sigma.data();
    for (int32_t i = 1; i <= nh; ++i) {
        const int32_t* column = counts + std::size_t(i - 1) * std::size_t(nv);
        const std::size_t base = std::size_t(i - 1) * std::size_t(rows);
        for (int32_t j = j1; j <= j2; ++j) {
            const int32_t c = column[j - 1];
            if (c < 0) continue;
            const std::size_t idx = base + std::size_t(j - j1);
            const int32_t k = cells->k[idx];
            if (k == 0) continue;
            const float f = cells->f[idx], g = 1.0f - f, cf = float(c);
            y[k - 1] += g * cf;
            sigma[k - 1] += g * g * cf;
            y[k] += f * cf;
            sigma[k] += f * f * cf;
            length[std::size_t(k - 1)] += g;
            length[std::size_t(k)] += f;
        }
    }
    last_length = length;
    // 10. normalisation
    const float mon1 = scan.monitor(1);
    for (std::size_t k = 0; k < std::size_t(pat.num_points); ++k) {
        if (y[k] > 0.0f) {
            const float s = vtl.monitor / mon1 / length[k];
            const float counted = sigma[k];
            y[k] *= s;
            sigma[k] *= s * s;
            // a point with counts never has a variance of 0: s * s below
            // what a 4-byte real holds (a large monitor of the scan, a small
            // one of the job) is taken in double precision, and a variance
            // below the smallest real is that real
            if (sigma[k] == 0.0f && counted > 0.0f)
                sigma[k] = std::max(float(double(counted) * double(s) * double(s)),
                                    std::numeric_limits<float>::denorm_min());
        } else {
            sigma[k] = 1.0f;
        }
    }
    return true;
}

std::string Polvex_Unreached_Text(const DIFFPAT_E_TYPE& pat, const std::vector<bool>& reached,
                                  std::size_t max_size) {
    const std::vector<float>& x = pat.x;
    // the runs of points not reached, 1-based first and last
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    const std::size_t n = std::min({x.size(), pat.sigma.size(), reached.size()});
    for (std::size_t k = 0; k < n; ++k) {
        if (reached[k]) continue;
        if (!runs.empty() && runs.back().second == k) {
            runs.back().second = k + 1;
        } else {
            runs.emplace_back(k + 1, k + 1);
        }
    }
    if (runs.empty()) return std::string();
    const std::string head = "No detector cell reaches 2theta ";
    const float variance = pat.sigma[runs.front().first - 1];
    const std::string tail = ": those points are 0 with a deviation of " +
                             Fmt_Short(pat.sigma_is_variance ? std::sqrt(variance) : variance);
    auto run_text = [&x](const std::pair<std::size_t, std::size_t>& r) {
        if (r.first == r.second) return Fmt_Short(x[r.first - 1]) + " (point " + std::to_string(r.first) + ")";
        return Fmt_Short(x[r.first - 1]) + " to " + Fmt_Short(x[r.second - 1]) + " (points " +
               std::to_string(r.first) + " to " + std::to_string(r.second) + ")";
    };
    std::string text = head;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const std::string sep = i == 0 ? "" : i + 1 == runs.size() ? " and " : ", ";
        const std::string more = ", ... (" + std::to_string(runs.size() - i) + " more)";
        const std::string next = sep + run_text(runs[i]);
        // room for this range and, unless it is the last, for the cut
        const std::size_t need = text.size() + next.size() + tail.size() + (i + 1 < runs.size() ? more.size() : 0);
        if (max_size != std::string::npos && need > max_size && i > 0) {
            text += more;
            break;
        }
        text += next;
    }
    return text + tail;
}

void GET_PATTERN_FILENAME(bool temperature_in_label, float temperature, std::string_view label,
                          std::string_view code, std::string& filename, std::optional<std::string_view> code2) {
    std::string name(Trim_Right(code));
    if (code2) name += "_" + std::string(Trim_Right(*code2));
    if (!Is_Blank(label)) name += "_" + std::string(Trim_Right(label));
    if (temperature_in_label) {
        const float t = temperature;
        const int w = t < 10.0f ? 4 : t < 100.0f ? 5 : t < 1000.0f ? 6 : 7;
        std::string text = "T_" + Fmt_F(t, w, 2);
        const std::size_t dot = text.find('.');
        if (dot != std::string::npos) text.replace(dot, 1, "_");
        name += "_" + std::string(Trim_Both(text));
    }
    filename = name + ".xys";
}

}  // namespace vtlo
