// Ortel: the least-squares refinement of the orientation and, on request, the
// wavelength, the cell and the zero offsets (contract in ortel_refine.h).
#include "programs/ortel/ortel_refine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>

#include "foundation/vtlo_maths.h"
#include "foundation/vtlo_strings.h"
#include "programs/ortel/ortel_geometry.h"
#include "programs/ortel/ortel_job.h"
#include "runtime/vtlo_format.h"
#include "runtime/vtlo_readback.h"

namespace vtlo {

namespace {

// Fits the chosen quantities by repeated linear least squares with derivatives taken by finite
// steps. Fit_UB_Offsets builds a Refinement, and its Run lists the entries, then in each cycle
// writes P into the job, evaluates all angles, shifts one entry at a time, solves for the steps
// and adds them to P. The job state itself is the input of every evaluation, so P must be written
// back by Put_P before Evaluate sees a change. Entries that the data do not fix are marked and
// left out, which can restart the fit from its starting values. The last part writes values,
// deviations and correlations.
constexpr int32_t Max_Parameters = 16;

// For these codes places 0 and 2 of an observed or calculated triple are lengths and place 1 is an
// angle in radians; for the other codes all three are angles. Weights, units and wrapping below
// depend on this.
bool Is_Area(int32_t g) { return g == 1 || g == 2 || g == 5 || g == 6 || g == 7; }

// An angle difference brought within one turn, (-pi, pi].
double Within_Turn(double d) {
    const double two_pi = 6.283185307179586;
    if (!std::isfinite(d)) return d;
    // Without this step, an observed 179 degrees against a calculated -179 would count as a
    // difference of 358; the remainder makes it -2. The next line moves the end point -pi to +pi.
    d = std::remainder(d, two_pi);
    if (d <= -3.141592653589793) d += two_pi;
    return d;
}

enum class Kind { Wavelength, Zero, Cell, Dial };

// Names one refined number by its kind and place; Quantity turns the pair into the storage it
// stands for.
struct Entry {
    Kind kind;
    int index;  // 0-based within its kind
};

// Working state of one fit. s refers to the caller's job, which is changed in place. calc is
// overwritten by each comparing Evaluate, while true_calc keeps the triples of the unshifted
// parameters for the current cycle.
struct Refinement {
    explicit Refinement(Ortel_Job& job) : s(job) {}
    Ortel_Job& s;
    std::vector<Entry> entries;
    std::vector<float> P;
    Ortel_Calc calc, true_calc;
    // Filled by Compare_Obs_Calc; a reflection with a non-zero flag is left out of the normal
    // equations.
    std::vector<uint8_t> false_flags;
    // The derivative of component m of reflection r for entry j is at (r * 3 + m) * n + j, so the
    // derivatives of one observation lie side by side.
    std::vector<float> deriv;  // [r][m][j]
    std::vector<bool> undetermined;  // entries the data do not determine
    int32_t n = 0, N = 0;

