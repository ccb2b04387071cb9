// Tarvo: the work of a run on one loaded numor, from its processing indices
// to its integrated reflections (contract in tarvo_integrate.h).
#include "programs/tarvo/tarvo_integrate.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>

#include "programs/tarvo/tarvo_adapter.h"
#include "programs/tarvo/tarvo_reflection.h"
#include "programs/tarvo/tarvo_ubsolve.h"
#include "runtime/vtlo_format.h"
#include "runtime/vtlo_numor_fields.h"
#include "runtime/vtlo_text.h"

namespace vtlo {

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr double To_Deg = 57.29577951308232;
constexpr double Four_Pi = 12.566370614359172;
// Reference scan step in degrees. Numor_Geometry scales weak_volume by step / Std_Step to get VS,
// so with a step of 0.10 and a weak_volume of 250 voxels VS is 500.
constexpr float Std_Step = 0.05f;

using M3d = std::array<std::array<double, 3>, 3>;

// A line is dropped silently when no .ans file is open, so a call here needs no check of its own.
void Ans(const std::string& s) {
    if (Tarvo_File* f = Output_File(".ans")) f->Write_Line(s);
}
void Out(const std::string& s) { std::cout << s << '\n'; }
void Debug(const Tarvo_Run_State& st, const std::string& s) {
    if (st.debug) st.debug->Write_Line(s);
}
// Flag_At_Position counts flags from 1, hence the -1 for the array index. Set_F and Has_F must go
// through the same mapping, or a flag set at a position would be looked for elsewhere.
void Set_F(Refl_Flags& f, int k) { f[std::size_t(Flag_At_Position(k) - 1)] = 1; }
bool Has_F(const Refl_Flags& f, int k) { return f[std::size_t(Flag_At_Position(k) - 1)] != 0; }

// 3 x 3 inverse through the scale-aware library routine; false (with the
// library message in msg, the record cleared) when singular.
bool Invert3(const M3d& a, M3d& ainv, std::string& msg) {
    // The inversion runs in single precision, so ainv holds doubles of float accuracy only. The
    // finite test catches an inverse that overflowed although the library call succeeded. On
    // false, ainv may be partly filled and the callers leave it unread.
    Tarvo_Matrix3 m{}, inv{};
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = 0; j < 3; ++j) m[i][j] = float(a[i][j]);
    if (!Tarvo_Invert3(m, inv, msg)) return false;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            ainv[std::size_t(i)][std::size_t(j)] = inv[std::size_t(i)][std::size_t(j)];
            if (!std::isfinite(ainv[std::size_t(i)][std::size_t(j)])) {
                msg = "Inverse_Matrix3_Scaled: singular matrix";
                return false;
            }
        }
    return true;
}

M3d To_D(const Tarvo_Mat3& a) {
    M3d r{};
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = 0; j < 3; ++j) r[i][j] = a[i][j];
    return r;
}
Tarvo_Mat3 To_F(const M3d& a) {
    Tarvo_Mat3 r{};
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = 0; j < 3; ++j) r[i][j] = float(a[i][j]);
    return r;
}
M3d Mul(const M3d& a, const M3d& b) {
    M3d r{};
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = 0; j < 3; ++j)
            for (std::size_t k = 0; k < 3; ++k) r[i][j] += a[i][k] * b[k][j];
    return r;
}
std::array<double, 3> Mul(const M3d& a, const std::array<double, 3>& v) {
    std::array<double, 3> r{};
    for (std::size_t i = 0; i < 3; ++i) r[i] = a[i][0] * v[0] + a[i][1] * v[1] + a[i][2] * v[2];
    return r;
}
double Len(const std::array<double, 3>& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// Numor numbers and frames are printed in I fields; values are int32_t.
Vec3f Offsets_Of(const Vec3f& dhkl, const Numor_Work& w, Vec3f* dangles = nullptr) {
    // Reads N, nu, coupling and step from w, so these four must be final before the first call.
    // The result is a shift in rows, columns and frames; dangles receives the matching shifts of
    // gamma, omega and nu in radians, in that order.
    Vec3f off{}, da{};
    Hkl_Shift_To_Pixels(dhkl, To_F(w.N), w.nu, w.coupling, w.step, off, da);
    if (dangles) *dangles = da;
    return off;
}

float Frame_Value(const std::vector<float>& v, int32_t f) {
    // Frames count from 1. A frame outside the vector gives 0 rather than a read past its end, so
    // a caller that divides by the result has to test it first.
    return f >= 1 && std::size_t(f) <= v.size() ? v[std::size_t(f - 1)] : 0.0f;
}

// Only class 1, a reflection with no twin or with a well separated one, goes to .col. Classes 2
// and 3 both go to .twn.
Tarvo_File* Reflection_Unit(const Numor_Work& w) {
    return w.twin_class == 1 ? Output_File(".col") : Output_File(".twn");
}

std::string Skip_Line(int32_t numor, const std::string& text) { return Fmt("(1X,I6,1X,A)", numor, text); }

// A numor skipped for a singular matrix: Tarvo prints the library message
// and the skip line; TarvoLegacy, which prints no library message, names the
// numor on .ans.
void Singular_Skip(int32_t numor, const std::string& msg, const std::string& text) {
    if (Tarvo_Legacy_Build()) {
        Ans(" Singular matrix: numor " + Fmt_I(numor, 6, 6) + " skipped");
        return;
    }
    Out(" => " + msg);
    Out(Skip_Line(numor, text));
}

// Eigen-decomposition of a symmetric 3 x 3 form: values from the largest
// down, vectors as columns.
bool Eigen3(const Tarvo_Mat3& A, Vec3f& val, Tarvo_Mat3& vec) {
    Tarvo_Matrix3 m{}, v{};
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = 0; j < 3; ++j) m[i][j] = A[i][j];
    std::array<float, 3> e{};
    const bool ok = Tarvo_Eigen_Symm(m, 3, e, v);
    for (std::size_t i = 0; i < 3; ++i) {
        val[i] = e[i];
        for (std::size_t j = 0; j < 3; ++j) vec[i][j] = v[i][j];
    }
    return ok;
}

// Each printed line is one row of vec: the components of the three axes along the vertical, the
// horizontal and the frame direction. The caller supplies the start of the third line because
// strong peaks and library models word it differently.
void Print_Axes(const Vec3f& axes, const Tarvo_Mat3& vec, const std::string& third) {
    Ans(Fmt_Listing("(A,30X,A,3F7.3)", "   With Principal Axes", "Vert", vec[0][0], vec[0][1], vec[0][2]));
    Ans(Fmt_Listing("(1X,3F7.2,A,3F7.3)", axes[0], axes[1], axes[2], " ... Directions Cosines..=>  Horiz", vec[1][0],
            vec[1][1], vec[1][2]));
    Ans(third + Fmt_Listing("(3F7.3)", vec[2][0], vec[2][1], vec[2][2]));
}

// A free-format record: integers as they are, reals in a general form.
std::string Free(double v) { return std::string(Trim_Left(Fmt("(G16.8)", v))); }

}  // namespace

// q is a squared distance in pixels and frames, so the limits are about 0.7 and 10 units. A q of
// 0.3 gives 3 (superposed), 50 gives 2 (twinned, overlapping) and 150 gives 1 (resolved).
int32_t Twin_Class(float q) { return q < 0.5f ? 3 : (q < 100.0f ? 2 : 1); }

// llround has no defined result outside the 64-bit range, so such values and NaN are caught first.
// They come back as about 4.6e18, whose 19 digits are wider than the integer fields printed here.
int64_t Field_Nint(double v) {
    if (!std::isfinite(v) || std::fabs(v) > 9.0e15) return std::numeric_limits<int64_t>::max() / 2;
    return static_cast<int64_t>(std::llround(v));
}

// ---------------------------------------------------------------------------
// Geometry, domain and normalisation.

