// Tunor's listings.
#include "programs/tunor/tunor_listings.h"

#include "foundation/vtlo_strings.h"
#include "instruments/vtlo_oxn_instrm_data.h"
#include "programs/tunor/tunor_records.h"
#include "runtime/vtlo_format.h"

namespace vtlo {

namespace {

std::string Detector_Name, Geometry_Name;  // kept from one call to the next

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

void Write_Detector_Geometry(std::ostream& out) {
    if (Tunor_Geom == "4c") Geometry_Name = "4-circle";
    if (Tunor_Geom == "nb") Geometry_Name = "Normal Beam";
    if (Current_Instrm.ipsd == 2) Detector_Name = "Flat 2D-detector";
    if (Current_Instrm.ipsd == 3) Detector_Name = "Horizontally Curved 2D-detector";
    out << " => Detector and geometry: " << Detector_Name << " + " << Geometry_Name << '\n';
}

void Write_Conditions(std::ostream& out) {
    const LM_Conditions& c = Tunor_Cond;
    out << " => Refinement conditions:\n"
        << Fmt("(4X,A,1X,I3,A)", "Output correlations higher than", c.corrmax, "%") << '\n'
        << Fmt("(4X,A,1X,F9.5)", "Tolerance for convergence:", c.tol) << '\n'
        << Fmt("(4X,A,1X,I3)", "Number of cycles/function evaluations:", c.maxfun) << '\n';
    if (c.box_on)
        out << Fmt("(4X,A,F6.1,1X,A)", "Box constraints requested for a percentage +/-", c.boxp,
                   "of the initial values: NOT applied")
            << '\n';
    else
        out << "    NO Box constraints applied\n";
}

void Write_Initial_State(std::ostream& out) {
    out << " => Initial state vector:\n" << Fmt("(4X,3A10)", "Parameter", "Value", "Code") << '\n';
    for (int32_t i = 0; i < Tunor_State.n_par; ++i)
        out << Fmt("(4X,A10,F10.4,I10)", std::string(Trim_Right(Tunor_State.par_name[i])), Tunor_State.value[i],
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
        const float v = k < Tunor_State.n_par ? Tunor_State.value[k] : 0.0f;
        out << Fmt("(6X,A,1X,F8.4)", labels[k], v) << '\n';
    }
}

void Write_Phases(std::ostream& out) {
    const std::vector<float>& v = Tunor_State.value;
    out << "\n    PHASES\n";
    std::size_t b = 6;
    for (int p = 1; p <= Tunor_Nphases; ++p) {
        const Tunor_Phase& ph = Tunor_Phases[p - 1];
        if (v.size() < b + 6 + 3 * ph.nkv + 3 * ph.ntwin) break;
        out << Fmt("(6X,A,I2,A1)", "Phase", p, ":") << '\n';
        out << "        Cell parameters:";
        for (int k = 0; k < 6; ++k) out << Fmt("(1X,F8.4)", v[b + k]);
        out << '\n';
        for (int j = 1; j <= ph.nkv; ++j) {
            out << Fmt("(8X,A2,I1)", "k_", j);
            for (int c = 0; c < 3; ++c) out << Fmt("(1X,F8.4)", v[b + 6 + 3 * (j - 1) + c]);
            out << '\n';
        }
        for (int t = 1; t <= ph.ntwin; ++t) {
            out << Fmt("(8X,A,1X,I1,A1)", "Twin", t, ":") << '\n';
            out << "          Orienting angles:";
            for (int c = 0; c < 3; ++c) out << Fmt("(F9.3)", v[b + 6 + 3 * ph.nkv + 3 * (t - 1) + c]);
            out << '\n';
            const Mat3& ub = Tunor_Twin_UB[p - 1][t - 1];
            out << "\n          UB-Matrix:       " << Fmt("(3F12.8)", ub[0][0], ub[0][1], ub[0][2]) << '\n';
            for (int r = 1; r < 3; ++r) out << Fmt("(27X,3F12.8)", ub[r][0], ub[r][1], ub[r][2]) << '\n';
        }
        b += 6 + 3 * ph.nkv + 3 * ph.ntwin;
    }
}

void Write_Reflections(std::ostream& out) {
    out << "\n    REFLECTIONS\n"
        << Fmt("(1X,6(3X,A1),1X,2(16X,A1,16X),14X,A5,14X)", "H", "K", "L", "M", "N", "P", "X", "Z", "OMEGA") << '\n'
        << Fmt("(26X,3(4X,\"obs\",8X,\"cal\",8X,\"dif\",4X))") << '\n'
        << "    " << std::string(119, '-') << '\n';
    for (int32_t i = 0; i < Tunor_Nref; ++i) {
        const Tunor_Reflection& r = Tunor_Reflections[i];
        const std::array<float, 3>& c = Tunor_Spot_Calc[i];
        out << Fmt("(1X,6(1X,I3),1X,9(1X,F8.3,2X))", r.hkl, r.x, c[0], r.x - c[0], r.z, c[1], r.z - c[1], r.ang[1],
                   c[2], r.ang[1] - c[2])
            << '\n';
    }
}

}  // namespace vtlo
