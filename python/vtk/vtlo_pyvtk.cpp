// Scan state, thresholds, detector-space and reciprocal-space point clouds.
#include "python/vtk/vtlo_pyvtk.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "foundation/vtlo_globals.h"
#include "foundation/vtlo_strings.h"
#include "geometry/vtlo_geom_work.h"
#include "geometry/vtlo_sxtal_geom.h"
#include "runtime/vtlo_format.h"
#include "runtime/vtlo_platform.h"
#include "runtime/vtlo_text.h"

namespace vtlo {

NEXUS_TYPE Loaded_Scan;
bool Loaded_Scan_Valid = false;
std::array<int64_t, 1001> Count_Histogram{};
Fixed_String Instrm_Name_Text(12);
Fixed_String Bl_Frame_Text(6);
Fixed_String Pixel_Origin_Text(30);
bool Instrm_Described = false;
std::string Instrm_Refused;

namespace {

// Which axes of the counts the instrument's data ordering and laboratory
// frame mirror: the library's reading of the two texts, as every program's.
COUNTS_ORIENTATION Orientation_Of(const DIFFRACTOMETER_TYPE& instrm) {
    return Counts_Orientation(instrm.data_ordering, instrm.bl_frame);
}

// Whose rows and columns a refusal of the counts' shape names: the detector
// scan_instrm described, not an instrument file's.
const char* const Described_Size = "the described detector's";

bool Finite_Vector(const Vec3& v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

int64_t Voxels(const COUNTS_VIEW& c) {
    if (!c.data || c.e1 <= 0 || c.e2 <= 0 || c.e3 <= 0) return 0;
    return c.e1 * c.e2 * c.e3;
}

}  // namespace

void Put_Lines(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

void Scan_Limits_Core(const COUNTS_VIEW& counts, int32_t& th, int32_t& max_count, int64_t& n_points) {
    Count_Histogram.fill(0);
    th = 0;
    max_count = 0;
    n_points = 0;
    const int64_t n = Voxels(counts);
    // Four partial histograms, so that runs of equal counts (mostly zeros)
    // do not wait on one another's increments; slot 1001 takes negative counts.
    int64_t part[4][1002] = {};
    auto bin = [](int32_t v) -> uint32_t {
        const uint32_t u = static_cast<uint32_t>(v);
        return u < 1000u ? u : (v < 0 ? 1001u : 1000u);
    };
    const int32_t* p = counts.data;
    int32_t mx = 0;
    int64_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const int32_t a = p[i], b = p[i + 1], c = p[i + 2], d = p[i + 3];
        ++part[0][bin(a)];
        ++part[1][bin(b)];
        ++part[2][bin(c)];
        ++part[3][bin(d)];
        mx = std::max(mx, std::max(std::max(a, b), std::max(c, d)));
    }
    for (; i < n; ++i) {
        ++part[0][bin(p[i])];
        mx = std::max(mx, p[i]);
    }
    int64_t negative = 0;
    for (int q = 0; q < 4; ++q) {
        for (int b = 0; b <= 1000; ++b) Count_Histogram[static_cast<size_t>(b)] += part[q][b];
        negative += part[q][1001];
    }
    max_count = mx;
    int64_t N = n - negative;
    if (N <= MAX_VTK_POINTS) {
        n_points = N;
        return;
    }
    for (int b = 0; b < 1000; ++b) {
        N -= Count_Histogram[static_cast<size_t>(b)];
        if (N <= MAX_VTK_POINTS) {
            th = b + 1;
            n_points = N;
            if (th < 1000) return;
            break;
        }
    }
    th = 1000;
    n_points = N;
    Set_Error_Flag(-1, "scan_limits: Threshold cannot be computed");
}

void Scan_Arrays_Core(const COUNTS_VIEW& counts, int32_t th, const VTK_OUTPUT<int32_t, int32_t>& out) {
    if (Voxels(counts) == 0) return;
    const int64_t cap = out.capacity;
    int64_t m = 0;
    const int32_t* p = counts.data;
    for (int64_t k = 0; k < counts.e3; ++k)
        for (int64_t j = 0; j < counts.e2; ++j) {
            for (int64_t i = 0; i < counts.e1; ++i) {
                const int32_t v = p[i];
                if (v < th) continue;
                if (m >= cap) {
                    Set_Error_Flag(-1, "scan_arrays: threshold inconsistent with array dimension");
                    return;
                }
                int32_t* pt = out.points + 3 * m;
                pt[0] = static_cast<int32_t>(i);
                pt[1] = static_cast<int32_t>(j);
                pt[2] = static_cast<int32_t>(k);
                out.cells[2 * m] = 1;
                out.cells[2 * m + 1] = m + 1;
                out.values[m] = v;
                ++m;
            }
            p += counts.e1;
        }
}

bool Reorient_Counts(NEXUS_TYPE& scan, const DIFFRACTOMETER_TYPE& instrm) {
    const COUNTS_ORIENTATION o = Orientation_Of(instrm);
    const bool rows = o.rows, cols = o.cols;
    const int64_t nz = scan.counts.extent(1), nx = scan.counts.extent(2), nf = scan.counts.extent(3);
    if ((rows && instrm.nz != nz) || (cols && instrm.nx != nx)) {
        // as the scan check words it: the scan, the counts' dataset, its
        // shape in the file's order and the shape the description asks for
        const Nexus_Read_Facts& facts = scan.read_facts;
        const std::string file(Trim_Right(Path_Filename(Trim_Right(scan.filename))));
        const std::string shape = Nexus_Shape_Text(
            facts.counts_dims.empty()
                ? std::vector<uint64_t>{static_cast<uint64_t>(nf), static_cast<uint64_t>(nx), static_cast<uint64_t>(nz)}
                : facts.counts_dims);
        Set_Error_Msg(-1, "py_scan_load: " + (file.empty() ? std::string("The scan: ") : "Scan " + file + ": ") +
                              (facts.counts_path.empty() ? std::string("the counts") : facts.counts_path) +
                              " has the shape " + shape + ", not " + Described_Size + " (" + std::to_string(nf) +
                              ", " + (cols ? std::to_string(instrm.nx) : std::string("nx")) + ", " +
                              (rows ? std::to_string(instrm.nz) : std::string("nz")) + ") (frames, x, z)");
        return false;
    }
    if (!rows && !cols) return true;
    int32_t* c = scan.counts.data();
    const int64_t frame = nz * nx;
    for (int64_t f = 0; f < nf; ++f) {
        int32_t* fr = c + f * frame;
        if (rows && cols) {
            // both axes: the frame read backwards
            std::reverse(fr, fr + frame);
        } else if (rows) {
            for (int64_t j = 0; j < nx; ++j) std::reverse(fr + j * nz, fr + (j + 1) * nz);
        } else {
            for (int64_t j = 0; j < nx / 2; ++j) std::swap_ranges(fr + j * nz, fr + (j + 1) * nz, fr + (nx - 1 - j) * nz);
        }
    }
    return true;
}

void Scan_Load_Core(std::string_view path, int64_t& n_points, int32_t& th, int32_t& max_count, bool& computed) {
    n_points = 0;
    th = 0;
    max_count = 0;
    computed = false;
    Loaded_Scan_Valid = false;
    INITIALIZE_NEXUS(Loaded_Scan);
    if (!Instrm_Refused.empty()) {
        Set_Error_Msg(-1, "py_scan_load: the detector description was refused: " + Instrm_Refused);
        return;
    }
    if (!Instrm_Described) {
        Set_Error_Msg(-1, "py_scan_load: no detector described: call scan_instrm first");
        return;
    }
    // A name with a NUL names no file: the system calls would stop at the
    // NUL and open another one.
    if (path.find('\0') != std::string_view::npos || !File_Exists(path)) {
        Set_Error_Msg(1, "py_scan_load: Nexus file " + std::string(Trim_Right(path)) + " not found");
    } else {
        READ_NEXUS(path, Loaded_Scan);
        if (err_nexus) Set_Error_Msg(1, Trim_Right(ERR_NEXUS_MESS));
    }
    Put_Lines("bl_frame: " + Fixed_Text(Current_Instrm.bl_frame, 6) + "\npixel origin: " +
              Fixed_Text(Current_Instrm.data_ordering, 30) + "\n");
    if (Lib_Error.ierr != 0) return;
    // What the scan holds, against what the load takes of it: frames, no
    // count below 0, and the described pixel count of an axis to be mirrored
    // (HDF5/nexus_mod.h); the angles are checked where they are used.
    {
        const COUNTS_ORIENTATION o = Orientation_Of(Current_Instrm);
        Nexus_Scan_Use use;
        if (o.rows) use.nz = Current_Instrm.nz;
        if (o.cols) use.nx = Current_Instrm.nx;
        use.size_of = Described_Size;
        use.scan_name = Path_Filename(Trim_Right(path));
        const Nexus_Scan_Verdict verdict = Nexus_Scan_Check(Loaded_Scan, use);
        if (!verdict.ok()) {
            Set_Error_Msg(-1, "py_scan_load: " + verdict.refusal);
            return;
        }
        for (const std::string& note : verdict.notes) Put_Lines(note + "\n");
    }
    if (!Reorient_Counts(Loaded_Scan, Current_Instrm)) return;
    const COUNTS_VIEW v{Loaded_Scan.counts.data(), Loaded_Scan.counts.extent(1), Loaded_Scan.counts.extent(2),
                        Loaded_Scan.counts.extent(3)};
    Scan_Limits_Core(v, th, max_count, n_points);
    computed = true;
    Loaded_Scan_Valid = true;
}

void Print_Scan_Instrm() {
    const DIFFRACTOMETER_TYPE& in = Current_Instrm;
    Put_Lines(Instrm_Name_Text.Str() + " " + Bl_Frame_Text.Str() + " " + Pixel_Origin_Text.Str() + "\n" +
              Fixed_Text(in.name, 12) + " " + Fixed_Text(in.bl_frame, 6) + " " + Fixed_Text(in.data_ordering, 30) +
              "\n");
}

void Scan_To_Reciprocal_Core(std::string_view name_inst, int32_t th, const VTK_OUTPUT<float, float>& out) {
    using geom_work::Mul_T;
    if (!Instrm_Refused.empty()) {
        Set_Error_Msg(-1, "py_scan_to_reciprocal: the detector description was refused: " + Instrm_Refused);
        return;
    }
    if (!Loaded_Scan_Valid) {
        Set_Error_Msg(-1, "py_scan_to_reciprocal: no scan loaded");
        return;
    }
    const DIFFRACTOMETER_TYPE& in = Current_Instrm;
    const NEXUS_TYPE& s = Loaded_Scan;
    const bool fourc = s.geometry == "4C";
    const int gamma_row = Nexus_Detector_Row(name_inst);
    // What the scan holds, against what the conversion takes of it: counts
    // of the described size, a geometry, the finite angles of every frame
    // (chi and phi in four-circle geometry, the detector's only where the
    // description does not fix them), and below a described wave of 0.001
    // the scan's own wavelength, taken for this scan alone: the description
    // keeps its wave, so that each scan is converted with, and checked for,
    // its own (HDF5/nexus_mod.h).
    {
        Nexus_Scan_Use use;
        use.rows = Nexus_Rows({s.is_canne ? 6 : 3, fourc ? 1 : 0, fourc ? 2 : 0,
                               std::fabs(in.ga_d) > 0.01f ? 0 : gamma_row, std::fabs(in.nu_d) > 0.01f ? 0 : 7});
        // each frame's own angle is taken; the scanned axis steps as the
        // programs that place frames by start and step take it
        use.scanned_axis_steps = true;
        use.wavelength = in.wave < 0.001f;
        use.wavelength_why = "the described wave is below 0.001";
        use.geometry = true;
        use.nz = in.nz;
        use.nx = in.nx;
        use.size_of = Described_Size;
        use.scan_name = Path_Filename(Trim_Right(s.filename));
        const Nexus_Scan_Verdict verdict = Nexus_Scan_Check(s, use);
        if (!verdict.ok()) {
            Set_Error_Flag(-1, "py_scan_to_reciprocal: " + verdict.refusal);
            return;
        }
    }
    const float wave = in.wave < 0.001f ? s.wave : in.wave;
    const int64_t nz = s.counts.extent(1), nx = s.counts.extent(2), nf = s.counts.extent(3);
    if (nz <= 0 || nx <= 0 || nf <= 0) return;
    auto angle = [&](int r, int64_t f) -> float {
        return s.angles.extent(1) >= 8 && s.angles.extent(2) >= f ? s.angles(r, f) : 0.0f;
    };

    // A pixel's z4 depends only on the frame's detector angles: it is kept
    // until they change. One 16-byte record a pixel, read once per point:
    // stamp = 2 * generation of its computation + 1 when the conversion failed.
    struct PIXEL {
        Vec3 z4;
        uint32_t stamp;
    };
    std::vector<PIXEL> pixel(static_cast<size_t>(nz * nx), PIXEL{{0.0f, 0.0f, 0.0f}, 0});
    uint32_t generation = 0;
    float key_ga = 0, key_nu = 0;
    bool failed = false;
    std::string failure;

    const int64_t cap = out.capacity;
    int64_t m = 0;
    const int32_t* p = s.counts.data();
    for (int64_t f = 1; f <= nf; ++f) {
        float ga_f = angle(gamma_row, f), nu_f = angle(7, f);
        const float chi = angle(2, f) + in.ang_offsets[3];
        const float phi = angle(1, f) + in.ang_offsets[4];
        const float omega = in.ang_offsets[2] + (s.is_canne ? angle(6, f) : angle(3, f));
        if (std::fabs(in.ga_d) > 0.01f) ga_f = in.ga_d;
        if (std::fabs(in.nu_d) > 0.01f) nu_f = in.nu_d;
        if (generation == 0 || std::memcmp(&ga_f, &key_ga, sizeof(float)) != 0 ||
            std::memcmp(&nu_f, &key_nu, sizeof(float)) != 0) {
            ++generation;
            key_ga = ga_f;
            key_nu = nu_f;
        }
        const Mat3 mo = Phi_Mat(omega);
        const Mat3 mc = Chi_Mat(chi);
        const Mat3 mp = Phi_Mat(phi);
        for (int64_t j = 1; j <= nx; ++j) {
            for (int64_t k = 1; k <= nz; ++k) {
                const int32_t c = p[k - 1];
                if (c < th) continue;
                if (m >= cap) {
                    Set_Error_Flag(-1, "py_scan_to_reciprocal: threshold inconsistent with array dimension");
                    return;
                }
                PIXEL& px = pixel[static_cast<size_t>((k - 1) + nz * (j - 1))];
                if ((px.stamp >> 1) != generation) {
                    float pxf = float(j), pzf = float(k), x = 0, z = 0, ga = 0, nu = 0;
                    PSD_Convert(in, 1, 0, ga_f, nu_f, pxf, pzf, x, z, ga, nu, false, 3);
                    px.stamp = generation << 1;
                    if (Lib_Error.ierr == 0) px.z4 = z4_from_ganu(wave, ga, nu);
                    // A vector that is no number is no answer: the point
                    // is written as 0, 0, 0 and the call fails. (The
                    // description and the scan check leave none: a guard.)
                    if (Lib_Error.ierr != 0 || !Finite_Vector(px.z4)) {
                        px.stamp |= 1u;
                        if (!failed)
                            failure = Lib_Error.ierr != 0
                                          ? std::string(Trim_Right(Lib_Error.msg))
                                          : "py_scan_to_reciprocal: the scattering vector of pixel x = " +
                                                std::to_string(j) + ", z = " + std::to_string(k) + " of frame " +
                                                std::to_string(f) + " is not finite";
                        failed = true;
                    }
                }
                Vec3 z1{0.0f, 0.0f, 0.0f};
                if (!(px.stamp & 1u)) z1 = fourc ? Mul_T(mp, Mul_T(mc, Mul_T(mo, px.z4))) : Mul_T(mo, px.z4);
                float* pt = out.points + 3 * m;
                pt[0] = z1[0];
                pt[1] = z1[1];
                pt[2] = z1[2];
                out.cells[2 * m] = 1;
                out.cells[2 * m + 1] = m + 1;
                out.values[m] = static_cast<float>(c);
                ++m;
            }
            p += nz;
        }
    }
    Clear_Error();
    if (failed) Set_Error_Msg(-1, failure);
}

}  // namespace vtlo