bool Numor_Geometry(const Tarvo_Numor& num, Tarvo_Run_State& st, Numor_Work& w) {
    // c refers to the global config, not to a copy, so what is written through it here outlasts
    // this numor. Without a configured UB the numor's own matrix becomes the working one; T below
    // is then the identity within rounding, and the indices stay as recorded.
    TARVO_CONFIG_TYPE& c = config;
    // Indices under the working UB matrix.
    if (!c.ub_given) c.ub = num.ub;
    M3d winv{};
    std::string msg;
    if (!Invert3(To_D(c.ub), winv, msg)) {
        Singular_Skip(num.numor, msg, "**** The Processing UB-Matrix is Singular, Skipped");
        return false;
    }
    // Both UB matrices describe the same reciprocal vector, so UB_work * hp = UB_numor * h, and T
    // = UB_work^-1 * UB_numor carries the recorded indices into the working matrix.
    const M3d T = Mul(winv, To_D(num.ub));
    const std::array<double, 3> h{num.hkl[0], num.hkl[1], num.hkl[2]};
    std::array<double, 3> hp = Mul(T, h);
    std::array<double, 3> dh{h[0] - hp[0], h[1] - hp[1], h[2] - hp[2]};
    // A small disagreement keeps the recorded indices and leaves dh to move the predicted centre.
    // For h = (1, 0, 0) and hp = (0.95, 0.02, 0), dh is (0.05, -0.02, 0) with length 0.054, so hp
    // goes back to (1, 0, 0). A NaN length fails this test and is caught by the isfinite test
    // below.
    if (Len(dh) < 0.2) {
        hp = h;
    } else {
        // For a large disagreement the nearest integers are tried. With hp = (2.1, 0, -0.95), r is
        // (-0.1, 0, -0.05) with length 0.11, so hp becomes (2, 0, -1) and dh becomes r. In both
        // cases dh is the final index minus the transformed one.
        std::array<double, 3> r{};
        for (std::size_t i = 0; i < 3; ++i) r[i] = std::nearbyint(hp[i]) - hp[i];
        if (!std::isfinite(Len(r)) || Len(r) > 0.5) {
            // With hkl_format below 1 the numor is dropped with the flag at position 17. Otherwise
            // the fractional indices are kept as they are, and dh is zeroed because there is no
            // integer point to correct towards.
            if (c.hkl_format < 1) {
                Ans(Fmt("(/A/)", " **** Non-Integral Indices.  Ignore Scan ****"));
                Set_F(w.flags, 17);
                return false;
            }
            dh = {0.0, 0.0, 0.0};
            Ans(Fmt("(/A/)", " **** N.B. Incommensurate Transformation ****"));
        } else {
            std::array<double, 3> hr{};
            for (std::size_t i = 0; i < 3; ++i) hr[i] = std::nearbyint(hp[i]);
            Ans(Fmt_Listing("(/A,3F7.2,A,3F7.2,A/)", " **** Large Delta-H: H, Hproc :  (", h, ")  (", hp, ")"));
            dh = r;
            hp = hr;
        }
    }
    for (std::size_t i = 0; i < 3; ++i) {
        w.hp[i] = float(hp[i]);
        w.dh[i] = float(dh[i]);
    }
    // Wavelength: the first numor's when none was configured, for the whole
    // run, said once; a numor whose own lies more than 1 % from the one
    // taken is said with both.
    const std::string file(Trim_Right(config_file));
    const std::string configuration = file.empty() ? "the configuration" : file;
    // The wavelength is stored in config, so this branch runs for one numor only and later ones
    // take the else branch. wave_numor then remembers the source, which decides how the warning
    // words it.
    if (c.wavelength <= 0.0f) {
        c.wavelength = num.wave;
        st.wave_numor = num.numor;
        Out(" => " + (file.empty() ? std::string("The configuration") : "Configuration file " + file) +
            " gives no WAV: the wavelength taken is numor " + Fmt_I(num.numor, 6, 6) + "'s, " + Fmt_Short(num.wave) +
            " angstrom, for every numor of the run");
    } else {
        const std::string from = st.wave_numor != 0 ? "numor " + Fmt_I(st.wave_numor, 6, 6) + "'s: " + configuration +
                                                          " gives no WAV"
                                                    : "the WAV of " + configuration;
        if (const std::string note = Wavelength_Off_Note("Numor " + Fmt_I(num.numor, 6, 6), num.wave, c.wavelength, from);
            !note.empty())
            Out(" => " + note);
    }
    w.wave = c.wavelength;
    // Angles.
    w.phi = num.angles[0];
    w.chi = num.angles[1];
    w.omega = num.angles[2];
    w.gamma = num.angles[3];
    // In geometry 2 or -2 the second angle is nu instead of chi. Chi is then set to 0, which makes
    // the CHI matrix below the identity; in the other geometries nu is 0.
    w.nb = num.geometry == 2 || num.geometry == -2;
    if (w.nb) {
        w.nu = num.angles[1];
        w.chi = 0.0f;
    } else {
        w.nu = 0.0f;
    }
    // The regulation temperature replaces the sample temperature when the configuration asks for
    // it, or when the sample reading is exactly -1 or above 9000.
    w.temperature = (c.regulation_temp == 1 || num.sample_temp == -1.0f || num.sample_temp > 9000.0f)
                        ? num.reg_temp
                        : num.sample_temp;
    w.step = num.step;
    // Calculated centre before the correction, counted from 1 as the
    // voxels and the observed centre are: with HOR and VER 0 it lies at
    // (N - 1) / 2, a pixel below the detector's middle (N + 1) / 2 along
    // both axes. The offsets of every configuration (and those the
    // refinement writes to .ubm) are calibrated against this centre.
    w.C1 = float((det_rows - 1) * 0.5 + c.hor_offset / row_pixel_size);
    w.C2 = float((det_cols - 1) * 0.5 + c.ver_offset / col_pixel_size);
    // The division by 2 is an integer one: 31 frames and 30 frames both give frame 16. The omega
    // offset is turned from degrees into frames, so 0.1 degrees at a step of 0.05 moves the centre
    // to frame 18.
    w.CF = c.omega_offset / w.step + float(num.nframes / 2 + 1);
    // Frame range.
    w.first = c.k_first;
    if (num.nframes < c.k_last) {
        const std::string s = Tarvo_Legacy_Build() ? std::string(" Data Requested Beyond Final Step")
                                                   : Skip_Line(num.numor, "**** Data Requested Beyond Final Step");
        Out(s);
        Ans(s);
        c.k_last = num.nframes;
    }
    w.last = c.k_last;
    // Sizes of the window with both ends included. From here on work_counts, voxel_class, S and n
    // are indexed by window position from 1: with i_first = 3, position 1 is detector row 3.
    w.W = w.last - w.first + 1;
    w.R1 = c.i_last - c.i_first + 1;
    w.R2 = c.j_last - c.j_first + 1;
    const Tarvo_Stack<float>* counts = num.counts;
    // The loops that follow index the stacks directly, with no bound check of their own. This test
    // must therefore cover the numor's counts, the two shared work stacks and the four per-frame
    // vectors up to the last frame.
    if (w.W < 1 || w.R1 < 1 || w.R2 < 1 || !counts || counts->rows() < c.i_last || counts->cols() < c.j_last ||
        counts->frames() < w.last || work_counts.rows() < w.R1 || work_counts.cols() < w.R2 ||
        work_counts.frames() < w.W || voxel_class.rows() < w.R1 || voxel_class.cols() < w.R2 ||
        voxel_class.frames() < w.W || num.scan.size() < std::size_t(w.last) ||
        num.gamma.size() < std::size_t(w.last) || num.time.size() < std::size_t(w.last) ||
        num.monitor.size() < std::size_t(w.last)) {
        Out(Skip_Line(num.numor, "**** The Frames of the Window are not in the Numor, Skipped"));
        return false;
    }
    // Scan checks. The scan's movement and its coupling factor are measured
    // from the numor's first frame, whatever frame the window starts at: the
    // factor is a property of the scan, and the numor's recorded factor (of
    // a NeXus scan, measured from frame 1 too) is compared over the same
    // frames.
    const auto s = [&](int32_t f) { return Frame_Value(num.scan, f); };
    // s and g take frame numbers of the numor. The lambdas also called s in Omega_Profile and
    // Strong_Ellipsoid take window positions instead, so an expression cannot be moved between the
    // functions unchanged.
    const auto g = [&](int32_t f) { return Frame_Value(num.gamma, f); };
    // The total movement is the divisor of the coupling factor, so a scan that did not move has to
    // leave before that division.
    if (std::fabs(s(w.last) - s(1)) < 0.001f) {
        const std::string t = Fmt("(/2X,A,I6,A)", "No Variation In Omega For Numor", num.numor, " Integration Abandoned.");
        Out(t);
        Ans(t);
        return false;
    }
    // The measured factor, degrees of 2theta per degree of the scanned
    // angle; the recorded one replaces it only when the two disagree.
    w.coupling = (g(w.last) - g(1)) / (s(w.last) - s(1));
    // The test is on the plain difference of the two factors: 1.96 measured against 2.00 recorded
    // is kept, while 1.90 is replaced by 2.00.
    if (std::fabs(w.coupling - num.coupling) > 0.05f) {
        const std::string t = " Attn: Calc/Obs Coupling Factor Different By More Than 5%: measured " +
                              Fmt_Short(w.coupling) + ", recorded " + Fmt_Short(num.coupling) + ", the recorded " +
                              Fmt_Short(num.coupling) + " taken";
        Out(t);
        Ans(t);
        w.coupling = num.coupling;
    }
    // Two neighbouring frames at the same angle only raise the flag at position 16. The numor goes
    // on, since the whole scan has been shown to move.
    for (int32_t f = w.first; f < w.last; ++f)
        if (std::fabs(s(f + 1) - s(f)) < 0.001f) {
            const std::string t = Fmt("(/2X,A,I6,A,I3)", "No variation in Omega for Numor ", num.numor, " Step", f);
            Out(t);
            Ans(t);
            Set_F(w.flags, 16);
        }
    // Region, row by row.
    for (int32_t k = 1; k <= w.W; ++k)
        for (int32_t i = 1; i <= w.R1; ++i) {
            // Copies a whole run of columns from one address, which relies on the column index
            // running fastest in Tarvo_Stack. The mark and background loops over R2 lean on the
            // same layout.
            const float* from = &(*counts)(i + c.i_first - 1, c.j_first, k + w.first - 1);
            std::copy(from, from + w.R2, &work_counts(i, 1, k));
        }
    // Matrices.
    const double cp = Tarvo_Cosd(w.phi), sp = Tarvo_Sind(w.phi), cc = Tarvo_Cosd(w.chi), sc = Tarvo_Sind(w.chi);
    const double co = Tarvo_Cosd(w.omega), so = Tarvo_Sind(w.omega);
    const M3d PHI{{{cp, sp, 0.0}, {-sp, cp, 0.0}, {0.0, 0.0, 1.0}}};
    const M3d CHI{{{cc, 0.0, sc}, {0.0, 1.0, 0.0}, {-sc, 0.0, cc}}};
    const M3d OMG{{{co, so, 0.0}, {-so, co, 0.0}, {0.0, 0.0, 1.0}}};
    const double cn = Tarvo_Cosd(w.nu), sn = Tarvo_Sind(w.nu), cg = Tarvo_Cosd(w.gamma), sg = Tarvo_Sind(w.gamma);
    // The determinant of J is cos(nu)^2 * sin(gamma), so the inversion below fails for a detector
    // at gamma = 0, where gamma and omega shifts can no longer be told apart, and for nu = 90
    // degrees.
    const M3d J{{{cn * cg, 1.0 - cn * cg, -sg * sn}, {-cn * sg, cn * sg, -sn * cg}, {0.0, 0.0, cn}}};
    M3d Jinv{};
    if (!Invert3(J, Jinv, msg)) {
        Singular_Skip(num.numor, msg, "**** The Jacobian of the Setting is Singular, Skipped");
        return false;
    }
    M3d D = Mul(Mul(Mul(Jinv, OMG), CHI), PHI);
    for (auto& row : D)
        for (double& v : row) v *= double(w.wave);
    // N takes a shift in hkl to shifts in gamma, omega and nu. It is formed from D before the
    // coupling is taken off, because Hkl_Shift_To_Pixels receives the coupling as a separate
    // argument. It must also be set before the Offsets_Of call below.
    w.N = Mul(D, To_D(c.ub));
    // Correction of the prediction.
    Vec3f da{};
    const Vec3f d = Offsets_Of(w.dh, w, &da);
    w.gammap = float(w.gamma + da[0] * To_Deg);
    w.omegap = float(w.omega + da[1] * To_Deg);
    w.nup = float(w.nu + da[2] * To_Deg);
    w.C1 += d[0];
    w.C2 += d[1];
    w.CF += d[2];
    // In a coupled scan the detector turns by coupling times the omega movement, so only the rest
    // of the gamma shift shows on it. The refinement compares observed shifts with this reduced D,
    // which is why N had to be taken first.
    for (std::size_t j = 0; j < 3; ++j) D[0][j] -= double(w.coupling) * D[1][j];
    w.D = D;
    // Neighbours.
    w.vectors[0] = {1, 0, 0};
    w.vectors[1] = {0, 1, 0};
    w.vectors[2] = {0, 0, 1};
    w.n_vectors = 3;
    // Configured neighbours replace the three unit vectors only when there are more than 3, and at
    // most 6 are used: 8 gives 6, while 2 or 3 leaves the unit vectors in force.
    if (c.n_neighbours > 3) {
        w.n_vectors = std::min(c.n_neighbours, 6);
        for (int32_t k = 0; k < w.n_vectors; ++k) w.vectors[std::size_t(k)] = c.neighbours[std::size_t(k)];
    }
    for (int32_t k = 0; k < w.n_vectors; ++k)
        w.displacements[std::size_t(k)] = Offsets_Of(w.vectors[std::size_t(k)], w);
    // Twin.
    w.twin_class = 1;
    w.twin_q = 0.0f;
    w.twin_hkl = {};
    w.twin_disp = {};
    if (st.have_twin) {
        // M takes the indices into the twin's, and rounding picks the closest twin reflection.
        // winv * ub_twin brings that reflection back to working indices, so diff is its distance
        // from this one in hkl and twin_disp the same distance in pixels and frames.
        const M3d M = To_D(st.twin_M);
        const std::array<double, 3> mh = Mul(M, hp);
        std::array<double, 3> ht{};
        for (std::size_t i = 0; i < 3; ++i) ht[i] = std::nearbyint(mh[i]);
        const std::array<double, 3> hq = Mul(Mul(winv, To_D(c.ub_twin)), ht);
        Vec3f diff{};
        for (std::size_t i = 0; i < 3; ++i) {
            w.twin_hkl[i] = float(ht[i]);
            diff[i] = float(hq[i] - hp[i]);
        }
        w.twin_disp = Offsets_Of(diff, w);
        w.twin_q = w.twin_disp[0] * w.twin_disp[0] + w.twin_disp[1] * w.twin_disp[1] +
                   w.twin_disp[2] * w.twin_disp[2];
        w.twin_class = Twin_Class(w.twin_q);
    }
    w.VS = w.step * c.weak_volume / Std_Step;
    // Numor header, neighbours and twin.
    const std::string header =
        Fmt_Listing("(///1X,\"Numor=\",I7,\" (\",3F6.2,\")\",20X,\"Temp=\",F6.1,\" K\"/1X,\" Stang=\",F5.2,\" ActVol=\",F7.1,"
            "\" Stvol=\",F7.1,\" VolFac=\",F4.1,\" SigBR=\",F5.2,\" IAddLib=\",I1/1X,\"Scan Centre at:        Chi    "
            "Phi  2Theta  Omega\"/21X,4F7.2/1X,\"Calculated Centre at:  Chi    Phi   Gamma  Omega\",\"    Nu     Vert  "
            "Horiz  Frame\"/21X,5F7.2,1X,3F7.2)",
            num.numor, w.hp, w.temperature, Std_Step, c.weak_volume, w.VS, c.strong_factor, c.sigbg_limit,
            c.fill_library, num.angles[1], num.angles[0], num.angles[3], num.angles[2], w.chi, w.phi, w.gammap,
            w.omegap, w.nup, w.C1, w.C2, w.CF);
    Ans(header);
    Debug(st, header);
    // The first block prints three vectors whatever the count, because n_vectors is never below 3.
    // Vectors 4 to 6 follow in a second block when they exist.
    std::vector<float> vv, dd;
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 3; ++i) {
            vv.push_back(w.vectors[std::size_t(k)][std::size_t(i)]);
            dd.push_back(w.displacements[std::size_t(k)][std::size_t(i)]);
        }
    // a displacement that fills its field (-174.16) stands after a blank
    Ans(Fmt_Listing("(\" Vectors to Neighbouring Reflections :\"/3(\" (\",3F7.2,\")\"))", vv) + "\n" +
        Fmt_Listing("(3(\"  \",3F7.2,\" \"))", dd));
    if (w.n_vectors > 3) {
        std::vector<float> v2, d2;
        for (int k = 3; k < w.n_vectors; ++k)
            for (int i = 0; i < 3; ++i) {
                v2.push_back(w.vectors[std::size_t(k)][std::size_t(i)]);
                d2.push_back(w.displacements[std::size_t(k)][std::size_t(i)]);
            }
        Ans(Fmt_Listing("(3(\" (\",3F7.2,\")\"))", v2) + "\n" + Fmt_Listing("(3(\"  \",3F7.2,\" \"))", d2));
    }
    if (st.have_twin) {
        static const char* const Class_Text[4] = {"", "Resolved  ", "Twinned   ", "Superposed"};
        Ans(Fmt_Listing("(\" Vector to closest Twin Reflection   :\",(10X,\" (\",3F7.2,\")\"))", w.twin_hkl) +
            "\n" + Fmt_Listing("(\" Treat as \",A10,28X,(\"  \",3F7.2,\" \"))", Class_Text[w.twin_class], w.twin_disp));
    }
    // Domain marks.
    std::array<double, 7> v2n{};
    // Seven places: at most 6 neighbours and one twin.
    std::array<std::array<double, 3>, 7> vn{};
    int nv = 0;
    for (int k = 0; k < w.n_vectors; ++k, ++nv) {
        for (std::size_t i = 0; i < 3; ++i) vn[std::size_t(nv)][i] = w.displacements[std::size_t(k)][i];
        v2n[std::size_t(nv)] = vn[std::size_t(nv)][0] * vn[std::size_t(nv)][0] +
                               vn[std::size_t(nv)][1] * vn[std::size_t(nv)][1] +
                               vn[std::size_t(nv)][2] * vn[std::size_t(nv)][2];
    }
    // Only a twin farther than 10 units bounds the domain. A closer one overlaps the peak, and a
    // plane halfway to it would cut into the reflection's own intensity.
    if (st.have_twin && w.twin_q > 100.0f) {
        for (std::size_t i = 0; i < 3; ++i) vn[std::size_t(nv)][i] = w.twin_disp[i];
        v2n[std::size_t(nv)] = w.twin_q;
        ++nv;
    }
    // A voxel u is excluded (4) when |u.v| > |v|^2 / 2 for a vector v; the
    // three products of u.v are taken once per row, column and frame and
    // summed in the order of the whole expression.
    std::array<double, 7> half{};
    // The limit is the plane halfway to a neighbour, applied on both sides of the centre. For v =
    // (20, 0, 0) half is 200: a voxel 9 rows away gives 180 and stays, one 11 rows away gives 220
    // and is marked, being nearer to the neighbour.
    for (int n = 0; n < nv; ++n) half[std::size_t(n)] = v2n[std::size_t(n)] / 2.0;
    // p1: the column products, vector n's at n * R2.
    const std::size_t R2 = static_cast<std::size_t>(w.R2);
    std::vector<double> p1(std::size_t(nv) * R2);
    for (int n = 0; n < nv; ++n)
        for (std::size_t j = 0; j < R2; ++j)
            p1[std::size_t(n) * R2 + j] = (double(int32_t(j) + c.j_first) - w.C2) * vn[std::size_t(n)][1];
    for (int32_t k = 1; k <= w.W; ++k) {
        const double u2 = double(k + w.first - 1) - w.CF;
        for (int32_t i = 1; i <= w.R1; ++i) {
            const double u0 = double(i + c.i_first - 1) - w.C1;
            int32_t* marks = &voxel_class(i, 1, k);
            std::fill(marks, marks + R2, 0);
            for (int n = 0; n < nv; ++n) {
                const double a = u0 * vn[std::size_t(n)][0], b = u2 * vn[std::size_t(n)][2], h = half[std::size_t(n)];
                const double* q = &p1[std::size_t(n) * R2];
                for (std::size_t j = 0; j < R2; ++j) marks[j] |= std::fabs(a + q[j] + b) > h ? 4 : 0;
            }
        }
    }
    if (st.hooks.flatten) st.hooks.flatten(w.gammap, w.nup, {w.C1, w.C2, w.CF}, w.coupling, w.step);
    // Normalisation.
    const int32_t m = static_cast<int32_t>(std::lround((w.last - w.first + 2) * 0.5));
    // fm is the middle frame of the window, on which the normalisation rests. A window of 31
    // frames starting at 1 gives m = 16 and fm = 16; with 30 frames m is rounded from 15.5 to 16.
    const int32_t fm = w.first + m - 1;
    bool by_time = c.scale_to_time == 1;
    // One frame with a monitor that is zero, negative or NaN switches the whole numor to counting
    // time. Mixing the two within a scan would put its frames on different scales.
    if (!by_time) {
        bool positive = true;
        for (int32_t f = w.first; f <= w.last; ++f) positive = positive && Frame_Value(num.monitor, f) > 0.0f;
        if (!positive) {
            by_time = true;
            Ans(" Attn: Monitor Not Positive In Some Frames, Counts Normalised By Time");
        }
    }
    const std::vector<float>& ref = by_time ? num.time : num.monitor;
    // Time is the last reference left, and each frame's value becomes a divisor below, so one that
    // is not positive ends the numor here.
    if (by_time)
        for (int32_t f = w.first; f <= w.last; ++f)
            if (!(Frame_Value(num.time, f) > 0.0f)) {
                const std::string t = Skip_Line(num.numor, "**** Counting Time Not Positive In Frame " +
                                                               std::to_string(f) + ", Skipped");
                Out(t);
                Ans(t);
                return false;
            }
    const float rm = Frame_Value(ref, fm);
    w.factor.assign(std::size_t(w.W), 1.0f);
    // Each frame is brought to the reference of the middle frame: with rm = 1000 a frame that
    // counted to 500 gets the factor 2. The scale below then takes the finished intensity from rm
    // to the configured monitor.
    for (int32_t k = 1; k <= w.W; ++k) w.factor[std::size_t(k - 1)] = rm / Frame_Value(ref, w.first + k - 1);
    w.scale = float(c.monitor) / rm;
    return true;
}

