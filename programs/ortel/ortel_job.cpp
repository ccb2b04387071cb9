// Ortel: the job reader (contract in ortel_job.h).
#include "programs/ortel/ortel_job.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "foundation/vtlo_strings.h"
#include "programs/ortel/ortel_geometry.h"
#include "runtime/vtlo_format.h"
#include "runtime/vtlo_platform.h"
#include "runtime/vtlo_readback.h"

namespace vtlo {

namespace {

// Reads an Ortel job from its text lines into the shared Ortel_Job, then picks the two reflections
// that orient the crystal. Read_Job drives a Job_Reader through title, options, detector,
// wavelength, zeros, cell and reflections in that order, because the geometry found in the title
// decides how many numbers later lines hold and what they mean. Numeric lines go through
// Read_Free_Numbers, which reads from the job or from a separate reflection file according to the
// channel. Bad data sets the reject flag and ends the reading, while a few failures throw
// Ortel_Stop instead. The two Orienting_Vectors routines work on the stored pair and observations,
// so they need a completed search.
const char* const Number_Chars = " 0123456789.+-";

// The blank counts as a number character, so a whole line or a padded column field can be tested
// one character at a time. Exponent letters do not count, so 1e5 is refused.
bool Is_Number_Char(char c) {
    for (const char* p = Number_Chars; *p; ++p)
        if (*p == c) return true;
    return false;
}

bool Is_Digit(char c) { return c >= '0' && c <= '9'; }

// [+-]?(digits[.digits] | digits. | .digits)
bool Parse_Word(const std::string& w, float& value) {
    // The grammar is checked by hand before strtod runs, since strtod alone would also take
    // exponents, hexadecimal, inf and nan. At least one digit is needed on either side of the
    // point: "5." and ".5" pass, "." and "1-2" do not.
    std::size_t i = 0, n = w.size();
    if (i < n && (w[i] == '+' || w[i] == '-')) ++i;
    std::size_t d1 = 0, d2 = 0;
    while (i < n && Is_Digit(w[i])) ++i, ++d1;
    bool point = false;
    if (i < n && w[i] == '.') {
        point = true;
        ++i;
        while (i < n && Is_Digit(w[i])) ++i, ++d2;
    }
    if (i != n || (d1 == 0 && d2 == 0)) return false;
    (void)point;
    double v = std::strtod(w.c_str(), nullptr);
    float f = static_cast<float>(v);
    // A word such as 1 followed by forty zeros is well formed but does not fit a float. It is
    // refused here, and value keeps what it held before.
    if (!std::isfinite(f)) return false;
    value = f;
    return true;
}

// Channel 3 is the separate reflection file; every other number reads on in the job file. That is
// how ReflectionStream 2 takes the reflections from the job itself.
Ortel_Input& Input_Of(Ortel_Job& s, int32_t channel) { return channel == 3 ? s.ch.reflections : s.ch.job; }

// Leaves by exception, so callers need no return path after it and the reject flag is not touched.
[[noreturn]] void End_Of_File(Ortel_Job& s, const std::string& name) {
    Ortel_Put(s, 6, " !!! End of file reading " + name + " !!!");
    throw Ortel_Stop{1};
}

// One known instrument: the text sought in the title, its geometry number (1 to 8), how many zero
// parameters that geometry has, and the pixel size that divides the detector distance and the
// third zero offset.
struct Instrument_Entry {
    const char* code;
    int32_t geometry;
    int32_t zeros;
    float pixel;
};

// Title takes the first entry whose code occurs in the lower-cased title, so codes must be lower
// case. Shorter codes are padded to six characters, and the blank is part of the match.
const Instrument_Entry Instruments[10] = {
    {"k5-4c ", 1, 5, 2.0f},  {"k12-4c", 1, 5, 1.5f}, {"k5-nb ", 2, 3, 2.0f}, {"k12-nb", 2, 3, 1.5f},
    {"k17-4c", 3, 3, 1.0f},  {"k17-nb", 4, 3, 1.0f}, {"k21-4c", 5, 5, 1.0f}, {"k21-nb", 6, 5, 1.0f},
    {"k21-vd", 7, 5, 1.0f},  {"k6-zd ", 8, 3, 1.0f}};

// These three tables run in parallel and are indexed by geometry number minus 1, so an entry added
// or moved in one must be added or moved in all of them.
const char* const Geometry_Codes[8] = {"f2d-4c", "f2d-nb", "p0d-4c", "p0d-nb", "c2d-4c", "c2d-nb", "c2v-4c", "p0d-zd"};
const int32_t Geometry_Zeros[8] = {5, 3, 3, 3, 5, 5, 5, 3};
const char* const Geometry_Titles[8] = {
    "Flat 2D Detector + Four Circle Geometry", "Flat 2D Detector + Normal Beam Geometry",
    "Point   Detector + Four Circle Geometry", "Point   Detector + Normal Beam Geometry",
    "Cyl. 2D Detector + Four Circle Geometry", "Cyl. 2D Detector + Normal Beam Geometry",
    "Vert.2D Detector + Four Circle Geometry", "Point Detector+ zd Normal Beam Geometry"};

// True for the geometries with a two-dimensional detector. They alone have a detector line in the
// job and get an entry in NormalBeamAngles for each reflection.
bool Is_Area(int32_t g) { return g == 1 || g == 2 || g == 5 || g == 6 || g == 7; }

}  // namespace

// ---------------------------------------------------------------------------

std::string Lower_Case_Copy(const std::string& text) { return Lower_Case(text); }

// Swaps what follows the last dot: "run.job" with "hkl" gives "run.hkl". With no dot the result is
// the extension alone.
std::string Ortel_Sibling_Name(const std::string& job_file, const std::string& ext) {
    std::size_t dot = job_file.rfind('.');
    if (dot == std::string::npos) return ext;
    return job_file.substr(0, dot + 1) + ext;
}

// Converting a NaN or an out-of-range float to an integer is undefined in C++, so those are caught
// first: NaN gives 0 and large values saturate. 2147483520 is the largest float below 2^31. Other
// values are cut towards zero, so 2.9 gives 2 and -2.9 gives -2.
int32_t Ortel_Trunc(float v) {
    if (!(v == v)) return 0;
    if (v >= 2147483520.0f) return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

bool Ortel_Cell_Valid(const std::array<float, 6>& cell) {
    // Written as a negated comparison so that a NaN length fails as well as a zero or negative
    // one.
    for (int i = 0; i < 3; ++i)
        if (!(cell[i] > 0.0f)) return false;
    float cs[3];
    for (int i = 0; i < 3; ++i) {
        float a = cell[3 + i];
        // The same tolerance as in Set_Reciprocal_Cell: an angle within 1e-4 degree of 90 has
        // cosine exactly 0, so both routines see the same cell.
        cs[i] = std::fabs(a - 90.0f) < 1.0e-4f ? 0.0f : std::cos(a / Ortel_Rad);
        if (!std::isfinite(cs[i])) return false;
    }
    // The square of the cell volume for unit edges; it is positive only when the three angles can
    // close a solid cell. Angles 90, 90, 120 give 1 - 0.25 = 0.75 and pass, while 60, 60, 150 give
    // about -0.68 and fail.
    float rad = 1.0f + 2.0f * cs[0] * cs[1] * cs[2] - cs[0] * cs[0] - cs[1] * cs[1] - cs[2] * cs[2];
    return rad > 0.0f;
}

namespace {

// A number line as the reader reads it: cut before its first "!", "#" and
// "//", tabs as blanks, without its surrounding blanks.
std::string Number_Line_Text(std::string line) {
    for (char& c : line)
        if (c == '\t') c = ' ';
    // Each mark cuts what the earlier cuts left, so the text ends at whichever mark stands first
    // in the line, whatever the order of this list.
    for (const char* mark : {"!", "#", "//"}) {
        std::size_t p = line.find(mark);
        if (p != std::string::npos) line.resize(p);
    }
    return std::string(Trim_Both(line));
}

}  // namespace

// Reads one line of blank-separated numbers. status is 0 on success, -1 at the end of the input or
// on a line left empty, and otherwise the 1-based position of the error. The first expected values
// are zeroed so that omitted trailing numbers read as 0. count is the number of words on the line,
// which may be more than expected or more than the 15 that can be stored.
void Read_Free_Numbers(Ortel_Job& s, int32_t channel, int32_t expected, std::array<float, 15>& values,
                       int32_t& count, int32_t& status) {
    count = 0;
    Ortel_Input& in = Input_Of(s, channel);
    if (in.next >= in.lines.size()) {
        status = -1;
        return;
    }
    const std::string text = Number_Line_Text(in.lines[in.next++]);
    // A line holding nothing but a comment is empty here too, so it ends a reflection list just as
    // a blank line does. The line has been consumed, and values keeps its earlier contents.
    if (text.empty()) {
        status = -1;
        return;
    }
    for (int32_t i = 0; i < expected && i < 15; ++i) values[static_cast<std::size_t>(i)] = 0.0f;
    count = 1;
    // Counts each step from a non-blank to a blank. The text is trimmed, so words are one more
    // than gaps: "1 2  3" has two gaps and gives 3.
    for (std::size_t i = 1; i < text.size(); ++i)
        if (text[i] == ' ' && text[i - 1] != ' ') ++count;
    int32_t p = 0;
    // Runs to the end without stopping, so p marks the last invalid character, not the first. In
    // "1 2 x 4" the x has index 4 and p becomes 5.
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!Is_Number_Char(text[i])) p = static_cast<int32_t>(i + 1);
    if (p == 0) {
        std::size_t i = 0;
        int32_t stored = 0;
        while (i < text.size()) {
            while (i < text.size() && text[i] == ' ') ++i;
            if (i >= text.size()) break;
            std::size_t j = i;
            while (j < text.size() && text[j] != ' ') ++j;
            float v = 0.0f;
            if (!Parse_Word(text.substr(i, j - i), v)) {
                // The characters are all legal here but the word is not a number, as in "1-2". No
                // single character is to blame, so the arrow goes under the end of the line; p
                // also serves as the failure flag tested below.
                p = static_cast<int32_t>(text.size());
                break;
            }
            if (stored < 15) values[static_cast<std::size_t>(stored++)] = v;
            i = j;
        }
        if (p == 0) {
            status = 0;
            return;
        }
    }
    status = p;
    const std::string lines[3] = {" @@@ ERROR @@@ Invalid character at up-arrow position on the following line :",
                                  " " + text, " " + std::string(static_cast<std::size_t>(p - 1), ' ') + "^"};
    for (const auto& l : lines) Ortel_Put(s, s.ch.EchoStream, l);
    for (const auto& l : lines) Ortel_Put(s, s.ch.ListingStream, l);
}

// ---------------------------------------------------------------------------

void Read_Hkl_File(Ortel_Job& s, int32_t& status) {
    status = 0;
    Ortel_Input& job = s.ch.job;
    if (job.next >= job.lines.size()) End_Of_File(s, s.job_file);
    std::string line = job.lines[job.next++];
    std::string name;
    std::string trimmed(Trim_Right(line));
    if (trimmed.empty()) {
        name = Ortel_Sibling_Name(s.job_file, "hkl");
    } else {
        // Only the first ten columns decide between a file name and a reflection. A shorter line
        // is padded with blanks, which count as number characters, so "1 0 0" is still numeric,
        // while "data.hkl" is a name because of its letters.
        std::string head = line.substr(0, 10);
        head.resize(10, ' ');
        bool numeric = true;
        for (char c : head)
            if (!Is_Number_Char(c)) numeric = false;
        if (numeric) {
            Ortel_Put_Both(s, " Reflections from file : " + std::string(Trim_Right(s.job_file)));
            s.ch.ReflectionStream = 2;
            // The line just examined is itself the first reflection, so it is put back for
            // Read_Free_Numbers to read again.
            --job.next;
            return;
        }
        name = trimmed;
    }
    if (const std::string problem = Input_File_Problem(name); !problem.empty()) {
        Ortel_Put_Both(s, " ### ERROR ### : data file " + name + " " + problem);
        status = 3;
        return;
    }
    s.ch.ReflectionStream = 3;
    Ortel_Input& r = s.ch.reflections;
    // Resetting the whole input also puts next back to 0, so reading starts at the first line of
    // the new file.
    r = Ortel_Input{};
    r.name = name;
    if (Read_Text_Lines(name, r.lines)) {
        r.open = true;
        Ortel_Put_Both(s, " Reflections from file : " + name);
    } else {
        Ortel_Put_Both(s, "### ERROR ### data file \"" + name + "\" Open failure");
        status = 3;
    }
}

// ---------------------------------------------------------------------------

void Search_Orienting_Pair(Ortel_Job& s, const std::vector<float>& third, int32_t n, float anmi_deg,
                           std::array<int32_t, 2>& pair, float& angle, int32_t& chan_status) {
    // The channel has to be saved before chan_status is reused for the result.
    const int32_t out = chan_status;
    const bool first = pair[0] != 0;
    Ortel_Mat3 b{};
    // Works on a local matrix built from the reciprocal cell, so Set_Reciprocal_Cell must have
    // run; the BMatrix in the job state is left alone.
    Set_B_Matrix(s, b);
    Ortel_Put(s, out, Fmt("(A,3F10.4,A)", "        / ", b[0][0], b[0][1], b[0][2], " \\"));
    Ortel_Put(s, out, Fmt("(A,3F10.4,A)", " MAT.B=|  ", b[1][0], b[1][1], b[1][2], "  |"));
    Ortel_Put(s, out, Fmt("(A,3F10.4,A)", "        \\ ", b[2][0], b[2][1], b[2][2], " /"));
    Ortel_Put(s, out,
              "     I  H1 OU 2               V                /V/              V3                /V3/      PHI0     IC(I)");
    Ortel_Put(s, out, " " + std::string(110, '-'));
    chan_status = 0;
    float best = 0.0f, largest = 0.0f;
    int32_t accepted = 0;
    angle = 0.0f;
    if (n < 2) {
        chan_status = 1;
        return;
    }
    const float anmi = anmi_deg / Ortel_Rad;
    const float quarter = Ortel_Pi / 4.0f;
    const bool point4c = s.job.GeometryCode == 3;
    std::array<int32_t, 2> chosen{};
    for (int32_t i = 1; i < n; ++i) {
        const Ortel_Vec3& hi = s.refl.HKL[static_cast<std::size_t>(i - 1)];
        Ortel_Vec3 vi = Ortel_Mul(b, hi);
        float li = Ortel_Norm(vi);
        Ortel_Put(s, out, "\n\n" + Fmt_Listing("(I4,1X,3F4.0,2X,3F8.4,2X,F8.4)", i, hi, vi, li));
        for (int32_t k = i + 1; k <= n; ++k) {
            const Ortel_Vec3& hk = s.refl.HKL[static_cast<std::size_t>(k - 1)];
            Ortel_Vec3 vk = Ortel_Mul(b, hk);
            Ortel_Vec3 v3 = Ortel_Cross(vi, vk);
            float lk = Ortel_Norm(vk);
            float l3 = Ortel_Norm(v3);
            // Drops pairs with a vector of nearly zero length before the division below.
            if (!(li * lk > 1.0e-5f)) continue;
            // Rounding can lift the quotient just above 1 for perpendicular vectors, and asin
            // would then give a NaN. As asin ends at 90 degrees, vectors 150 degrees apart count
            // as 30, which is right here because opposite directions fix an orientation no better
            // than parallel ones.
            float sn = std::fmin(l3 / (li * lk), 1.0f);
            float a = std::asin(sn);
            // Recorded before the ANMI test, so that after a failed search the caller can tell
            // whether the angles were too small or something else ruled the pairs out.
            if (a > largest) largest = a;
            if (a < anmi) continue;
            Ortel_Put(s, out,
                      Fmt_Listing("(I4,1X,3F4.0,2X,3F8.4,2X,F8.4,2X,3F8.4,2X,F8.4,2X,F9.4)", k, hk, vk, lk, v3, l3, a * Ortel_Rad));
            // Normal-beam and area geometries need at least one of the two reflections within 45
            // degrees of the horizontal plane. For geometry 3 the third angle is chi, not an
            // elevation, so the test does not apply.
            bool nu_ok = point4c || std::fabs(third[static_cast<std::size_t>(i - 1)]) <= quarter ||
                         std::fabs(third[static_cast<std::size_t>(k - 1)]) <= quarter;
            // Compares |v1 x v2|, which grows with the vector lengths as well as the sine of the
            // angle. Lengths 0.4 and 0.5 at 45 degrees give 0.141 and beat 0.2 and 0.3 at 90
            // degrees, which give 0.06. With >= a tie goes to the later pair.
            if (nu_ok && l3 >= best) {
                best = l3;
                chosen = {i, k};
                angle = a;
                Ortel_Put(s, out, Fmt("('+',T105,I5)", k));
                ++accepted;
                if (first) {
                    pair = chosen;
                    chan_status = 0;
                    return;
                }
            }
        }
    }
    if (accepted > 0) {
        pair = chosen;
        chan_status = 0;
    } else {
        chan_status = 1;
        angle = largest;
    }
}

// Gives the phi-axis scattering vectors of the two orienting reflections, packed as u[0..2] and
// u[3..5]. It turns each detector position into angles, forms the lab vector and undoes the sample
// rotations from the outside in. OrientingPair and WorkingZeros must already be set.
void Orienting_Vectors_Area(Ortel_Job& s, std::array<float, 6>& u) {
    const int32_t g = s.job.GeometryCode;
    const float lam = s.job.Wavelength;
    float cchi = 0.0f, cphi = 0.0f, schi = 0.0f, sphi = 0.0f;
    for (int j = 0; j < 2; ++j) {
        const int32_t idx = s.refl.OrientingPair[static_cast<std::size_t>(j)];
        const auto& obs = s.refl.OBS[static_cast<std::size_t>(idx - 1)];
        const auto& set = s.refl.SettingAngles[static_cast<std::size_t>(idx - 1)];
        float gamma = 0, omega = 0, nu = 0, theta = 0;
        if (g == 2 || g == 6)
            Detector_Angles_NB(s, obs[0], obs[1], obs[2], set[0], set[1], gamma, omega, nu, theta);
        else
            Detector_Angles_4C(s, obs[0], obs[1], obs[2], set[0], gamma, omega, nu, theta);
        // The diffracted direction minus the incident beam along y, in units of 1/lambda. With
        // gamma 90 degrees and nu 0 it is (1, -1, 0); at omega 0 and wavelength 1.5 a normal-beam
        // job stores (0.667, -0.667, 0).
        Ortel_Vec3 q = {std::sin(gamma) * std::cos(nu), std::cos(gamma) * std::cos(nu) - 1.0f, std::sin(nu)};
        Ortel_Vec3 w = Ortel_Mul_T(Ortel_Phi(omega), q);
        // In normal-beam geometry omega is the only sample rotation, so w is already in the
        // phi-axis frame and the chi and phi terms stay 0 in the printout.
        if (g == 2 || g == 6) {
        } else {
            float chi = set[1] - s.det.WorkingZeros[4];
            // A rotation matrix has its transpose as inverse. The lab vector is Omega X Phi times
            // the phi-axis vector, so omega is removed first, then chi, then phi; another order
            // gives another vector.
            w = Ortel_Mul_T(Ortel_Phi(set[2]), Ortel_Mul_T(Ortel_Chi(chi), w));
            cchi = std::cos(chi);
            schi = std::sin(chi);
            cphi = std::cos(set[2]);
            sphi = std::sin(set[2]);
        }
        for (int i = 0; i < 3; ++i) u[static_cast<std::size_t>(3 * j + i)] = w[static_cast<std::size_t>(i)] / lam;
        const int32_t d = s.ch.DetailStream;
        Ortel_Put(s, d, Fmt("(A,I3,6F10.5,3X,4F10.5)", " K,VAL*,ANGNB :", idx, obs[0], obs[1], obs[2], set[0], set[1],
                            set[2], gamma, omega, nu, theta));
        Ortel_Put(s, d, Fmt("(A,5F10.5,3X,5F10.5)", " VA,VB        :", std::cos(gamma), std::cos(omega), std::cos(nu),
                            cchi, cphi, std::sin(gamma), std::sin(omega), std::sin(nu), schi, sphi));
        Ortel_Put(s, d, Fmt("(A,3F10.5)", " VAB          :", u[3 * j], u[3 * j + 1], u[3 * j + 2]));
    }
}

// The point-detector counterpart, with the result packed the same way. Lengths differ by geometry:
// unit vectors for geometry 3, and vectors in units of 1/lambda otherwise. Set_UB_From_Pair builds
// normalised triads, so only the directions count there. WorkingZeros must be set by the caller,
// since Read_Job fills them only for area detectors, and geometry 3 also needs BMatrix.
void Orienting_Vectors_Point(Ortel_Job& s, std::array<float, 6>& u) {
    const int32_t g = s.job.GeometryCode;
    const auto& wz = s.det.WorkingZeros;
    for (int j = 0; j < 2; ++j) {
        const std::size_t idx = static_cast<std::size_t>(s.refl.OrientingPair[static_cast<std::size_t>(j)] - 1);
        const auto& obs = s.refl.OBS[idx];
        Ortel_Vec3 r{};
        if (g == 3) {
            Ortel_Vec3 bh = Ortel_Mul(s.ori.BMatrix, s.refl.HKL[idx]);
            // Theta comes from the cell and wavelength by Bragg's law, not from the observed
            // 2theta. With wavelength 1.5 and |B h| = 0.4 the sine is 0.3 and theta is 17.46
            // degrees.
            float theta = std::asin(0.5f * s.job.Wavelength * Ortel_Norm(bh));
            float sg = static_cast<float>(s.refl.ReflectionSign[idx]);
            // What is left of omega once theta is removed, that is, the turn away from the
            // bisecting position. A reflection measured at negative 2theta is first brought to the
            // positive side: omega and chi change sign here and phi loses 180 degrees below.
            float w = sg * obs[1] - wz[1] - theta;
            float x = sg * obs[2] - wz[2];
            float p = obs[3] + (sg - 1.0f) * Ortel_Pi / 2.0f;
            r = {std::cos(p) * std::cos(x) * std::cos(w) - std::sin(p) * std::sin(w),
                 std::sin(p) * std::cos(x) * std::cos(w) + std::cos(p) * std::sin(w), std::sin(x) * std::cos(w)};
        } else {
            float gg = obs[0] - wz[0], w = obs[1] - wz[1], n = obs[2] - wz[2];
            // Here t is minus the y component of the scattering vector. The lines below are that
            // vector multiplied by the transposed omega rotation, written out.
            float t = 1.0f - std::cos(gg) * std::cos(n);
            r = {std::cos(w) * std::sin(gg) * std::cos(n) + std::sin(w) * t,
                 std::sin(w) * std::sin(gg) * std::cos(n) - std::cos(w) * t, std::sin(n)};
        }
        for (int i = 0; i < 3; ++i) u[static_cast<std::size_t>(3 * j + i)] = r[static_cast<std::size_t>(i)];
    }
}

// ---------------------------------------------------------------------------

namespace {

// Holds what the reading steps share. Every numeric line overwrites v, count and status, so a step
// must take its values out of v before it reads again. Most steps return false to stop the job,
// after setting reject.
struct Job_Reader {
    Ortel_Job& s;
    int32_t& reject;
    std::array<float, 15> v{};
    int32_t count = 0, status = 0;

