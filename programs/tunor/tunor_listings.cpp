// Tunor's listings.
#include "programs/tunor/tunor_listings.h"

#include <algorithm>
#include <array>
#include <vector>

#include "foundation/vtlo_strings.h"
#include "instruments/vtlo_oxn_instrm_data.h"
#include "programs/tunor/tunor_records.h"
#include "runtime/vtlo_format.h"
#include "runtime/vtlo_readback.h"

namespace vtlo {

namespace {

// Formats the run's state as fixed-column text on whatever stream the caller passes, so the same
// routine serves the screen and the log. Nothing here computes a fit: the writers read the shared
// job, instrument, state vector and prediction records, which must be filled beforehand. The state
// vector is read by position, six instrument values first and then one block per phase, and
// State_Value picks the number form for most of its entries. The reflection table is the one part
// formatted in parallel, and its output order stays that of the records.
std::string Detector_Name, Geometry_Name;  // kept from one call to the next

// Rows of the reflection listing formatted before they are written.
constexpr int32_t Listing_Batch = 8192;

// Fits text to the banner's width: 55 is the rule's 4 blanks, 50 signs and 1 blank. Longer text is
// cut, not wrapped.
std::string Pad55(std::string s) {
    s.resize(55, ' ');
    return s;
}

}  // namespace

void write_banner_tunor(std::ostream& out) {
    const std::string rule = "    " + std::string(50, '=') + " ";
    out << rule << '\n'
        << Pad55("    Tunor: refinement of offsets, wavelength and cells") << '\n'
        << Pad55("    Program of the Vantelo08 suite, version 1.0 (2026)") << '\n'
        << rule << '\n';
}

// A geometry or ipsd outside the cases tested leaves the name of an earlier call in place, empty
// on the first. Tunor_Main writes this line before it refuses detector kinds other than 2 and 3.
void Write_Detector_Geometry(std::ostream& out) {
    if (Tunor_Geom == "4c") Geometry_Name = "4-circle";
    if (Tunor_Geom == "nb") Geometry_Name = "Normal Beam";
    if (Current_Instrm.ipsd == 2) Detector_Name = "Flat 2D-detector";
    if (Current_Instrm.ipsd == 3) Detector_Name = "Horizontally Curved 2D-detector";
    out << " => Detector and geometry: " << Detector_Name << " + " << Geometry_Name << '\n';
}

void Write_Conditions(std::ostream& out) {
    // The job's values as it gave them, whatever their size (a tolerance of
    // 1e-06, an evaluation limit of 1000 or more).
    const LM_Conditions& c = Tunor_Cond;
    out << " => Refinement conditions:\n"
        << Fmt("(4X,A,1X,A,A)", "Output correlations higher than", Fmt_Echo_I(c.corrmax, 3), "%") << '\n'
        << Fmt("(4X,A,1X,A)", "Tolerance for convergence:", Fmt_Echo(c.tol, 9, 5)) << '\n'
        << Fmt("(4X,A,1X,A)", "Number of cycles/function evaluations:", Fmt_Echo_I(c.maxfun, 3)) << '\n';
    // The percentage is only reported here, and the text itself says that no constraint acts on
    // the fit.
    if (c.box_on)
        out << Fmt("(4X,A,A,1X,A)", "Box constraints requested for a percentage +/-", Fmt_Echo(c.boxp, 6, 1),
                   "of the initial values: NOT applied")
            << '\n';
    else
        out << "    NO Box constraints applied\n";
}

namespace {

// A start value as the job or the instrument gave it; the orienting angles,
// which the set-up computes from the UB matrices, in the field's own form.
std::string State_Value(int32_t i, int w, int d) {
    const float v = Tunor_State.value[static_cast<std::size_t>(i)];
    // The choice rests on the name's first three letters, so a parameter renamed away from "phi"
    // would change its printed form.
    if (Tunor_State.par_name[static_cast<std::size_t>(i)].compare(0, 3, "phi") == 0) return Fmt_F_Lossless(v, w, d);
    return Fmt_Echo(v, w, d);
}

}  // namespace

void Write_Initial_State(std::ostream& out) {
    out << " => Initial state vector:\n" << Fmt("(4X,3A10)", "Parameter", "Value", "Code") << '\n';
    for (int32_t i = 0; i < Tunor_State.n_par; ++i)
        out << Fmt("(4X,A10,A,I10)", std::string(Trim_Right(Tunor_State.par_name[i])), State_Value(i, 10, 4),
                   Tunor_State.code[i])
            << '\n';
}

void Write_LM_Header(std::ostream& out) {
    const std::string rule = "   " + std::string(39, '-');
    out << '\n' << rule << "\n => STARTING LEVENBERG-MARQUARDT OPTIMIZER\n" << rule << "\n\n";
}

void Write_Cycle(std::ostream& out) {
    out << '\n' << Fmt("(4X,A6,1X,I4)", "CYCLE:", Tunor_Cond.cycle) << '\n' << "    " << std::string(11, '-') << '\n';
}

void Write_Instrument_Parameters(std::ostream& out) {
    static const char* const labels[6] = {"WAVELENGTH  :", "OFFSET (X)  :", "OFFSET (Y)  :",
                                          "OFFSET (Z)  :", "OFFSET (OME):", "OFFSET (CHI):"};
    out << "\n    INSTRUMENT PARAMETERS\n";
    for (int k = 0; k < 6; ++k) {
        // A state vector shorter than six entries prints 0.0 for the missing ones instead of
        // reading past its end.
        out << Fmt("(6X,A,1X,A)", labels[k], k < Tunor_State.n_par ? State_Value(k, 8, 4) : Fmt_F(0.0, 8, 4))
            << '\n';
    }
}

void Write_Phases(std::ostream& out) {
    const std::vector<float>& v = Tunor_State.value;
    out << "\n    PHASES\n";
    // b is the index where the current phase starts, just after the six instrument values. A phase
    // holds 6 cell values, 3 for each k-vector and 3 for each twin, in that order.
    std::size_t b = 6;
    for (int p = 1; p <= Tunor_Nphases; ++p) {
        const Tunor_Phase& ph = Tunor_Phases[p - 1];
        // Ends the listing before a phase whose values are not all there. A first phase with no
        // k-vector and one twin needs 6 + 6 + 0 + 3 = 15 entries.
        if (v.size() < b + 6 + 3 * ph.nkv + 3 * ph.ntwin) break;
        out << Fmt("(6X,A,I2,A1)", "Phase", p, ":") << '\n';
        out << "        Cell parameters:";
        for (int k = 0; k < 6; ++k) out << ' ' << State_Value(static_cast<int32_t>(b + k), 8, 4);
        out << '\n';
        for (int j = 1; j <= ph.nkv; ++j) {
            out << Fmt("(8X,A2,I1)", "k_", j);
            // j counts from 1: with b = 6, the second k-vector starts at 6 + 6 + 3 = 15.
            for (int c = 0; c < 3; ++c) out << ' ' << State_Value(static_cast<int32_t>(b + 6 + 3 * (j - 1) + c), 8, 4);
            out << '\n';
        }
        for (int t = 1; t <= ph.ntwin; ++t) {
            out << Fmt("(8X,A,1X,I1,A1)", "Twin", t, ":") << '\n';
            out << "          Orienting angles:";
            for (int c = 0; c < 3; ++c) out << Fmt_F_Lossless(v[b + 6 + 3 * ph.nkv + 3 * (t - 1) + c], 9, 3);
            out << '\n';
            // The matrix comes from its own per-twin record, not from the state vector, so that
            // record must be current when the listing is written.
            const Mat3& ub = Tunor_Twin_UB[p - 1][t - 1];
            const auto L = [](float x) { return Fmt_Lossless(x); };
            out << "\n          UB-Matrix:       " << Fmt_Listing("(3F12.8)", L(ub[0][0]), L(ub[0][1]), L(ub[0][2])) << '\n';
            // The 27 blanks equal the length of the label before the first row, which keeps the
            // three rows aligned.
            for (int r = 1; r < 3; ++r) out << Fmt_Listing("(27X,3F12.8)", L(ub[r][0]), L(ub[r][1]), L(ub[r][2])) << '\n';
        }
        // Must match the layout read above: one k-vector and two twins take 15 entries, moving b
        // from 6 to 21.
        b += 6 + 3 * ph.nkv + 3 * ph.ntwin;
    }
}

// Predict_Spots has to run first, since the calculated columns come from Tunor_Spot_Calc, indexed
// like the reflections with no size check here.
void Write_Reflections(std::ostream& out) {
    out << "\n    REFLECTIONS\n"
        << Fmt("(1X,6(3X,A1),1X,2(16X,A1,16X),14X,A5,14X)", "H", "K", "L", "M", "N", "P", "X", "Z", "OMEGA") << '\n'
        << Fmt("(26X,3(4X,\"obs\",8X,\"cal\",8X,\"dif\",4X))") << '\n'
        << "    " << std::string(119, '-') << '\n';
    // The rows of a batch of reflections formatted each into its own slot
    // (on the team of tunor_records.h), then written in their order.
    const int32_t nref = Tunor_Nref;
    std::vector<std::string> rows(static_cast<std::size_t>(std::min(nref, Listing_Batch)));
    for (int32_t first = 0; first < nref; first += Listing_Batch) {
        // The last batch may be short: 10000 reflections give 8192, then 1808.
        const int32_t count = std::min(Listing_Batch, nref - first);
        const int team = Tunor_Team(count, static_cast<double>(count) * Tunor_Row_Ns);
#ifdef _OPENMP
#pragma omp parallel for schedule(dynamic, 64) num_threads(team) if (team > 1)
#endif
        // Each pass writes only its own rows[k] and keeps its items local, so the threads need no
        // lock and may finish in any order.
        for (int32_t k = 0; k < count; ++k) {
            const Tunor_Reflection& r = Tunor_Reflections[static_cast<std::size_t>(first + k)];
            const std::array<float, 3>& c = Tunor_Spot_Calc[static_cast<std::size_t>(first + k)];
            // every value in its column, none as asterisks (an index of 1000 is "1E3")
            std::array<Fmt_Arg, 15> items;
            std::size_t n = 0;
            for (int32_t h : r.hkl) items[n++] = Fmt_Lossless(h);
            // Three triples of observed, calculated and observed minus calculated; omega is
            // ang[1], paired with c[2]. With the six indices they fill the 15 items exactly.
            for (float v : {r.x, c[0], r.x - c[0], r.z, c[1], r.z - c[1], r.ang[1], c[2], r.ang[1] - c[2]})
                items[n++] = Fmt_Lossless(v);
            rows[static_cast<std::size_t>(k)] = Fmt_List("(1X,6(1X,I3),1X,9(1X,F8.3,2X))", items.data(), n);
        }
        // Only the first count slots are written, because after a short batch the rest still hold
        // rows of the batch before.
        for (int32_t k = 0; k < count; ++k) out << rows[static_cast<std::size_t>(k)] << '\n';
    }
}

}  // namespace vtlo