// ---------------------------------------------------------------------------
// Profile and strong test.

bool Omega_Profile(const Tarvo_Numor& num, Tarvo_Run_State& st, Numor_Work& w) {
    const TARVO_CONFIG_TYPE& c = config;
    const std::size_t W = std::size_t(w.W);
    w.S.assign(W, 0.0);
    w.n.assign(W, 0);
    bool any = false;
    double cmax = 0.0;
    for (int32_t k = 1; k <= w.W; ++k) {
        const float fk = w.factor[std::size_t(k - 1)];
        double sum = 0.0;
        int32_t count = 0;
        for (int32_t j = 1; j <= w.R2; ++j)
            for (int32_t i = 1; i <= w.R1; ++i) {
                float& x = work_counts(i, j, k);
                // The factor is applied in place, and to marked voxels too, so this function may
                // run only once for each filling of work_counts by Numor_Geometry; a second pass
                // would normalise twice.
                x *= fk;
                if (voxel_class(i, j, k) != 0) continue;
                ++count;
                sum += x;
                // any makes the first unmarked voxel the maximum whatever its value, so cmax does
                // not stay at its starting 0 when the counts are negative.
                if (!any || x > cmax) cmax = x;
                any = true;
            }
        w.n[std::size_t(k - 1)] = count;
        w.S[std::size_t(k - 1)] = sum;
    }
    w.Cmax = cmax;
    const double area = double(w.R1) * double(w.R2);
    for (std::size_t k = 0; k < W; ++k) {
        // A frame with fewer than 20 unmarked voxels and no counts says nothing about the
        // background, so it is treated as empty. Other frames are scaled up to the full window
        // area: 400 counts in 800 of 1000 voxels become 500.
        if (w.n[k] < 20 && w.S[k] == 0.0) w.n[k] = 0;
        if (w.n[k] > 0) w.S[k] = w.S[k] * area / w.n[k];
    }
    std::size_t a = 0;
    while (a < W && w.n[a] == 0) ++a;
    // a and b enclose the first unbroken run of usable frames; later runs are ignored. With no
    // usable frame both are 1, so Np is 1 and the division by Np below stays defined.
    if (a == W) {
        w.a = w.b = 1;
    } else {
        std::size_t b = a;
        while (b + 1 < W && w.n[b + 1] > 0) ++b;
        w.a = int32_t(a) + 1;
        w.b = int32_t(b) + 1;
    }
    w.Np = w.b - w.a + 1;
    Ans(Fmt_Listing("(1X,A,F5.2,A,I5)", "Omega Scan with Step=", w.step, " Deg, Npts:", w.Np));
    std::vector<int64_t> ints;
    for (double v : w.S) ints.push_back(Field_Nint(v));
    Ans(Fmt_Listing("(1X,15I5)", ints));
    // Background.
    double sum = 0.0;
    for (int32_t f = w.a; f <= w.b; ++f) sum += w.S[std::size_t(f - 1)];
    // Starts from the mean of all frames, then repeatedly takes out those that stand above it.
    // With eight frames of 100 and two of 1000 at factor 1, B starts at 280 with a threshold of
    // 313; the two are taken out, B falls to 100, and the next pass finds the same two and stops.
    double B = sum / w.Np;
    int32_t prev = 0, np = 0, nb = 0;
    for (;;) {
        np = 0;
        double sp = 0.0;
        for (int32_t f = w.a; f <= w.b; ++f) {
            const double x = w.S[std::size_t(f - 1)];
            // The variance of a count multiplied by a factor f is f times the scaled count, so the
            // 2 sigma margin uses B * factor and not B alone.
            if (x > B + 2.0 * std::sqrt(std::max(0.0, B * w.factor[std::size_t(f - 1)]))) {
                ++np;
                sp += x;
            }
        }
        nb = w.Np - np;
        if (nb <= 0) {
            B = 0.0;
            break;
        }
        B = std::max(0.0, (sum - sp) / nb);
        // Going on only while more peak frames are found guarantees an end, because np cannot
        // exceed Np.
        if (np <= prev) break;
        prev = np;
    }
    w.B = B;
    w.np = np;
    w.nb_frames = nb;
    const auto s = [&](int32_t f) { return double(Frame_Value(num.scan, w.first + f - 1)); };
    double ia = 0.0;
    for (int32_t f = w.a; f < w.b; ++f)
        ia += (w.S[std::size_t(f - 1)] + w.S[std::size_t(f)] - 2.0 * B) * (s(f + 1) - s(f)) / w.step;
    w.Ia = 0.5 * ia;
    // The error of the background enters the peak as np^2 * B / nb, which together with the
    // background under the peak gives np * B * (1 + np / nb). The quotient is an integer one: np =
    // 6, nb = 20 gives 1, and np = 30, nb = 10 gives 4.
    const int32_t ratio = nb > 0 ? np / nb + 1 : 1;
    w.sa = std::sqrt(std::max(np, 1) * double(ratio) * B + std::max(w.Ia, 0.0));
    w.Bp = B / area;
    // nb * B is the total count behind the background, so its relative error is one over the root:
    // B = 100 over 16 frames gives Bp / 40. Without any counts the error is 0 instead of a
    // division by zero.
    w.sBp = nb * B > 0.0 ? w.Bp / std::sqrt(nb * B) : 0.0;
    const std::string t =
        Fmt_Listing("(1X,A,F7.1,A,F6.2,A,I2,A/1X,A,I7,A,I5,A,14X)", "Maximum Count Of", w.Cmax - w.Bp,
                    " Approximate Background Of", w.Bp, "(", Field_Nint(100.0 * w.sBp), ") Per Pixel.",
                    "Approximate Integrated Intensity =", Field_Nint(w.Ia), "(", Field_Nint(w.sa), ")");
    Ans(t);
    Debug(st, t);
    // Peak over background of the profile, with the divisor held at 1 or more for a scan without
    // background. The flag at position 1 makes Process_Numor try Strong_Ellipsoid; without it the
    // reflection goes straight to the weak path.
    w.R = w.Ia / std::max(1.0, (w.Np - nb) * B);
    if (double(c.sigbg_limit) < w.R) Set_F(w.flags, 1);
    // Centre test.
    const bool inside = c.i_first + 2 <= w.C1 && w.C1 <= c.i_last - 2 && c.j_first + 2 <= w.C2 &&
                        w.C2 <= c.j_last - 2 && w.first + 5 <= w.CF && w.CF <= w.last - 5;
    if (!inside) {
        Set_F(w.flags, 17);
        const std::string m =
            Tarvo_Legacy_Build()
                ? Fmt("(/1X,A)", "**** The Calculated Centre is too close to the Data Array Boundaries! ****")
                : Fmt("(/1X,I6,1X,A,F8.2,1X,F8.2,1X,F8.2)", num.numor,
                      "**** The Calculated Centre is too close to the Data Array Boundaries: ", w.C1, w.C2, w.CF);
        Out(m);
        Ans(m);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Strong-peak ellipsoid.

void Write_Approximate(const Tarvo_Numor& num, Numor_Work& w) {
    // Writes the profile's intensity Ia and error sa, at the predicted angles, for a reflection
    // that gets no ellipsoid integration. A caller must end the reflection after this, or it would
    // be listed twice.
    Write_Lorentz_Intensity(num.numor, w.hp[0], w.hp[1], w.hp[2], float(w.Ia), float(w.sa), w.nup, w.gammap,
                            w.temperature, Reflection_Unit(w), config.hkl_format, w.omegap, w.chi, w.phi, w.step,
                            Std_Step, w.scale, w.flags, w.nb ? 1 : 0);
}

// The result and w.strong are read together. False means the reflection is finished; true with
// strong set means A and m are ready to integrate; true without strong hands the reflection to
// Weak_Model.
bool Strong_Ellipsoid(const Tarvo_Numor& num, Tarvo_Run_State& st, Numor_Work& w) {
    const TARVO_CONFIG_TYPE& c = config;
    w.strong = false;
    const auto s = [&](int32_t f) { return Frame_Value(num.scan, w.first + f - 1); };
    // Half-height width.
    double smax = w.S[std::size_t(w.a - 1)];
    for (int32_t f = w.a; f <= w.b; ++f) smax = std::max(smax, w.S[std::size_t(f - 1)]);
    // Half the height above the background, not above zero. The two searches close in from both
    // ends and stop where the profile rises above H, so a dip inside the peak does not shorten the
    // width.
    const double H = w.B + (smax - w.B) / 2.0;
    int32_t f1 = w.a;
    while (f1 < w.b && !(w.S[std::size_t(f1 - 1)] > H)) ++f1;
    int32_t f2 = w.b;
    while (f2 > f1 && !(w.S[std::size_t(f2 - 1)] > H)) --f2;
    const float width = std::fabs(s(f2) - s(f1));
    // Contour.
    const double level = w.Bp + c.contour_level * (w.Cmax - w.Bp);
    // Sums of the positions and of their products over the voxels above the contour give its
    // centre and spread. Each voxel counts once whatever its height. With Bp = 2, Cmax = 102 and a
    // contour_level of 0.2, voxels above 22 take part.
    int32_t n = 0;
    double m1[3] = {0, 0, 0}, m2[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    for (int32_t k = 1; k <= w.W; ++k)
        for (int32_t j = 1; j <= w.R2; ++j)
            for (int32_t i = 1; i <= w.R1; ++i) {
                if (voxel_class(i, j, k) != 0 || !(work_counts(i, j, k) > level)) continue;
                const double u[3] = {double(i), double(j), double(k)};
                ++n;
                for (int p = 0; p < 3; ++p) {
                    m1[p] += u[p];
                    for (int q = 0; q < 3; ++q) m2[p][q] += u[p] * u[q];
                }
            }
    // Fewer than 10 voxels cannot define a shape. strong is still false, so the reflection carries
    // on as a weak one.
    if (n < 10) return true;
    for (int p = 0; p < 3; ++p) {
        m1[p] /= n;
        for (int q = 0; q < 3; ++q) m2[p][q] /= n;
    }
    // m stays in window positions, as the voxel loops need it, while O1, O2 and OF are the same
    // centre in detector rows, columns and numor frames, comparable with C1, C2 and CF.
    w.m = {float(m1[0]), float(m1[1]), float(m1[2])};
    w.O1 = float(c.i_first - 1 + m1[0]);
    w.O2 = float(c.j_first - 1 + m1[1]);
    w.OF = float(w.first - 1 + m1[2]);
    w.observed = true;
    const std::string t1 = Fmt_Listing("(A,F5.2,A)", " Strong Peak..Omega Full Width at Half Height", width, " Deg");
    const std::string t2 = Fmt_Listing("(A,F5.2,A,I4,A,3F6.2)", " Observed Centre of Gravity of", c.contour_level,
                               " Contour (", n, " Points) at", w.O1, w.O2, w.OF);
    Ans(t1);
    Ans(t2);
    Debug(st, t1);
    Debug(st, t2);
    if (!(c.i_first + 2 <= w.O1 && w.O1 <= c.i_last - 2 && c.j_first + 2 <= w.O2 && w.O2 <= c.j_last - 2 &&
          w.first + 4 <= w.OF && w.OF <= w.last - 4)) {
        Set_F(w.flags, 17);
        Ans(Fmt("(1X,A/)", "*** The Observed Centre is too close to the Data Array Boundaries!"));
        Write_Flags_Line(w.flags, num.numor);
        return false;
    }
    // Shape.
    Tarvo_Mat3 K{};
    double C[3][3];
    for (int p = 0; p < 3; ++p)
        for (int q = 0; q < 3; ++q) C[p][q] = m2[p][q] - m1[p] * m1[q];
    const double tr = C[0][0] + C[1][1] + C[2][2];
    // K is trace * identity - C, the form of an inertia tensor, so its largest eigenvalue belongs
    // to the shortest axis of the peak.
    for (int p = 0; p < 3; ++p)
        for (int q = 0; q < 3; ++q) K[std::size_t(p)][std::size_t(q)] = float((p == q ? tr : 0.0) - C[p][q]);
    Vec3f l{};
    Tarvo_Mat3 R{};
    Eigen3(K, l, R);
    Vec3f ax{};
    for (std::size_t i = 0; i < 3; ++i) {
        // A uniformly filled ellipsoid has variance a^2 / 5 along an axis. The eigenvalues of K
        // are trace - c, with sum 2 * trace, so this expression comes to 5 * c: a variance of 0.8
        // gives a^2 = 4 and a semi-axis of 2 voxels.
        const double a2 = 2.5 * (double(l[0]) + l[1] + l[2]) - 5.0 * l[i];
        if (!(a2 > 0.0)) {
            Ans(Fmt("(A/A)", "  The Data Points give a Non-Ellipsoidal Shape,", "  Reflection subsequently treated as Weak."));
            Set_F(w.flags, 3);
            return true;
        }
        ax[i] = float(std::sqrt(a2));
    }
    const double V = Four_Pi / 3.0 * ax[0] * ax[1] * ax[2];
    Print_Axes(ax, R, Fmt("(A,I7,A,22X,A)", " And Volume", Field_Nint(V), " Elements.", "Frames"));
    if (V < 1.0) {
        Ans(Fmt("(1X,A)", "**** Flat Ellipsoid **** "));
        Set_F(w.flags, 4);
        Write_Approximate(num, w);
        return false;
    }
    // A is built as R * diag(1 / a^2) * R^T, so x^T A x = 1 on the surface of the ellipsoid, x
    // being counted from m.
    Tarvo_Mat3 A{};
    for (std::size_t p = 0; p < 3; ++p)
        for (std::size_t q = 0; q < 3; ++q) {
            double v = 0.0;
            for (std::size_t k = 0; k < 3; ++k) v += R[p][k] * R[q][k] / (double(ax[k]) * ax[k]);
            A[p][q] = float(v);
        }
    // The step cancels through VS, which leaves t = V / weak_volume. A fitted volume of 500 with a
    // weak_volume of 250 gives t = 2.
    const double t = w.step * V / (Std_Step * w.VS);
    if (st.hooks.print_count_map) st.hooks.print_count_map(st.debug);
    if (c.print_level == 2) {
        // This classification is for printing only. Without restoring voxel_class, and without a
        // scratch copy of the flags, its marks would carry over into the integration.
        const Tarvo_Stack<int32_t> saved = voxel_class;
        std::array<int32_t, 3> lo{}, hi{};
        const std::array<int32_t, 3> lim{w.R1, w.R2, w.W};
        Refl_Flags scratch = w.flags;
        const float big = float(c.strong_factor / t);
        Ellipsoid_Box(A, lim, w.m, std::max({1.0f, float(1.0 / t), big}), hi, lo, scratch);
        Classify_Voxels(A, w.m, {1.0f, float(1.0 / t), big}, voxel_class, hi, lo, pixel_mask, scratch);
        Ans(Fmt("(/A/A,F5.2,A)", " Modelling Volumes", " Modelling Contour (", c.contour_level,
                " Peak Height) = 1 Core Volume = 2  Peak Volume = 3  Background Etc = 0 "));
        if (st.hooks.print_frame) st.hooks.print_frame(lo, hi);
        voxel_class = saved;
    }
    // Multiplying the form by t^(2/3) divides each semi-axis by t^(1/3) and so the volume by t.
    // The ellipsoid x^T A x = 1 then has the volume weak_volume for every strong peak, with the
    // peak's own shape and orientation.
    const double t23 = std::pow(t, 2.0 / 3.0);
    for (auto& row : A)
        for (float& v : row) v = float(v * t23);
    // Share of the fitted ellipsoid that the contour voxels fill: 90 voxels in a volume of 120
    // give 0.75. A low share means scattered or hollow points, whose shape must not serve as a
    // model for other peaks.
    w.fill = n / V;
    if (double(c.fill_limit) > w.fill) {
        Ans(Fmt("(A,F5.2,A/A)", " ***Warning... Filling Fraction Only ", w.fill,
                ". Modelling Contour Non-Ellipsoidal.",
                " This Peak will not be added to the Library, but treated as Weak***"));
        Set_F(w.flags, 3);
        w.fill = 0.0;
        return true;
    }
    // The .qev line.
    w.qev.clear();
    // The angles at the observed centre are interpolated between two frames: OF = 16.25 takes 0.75
    // of frame 16 and 0.25 of frame 17.
    const int32_t kf = static_cast<int32_t>(std::floor(w.OF));
    const float tf = w.OF - float(kf);
    const auto interp = [&](const std::vector<float>& v) {
        return Frame_Value(v, kf) * (1.0f - tf) + Frame_Value(v, kf + 1) * tf;
    };
    const float cn = w.nb ? w.nu : w.chi;
    // Only scan codes 2, 18 and 4 give a line. For others qev stays empty, and
    // Integrate_Reflection takes that as nothing to write.
    if (num.scan_code == 2 || num.scan_code == 18)
        w.qev = Fmt("(9F8.2)", w.hp, w.O1, w.O2, interp(num.gamma), interp(num.scan), cn, w.phi);
    else if (num.scan_code == 4)
        w.qev = Fmt("(9F8.2)", w.hp, w.O1, w.O2, interp(num.gamma), w.omegap, cn, interp(num.scan));
    // Set last, so that the earlier returns leave strong false and no half-built form is taken for
    // a usable one.
    w.A = A;
    w.strong = true;
    return true;
}

// ---------------------------------------------------------------------------
// Weak-peak model.

bool Weak_Model(const Tarvo_Numor& num, Tarvo_Run_State& st, Numor_Work& w) {
    const TARVO_CONFIG_TYPE& c = config;
    // Cleared here because Integrate_Reflection also calls this for a reflection it had taken as
    // strong; the second integration must see a weak one.
    w.strong = false;
    w.fill = 0.0;
    // With fill_library at 1 a weak reflection ends here and nothing is written for it.
    if (c.fill_library == 1) return false;
    // A reflection that passed the profile's strong test but arrives here was demoted, which the
    // flag at position 2 records.
    if (Has_F(w.flags, 1)) Set_F(w.flags, 2);
    if (w.twin_class == 2) {
        Ans(Fmt_Listing("(A,3F6.2)", " Weak Twinned Reflection. Peak Assumed (As Above) At ...", w.C1, w.C2, w.CF));
        Write_Approximate(num, w);
        return false;
    }
    Library_Model md;
    const float t2 = num.angles[3];
    if (!Library_Model_At(st.library, t2, md)) {
        Ans(Fmt_Listing("(A,3F6.2)", " There Are No Library Models. Peak Assumed (As Above) At ...", w.C1, w.C2, w.CF));
        Write_Approximate(num, w);
        return false;
    }
    if (md.kind == 1)
        Ans(Fmt_Listing("(A,F5.2,A,I6)", " Weak Peak. Peak/Bg in Omega Profile = ", w.R, " Numor used as Model",
                        md.numor_1));
    else if (md.kind == 2)
        Ans(Fmt_Listing("(A,F5.2,A,I6)", " Weak Peak. Peak/Bg in Omega Profile = ", w.R, " Numor Used as Model",
                        md.numor_1));
    else
        Ans(Fmt_Listing("(A,F5.2,A,2I6)", " Weak Peak. Peak/Bg In Omega Profile = ", w.R, " Numors Used As Models",
                        md.numor_1, md.numor_2));
    // The counterpart of Fold_Form, which is called with the same kind of arguments when a record
    // is stored. The library form is brought to the step, coupling and distance of this numor, so
    // a change to one call has to be matched in the other.
    w.A = Unfold_Form(md.form, w.step, w.coupling, c.sample_det_dist, col_pixel_size);
    w.core_fraction = md.core_fraction;
    w.core_sigma = md.core_sigma;
    Vec3f l{};
    Tarvo_Mat3 R{};
    Eigen3(w.A, l, R);
    Vec3f ax{};
    // An eigenvalue l of the form is 1 / a^2, so 0.04 gives a semi-axis of 5. One that is not
    // positive prints as 0; these axes serve the listing and the record below, while the
    // integration uses A itself.
    for (std::size_t i = 0; i < 3; ++i) ax[i] = l[i] > 0.0f ? float(1.0 / std::sqrt(double(l[i]))) : 0.0f;
    const double V = Four_Pi / 3.0 * ax[0] * ax[1] * ax[2];
    Print_Axes(ax, R,
               Fmt("(A,I5,A,F6.3,A)", " Volume", Field_Nint(V), " Elements, Containing", w.core_fraction,
                   " Of Peak   Frames"));
    // A weak peak has no measured centre, so the predicted one is used, turned into window
    // positions: C1 = 20.5 with i_first = 3 gives 18.5.
    w.m = {w.C1 + 1.0f - float(c.i_first), w.C2 + 1.0f - float(c.j_first), w.CF + 1.0f - float(w.first)};
    if (st.ell) {
        std::string rec = " " + std::to_string(num.numor);
        for (float v : num.hkl) rec += " " + Free(v);
        for (float v : w.m) rec += " " + Free(v);
        for (float v : ax) rec += " " + Free(v);
        for (std::size_t j = 0; j < 3; ++j)
            for (std::size_t i = 0; i < 3; ++i) rec += " " + Free(R[i][j]);
        rec += " " + Free(V);
        st.ell->Write_Line(rec);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Integration.

bool Integrate_Reflection(const Tarvo_Numor& num, Tarvo_Run_State& st, Numor_Work& w) {
    const TARVO_CONFIG_TYPE& c = config;
    const float vol = c.strong_factor;
    // Limits of the core, the peak and the background shell relative to the core: a strong_factor
    // of 3 gives 1, 3 and 6.
    const Vec3f factors{1.0f, vol, 2.0f * vol};
    if (st.hooks.write_ellipses) {
        const Vec3f centre = w.observed ? Vec3f{w.O2, w.O1, w.OF} : Vec3f{w.C2, w.C1, w.CF};
        st.hooks.write_ellipses(num.numor, w.hp, w.A, centre, factors);
    }
    const std::array<int32_t, 3> lim{w.R1, w.R2, w.W};
    std::array<int32_t, 3> lo{}, hi{};
    // The box is drawn for the largest of the three limits. The sums below visit nothing outside
    // it, so a box for the peak alone would cut off background voxels.
    Ellipsoid_Box(w.A, lim, w.m, factors[2], hi, lo, w.flags);
    Classify_Voxels(w.A, w.m, factors, voxel_class, hi, lo, pixel_mask, w.flags);
    if (c.print_level == 1) {
        Ans(Fmt("(/A/A)", " Integration Volumes.", " Core Volume = 1 Peak Volume = 2  Background Volume = 3   Etc = 0 "));
        if (st.hooks.print_frame) st.hooks.print_frame(lo, hi);
    }
    // Background over the box's rectangle.
    for (int32_t i = lo[0]; i <= hi[0]; ++i)
        for (int32_t j = lo[1]; j <= hi[1]; ++j) {
            // The profile's background per pixel is put in first, so every pixel of the box holds
            // a value before Background_Ellipsoid works on the two arrays.
            pixel_background(i, j) = float(w.Bp);
            pixel_background_sigma(i, j) = float(w.sBp);
        }
    Background_Ellipsoid(lo, hi, voxel_class, pixel_background, pixel_background_sigma, w.flags);
    double mean_bg = 0.0;
    int32_t npix = 0;
    for (int32_t i = lo[0]; i <= hi[0]; ++i)
        for (int32_t j = lo[1]; j <= hi[1]; ++j) {
            mean_bg += pixel_background(i, j);
            ++npix;
        }
    mean_bg = npix > 0 ? mean_bg / npix : 0.0;
    // Sums.
    // Per frame of the box, frame f (window position) at index f - 1.
    const std::size_t nf = std::size_t(std::max(hi[2], 0));
    std::vector<float> P0(nf, 0.0f), P1(nf, 0.0f), P2(nf, 0.0f);
    double Score = 0.0, Speak = 0.0, bcore = 0.0, bpeak = 0.0, vcore = 0.0, vpeak = 0.0;
    int64_t Ncore = 0, Npeak = 0;
    for (int32_t i = lo[0]; i <= hi[0]; ++i)
        for (int32_t j = lo[1]; j <= hi[1]; ++j) {
            const double bg = pixel_background(i, j), sbg = pixel_background_sigma(i, j);
            int32_t nc = 0, np = 0;
            for (int32_t k = lo[2]; k <= hi[2]; ++k) {
                const int32_t cls = voxel_class(i, j, k);
                // Class 4 voxels lie nearer to a neighbour or the twin and enter none of the sums,
                // not even P0, which takes all the other voxels of the box.
                if (cls == 4) continue;
                const double x = work_counts(i, j, k);
                const std::size_t f = std::size_t(k - 1);
                P0[f] += float(x - bg);
                if (cls == 1 || cls == 2) {
                    P2[f] += float(x - bg);
                    P1[f] += float(x + sbg * sbg);
                }
                if (cls == 1) {
                    ++nc;
                    Score += x;
                } else if (cls == 2) {
                    ++np;
                    Speak += x;
                }
            }
            Ncore += nc;
            Npeak += np;
            bcore += nc * bg;
            bpeak += (nc + np) * bg;
            // The background error of a pixel is shared by all its frames, so it adds up linearly
            // before squaring: 4 core voxels with sbg = 0.5 contribute (4 * 0.5)^2 = 4, not 4 *
            // 0.25 = 1. bpeak and vpeak cover core and shell together, as the peak intensity does.
            vcore += (nc * sbg) * (nc * sbg);
            vpeak += ((nc + np) * sbg) * ((nc + np) * sbg);
        }
    for (float& p : P1) p = std::sqrt(std::max(0.0f, p));
    if (c.print_level == 3 && st.hooks.print_omega_scan) st.hooks.print_omega_scan(P2, P1, P0, hi, lo);
    // With the flag at position 5 set, the single mean background of the box and the profile's
    // error sBp replace the pixel-by-pixel values, here and in the strong branch below.
    const bool f5 = Has_F(w.flags, 5);
    double Ic, Vc;
    if (!f5) {
        Ic = Score - bcore;
        Vc = Score + vcore;
    } else {
        Ic = Score - Ncore * mean_bg;
        Vc = Score + (Ncore * w.sBp) * (Ncore * w.sBp);
    }
    const bool strong = w.strong && w.fill > double(c.fill_limit);
    // lo and hi are not read again in this call, so the box matters here only for what it leaves
    // in w.flags, taken at the peak limit for a strong reflection and at the core for a weak one.
    Ellipsoid_Box(w.A, lim, w.m, strong ? vol : 1.0f, hi, lo, w.flags);
    if (!strong) {
        const double F = w.core_fraction, sF = w.core_sigma;
        if (!(F > 0.0)) {
            Ans(" **** The Library Model has no Core Fraction. Peak Assumed (As Above)");
            Write_Approximate(num, w);
            return false;
        }
        // Only the core is summed for a weak peak, and the model's core fraction scales it up: a
        // core of 60 with F = 0.6 gives 100. With Vc = 144 and sF = 0.03 the error is sqrt(3^2 +
        // 144) / 0.6, about 20.6.
        const double I = Ic / F;
        const double s = std::sqrt((Ic * sF / F) * (Ic * sF / F) + Vc) / F;
        Ans(Fmt_Listing("(A,I7,A,I4,A,F6.2,A,3F6.2)", " Intensity=", Field_Nint(I), "(", Field_Nint(s),
                ") With Mean Background", mean_bg, " Assumed Centre", w.C1, w.C2, w.CF));
        Write_Lorentz_Intensity(num.numor, w.hp[0], w.hp[1], w.hp[2], float(I), float(s), w.nup, w.gammap,
                                w.temperature, Reflection_Unit(w), c.hkl_format, w.omegap, w.chi, w.phi, w.step,
                                Std_Step, w.scale, w.flags, w.nb ? 1 : 0);
    } else {
        double I, V;
        if (!f5) {
            I = Score + Speak - bpeak;
            V = Score + Speak + vpeak;
        } else {
            I = Score + Speak - (Ncore + Npeak) * mean_bg;
            V = Score + Speak + ((Ncore + Npeak) * w.sBp) * ((Ncore + Npeak) * w.sBp);
        }
        const double s = std::sqrt(std::max(0.0, V));
        // The .qev line of a strong reflection is written before anything
        // can send it elsewhere: a reflection the two-thirds rule relegates,
        // or one of no intensity, is still an observation of its position.
        if (!w.qev.empty())
            if (Tarvo_File* q = Output_File(".qev")) q->Write_Line(Fmt("(A80)", w.qev));
        // TarvoLegacy: an approximate intensity above 1.5 times the
        // integrated one sends the reflection down the weak path.
        if (Tarvo_Legacy_Build() && !Has_F(w.flags, 2) && std::fabs(w.Ia) > 1.5 * std::fabs(I)) {
            Ans(Fmt_Listing("(A,I7,A,I4,A)", "  Ellipsoid-Integrated Intensity =", Field_Nint(I), "(",
                            Field_Nint(s), ") < 2/3 Approximate Intensity"));
            Ans("  Reflection Subsequently Treated As Weak.");
            Set_F(w.flags, 2);
            if (!Weak_Model(num, st, w)) return false;
            return Integrate_Reflection(num, st, w);
        }
        if (I == 0.0) {
            Out(" Peak = 0.0");
            return false;
        }
        const double F = Ic / I;
        const double sF = std::sqrt(((1.0 - F) / I) * ((1.0 - F) / I) * Score + (F / I) * (F / I) * Speak);
        w.core_fraction = float(F);
        w.core_sigma = float(sF);
        const std::string t = Fmt_Listing("(A,I7,A,I4,A,F6.2/A,F6.3,A,I2,A)", " Integrated Intensity ",
                                          Field_Nint(I), "(", Field_Nint(s), ") Mean Background", mean_bg,
                                          " \"Standard\" Core Contains ", F, "(", Field_Nint(100.0 * sF),
                                          ") Of Peak Intensity");
        Ans(t);
        Debug(st, t);
        // Observed minus predicted centre as angles in radians: pixels times pixel size over
        // distance, and frames times step. A dN of 2 rows of size 1.5 at a distance of 300 is
        // 0.01, or 0.57 degrees; centre_limit is compared in degrees.
        const double dG = -(w.O2 - w.C2) * col_pixel_size / (Tarvo_Cosd(w.nup) * c.sample_det_dist);
        const double dW = (w.OF - w.CF) * (Pi / 180.0) * w.step;
        const double dN = (w.O1 - w.C1) * row_pixel_size / c.sample_det_dist;
        if (double(c.centre_limit) < std::sqrt(dG * dG + dW * dW + dN * dN) * To_Deg) Set_F(w.flags, 6);
        Write_Lorentz_Intensity(num.numor, w.hp[0], w.hp[1], w.hp[2], float(I), float(s), w.nup, w.gammap,
                                w.temperature, Reflection_Unit(w), c.hkl_format, w.omegap, w.chi, w.phi, w.step,
                                Std_Step, w.scale, w.flags, w.nb ? 1 : 0);
        // Only reflections integrated as strong reach this, since a weak one sits at its predicted
        // centre and would say nothing about the UB matrix or the offsets.
        Accumulate_Refinement(st.sums, {dG, dW, dN}, w.hp, w.D);
        st.sums.last_numor = num.numor;
        st.sums.normal_beam = w.nb ? 1 : 0;
    }
    // The .fly lines.
    if (Tarvo_File* fly = Output_File(".fly")) {
        const float O1 = w.observed ? w.O1 : 0.0f, O2 = w.observed ? w.O2 : 0.0f, OF = w.observed ? w.OF : 0.0f;
        fly->Write_Line(Numor_Field7(float(num.numor)) +
                        Fmt("(6F6.2,I4)", w.C1, w.C2, w.CF, O1, O2, OF, c.n_neighbours));
        std::vector<float> v;
        // The line holds 15 numbers: four neighbours and the twin. A missing fourth neighbour is
        // written as zeros to keep the columns in place, and a fifth or sixth is not written.
        for (int k = 0; k < 4; ++k)
            for (int i = 0; i < 3; ++i)
                v.push_back(k < w.n_vectors ? w.displacements[std::size_t(k)][std::size_t(i)] : 0.0f);
        for (int i = 0; i < 3; ++i) v.push_back(w.twin_disp[std::size_t(i)]);
        fly->Write_Line(Fmt("(15F6.1)", v));
    }
    if (!strong) return true;
    // Library.
    const bool full = st.library.count >= Library_Rows;
    if (full) Ans(" ****Warning...The Library Now Contains 1000 Peaks And Has Been Frozen! ****");
    // The shape of a peak that overlaps its twin is not its own, so it is kept out of the library,
    // as every peak is when fill_library is 0.
    if (w.twin_class == 2 || c.fill_library == 0) return true;
    Library_Record r{};
    r[0] = float(num.numor);
    r[1] = num.angles[3];
    r[2] = num.angles[0];
    r[3] = w.nb ? w.nu : num.angles[1];
    const std::array<float, 6> B = Fold_Form(w.A, w.step, w.coupling, c.sample_det_dist, col_pixel_size);
    for (int k = 0; k < 6; ++k) r[std::size_t(4 + k)] = B[std::size_t(k)];
    r[10] = w.core_fraction;
    r[11] = w.VS;
    r[12] = w.core_sigma;
    // kept also when the library is full: another run's library, into which
    // the commit takes it, may place it otherwise
    st.learnt.push_back(r);
    if (!full) Place_Library_Entry(st.library, r);
    return true;
}

// The four steps share w and must run in this order: geometry fills the window and the marks, the
// profile normalises it and sets the strong flag, then one of the two models supplies A and m for
// the integration. False means the numor was not used; the integration's own result does not
// change the answer.
bool Process_Numor(const Tarvo_Numor& num, Tarvo_Run_State& st, Numor_Work& w) {
    if (!Numor_Geometry(num, st, w)) return false;
    if (!Omega_Profile(num, st, w)) return false;
    // classified: the numor is used, whatever becomes of its reflection
    if (Has_F(w.flags, 1) && !Strong_Ellipsoid(num, st, w)) return true;
    if (!w.strong && !Weak_Model(num, st, w)) return true;
    Integrate_Reflection(num, st, w);
    return true;
}

// ---------------------------------------------------------------------------
// Refinement.

void Accumulate_Refinement(Refinement_Sums& s, const std::array<double, 3>& d, const Vec3f& hp,
                           const std::array<std::array<double, 3>, 3>& D) {
    // Adds one reflection to the normal equations of 12 unknowns: nine matrix elements, element
    // (a, b) at 3 * a + b, and three offsets at 9 to 11. The model is d[k] = sum of D[k][a] *
    // X[a][b] * hp[b], plus offset k.
    for (std::size_t a = 0; a < 3; ++a)
        for (std::size_t a2 = a; a2 < 3; ++a2) {
            const double dd = D[0][a] * D[0][a2] + D[1][a] * D[1][a2] + D[2][a] * D[2][a2];
            for (std::size_t b = 0; b < 3; ++b)
                for (std::size_t b2 = 0; b2 < 3; ++b2) {
                    // Element (1, 2) has index 5. Only the upper triangle of G is filled, so a
                    // reader must order its indices as Write_Refinement does.
                    const std::size_t p = 3 * a + b, q = 3 * a2 + b2;
                    if (p <= q) s.G[p][q] += dd * hp[b] * hp[b2];
                }
        }
    for (std::size_t a = 0; a < 3; ++a)
        for (std::size_t b = 0; b < 3; ++b)
            for (std::size_t k = 0; k < 3; ++k) s.G[3 * a + b][9 + k] += D[k][a] * hp[b];
    for (std::size_t k = 0; k < 3; ++k) s.G[9 + k][9 + k] += 1.0;
    for (std::size_t a = 0; a < 3; ++a)
        for (std::size_t b = 0; b < 3; ++b)
            s.r[3 * a + b] += hp[b] * (D[0][a] * d[0] + D[1][a] * d[1] + D[2][a] * d[2]);
    for (std::size_t k = 0; k < 3; ++k) s.r[9 + k] += d[k];
    s.Q += d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    ++s.w;
}

bool Write_Refinement(const Refinement_Sums& s) {
    Normal_Matrix A{};
    Normal_Vector b{}, x{};
    for (std::size_t i = 0; i < 12; ++i) {
        b[i] = float(s.r[i]);
        // Mirrors the upper triangle into a full matrix. The sums stay in double in s and are
        // narrowed only in this copy, so rounding does not build up over the run.
        for (std::size_t j = 0; j < 12; ++j) A[i][j] = float(s.G[std::min(i, j)][std::max(i, j)]);
    }
    return Write_UB_Offsets(A, b, x, s.normal_beam);
}

void Nudged_Refinement(Refinement_Sums& s) {
    const int32_t ref = config.nudge_ub_every;
    // Takes over when nudge_ub_every is not negative; End_Refinement handles the negative case.
    // More than 12 reflections are needed whatever the setting: 20 refines once 20 are in, while 5
    // still waits for 13.
    if (ref < 0 || s.w <= std::max(ref - 1, 12)) return;
    // After a failed solution Q and w are left alone, so the next call tries again with what has
    // been gathered by then.
    if (!Write_Refinement(s)) return;
    if (Tarvo_File* u = Output_File(".ubm")) {
        u->Write_Line(Fmt("(F10.4,T65,A)", To_Deg * std::sqrt(s.Q / s.w), "! Quality factor: To_Deg*Sqrt(Sumsq/Iub)"));
        u->Write_Line(Fmt("(/1X,I6,T65,A/)", s.last_numor, "! Numor of Last Strong Peak"));
    }
    // Only the quality sum and the count start again. G and r keep growing, so a later solution
    // rests on all strong reflections so far, while its quality factor covers those since the last
    // one.
    s.Q = 0.0;
    s.w = 0;
}

void End_Refinement(Refinement_Sums& s) {
    if (config.nudge_ub_every >= 0) return;
    Tarvo_File* u = Output_File(".ubm");
    // More than 12 reflections also keeps the division Q / w below away from zero. With fewer, the
    // .ubm file gets a warning in place of a matrix.
    if (s.w > 12) {
        if (!Write_Refinement(s)) return;
        if (u) {
            u->Write_Line(Fmt("(F10.4,T65,A)", To_Deg * std::sqrt(s.Q / s.w), "!  Quality factor: To_Deg*Sqrt(Sumsq/Iub)"));
            u->Write_Line(Fmt("(/T65,A/)", "!  All numors have been used for UB-refinement"));
        }
        return;
    }
    if (u) {
        u->Write_Line(Fmt("(A,I2,A)", " *****  WARNING: the number of strong reflections is ", s.w,
                          ", which is less than 12 !"));
        u->Write_Line(" *****  NO REFINEMENT of the UB-matrix and offsets is possible!");
    }
}

}  // namespace vtlo