    void Data_Error() {
        Ortel_Put_Both(s, " STOP : @@@ FATAL ERROR IN DATA @@@  !!");
        reject = 1;
    }
    void Bad_Value(const std::string& msg) {
        Ortel_Put_Both(s, msg);
        Data_Error();
    }
    void Out(const std::string& text) { Ortel_Put(s, s.ch.ListingStream, text); }
    // Reads from the job file only; the reflection loop calls Read_Free_Numbers itself because its
    // lines may come from the other file.
    bool Read(int32_t expected) {
        Read_Free_Numbers(s, s.ch.JobStream, expected, v, count, status);
        return status == 0;
    }
    // A header line read holding more numbers than its place takes for the
    // job's geometry (a line of another geometry, or a value of the next
    // line): its values would be taken a place off, or passed over without a
    // word. Refused, naming the line, the job and both counts.
    bool Counted(const std::string& what, int32_t takes) {
        if (count <= takes) return true;
        const Ortel_Input& job = s.ch.job;
        // The line was consumed by the read, so the one to show is just before next.
        const std::string line = job.next > 0 ? Number_Line_Text(job.lines[job.next - 1]) : std::string();
        Ortel_Put_Both(s, " @@@ ERROR @@@ The " + what + " of " + std::string(Trim_Right(s.job_file)) + " holds " +
                              std::to_string(count) + " numbers, where geometry " +
                              Geometry_Codes[s.job.GeometryCode - 1] + " takes " +
                              (what == "detector line" ? "at most " : "") + std::to_string(takes) + " :");
        Ortel_Put_Both(s, " " + line);
        Data_Error();
        return false;
    }