    // True when the second zero offset is held at half the first. It then has no entry of its own,
    // and Ties sets it.
    bool Coupled() const {
        int32_t g = s.job.GeometryCode;
        return g != 1 && g != 2 && g != 5 && s.job.ZeroFlags[1] == 2;
    }
    // Returns a reference into the job or orientation state, so the same function serves for
    // reading a value into P and for writing it back.
    float& Quantity(const Entry& e) {
        switch (e.kind) {
            case Kind::Wavelength: return s.job.Wavelength;
            case Kind::Zero: return s.job.ZeroOffsets[static_cast<std::size_t>(e.index)];
            case Kind::Cell: return s.job.Cell[static_cast<std::size_t>(e.index)];
            default: return s.ori.DIAL[static_cast<std::size_t>(e.index)];
        }
    }
    // Flag 2 copies the first edge to the second or third, and the first angle to the second or
    // third. It must follow every change of a parameter, so that a shifted first edge carries its
    // followers and the derivative includes them. A coupled first zero of 0.30 gives a second of
    // 0.15.
    void Ties() {
        auto& c = s.job.Cell;
        const auto& f = s.job.CellFlags;
        if (f[1] == 2) c[1] = c[0];
        if (f[2] == 2) c[2] = c[0];
        if (f[4] == 2) c[4] = c[3];
        if (f[5] == 2) c[5] = c[3];
        if (Coupled()) s.job.ZeroOffsets[1] = 0.5f * s.job.ZeroOffsets[0];
    }
    // Writes P into the job and then renews the tied values; an Evaluate without it would still
    // see the previous parameters.
    void Put_P() {
        for (std::size_t i = 0; i < entries.size(); ++i) Quantity(entries[i]) = P[i];
        Ties();
    }
    void Take_P();
    void Evaluate(bool final_pass, int32_t mode, int32_t cycle, int32_t stream, bool detail = true);
    void Vector_Lines(int32_t out, const char* head, const std::vector<double>& v);
    std::string Name(std::size_t i) const;
    std::string Undetermined_Names() const;
    void Run();
};

// Applies the ties before reading, so that P starts from a consistent cell, then prints the
// numbered parameter list. The number is the place in entries plus one, the same numbering the
// results use.
void Refinement::Take_P() {
    Ties();
    const int32_t lst = s.ch.ListingStream;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        P[i] = Quantity(e);
        const int32_t num = static_cast<int32_t>(i + 1);
        std::string line;
        switch (e.kind) {
            case Kind::Wavelength:
                line = Fmt("(A,I2,A,A,A)", " PARAMETER ", num, " =WAVELENGTH  ", Fmt_Echo(P[i], 8, 4), "  angstroms");
                break;
            case Kind::Zero:
                line = Fmt("(A,I2,A,A,2X,A,2X,A)", " PARAMETER ", num, " =", s.res.ZeroLabels[static_cast<std::size_t>(e.index)],
                           Fmt_Echo(P[i], 8, 4), s.res.ZeroUnits[static_cast<std::size_t>(e.index)]);
                break;
            case Kind::Cell:
                if (e.index < 3)
                    line = Fmt("(A,I2,A,I1,2X,A,A)", " PARAMETER ", num, " =CELL EDGE", e.index + 1, Fmt_Echo(P[i], 8, 4), "  angstroms ");
                else
                    line = Fmt("(A,I2,A,I1,3X,A,A)", " PARAMETER ", num, " =CELL ANG", e.index - 2, Fmt_Echo(P[i], 8, 4), "  degrees ");
                break;
            case Kind::Dial:
                line = Fmt("(A,I2,A,I1,2X,F8.4,A)", " PARAMETER ", num, " =1ST.ORIENT.REFL.DIAL", e.index + 1, P[i], " degres ");
                break;
        }
        Ortel_Put(s, lst, line);
    }
}

// Rebuilds everything that depends on the parameters, from the cell to UB, and then compares. mode
// is 0 for unshifted parameters or the number of the shifted entry. With final_pass set the
// comparison is left to the caller, which first prints its heading.
void Refinement::Evaluate(bool final_pass, int32_t mode, int32_t cycle, int32_t stream, bool detail) {
    const int32_t g = s.job.GeometryCode;
    Set_Reciprocal_Cell(s);
    Set_B_Matrix(s, s.ori.BMatrix);
    auto& wz = s.det.WorkingZeros;
    const auto& zo = s.job.ZeroOffsets;
    // Here the first three offsets are lengths: two are subtracted from the detector origin and
    // the third is passed on as it is. Offsets 4 and 5 are angles turned into radians, and are not
    // set for geometry 2.
    if (g == 1 || g == 2 || g == 5) {
        wz[0] = s.det.X0 - zo[0];
        wz[1] = s.det.Z0 - zo[1];
        wz[2] = zo[2];
        if (g != 2) {
            wz[3] = zo[3] / Ortel_Rad;
            wz[4] = zo[4] / Ortel_Rad;
        }
    } else {
        // All three offsets are angles in degrees here, also for the area geometries 6 and 7,
        // which is why this test is not Is_Area.
        for (int k = 0; k < 3; ++k) wz[static_cast<std::size_t>(k)] = zo[static_cast<std::size_t>(k)] / Ortel_Rad;
    }
    std::array<float, 6> u{};
    if (Is_Area(g))
        Orienting_Vectors_Area(s, u);
    else
        Orienting_Vectors_Point(s, u);
    // The observed pair is turned by the DIAL angles before UB is built from it. This is the only
    // way the dial entries act on the calculated angles, so the order matters.
    Rotate_Orienting_Pair(u, s.ori.DIAL);
    s.ori.VECORI = u;
    const auto& oh = s.refl.OrientingHKL;
    Set_UB_From_Pair(s, {oh[0][0], oh[0][1], oh[0][2], oh[1][0], oh[1][1], oh[1][2]}, u);
    // The step backwards in the first cycle passes detail as false, which selects stream -1
    // instead of the detail stream.
    const int32_t d = detail ? s.ch.DetailStream : -1;
    Ortel_Put(s, d, Fmt("(A,T15,3F10.5,2X,3F10.5)", " VAB/VECORI :", u));
    Ortel_Put(s, d, Fmt("(A,T15,3F10.5)", " DIAL :", s.ori.DIAL));
    Ortel_Put(s, d, " MATRICE UB :");
    for (const auto& row : s.ori.UB) Ortel_Put(s, d, Fmt("(1X,3E12.5)", row));
    Ortel_Put(s, d, "");
    if (!final_pass) Compare_Obs_Calc(s, stream, mode, cycle, calc, false_flags);
}

void Refinement::Vector_Lines(int32_t out, const char* head, const std::vector<double>& v) {
    Ortel_Put(s, out, head);
    Ortel_Put(s, out, Fmt("(1X,10E13.5)", v));
}

// Puts the label before the first ten values and 12 blanks before each further row, the width of
// the labels used here; 15 values give rows of 10 and 5.
std::string Ten_Per_Line(const char* label, const std::vector<double>& v) {
    std::vector<double> a(v.begin(), v.begin() + std::min<std::size_t>(10, v.size()));
    std::string out = Fmt("(A,10ES12.3)", label, a);
    for (std::size_t i = 10; i < v.size(); i += 10) {
        std::vector<double> b(v.begin() + static_cast<long>(i), v.begin() + static_cast<long>(std::min(v.size(), i + 10)));
        out += "\n" + Fmt("(12X,10ES12.3)", b);
    }
    return out;
}

// The name of entry i as the parameter list gives it.
std::string Refinement::Name(std::size_t i) const {
    const Entry& e = entries[i];
    switch (e.kind) {
        case Kind::Wavelength: return "WAVELENGTH";
        case Kind::Zero: return std::string(Trim_Both(s.res.ZeroLabels[static_cast<std::size_t>(e.index)]));
        case Kind::Cell:
            return e.index < 3 ? "CELL EDGE" + std::to_string(e.index + 1) : "CELL ANG" + std::to_string(e.index - 2);
        default: return "1ST.ORIENT.REFL.DIAL" + std::to_string(e.index + 1);
    }
}

// Runs the whole fit. Entry numbers are fixed before the first cycle and keep their meaning
// through restarts, even when an entry is marked as undetermined.
void Refinement::Run() {
    JobSettings& j = s.job;
    Refinement_Results& res = s.res;
    const int32_t g = j.GeometryCode;
    const bool area = Is_Area(g);
    const int32_t lst = s.ch.ListingStream, det_stream = s.ch.DetailStream;
    // labels
    if (g == 1 || g == 2 || g == 5) {
        res.ZeroLabels = {"    X zero", "    Z zero", "Dist.shift", "OMEGA zero", "  CHI zero"};
        res.ZeroUnits = {"mm ", "mm ", "mm ", "Deg", "Deg"};
    } else if (g == 3) {
        res.ZeroLabels = {"2THET zero", "OMEGA zero", "CHI zero  ", "          ", "          "};
        res.ZeroUnits = {"Deg", "Deg", "Deg", "Deg", "Deg"};
    } else {
        res.ZeroLabels = {"GAMMA zero", "OMEGA zero", "NU  zero  ", "          ", "          "};
        res.ZeroUnits = {"Deg", "Deg", "Deg", "Deg", "Deg"};
    }
    if (j.WavelengthFlag != 0) entries.push_back({Kind::Wavelength, 0});
    // A coupled second offset gets no entry, because it moves with the first and would be counted
    // twice.
    for (int k = 0; k < j.ZeroCount; ++k)
        if (j.ZeroFlags[static_cast<std::size_t>(k)] != 0 && !(k == 1 && Coupled())) entries.push_back({Kind::Zero, k});
    for (int k = 0; k < 6; ++k) {
        // Flag 0 keeps a cell value fixed and flag 2 ties it to another one, so neither becomes an
        // entry.
        int32_t f = j.CellFlags[static_cast<std::size_t>(k)];
        if (f != 0 && f != 2) entries.push_back({Kind::Cell, k});
    }
    // The dial entries must stay the last three: the judging order and the choice of print format
    // both find them by position.
    for (int k = 0; k < 3; ++k) entries.push_back({Kind::Dial, k});
    n = static_cast<int32_t>(entries.size());
    N = s.refl.ReflectionCount;
    P.assign(entries.size(), 0.0f);
    const std::size_t nn = static_cast<std::size_t>(n);
    undetermined.assign(nn, false);
    deriv.assign(static_cast<std::size_t>(N) * 3 * nn, 0.0f);
    true_calc.assign(static_cast<std::size_t>(N), {0.0f, 0.0f, 0.0f});
    const float e = j.FiniteIncrement;
    const float ds0 = s.det.DS0;
    // The start, for a refinement that starts again without a parameter the
    // data do not determine.
    const float wave0 = j.Wavelength;
    const std::array<float, 5> zeros0 = j.ZeroOffsets;
    const std::array<float, 6> cell0 = j.Cell;
    // Slot 0 is unused and slot t belongs to cycle t, so 21 slots serve 20 cycles; MaxCycles must
    // not exceed 20 unless these grow.
    std::vector<double> sums(21, 0.0), avdev(21, 0.0);
    std::vector<double> amat(nn * nn), vvec(nn), delp(nn);
    std::vector<double> aug, ainv;  // ainv: the inverse over the determined entries
    std::vector<std::size_t> kept;  // the determined entries
    double q = 0.0;
    int32_t t = 1;
    auto is_angle = [&](int m) { return !area || m == 1; };
    // Dividing lengths by the distance DS0 puts them on the scale of angles, so both can share one
    // sum. A 5 mm error at 500 mm counts as 0.01, like an angle error of 0.01 rad.
    auto weight = [&](int m) { return (area && m != 1) ? 1.0 / ds0 : 1.0; };
    // The judging order: the three dial angles (the orientation, always
    // refined) first, then the entries in their order.
    std::vector<int32_t> order;
    // Numbers here start at 1. With n = 5 the order becomes 3, 4, 5, 1, 2.
    for (int32_t i = n - 3; i < n; ++i) order.push_back(i + 1);
    for (int32_t i = 0; i < n - 3; ++i) order.push_back(i + 1);
    // Marks the entries the normal matrix c (over `over`) does not determine;
    // true when one was not marked before.
    auto judge = [&](const std::vector<double>& c, const std::vector<std::size_t>& over) {
        // c covers all entries, but only those listed in over are copied into the smaller matrix,
        // whose indices start at 1.
        const int32_t k = static_cast<int32_t>(over.size());
        Matrix<double> m(k, k, 0.0);
        for (int32_t a = 1; a <= k; ++a)
            for (int32_t b = 1; b <= k; ++b)
                m(a, b) = c[over[static_cast<std::size_t>(b - 1)] * nn + over[static_cast<std::size_t>(a - 1)]];
        // Translates entry numbers into positions within over and drops absent entries. With order
        // 3, 4, 5, 1, 2 and over holding entries 1, 3, 4, 5, the result is 2, 3, 4, 1.
        std::vector<int32_t> ord;
        for (int32_t o : order)
            for (int32_t a = 0; a < k; ++a)
                if (over[static_cast<std::size_t>(a)] + 1 == static_cast<std::size_t>(o)) ord.push_back(a + 1);
        const std::vector<bool> und = Undetermined_Columns(m.view(), ord);
        bool fresh = false;
        for (int32_t a = 0; a < k; ++a)
            if (und[static_cast<std::size_t>(a)] && !undetermined[over[static_cast<std::size_t>(a)]]) {
                // Marks are set but never cleared during a fit, so each restart works with fewer
                // entries than the one before.
                undetermined[over[static_cast<std::size_t>(a)]] = true;
                fresh = true;
            }
        return fresh;
    };
    // A further round happens only after a new mark, so the number of restarts cannot exceed the
    // number of entries.
    for (bool again = true; again;) {
        again = false;
        // The dial angles start from zero in every round, and the first Take_P then reads these
        // zeros into P.
        s.ori.DIAL = {0.0f, 0.0f, 0.0f};
        std::fill(sums.begin(), sums.end(), 0.0);
        std::fill(avdev.begin(), avdev.end(), 0.0);
        // The loop has no condition of its own: it leaves on a restart, on convergence or at
        // MaxCycles, so at least one cycle runs. The first cycle reads P from the job, while later
        // ones write the improved P into it.
        for (t = 1;; ++t) {
            // unshifted pass
            if (t == 1)
                Take_P();
            else
                Put_P();
            Ortel_Put(s, lst, "");
            Ortel_Put(s, lst, Fmt("(A,I3)", " CYCLE : ", t - 1));
            Ortel_Put(s, lst, " -----------");
            // The comparison table goes to the listing in every cycle from output level 2 up, and
            // only in the first cycle at other non-zero levels; otherwise it goes to stream 1.
            const int32_t table = (j.OutputLevel >= 2 || (t == 1 && j.OutputLevel != 0)) ? lst : 1;
            Evaluate(false, 0, t - 1, table);
            auto detail_header = [&](int32_t pass) {
                Ortel_Put(s, det_stream, Fmt("(A,I2,A,T18,A,T55,A,T96,A)", " P(", pass, ")+EPS", "ANGLES CALC (P+EPS)",
                                             "ANGLES CALC (P vrais)", "DERIVEES DES 3 ANGLES"));
            };
            detail_header(0);
            for (int32_t r = 0; r < N; ++r) {
                const auto& c = calc[static_cast<std::size_t>(r)];
                // Kept as a copy, because the shifted passes below overwrite calc.
                true_calc[static_cast<std::size_t>(r)] = c;
                float v0 = area ? c[0] : c[0] * Ortel_Rad, v2 = area ? c[2] : c[2] * Ortel_Rad;
                Ortel_Put(s, det_stream, Fmt("(I4,1X,3F13.7)", r + 1, v0, c[1] * Ortel_Rad, v2));
            }
            // In the first cycle each entry is also stepped back by the
            // increment: the central differences judge which entries the data
            // determine (check), and the two one-sided differences tell a
            // dependence, which they share, from rounding, which they do not.
            const bool first = t == 1;
            std::vector<double> check(first ? nn * nn : 0, 0.0);
            // the central differences, [r][m][j] as deriv, in the first cycle only
            std::vector<float> central(first ? static_cast<std::size_t>(N) * 3 * nn : 0, 0.0f);
            // The increment travels along P: each pass removes it from its own entry and adds it
            // to the next, so exactly one entry is shifted during an evaluation.
            P[0] += e;
            for (int32_t jj = 1; jj <= n; ++jj) {
                Put_P();
                Evaluate(false, jj, t - 1, table);
                detail_header(jj);
                const std::size_t col = static_cast<std::size_t>(jj - 1);
                for (int32_t r = 0; r < N; ++r) {
                    const std::size_t rr = static_cast<std::size_t>(r);
                    const auto& cs = calc[rr];
                    const auto& ct = true_calc[rr];
                    float dv[3];
                    for (int m = 0; m < 3; ++m) {
                        double diff = static_cast<double>(cs[static_cast<std::size_t>(m)]) - ct[static_cast<std::size_t>(m)];
                        // An angle that crosses the half-turn between the two passes would
                        // otherwise give a huge false derivative.
                        if (is_angle(m)) diff = Within_Turn(diff);
                        // The weight of a length is already included here, so the normal equations
                        // apply it only to the residuals. With a step of 0.001 and DS0 = 500, a
                        // position change of 0.5 gives 0.5 / 0.5 = 1.
                        double div = (area && m != 1) ? static_cast<double>(e) * ds0 : e;
                        dv[m] = static_cast<float>(diff / div);
                        deriv[(rr * 3 + static_cast<std::size_t>(m)) * nn + col] = dv[m];
                    }
                    std::string line;
                    if (area)
                        line = Fmt("(I4,1X,F13.5,2F13.7,2X,3F13.7,2X,3E15.7)", r + 1, cs[0], cs[1] * Ortel_Rad, cs[2], ct[0],
                                   ct[1] * Ortel_Rad, ct[2], dv[0], dv[1], dv[2]);
                    else if (g == 3)
                        line = Fmt("(I4,1X,3F12.7,2X,3F12.6,3X,3E12.5)", r + 1, cs[0] * Ortel_Rad, cs[1] * Ortel_Rad,
                                   cs[2] * Ortel_Rad, ct[0] * Ortel_Rad, ct[1] * Ortel_Rad, ct[2] * Ortel_Rad, dv[0], dv[1],
                                   dv[2]);
                    else
                        line = Fmt("(I4,1X,3F12.7,2X,3F12.7,3X,3E12.5)", r + 1, cs[0] * Ortel_Rad, cs[1] * Ortel_Rad,
                                   cs[2] * Ortel_Rad, ct[0] * Ortel_Rad, ct[1] * Ortel_Rad, ct[2] * Ortel_Rad, dv[0], dv[1],
                                   dv[2]);
                    Ortel_Put(s, det_stream, line);
                }
                if (first) {
                    // Saves the forward result before the backward evaluation replaces calc.
                    const Ortel_Calc ahead = calc;
                    const float forward = P[col];
                    // The entry still holds the forward step, so the increment is taken off twice.
                    // The saved value is put back afterwards, so that the common removal of the
                    // step at the end of the pass stays correct.
                    P[col] = (forward - e) - e;
                    Put_P();
                    Evaluate(false, jj, t - 1, table, false);
                    P[col] = forward;
                    double apart = 0.0, together = 0.0;
                    for (int32_t r = 0; r < N; ++r) {
                        const std::size_t rr = static_cast<std::size_t>(r);
                        if (false_flags[rr]) continue;
                        for (int m = 0; m < 3; ++m) {
                            const std::size_t mm = static_cast<std::size_t>(m);
                            double up = static_cast<double>(ahead[rr][mm]) - true_calc[rr][mm];
                            double down = static_cast<double>(true_calc[rr][mm]) - calc[rr][mm];
                            if (is_angle(m)) {
                                up = Within_Turn(up);
                                down = Within_Turn(down);
                            }
                            // For a real dependence both one-sided differences agree, so their
                            // difference is small beside their sum. Changes of 1.0 and 0.9 add
                            // 0.01 and 3.61, which passes the quarter limit below; 1.0 and -0.5
                            // add 2.25 and 0.25, which does not.
                            apart += (up - down) * (up - down);
                            together += (up + down) * (up + down);
                            // The slope over both steps, weighted like deriv. If the test below
                            // fails, or its sums are not numbers, the whole column becomes zero
                            // and the entry shows no dependence on it.
                            central[(rr * 3 + mm) * nn + col] = static_cast<float>(weight(m) * (up + down) / (2.0 * e));
                        }
                    }
                    // differences that only rounding makes: no dependence
                    if (!(apart <= 0.25 * together))
                        for (std::size_t k = 0; k < static_cast<std::size_t>(N) * 3; ++k) central[k * nn + col] = 0.0f;
                }
                // Takes the shift back before the next entry receives it; after the last pass P is
                // unshifted again, as the update below requires.
                P[col] -= e;
                if (jj < n) P[col + 1] += e;
            }
            // normal equations
            std::fill(amat.begin(), amat.end(), 0.0);
            std::fill(vvec.begin(), vvec.end(), 0.0);
            double sum = 0.0;
            for (int32_t r = 0; r < N; ++r) {
                const std::size_t rr = static_cast<std::size_t>(r);
                // A flagged reflection adds nothing to the sum of squares, the right-hand side or
                // either matrix.
                if (false_flags[rr]) continue;
                for (int m = 0; m < 3; ++m) {
                    double resid = static_cast<double>(s.refl.OBS[rr][static_cast<std::size_t>(m)]) -
                                   true_calc[rr][static_cast<std::size_t>(m)];
                    if (is_angle(m)) resid = Within_Turn(resid);
                    // Weighted residual, observed minus calculated at the unshifted parameters;
                    // deriv carries the same weight, so the products below agree in scale.
                    double dd = weight(m) * resid;
                    sum += dd * dd;
                    const float* dr = &deriv[(rr * 3 + static_cast<std::size_t>(m)) * nn];
                    for (std::size_t i = 0; i < nn; ++i) {
                        // Adds this observation to the right-hand side and to the symmetric normal
                        // matrix, which is stored by columns.
                        vvec[i] += dd * dr[i];
                        for (std::size_t k = 0; k < nn; ++k) amat[k * nn + i] += static_cast<double>(dr[i]) * dr[k];
                    }
                    if (first) {
                        const float* cr = &central[(rr * 3 + static_cast<std::size_t>(m)) * nn];
                        for (std::size_t i = 0; i < nn; ++i)
                            for (std::size_t k = 0; k < nn; ++k) check[k * nn + i] += static_cast<double>(cr[i]) * cr[k];
                    }
                }
            }
            sums[static_cast<std::size_t>(t)] = sum;
            // Root mean square of the weighted residuals, with three observations for each of the
            // N reflections: a sum of 0.0012 with N = 4 gives 0.01.
            avdev[static_cast<std::size_t>(t)] = std::sqrt(sum / (3.0 * N));
            Vector_Lines(det_stream, " VVEC(I) :", vvec);
            Ortel_Put(s, det_stream, " AMAT(I,J)");
            for (std::size_t k = 0; k < nn; ++k)
                Ortel_Put(s, det_stream, Fmt("(1X,10E13.5)", std::vector<double>(amat.begin() + static_cast<long>(k * nn),
                                                                                 amat.begin() + static_cast<long>((k + 1) * nn))));
            Ortel_Put(s, lst, "\n");
            std::vector<double> sv(sums.begin() + 1, sums.begin() + t + 1), av(avdev.begin() + 1, avdev.begin() + t + 1);
            Ortel_Put(s, lst, Fmt("(10X,'SUMS  ',5ES14.5)", sv));
            Ortel_Put(s, lst, Fmt("(10X,'AVDEV ',5ES14.3)", av));
            // The entries the data determine: judged on the check matrix in
            // the first cycle, on the normal matrix in every later one; one
            // found only later makes the refinement start again without it.
            std::vector<std::size_t> all(nn), det;
            for (std::size_t i = 0; i < nn; ++i) all[i] = i;
            // In the first cycle no step has been taken yet, so newly marked entries are simply
            // left out and no restart is needed. Later steps have already used the entry, so the
            // whole fit must begin again.
            if (first) {
                judge(check, all);
            } else {
                for (std::size_t i = 0; i < nn; ++i)
                    if (!undetermined[i]) det.push_back(i);
                if (judge(amat, det)) {
                    again = true;
                    break;
                }
            }
            kept.clear();
            for (std::size_t i = 0; i < nn; ++i)
                if (!undetermined[i]) kept.push_back(i);
            const std::size_t nk = kept.size();
            // The matrix is stored by columns with a fixed stride of Max_Parameters, and the
            // right-hand side is one extra column. At most 1 + 5 + 6 + 3 = 15 entries exist, which
            // fits the stride. After solving, the extra column holds the steps and the others the
            // inverse.
            aug.assign(static_cast<std::size_t>(Max_Parameters) * (nk + 1), 0.0);
            for (std::size_t c = 0; c < nk; ++c)
                for (std::size_t i = 0; i < nk; ++i) aug[c * Max_Parameters + i] = amat[kept[c] * nn + kept[i]];
            for (std::size_t i = 0; i < nk; ++i) aug[nk * Max_Parameters + i] = vvec[kept[i]];
            double det_value = 0.0;
            // With no entry left, or a matrix that cannot be solved, the message goes to the
            // listing and to stream 6 and the run is stopped with status 1.
            if (nk == 0 || !Solve_Normal_Equations(aug, static_cast<int32_t>(nk), Max_Parameters, det_value)) {
                Ortel_Put(s, lst, "  ERROR : *** LSQ Matrix determinant is nul ***");
                Ortel_Put(s, 6, "  ERROR : *** LSQ Matrix determinant is nul ***");
                throw Ortel_Stop{1};
            }
            // Undetermined entries keep a step of zero, so they stay at their start value and also
            // pass the test on step size.
            std::fill(delp.begin(), delp.end(), 0.0);
            for (std::size_t i = 0; i < nk; ++i) delp[kept[i]] = aug[nk * Max_Parameters + i];
            Vector_Lines(det_stream, "  DELP(I)", delp);
            Ortel_Put(s, det_stream, " INV.DE.AMAT(I,J)");
            ainv.assign(nk * nk, 0.0);
            for (std::size_t c = 0; c < nk; ++c)
                for (std::size_t i = 0; i < nk; ++i) ainv[c * nk + i] = aug[c * Max_Parameters + i];
            for (std::size_t c = 0; c < nk; ++c)
                Ortel_Put(s, det_stream, Fmt("(1X,10E13.5)", std::vector<double>(ainv.begin() + static_cast<long>(c * nk),
                                                                                 ainv.begin() + static_cast<long>((c + 1) * nk))));
            Ortel_Put(s, lst, Fmt("(A,ES15.6)", "          DET = ", det_value));
            Ortel_Put(s, lst, "\n");
            q = 0.0;
            for (std::size_t i = 0; i < nn; ++i) {
                P[i] = static_cast<float>(P[i] + delp[i]);
                // Adds up the fall in the sum of squares that the linear model expects from this
                // step; the final statistics subtract it.
                q += delp[i] * vvec[i];
            }
            bool stop = false;
            if (j.ConvergenceTests != 0) {
                // Compares the sums of two cycles relative to the newer one. A fall from 2.0 to
                // 1.999999 is about 5e-7 and stops the fit, and so does a rise, whose fraction is
                // negative. The guard avoids dividing by zero.
                if (t > 1 && sums[static_cast<std::size_t>(t)] > 0.0 &&
                    (sums[static_cast<std::size_t>(t - 1)] - sums[static_cast<std::size_t>(t)]) / sums[static_cast<std::size_t>(t)] < 1.0e-6)
                    stop = true;
                // The second test stops the fit when no step is larger than 1e-4, each taken in
                // the unit of its own parameter. The step has already been added to P in either
                // case.
                if (!stop) {
                    stop = true;
                    for (double dlt : delp)
                        if (std::fabs(dlt) > 1.0e-4) stop = false;
                }
                if (stop) {
                    Ortel_Put(s, lst, " @@@@@@@@@@ STOPPED BY CONVERGENCE TESTS @@@@@@@@@@");
                    Ortel_Put(s, lst, "\n");
                }
            }
            Ortel_Put(s, lst, Ten_Per_Line(" DELPS    : ", delp));
            std::vector<double> pv(P.begin(), P.end());
            Ortel_Put(s, lst, Ten_Per_Line(" NEWPARMS : ", pv));
            if (stop || t >= j.MaxCycles) break;
        }
        // Earlier cycles wrote their values into the job, so the saved start must be put back
        // before Take_P reads it again.
        if (again) {
            // back to the start, without the entries found so far
            j.Wavelength = wave0;
            j.ZeroOffsets = zeros0;
            j.Cell = cell0;
            Ortel_Put_Both(s, " @@@ WARNING @@@ : the refinement starts again without the parameters the data do not "
                              "determine: " + Undetermined_Names());
        }
    }
    // final pass and results
    Put_P();
    // Evaluates the parameters with the last step included, without the comparison, so that the
    // heading below comes before its table.
    Evaluate(true, 0, t, lst);
    Ortel_Put(s, lst, "\n");
    Ortel_Put(s, lst, Fmt("(A,I3,A)", " RESULTS AT THE END OF THE LAST CYCLE (no : ", t, ")"));
    Ortel_Put(s, lst, " -----------------------------------------------");
    Compare_Obs_Calc(s, lst, 0, t, calc, false_flags);
    Ortel_Put(s, lst, " " + std::string(74, '-'));
    Ortel_Put(s, lst, Fmt("(A,T40,A)", " PARAMETER     VALUE  (ST.DEV.)", "CORRELATIONS"));
    // The statistics of the determined entries, as a refinement of those
    // alone gives them.
    const std::size_t nk = kept.size();
    // The last step has no normal equations of its own, so the remaining sum is estimated: 0.0120
    // less an expected fall of 0.0100 leaves 0.0020. A negative or invalid result becomes 0.
    double resid = sums[static_cast<std::size_t>(t)] - q;
    if (!(resid > 0.0)) resid = 0.0;
    // Only determined entries use up observations: 20 reflections and 9 entries leave 60 - 9 = 51.
    const double dof = 3.0 * N - static_cast<double>(nk);
    std::vector<double> sigma(nn, 0.0);
    // Needed because ainv is numbered by determined entries only, while the printed list runs over
    // all of them; -1 marks an entry without a place.
    std::vector<int> slot(nn, -1);  // position of an entry among the determined
    for (std::size_t a = 0; a < nk; ++a) slot[kept[a]] = static_cast<int>(a);
    bool unknown = false;
    for (std::size_t a = 0; a < nk; ++a) {
        double aii = ainv[a * nk + a];
        // Without spare observations, or with a negative or invalid diagonal, the deviation stays
        // 0 and the warning below is printed.
        if (dof <= 0.0 || !(aii >= 0.0)) {
            unknown = true;
            continue;
        }
        // With a remaining sum of 0.0051, 51 degrees of freedom and a diagonal of 4, the deviation
        // is the root of 0.0004, or 0.02.
        sigma[kept[a]] = std::sqrt(resid * aii / dof);
    }
    for (std::size_t i = 0; i < nn; ++i) {
        const int32_t num = static_cast<int32_t>(i + 1);
        // The last three entries are the dial angles, printed with an exponent.
        const bool dial = i + 3 >= nn;
        if (undetermined[i]) {
            Ortel_Put(s, lst, dial ? Fmt("(4X,I3,A,ES11.3,2X,A)", num, " = ", P[i], "not determined by the data")
                                   : Fmt("(4X,I3,A,F11.4,2X,A)", num, " = ", P[i], "not determined by the data"));
            continue;
        }
        // the correlations with the determined entries; blanks under the others
        const std::size_t a = static_cast<std::size_t>(slot[i]);
        std::string corr;
        for (std::size_t k = 0; k < nn; ++k) {
            if (undetermined[k]) {
                // Six blanks match the F6.2 field, so later correlations stay under their own
                // column.
                corr += std::string(6, ' ');
                continue;
            }
            const std::size_t b = static_cast<std::size_t>(slot[k]);
            const double aii = ainv[a * nk + a], akk = ainv[b * nk + b];
            // Divides the inverse element by the root of both diagonals: -3 with diagonals 4 and 9
            // gives -3 / 6 = -0.50. A diagonal that is not positive prints 0.
            corr += Fmt("(F6.2)", (aii > 0.0 && akk > 0.0) ? ainv[b * nk + a] / std::sqrt(aii * akk) : 0.0);
        }
        std::string line = !dial ? Fmt("(4X,I3,A,F11.4,A,F9.4,A,4X,A)", num, " = ", P[i], "(", sigma[i], ")", corr)
                                 : Fmt("(4X,I3,A,ES11.3,A,ES11.3,A,2X,A)", num, " = ", P[i], "(", sigma[i], ")", corr);
        Ortel_Put(s, lst, line);
    }
    res.SigmaUndetermined = unknown;
    if (unknown) Ortel_Put(s, lst, " @@@ WARNING @@@ : standard deviations could not be determined, given as 0");
    // Cleared before filling, so marks from an earlier fit of the same job do not remain.
    res.NotDetermined = {};
    for (std::size_t i = 0; i < nn; ++i) {
        if (!undetermined[i]) continue;
        const Entry& en = entries[i];
        if (en.kind == Kind::Wavelength) res.NotDetermined.wavelength = true;
        if (en.kind == Kind::Zero) res.NotDetermined.zero[static_cast<std::size_t>(en.index)] = true;
        if (en.kind == Kind::Cell) res.NotDetermined.cell[static_cast<std::size_t>(en.index)] = true;
    }
    if (std::find(undetermined.begin(), undetermined.end(), true) != undetermined.end())
        Ortel_Put_Both(s, " @@@ WARNING @@@ : not determined by the data, left at the start value and the others "
                          "refined without it: " + Undetermined_Names());
    // standard deviations back to the job state
    res.WavelengthSigma = 0.0f;
    // Fixed quantities have no entry, so they keep the zero set here.
    res.ZeroSigma = {};
    res.CellSigma = {};
    for (std::size_t i = 0; i < nn; ++i) {
        const Entry& en = entries[i];
        float sg = static_cast<float>(sigma[i]);
        if (en.kind == Kind::Wavelength) res.WavelengthSigma = sg;
        if (en.kind == Kind::Zero) res.ZeroSigma[static_cast<std::size_t>(en.index)] = sg;
        if (en.kind == Kind::Cell) res.CellSigma[static_cast<std::size_t>(en.index)] = sg;
    }
    // The half factor carries over to the deviation: 0.04 for the first offset gives 0.02 for the
    // second, and both share the undetermined mark.
    if (Coupled()) {
        res.ZeroSigma[1] = 0.5f * res.ZeroSigma[0];
        res.NotDetermined.zero[1] = res.NotDetermined.zero[0];
    }
    const auto& f = j.CellFlags;
    auto& nd = res.NotDetermined.cell;
    // The comma joins two assignments under one condition, so the deviation and the mark are
    // copied together. If the leading value has flag 2 itself, it was not refined, and its
    // followers get 0 and no mark.
    if (f[1] == 2) res.CellSigma[1] = f[0] == 2 ? 0.0f : res.CellSigma[0], nd[1] = f[0] != 2 && nd[0];
    if (f[2] == 2) res.CellSigma[2] = f[0] == 2 ? 0.0f : res.CellSigma[0], nd[2] = f[0] != 2 && nd[0];
    if (f[4] == 2) res.CellSigma[4] = f[3] == 2 ? 0.0f : res.CellSigma[3], nd[4] = f[3] != 2 && nd[3];
    if (f[5] == 2) res.CellSigma[5] = f[3] == 2 ? 0.0f : res.CellSigma[3], nd[5] = f[3] != 2 && nd[3];
    if (f[0] == 2) res.CellSigma[0] = 0.0f;
    if (f[3] == 2) res.CellSigma[3] = 0.0f;
}

// Gives number and name of each marked entry, separated by commas, using the numbers of the
// printed parameter list; the text is empty when nothing is marked.
std::string Refinement::Undetermined_Names() const {
    std::string names;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (undetermined[i])
            names += (names.empty() ? "" : ", ") + Fmt("(A,I2,A)", "PARAMETER", static_cast<int32_t>(i + 1), " (") +
                     Name(i) + ")";
    return names;
}

}  // namespace

// Each call starts with fresh working arrays, and its results remain in s. A matrix that cannot be
// solved leaves through the exception Ortel_Stop, with the job holding the values of the last
// evaluation.
void Fit_UB_Offsets(Ortel_Job& s) {
    Refinement r(s);
    r.Run();
}

}  // namespace vtlo