    bool Title();
    bool Options();
    bool Detector();
    int Wavelength();  // 0 go on, 1 read the header again, -1 stop
    bool Zeros();
    bool Cell();
    bool Reflections();
    void Orienting();
};

// Takes the geometry from a code word anywhere in the title and resets what depends on it. A named
// instrument is tried first, because it also brings a pixel size; a bare geometry code keeps the
// size at 1, which leaves lengths unscaled.
bool Job_Reader::Title() {
    Ortel_Input& job = s.ch.job;
    if (job.next >= job.lines.size()) End_Of_File(s, s.job_file);
    std::string t = job.lines[job.next++];
    // Fixes the length at 80, cutting or padding. The padding lets a code that ends in a blank
    // match when it is the last word of the title.
    t.resize(80, ' ');
    s.job.Title = t;
    const std::string dash = " " + std::string(80, '-');
    Out(dash);
    Out(" " + std::string(Trim_Right(t)));
    Out(dash);
    Out("");
    JobSettings& j = s.job;
    j.GeometryCode = 0;
    j.InstrumentId = 0;
    j.PixelSizeMm = 1.0f;
    std::string low = Lower_Case_Copy(t);
    for (int i = 0; i < 10; ++i) {
        if (low.find(Instruments[i].code) != std::string::npos) {
            j.InstrumentId = i + 1;
            j.GeometryCode = Instruments[i].geometry;
            j.ZeroCount = Instruments[i].zeros;
            j.PixelSizeMm = Instruments[i].pixel;
            break;
        }
    }
    if (j.GeometryCode == 0) {
        for (int i = 0; i < 8; ++i) {
            if (low.find(Geometry_Codes[i]) != std::string::npos) {
                j.GeometryCode = i + 1;
                j.ZeroCount = Geometry_Zeros[i];
                break;
            }
        }
    }
    if (j.GeometryCode == 0) {
        Ortel_Put_Both(s, " STOP : No geometry has been provided in " + std::string(Trim_Right(s.job_file)) +
                              " @@@  !!");
        reject = 1;
        return false;
    }
    if (j.GeometryCode == 6 || j.GeometryCode == 7) {
        Ortel_Put_Both(s, std::string(" STOP : Geometry ") + Geometry_Codes[j.GeometryCode - 1] +
                              " is not supported @@@  !!");
        reject = 1;
        return false;
    }
    return true;
}

// Reads the option line, replaces unusable values by defaults and echoes the result. Omitted
// trailing numbers read as 0, so a short line picks up the same defaults.
bool Job_Reader::Options() {
    JobSettings& j = s.job;
    const int32_t g = j.GeometryCode;
    const bool ten = g == 3 || g == 5 || g == 6 || g == 7;
    if (!Read(ten ? 10 : 9)) {
        Data_Error();
        return false;
    }
    if (!Counted("option line", ten ? 10 : 9)) return false;
    j.OutputLevel = Ortel_Trunc(v[0]);
    j.DiskOutput = Ortel_Trunc(v[1]);
    j.OrientingChoice = Ortel_Trunc(v[2]);
    // Geometry 3 has an extra coupling flag in fourth place, and the curved detectors a position
    // mode. The running index moves the values after it along, so ANMI is v[4] for geometry 3 and
    // v[3] for geometry 1.
    std::size_t k = 3;
    j.ThetaOmegaCoupled = 0;
    j.PositionMode = 1;
    if (g == 3) j.ThetaOmegaCoupled = Ortel_Trunc(v[k++]);
    if (g == 5 || g == 6 || g == 7) j.PositionMode = Ortel_Trunc(v[k++]);
    j.ANMI = v[k++];
    j.MaxDiscrepancy = v[k++];
    j.MaxCycles = Ortel_Trunc(v[k++]);
    j.ConvergenceTests = Ortel_Trunc(v[k++]);
    j.FiniteIncrement = v[k++];
    j.TraceOption = Ortel_Trunc(v[k++]);
    // The negated form also replaces a NaN. ANMI stays in degrees; Search_Orienting_Pair converts
    // it itself.
    if (!(j.ANMI > 1.0f)) j.ANMI = 43.0f;
    if (j.MaxDiscrepancy < 0.01f) j.MaxDiscrepancy = 3.0f;
    if (j.MaxCycles < 1) j.MaxCycles = 4;
    if (j.MaxCycles > 20) j.MaxCycles = 20;
    if (!(j.FiniteIncrement > 0.0f)) j.FiniteIncrement = 0.005f;
    s.ch.DetailStream = j.TraceOption == 1 ? s.ch.ListingStream : 1;
    // The job's values as it gave them, whatever their size.
    auto I = [](int32_t v) { return Fmt_Echo_I(v, 5); };
    Out(Fmt("(A,T65,A)", " 0/1/2 for (short)/(medium)/(full) output type :", I(j.OutputLevel)));
    Out(Fmt("(A,T65,A)", " 0/1/2 for output results to disk (no)/([UB]+wavel.)/(+cell) :", I(j.DiskOutput)));
    Out(Fmt("(A,T65,A)", " 0/1/2 for ori.ref. (optimised)/(1rst couple)/(2 1rst ref.) :", I(j.OrientingChoice)));
    if (g == 3) Out(Fmt("(A,T65,A)", " 0/1   for theta-omega coupled (no)/(yes) :", I(j.ThetaOmegaCoupled)));
    Out(Fmt("(A,T60,A)", " Min.angle between ORIENTING ref. :", Fmt_Echo(j.ANMI, 10, 2)));
    Out(Fmt("(A,T60,A)", " Max.discrepency between OBS.&CAL. angles :", Fmt_Echo(j.MaxDiscrepancy, 10, 2)));
    Out(Fmt("(A,T65,A)", " Max.number of cycles :", I(j.MaxCycles)));
    Out(Fmt("(A,T65,A)", " 0/1 for (NO)/(YES) convergence tests :", I(j.ConvergenceTests)));
    Out(Fmt("(A,T60,A)", " Magnitude of the finit increase :", Fmt_Echo(j.FiniteIncrement, 10, 3)));
    // Converted to radians only after the echo, which shows degrees. If the header is read again
    // the value is taken afresh from the line, so it is not converted twice.
    j.MaxDiscrepancy = j.MaxDiscrepancy / Ortel_Rad;
    return true;
}

bool Job_Reader::Detector() {
    const int32_t g = s.job.GeometryCode;
    // Point detectors have no such line, so nothing is consumed and the next line read is the
    // wavelength.
    if (!Is_Area(g)) return true;
    if (!Read(9)) {
        Data_Error();
        return false;
    }
    if (!Counted("detector line", 9)) return false;
    Detector_State& d = s.det;
    const float px = s.job.PixelSizeMm;
    if (g == 1 || g == 2) {
        // A centre beyond 32 marks coordinates on a scale 1.5 times finer. The centre is then set
        // to 31, which is 46.5 / 1.5, and Reflections divides each measured position by the same
        // 1.5.
        if (std::fabs(v[0]) > 32.0f || std::fabs(v[1]) > 32.0f) d.RescaledInput = true;
        d.X0 = d.RescaledInput ? 31.0f : v[0];
        d.Z0 = d.RescaledInput ? 31.0f : v[1];
        // The distance becomes pixels so that it can be combined with positions in pixels: 400
        // with a pixel size of 2 gives 200.
        d.DS0 = v[2] / px;
        d.MirrorX = Ortel_Trunc(v[3]);
        d.MirrorZ = Ortel_Trunc(v[4]);
        d.IPSD = 2;
    } else {
        if (g == 5) {
            d.X0 = v[0];
            d.Z0 = v[1];
            d.DS0 = v[2] / px;
        }
        // The wire parameters are taken as a full set only. A line with eight numbers or fewer
        // gets all six defaults, even if it gives some of them.
        if (count == 9) {
            d.AnodePixelWidth = v[3];
            d.CathodePixelWidth = v[4];
            d.AnodeCentre = v[5];
            d.CathodeCentre = v[6];
            d.IPSD = Ortel_Trunc(v[7]);
            d.IORD = Ortel_Trunc(v[8]);
        } else {
            d.AnodePixelWidth = 2.54f;
            d.CathodePixelWidth = 5.0f;
            d.AnodeCentre = 255.5f;
            d.CathodeCentre = 7.5f;
            d.IPSD = 1;
            d.IORD = 1;
        }
    }
    Out(" Initial Coordinates of the Center of the Detector:");
    Out(Fmt("(A,A,A,A,A,A)", " X0  = ", Fmt_Echo(d.X0, 10, 3), " pixels ", " Z0  = ", Fmt_Echo(d.Z0, 10, 3), " pixels "));
    Out(" Distance between sample and Detector :");
    Out(Fmt("(A,A,A)", " DS0  = ", Fmt_Echo(d.DS0, 10, 3), " pixels "));
    Out("");
    if (g != 1 && g != 2 && s.job.PositionMode == 0) {
        Out(" Detector parameters :");
        Out(Fmt("(A,A,1X,A,A)", "   pixel width in ANODE and CATHODE : ", Fmt_Echo(d.AnodePixelWidth, 8, 3),
                Fmt_Echo(d.CathodePixelWidth, 8, 3), " in mm"));
        Out(Fmt("(A,A,1X,A,A)", "   coordinates of the centre        : ", Fmt_Echo(d.AnodeCentre, 8, 3),
                Fmt_Echo(d.CathodeCentre, 8, 3), " in pixels"));
    }
    if (d.IPSD < 1 || d.IPSD > 3) {
        Ortel_Put_Both(s, " Invalid value of IPSD entered");
        // A bad selector throws instead of returning false, so reject stays as it was and the
        // caller has to handle Ortel_Stop.
        throw Ortel_Stop{1};
    }
    if (d.IORD < 1 || d.IORD > 3) {
        Ortel_Put_Both(s, " Invalid value of IORD entered");
        throw Ortel_Stop{1};
    }
    // Refuses zero, negative, NaN and infinite distances, including the 0 that an omitted number
    // reads as.
    if (!(d.DS0 > 0.0f) || !std::isfinite(d.DS0)) {
        Bad_Value(" Invalid value of DS0 entered");
        return false;
    }
    return true;
}

int Job_Reader::Wavelength() {
    // The result of Read is passed over because the status itself matters: an end of input or
    // blank line stops the job without the fatal data message, while an unreadable line prints it.
    Read(2);
    if (status == -1) {
        reject = 1;
        return -1;
    }
    if (status != 0) {
        Data_Error();
        return -1;
    }
    if (!Counted("wavelength line", 2)) return -1;
    s.job.WavelengthFlag = Ortel_Trunc(v[0]);
    s.job.Wavelength = v[1];
    // Flag 2 sends Read_Job back to the option line, so a job may hold several header blocks. The
    // title is not read again, so all of them share one geometry.
    if (s.job.WavelengthFlag == 2) return 1;
    if (s.job.WavelengthFlag == -1) {
        reject = 1;
        return -1;
    }
    Out(Fmt("(A,A,A,A)", " WAVELENGTH", Fmt_Echo_I(s.job.WavelengthFlag, 3), Fmt_Echo(s.job.Wavelength, 12, 4),
            " Angstroms"));
    if (!(s.job.Wavelength > 0.0f)) {
        Bad_Value(" Invalid value of WAVELENGTH entered");
        return -1;
    }
    return 0;
}

bool Job_Reader::Zeros() {
    JobSettings& j = s.job;
    const int32_t g = j.GeometryCode;
    const bool five = g == 1 || g == 5 || g == 6 || g == 7;
    // The line holds pairs of flag and offset, so it takes twice the number of zero parameters.
    if (!Read(five ? 10 : 6)) {
        Data_Error();
        return false;
    }
    if (!Counted("zero line", five ? 10 : 6)) return false;
    for (int i = 0; i < j.ZeroCount; ++i) {
        j.ZeroFlags[static_cast<std::size_t>(i)] = Ortel_Trunc(v[static_cast<std::size_t>(2 * i)]);
        j.ZeroOffsets[static_cast<std::size_t>(i)] = v[static_cast<std::size_t>(2 * i + 1)];
    }
    // Brings the third offset to the same pixel scale as DS0. With a pixel size of 1 the value
    // does not change.
    j.ZeroOffsets[2] = j.ZeroOffsets[2] / j.PixelSizeMm;
    struct Label {
        const char *flag, *value, *unit;
    };
    static const Label g1[5] = {{"KXZ   =", " XZ   =", " pixels"},
                                {"KZZ   =", " ZZ   =", " pixels"},
                                {"KDSZ  =", " DSZ  =", " mm"},
                                {"KOMZ  =", " OMZ  =", " deg"},
                                {"KCHIZ =", " CHIZ =", " deg"}};
    static const Label g3[3] = {{"K2TH  =", " 2THETAZ =", "deg"}, {"KOME  =", " OMEGAZ  =", "deg"},
                                {"KCHI  =", " CHIZ    =", "deg"}};
    static const Label g4[3] = {{"KGAM  =", " GAMMAZ  =", "deg"}, {"KOME  =", " OMEGAZ  =", "deg"},
                                {"KNU   =", " NUZ     =", "deg"}};
    Out(" ZERO PARAMETER SETTINGS :");
    for (int i = 0; i < j.ZeroCount; ++i) {
        Label l = g == 3 ? g3[i] : (g == 4 || g == 8) ? g4[i] : g1[i];
        if (i == 2 && g != 1 && g != 2 && Is_Area(g)) l = {"KYZ   =", " YZ   =", " mm"};
        Out(Fmt("(T10,A,A,A,A,A)", l.flag, Fmt_Echo_I(j.ZeroFlags[static_cast<std::size_t>(i)], 2), l.value,
                Fmt_Echo(j.ZeroOffsets[static_cast<std::size_t>(i)], 9, 4), l.unit));
    }
    return true;
}

bool Job_Reader::Cell() {
    JobSettings& j = s.job;
    if (!Read(12)) {
        Data_Error();
        return false;
    }
    if (!Counted("cell line", 12)) return false;
    // Flags and values alternate: v[0] and v[1] belong to a, v[2] and v[3] to b, and so on to
    // gamma in v[10] and v[11].
    for (std::size_t i = 0; i < 6; ++i) {
        j.CellFlags[i] = Ortel_Trunc(v[2 * i]);
        j.Cell[i] = v[2 * i + 1];
    }
    const auto& c = j.Cell;
    const auto& f = j.CellFlags;
    auto pair = [&](std::size_t k) { return Fmt_Echo_I(f[k], 3) + Fmt_Echo(c[k], 9, 4); };
    Out(" Cell dims  " + pair(0) + pair(1) + pair(2));
    Out(" Angles     " + pair(3) + pair(4) + pair(5));
    Out("");
    if (!Ortel_Cell_Valid(j.Cell)) {
        Bad_Value(" Invalid cell entered");
        return false;
    }
    // Flag 2 does not free a length by itself: b or c with flag 2 counts as free only when a is
    // free. Flags 1, 2, 2 therefore free all three lengths.
    auto refined = [&](int k) { return f[static_cast<std::size_t>(k)] != 0 && f[static_cast<std::size_t>(k)] != 2; };
    bool a_free = refined(0);
    bool b_free = refined(1) || (f[1] == 2 && a_free);
    bool c_free = refined(2) || (f[2] == 2 && a_free);
    // Multiplying the wavelength and all cell lengths by one factor leaves every diffraction angle
    // the same, so the observations cannot determine both.
    if (j.WavelengthFlag != 0 && a_free && b_free && c_free) {
        Ortel_Put_Both(s, " STOP : Wavelength and cell scale cannot be refined together @@@  !!");
        reject = 1;
        return false;
    }
    // Done only after the cell has passed its check, because the reciprocal cell is obtained by
    // dividing by the volume.
    Set_Reciprocal_Cell(s);
    return true;
}

// Reads the reflection list into parallel tables, converting each line to radians and detector
// coordinates. The list ends at the end of input, an empty line, zero indices or a line with too
// few numbers; an unreadable line rejects the job.
bool Job_Reader::Reflections() {
    JobSettings& j = s.job;
    Detector_State& d = s.det;
    Reflection_Table& t = s.refl;
    const int32_t g = j.GeometryCode;
    const bool area = Is_Area(g);
    // configuration header
    std::string name, tail = " ##########";
    if (g == 1 || g == 2) {
        name = "Flat";
        tail = " Multidetector geometry  ##########";
    } else if (g == 3) {
        name = "4-Circle geometry";
    } else if (g == 4 || g == 8) {
        name = "Normal Beam geometry";
    } else if (g == 7) {
        name = " Vertically Curved 2D-Detector geometry";
    } else {
        name = " Horizontally Curved 2D-Detector geometry";
    }
    Out(" ########## \"" + name + "\"" + tail);
    std::string code = j.InstrumentId > 0 ? Instruments[j.InstrumentId - 1].code : "      ";
    Out(" Configuration: " + code + "  " + Geometry_Titles[g - 1]);
    Out("");
    const bool channels = (g == 5 || g == 6 || g == 7) && j.PositionMode == 0;
    if (area) {
        const std::string second = "       PHI0        GAMMA    OMEG-NB         NU      THETA";
        if (channels)
            Out("     H     K     L        ANODE    CATHODE     GAMMA0      OMEGA       CHI0" + second);
        else
            Out("     H     K     L          X        OMEGA        Z       GAMMA0       CHI0" + second);
        Out(" " + std::string(131, '-'));
    } else if (g == 3) {
        Out("     H     K     L       2THETA      OMEGA       CHI       PHI");
        Out(" -----------------------------------------------------------------");
    } else {
        Out(std::string("     H     K     L            GAMMA     OMEGA-NB       NU              ") +
            "2THETA      OMEGA         CHI        PHI");
        Out(" " + std::string(113, '-'));
    }
    int32_t st = 0;
    Read_Hkl_File(s, st);
    if (st != 0) {
        Data_Error();
        return false;
    }
    const int32_t expected = g == 1 ? 9 : g == 2 ? 8 : g == 3 ? 7 : (g == 4 || g == 8) ? 6 : 9;
    const int32_t min_count = g == 3 ? 4 : 5;
    // Starts from empty tables, because HKL, OBS, SettingAngles, ReflectionSign and, for area
    // detectors, NormalBeamAngles must keep the same length and order.
    t = Reflection_Table{};
    s.NormalBeamAngles.clear();
    float prev_set[3] = {0.0f, 0.0f, 0.0f};
    bool too_many = false;
    for (;;) {
        Read_Free_Numbers(s, s.ch.ReflectionStream, expected, v, count, status);
        if (status == -1) break;
        if (status > 0) {
            Data_Error();
            return false;
        }
        if (std::fabs(v[0]) + std::fabs(v[1]) + std::fabs(v[2]) < 0.00001f || count < min_count) break;
        // Checked before the count goes up, so ReflectionCount still equals the number of stored
        // entries when the list is cut off.
        if (t.ReflectionCount + 1 > Ortel_Capacity) {
            Ortel_Put_Both(s, Fmt("(A,I7)", " *****NUMBER OF INPUT REFLECTIONS IS GREATER THAN ", Ortel_Capacity));
            reject = 1;
            too_many = true;
            break;
        }
        ++t.ReflectionCount;
        const bool first = t.ReflectionCount == 1;
        Ortel_Vec3 hkl = {v[0], v[1], v[2]};
        std::array<float, 4> obs{};
        Ortel_Vec3 set{};
        int32_t sign = 1;
        std::string echo;
        if (g == 3) {
            float a[4];
            if (j.ThetaOmegaCoupled > 0) {
                // When coupled, the line gives theta, chi and phi only. A theta of 12.5 sets omega
                // to 12.5 and 2theta to 25.
                a[1] = v[3];
                a[0] = 2.0f * v[3];
                a[2] = v[4];
                a[3] = v[5];
            } else {
                for (int i = 0; i < 4; ++i) a[i] = v[static_cast<std::size_t>(3 + i)];
            }
            for (float& x : a) x = Ortel_Fold_Degrees(x);
            for (int i = 0; i < 4; ++i) obs[static_cast<std::size_t>(i)] = a[i] / Ortel_Rad;
            // Taken after folding. Orienting_Vectors_Point uses the sign to bring a reflection
            // measured at negative 2theta to the positive side.
            sign = obs[0] < 0.0f ? -1 : 1;
            echo = Fmt_Listing("(1X,3F6.1,1X,4F11.4)", hkl, a[0], a[1], a[2], a[3]);
        } else if (g == 4 || g == 8) {
            float a[3] = {v[3], v[4], v[5]};
            if (g == 4)
                for (float& x : a) x = Ortel_Fold_Degrees(x);
            for (int i = 0; i < 3; ++i) obs[static_cast<std::size_t>(i)] = a[i] / Ortel_Rad;
            sign = obs[0] < 0.0f ? -1 : 1;
            // The conversion takes its angles by reference and may change them, so it works on
            // copies and the echo prints the angles as read.
            float tth = 0, th = 0, chi = 0, phi = 0, ga = a[0], om = a[1], nu = a[2];
            NB_To_Four_Circle(tth, th, chi, phi, ga, om, nu, true);
            echo = Fmt_Listing("(1X,3F6.1,4X,3F12.3,6X,4F12.4)", hkl, a[0], a[1], a[2], tth, th, chi, phi);
        } else {
            float x = 0, z = 0, omega = v[6];
            float raw1 = v[3], raw2 = v[4];
            if (g == 1 || g == 2) {
                // Flat-detector lines give the vertical coordinate first and the horizontal one
                // second.
                z = v[3];
                x = v[4];
                if (d.RescaledInput) {
                    x /= 1.5f;
                    z /= 1.5f;
                }
                // Reflects the position about the centre: with X0 31, an x of 10 becomes 52. This
                // must follow the rescaling, since X0 is already on the coarse scale.
                if (d.MirrorX == -1) x = 2.0f * d.X0 - x;
                if (d.MirrorZ == -1) z = 2.0f * d.Z0 - z;
            } else if (channels) {
                // Turns channel numbers into millimetres from the centre. With the default anode
                // centre 255.5 and width 2.54, channel 255 gives z = 1.27.
                x = (d.CathodeCentre - v[4]) * d.CathodePixelWidth;
                z = (d.AnodeCentre - v[3]) * d.AnodePixelWidth;
            } else {
                x = v[3];
                z = v[4];
            }
            // The carried settings: gamma0, then chi (nu0 for geometry 2), then phi, which
            // geometry 2 does not have. Omega stands between them in v[6] and is not carried over,
            // so an omitted omega reads as 0.
            float line_set[3] = {v[5], g == 2 ? v[7] : v[7], g == 2 ? 0.0f : v[8]};
            // A short line keeps the settings of the line before it. With channel input gamma0 is
            // taken from every line, and chi and phi only from lines with more than seven numbers.
            // Otherwise all three are replaced together, by lines with more than six. The first
            // reflection always sets them, with 0 for what it omits.
            if (channels) {
                prev_set[0] = line_set[0];
                if (count > 7 || first) {
                    prev_set[1] = line_set[1];
                    prev_set[2] = line_set[2];
                }
            } else if (count > 6 || first) {
                for (int i = 0; i < 3; ++i) prev_set[i] = line_set[i];
            }
            float sd[3];
            for (int i = 0; i < 3; ++i) sd[i] = Ortel_Fold_Degrees(prev_set[i]);
            omega = Ortel_Fold_Degrees(omega);
            // The order is x, omega, z, as the detector conversions expect: their y argument
            // carries omega.
            obs = {x, omega / Ortel_Rad, z, 0.0f};
            for (int i = 0; i < 3; ++i) set[static_cast<std::size_t>(i)] = sd[i] / Ortel_Rad;
            auto& wz = d.WorkingZeros;
            // Must be set before the conversion below, which works from them. The centre is stored
            // already corrected: X0 31 with an offset of 0.5 gives 30.5.
            wz[0] = d.X0 - j.ZeroOffsets[0];
            wz[1] = d.Z0 - j.ZeroOffsets[1];
            wz[2] = j.ZeroOffsets[2];
            // Geometry 2 has only three zero parameters, so there is no omega or chi offset to
            // store.
            if (g != 2) {
                wz[3] = j.ZeroOffsets[3] / Ortel_Rad;
                wz[4] = j.ZeroOffsets[4] / Ortel_Rad;
            }
            // Positions are passed by reference, so copies protect the stored observation.
            float px = obs[0], py = obs[1], pz = obs[2];
            float ga = 0, om = 0, nu = 0, th = 0;
            if (g == 2)
                Convert_Detector_NB(s, 0, px, py, pz, set, ga, om, nu, th);
            else
                Convert_Detector_4C(s, 0, px, py, pz, set, ga, om, nu, th);
            s.NormalBeamAngles.push_back({ga, om, nu, th});
            sign = ga < 0.0f ? -1 : 1;
            if (channels)
                echo = Fmt_Listing("(1X,3F6.1,1X,6F11.4,2X,4F11.4)", hkl, raw1, raw2, sd[0], omega, sd[1], sd[2],
                           ga * Ortel_Rad, om * Ortel_Rad, nu * Ortel_Rad, th * Ortel_Rad);
            else
                echo = Fmt_Listing("(1X,3F6.1,1X,6F11.4,2X,4F11.4)", hkl, x, omega, z, sd[0], sd[1], sd[2], ga * Ortel_Rad,
                           om * Ortel_Rad, nu * Ortel_Rad, th * Ortel_Rad);
        }
        t.HKL.push_back(hkl);
        t.OBS.push_back(obs);
        t.SettingAngles.push_back(set);
        t.ReflectionSign.push_back(sign);
        Out(echo);
    }
    // Sets reject but does not stop here: Orienting still runs and then reports that no pair was
    // found.
    if (t.ReflectionCount < 2) {
        Ortel_Put_Both(s, " *****NUMBER OF INPUT REFLECTIONS IS LESS THAN 2");
        reject = 1;
    }
    Ortel_Put_Both(s, Fmt("(A,I5)", " Total number of input reflections : ", t.ReflectionCount));
    Ortel_Put_Both(s, "");
    // Frees the text of the separate file and closes its entry. Reflections in the job file need
    // no such step.
    if (s.ch.ReflectionStream == 3) s.ch.reflections = Ortel_Input{};
    return !too_many;
}

// Runs the pair search the way OrientingChoice asks, then stores and prints the pair, or prints
// advice on why none qualified and sets reject.
void Job_Reader::Orienting() {
    JobSettings& j = s.job;
    Reflection_Table& t = s.refl;
    const int32_t g = j.GeometryCode;
    std::vector<float> third(static_cast<std::size_t>(t.ReflectionCount));
    for (std::size_t i = 0; i < third.size(); ++i)
        third[i] = Is_Area(g) ? s.NormalBeamAngles[i][2] : t.OBS[i][2];
    // A non-zero first entry tells the search to stop at the first acceptable pair. Choice 2 also
    // limits it to the first two reflections, so only that one pair can be accepted.
    std::array<int32_t, 2> pair = {j.OrientingChoice > 0 ? 1 : 0, 0};
    int32_t n = j.OrientingChoice == 2 ? std::min<int32_t>(2, t.ReflectionCount) : t.ReflectionCount;
    // Goes in as the output channel and comes back as the search status.
    int32_t cs = j.TraceOption == 2 ? s.ch.ListingStream : 1;
    float angle = 0.0f;
    Search_Orienting_Pair(s, third, n, j.ANMI, pair, angle, cs);
    if (cs == 0) {
        t.OrientingPair = pair;
        Ortel_Put(s, s.ch.EchoStream,
                  Fmt("(A,2I5,A,F10.4)", " The selected orienting ref. are No ", pair[0], pair[1], " with angle: ",
                      angle * Ortel_Rad));
        Ortel_Put(s, s.ch.EchoStream, "");
        // Pair numbers are 1-based, so 1 is taken off for the table index.
        for (int k = 0; k < 2; ++k) t.OrientingHKL[static_cast<std::size_t>(k)] = t.HKL[static_cast<std::size_t>(pair[static_cast<std::size_t>(k)] - 1)];
        const std::string l1 = Fmt_Listing("(A,I3,2X,3F6.1)", " Orienting Ref. ", pair[0], t.OrientingHKL[0]);
        const std::string l2 =
            Fmt_Listing("(A,I3,2X,3F6.1,A,F10.4)", " Orienting Ref. ", pair[1], t.OrientingHKL[1], " ANGLE :", angle * Ortel_Rad);
        for (int32_t out : {s.ch.EchoStream, s.ch.ListingStream}) {
            Ortel_Put(s, out, l1);
            Ortel_Put(s, out, l2);
            Ortel_Put(s, out, "");
        }
        return;
    }
    const float m = angle * Ortel_Rad, a = j.ANMI;
    Ortel_Put_Both(s, " ***** CAN'T FIND 2 ORIENTING REFLECTIONS *****");
    std::vector<std::string> adv;
    // The angle is now the largest one met. If even that is below ANMI, the vectors are too close
    // to parallel; otherwise some pair was wide enough and the nu limit excluded it.
    if (angle < a / Ortel_Rad)
        adv.push_back(Fmt("(A,F5.1,A)", " Max. angle (", m, ") between given scattering vectors is < parameter ANMI"));
    else
        adv.push_back(" No pair at or above ANMI has a reflection with abs(NU) <= 45 deg");
    if (g == 3) {
        adv.push_back(" An approximate selection rule is that the 4-circle diffraction angles must NOT be :");
        adv.push_back(Fmt("(T10,A,F5.1,A,F5.1)", "either : ", 180.0f - a, " > [both CHI(1) & CHI(2)] > ", a));
        adv.push_back(
            Fmt("(T10,A,F5.1,A,F5.1)", "    or : abs(CHI(1) & CHI(2)) < ", a, "  or abs(CHI(1) & CHI(2)) > ", 180.0f - a));
        adv.push_back(Fmt("(T10,A,F5.1)", "         &  abs((OME(1)-OME(2)) < ", a));
    } else if (g == 4 || g == 8) {
        adv.push_back(" An approximate selection rule is that the Normal Beam diffraction angles must NOT be :");
        adv.push_back(Fmt("(T10,A,F5.1)", "either : NU(1) & NU(2) both > ", a));
        adv.push_back(Fmt("(T10,A,F5.1,A,F5.1)", "    or : NU(1) & NU(2) < ", a, "  &  abs((OME(1)-OME(2)) < ", a));
    } else {
        adv.push_back(
            " An approximate selection rule is that the equivalent normal-beam diffraction angles must NOT be :");
        adv.push_back(Fmt("(T10,A,F5.1)", "either : NU(1) & NU(2) both > ", a));
        adv.push_back(Fmt("(T14,A,F5.1,A,F5.1)", " or : NU(1) & NU(2) < ", a, "  &  abs((OME(1)-OME(2)) < ", a));
    }
    for (const auto& l : adv) Ortel_Put(s, s.ch.ListingStream, l);
    for (const auto& l : adv) Ortel_Put(s, s.ch.EchoStream, l);
    reject = 1;
}

}  // namespace

// Runs the reading steps in file order and stops at the first that fails. reject is only ever set
// to 1 here, so the caller must clear it beforehand; an Ortel_Stop can also pass through.
void Read_Job(Ortel_Job& s, int32_t& reject) {
    Job_Reader r{s, reject};
    // The normal-beam angles are needed only until the pair is chosen. A destructor releases them
    // on every way out, including early returns and a thrown Ortel_Stop.
    struct Release {
        Ortel_Job& s;
        ~Release() {
            s.NormalBeamAngles.clear();
            s.NormalBeamAngles.shrink_to_fit();
        }
    } release{s};
    if (!r.Title()) return;
    // Repeats options, detector and wavelength while the wavelength flag is 2; each pass
    // overwrites the options, and the last block read is the one used.
    for (;;) {
        if (!r.Options()) return;
        if (!r.Detector()) return;
        int w = r.Wavelength();
        if (w < 0) return;
        if (w == 0) break;
    }
    if (!r.Zeros()) return;
    if (!r.Cell()) return;
    if (!r.Reflections()) return;
    r.Orienting();
}

}  // namespace vtlo
