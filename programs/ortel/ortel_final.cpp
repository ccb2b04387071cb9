// Ortel: the final listings and the file of refined values (contract in
// ortel_final.h).
#include "programs/ortel/ortel_final.h"

#include <cstdio>

#include "foundation/vtlo_strings.h"
#include "programs/ortel/ortel_listings.h"
#include "runtime/vtlo_format.h"

namespace vtlo {

namespace {

// Prints the end result of a refinement: one listing for point detectors, one for area detectors,
// and the file of refined values. Both listings start with the matrix, call Write_Ubfrom when disk
// output is on, and go on to the zero offsets, the calculated angles of the reflections and the
// cell. The matrix goes through Printed_UB in all three places, which reverses the second and
// third rows for geometry 8 on a copy, so the matrix used for calculation keeps its signs. An area
// listing also resets the working zeros before the reflections are listed.
Ortel_Mat3 Printed_UB(const Ortel_Job& s) {
    Ortel_Mat3 m = s.ori.UB;
    if (s.job.GeometryCode == 8)
        for (int i = 1; i < 3; ++i)
            for (float& v : m[static_cast<std::size_t>(i)]) v = -v;
    return m;
}

// Values bound for ubfrom.qev pass through here so that one too wide for its column is still
// written as a number. The listings print their values without this step.
std::vector<Fmt_Arg> Lossless(std::initializer_list<float> v) {
    std::vector<Fmt_Arg> out;
    for (float x : v) out.push_back(Fmt_Lossless(x));
    return out;
}

std::vector<Fmt_Arg> Lossless6(const std::array<float, 6>& v) {
    return Lossless({v[0], v[1], v[2], v[3], v[4], v[5]});
}

}  // namespace

// Appends its block to whatever the channel already holds, so a second call while the channel
// stays set adds another block. The order and labels of the lines are fixed; a value must be
// pushed in the order its format names it.
void Write_Ubfrom(Ortel_Job& s) {
    Ortel_Channels& c = s.ch;
    if (!c.ubfrom) {
        c.ubfrom_file = std::make_unique<vtlo::Result_File>(c.ubfrom_name);
        if (!c.ubfrom_file->stream()) {
            // The reason is read from the file object, so the report has to come before the reset.
            // Stopping here also ends the listing that called this function.
            Ortel_Write_Failed(c, c.ubfrom_name, 0, c.ubfrom_file->reason());
            c.ubfrom_file.reset();
            throw Ortel_Stop{1};
        }
        // A borrowed pointer: ubfrom_file owns the stream and must live as long as ubfrom is used.
        c.ubfrom = &c.ubfrom_file->stream();
    }
    const Ortel_Mat3 ub = Printed_UB(s);
    const auto& r = s.res;
    const auto& d = s.det;
    auto put = [&](const std::string& line) { Ortel_Put(s, 4, line); };
    for (int i = 0; i < 3; ++i) {
        const auto& row = ub[static_cast<std::size_t>(i)];
        std::vector<Fmt_Arg> v = Lossless({row[0], row[1], row[2]});
        // The first row carries the label, which is why it has a longer format than the other two.
        if (i == 0) {
            v.emplace_back("Final [UB] matrix");
            put(Fmt_List("(2X,3F15.9,9X,A)", v));
        } else {
            put(Fmt_List("(2X,3F15.9)", v));
        }
    }
    put(Fmt("(2X,F15.6,T67,A)", Fmt_Lossless(s.job.Wavelength), "Wave.L"));
    put(Fmt("(2X,F15.6)", Fmt_Lossless(r.WavelengthSigma)));
    std::vector<Fmt_Arg> v = Lossless6(s.job.Cell);
    v.emplace_back("Cell.P");
    put(Fmt_List("(2X,6F10.4,T67,A)", v));
    v = Lossless6(r.CellSigma);
    v.emplace_back("Std.Dev.");
    put(Fmt_List("(2X,6F10.4,T67,A)", v));
    put(Fmt("(2X,F15.4,T67,A)", Fmt_Lossless(s.ori.CellVolume), "Volume"));
    const auto& z = s.job.ZeroOffsets;
    v = Lossless({z[0], z[1], z[2], z[3], z[4]});
    v.emplace_back("Zero.S");
    put(Fmt_List("(2X,5F15.4,T80,A)", v));
    const auto& zs = r.ZeroSigma;
    v = Lossless({zs[0], zs[1], zs[2], zs[3], zs[4]});
    v.emplace_back("Std.Dev.");
    put(Fmt_List("(2X,5F15.4,T80,A)", v));
    // These are the means left by the last table. For an area detector with accepted reflections
    // they are degrees, in the order X, omega, Z, followed by the reflection count and the false
    // count.
    const auto& m = r.MeanDeviations;
    v = Lossless({m[0], m[1], m[2]});
    v.emplace_back(s.refl.ReflectionCount);
    v.emplace_back(r.FalseCount);
    v.emplace_back("M.Dev");
    put(Fmt_List("(2X,3F10.4,2I8,T90,A)", v));
    v = Lossless({d.X0, d.Z0, d.DS0, d.AnodePixelWidth, d.CathodePixelWidth, d.AnodeCentre, d.CathodeCentre});
    // The two integers follow the seven reals because the format reads 7F10.4 and then 2I8.
    v.emplace_back(d.IPSD);
    v.emplace_back(d.IORD);
    v.emplace_back("Det");
    put(Fmt_List("(2X,7F10.4,2I8,T90,A)", v));
    put(" " + Current_Date_Time() + " - " + Ortel_Tag + " - " + std::string(Trim_Right(s.job.Title)));
    put(" " + std::string(70, '='));
    v = Lossless6(s.job.Cell);
    // The label goes to the front because this format starts with the text field.
    v.insert(v.begin(), Fmt_Arg(" Direct cell "));
    put(Fmt_List("(A,3F9.4,4X,3F9.4)", v));
    const auto& rc = s.ori.ReciprocalCell;
    v = Lossless6(rc);
    v.insert(v.begin(), Fmt_Arg(" Recip. cell "));
    put(Fmt_List("(A,3F9.6,4X,3F9.4)", v));
    put(Fmt("(A,F15.4)", " Direct volume ", Fmt_Lossless(s.ori.CellVolume)));
    put(" " + std::string(70, '='));
    Ortel_Put(s, s.ch.ListingStream,
              " @@@ WARNING @@@ : new [UB] matrix, wavelength, cell parameters and volume --> on file ubfrom.qev");
}

// Used with angles as the three offsets: 2THETA, OMEGA, CHI for geometry 3, and GAMMA, OMEGA, NU
// otherwise.
void Write_Final_Listing_Point(Ortel_Job& s) {
    const int32_t lst = s.ch.ListingStream;
    const int32_t g = s.job.GeometryCode;
    Ortel_Put(s, lst, " " + std::string(74, '-'));
    Ortel_Put(s, lst, "FINAL ORIENTATION [UB] MATRIX ");
    for (const auto& row : Printed_UB(s)) Ortel_Put(s, lst, Fmt("(T16,3F14.7)", row));
    // Written right after the matrix. If the file cannot be opened, Ortel_Stop leaves this
    // function and the listing ends at this point.
    if (s.job.DiskOutput > 0) Write_Ubfrom(s);
    Ortel_Put(s, lst, " SUMMARY OF ZERO OFFSETS FIXED or REFINED and defined as follows :");
    Ortel_Put(s, lst, "   value(true) = Val(obs) -zero");
    Ortel_Put(s, lst, " The offsets below are to be entered in the instrument-control parameter file, or with its "
                      "command ZER of the first level PAR");
    Ortel_Put(s, lst, " Use the previous ZER offsets plus the new values below");
    static const char* const l3[3] = {"2THETA offset = ", "OMEGA  offset = ", "CHI    offset = "};
    static const char* const l4[3] = {" GAMMA offset = ", "OMEGA  offset = ", " NU    offset = "};
    for (int k = 0; k < 3; ++k) {
        const std::size_t kk = static_cast<std::size_t>(k);
        Ortel_Put(s, lst, "");
        // The undetermined case is tested first because such an offset can still have its
        // refinement flag set, and its sigma would mean nothing. A refined offset with sigma 0.012
        // gets "(  0.012)", a fixed one "Restricted".
        std::string tail = s.res.NotDetermined.zero[kk] ? std::string(" not determined by the data   deg")
                           : s.job.ZeroFlags[kk] >= 1   ? Fmt("(A,F7.3,A)", " (", s.res.ZeroSigma[kk], ")    deg")
                                                        : std::string(" Restricted   deg");
        // The listing shows the stored offset with its sign reversed: 0.05 prints as -0.050.
        // Write_Ubfrom writes the same offset with its stored sign.
        Ortel_Put(s, lst, Fmt("(5X,A,F9.3,A)", g == 3 ? l3[k] : l4[k], -s.job.ZeroOffsets[kk], tail));
    }
    int32_t st = 0;
    List_Centred_Angles(s, s.refl.ReflectionCount, st);
    const auto& c = s.job.Cell;
    Ortel_Put(s, lst, " " + std::string(72, '='));
    Ortel_Put(s, lst, Fmt("(A,3F9.4,4X,3F9.4)", "Direct cell : ", c));
    // The line of standard deviations appears only if at least one cell parameter was refined.
    bool any = false;
    for (int32_t f : s.job.CellFlags) any = any || f >= 1;
    if (any) {
        std::string line = " Stand.dev. : ";
        for (int k = 0; k < 6; ++k) {
            // Matches the 4X gap between lengths and angles in the cell line above, so the
            // deviations stand under their values.
            if (k == 3) line += "    ";
            const std::size_t kk = static_cast<std::size_t>(k);
            // A parameter that was fixed or not determined gets nine blanks, the width of F9.4,
            // which keeps the later columns in place.
            line += s.job.CellFlags[kk] >= 1 && !s.res.NotDetermined.cell[kk] ? Fmt("(F9.4)", s.res.CellSigma[kk])
                                                                               : std::string(9, ' ');
        }
        Ortel_Put(s, lst, line);
    }
    Ortel_Put(s, lst, Fmt("(A,3F9.6,4X,3F9.4)", "   RECIP. CELL : ", s.ori.ReciprocalCell));
    Ortel_Put(s, lst, Fmt("(A,F15.4)", " DIRECT VOLUME : ", s.ori.CellVolume));
    Ortel_Put(s, lst, " " + std::string(72, '='));
    Ortel_Put(s, lst, "\n");
}

void Write_Final_Listing_2D(Ortel_Job& s) {
    const int32_t lst = s.ch.ListingStream;
    const int32_t g = s.job.GeometryCode;
    auto put = [&](const std::string& l) { Ortel_Put(s, lst, l); };
    put(" " + std::string(74, '-'));
    put(" Final orientation [UB] matrix ");
    put(Fmt("(T32,A)", "Busing&Levy "));
    for (const auto& row : Printed_UB(s)) put(Fmt("(T16,3F14.7)", row));
    if (s.job.DiskOutput > 0) Write_Ubfrom(s);
    put(" Summary of zero offsets given or refined. They are defined as follows :");
    put("     value(true) = Val(obs) -zero");
    std::string st[5];
    // A fixed offset is reported as such before the undetermined test, so UNRESOLVED means that a
    // refinement was asked for and the data could not settle it.
    for (std::size_t k = 0; k < 5; ++k)
        st[k] = s.job.ZeroFlags[k] == 0        ? std::string("RESTRICTED")
                : s.res.NotDetermined.zero[k] ? std::string("UNRESOLVED")
                                              : Fmt("(A,F7.3,A)", " (", s.res.ZeroSigma[k], ")");
    const auto& z = s.job.ZeroOffsets;
    const float xz = z[0], zz = z[1], s3 = z[2], s4 = z[3], s5 = z[4];
    // The corrected distance, in pixels like DS0 and s3; multiplying by px gives millimetres. DS0
    // = 1000, s3 = 5 and px = 0.5 give 995 pixels, or 497.5 mm.
    const float dd = s.det.DS0 - s3;
    const float px = s.job.PixelSizeMm;
    if (g == 1 || g == 5 || g == 7) {
        // Small-angle form of the X shift seen from the crystal: 2 pixels at a distance of 1000
        // are about 0.115 degrees.
        const float g0 = Ortel_Rad * xz / dd;
        if (g == 1) {
            put(Fmt("(A,F9.3,A,A,A,F9.3,A)", "       X0  offset = ", xz, " pixels  ", st[0], " (in GAMMA0 : ", g0, " deg)"));
            put(Fmt("(A,F9.3,A,A)", "       Z0  offset = ", zz, " pixels  ", st[1]));
        } else {
            // The negative width follows the channel convention of the comparison table, where
            // channel numbers fall as the position grows: a shift of 4 with width 2 is -2
            // cathodes.
            put(Fmt("(A,F9.3,A,A,A,F9.3,A,F9.3,A)", "       X0  offset = ", xz, " pixels  ", st[0], " (in CATHODES : ",
                    xz / (-s.det.CathodePixelWidth), "in GAMMA0 : ", g0, " deg)"));
            put(Fmt("(A,F9.3,A,A,A,F9.3)", "       Z0  offset = ", zz, " pixels  ", st[1], " (in ANODES   : ",
                    zz / (-s.det.AnodePixelWidth)));
        }
        put(Fmt("(A,F9.3,A,A,A,F9.3,A)", "       DS0 offset = ", -(s3 * px), " mm  ", st[2], " DS0 new value = ", dd * px,
                " mm"));
        // Geometry 5 prints omega and chi offsets with their stored sign, geometries 1 and 7 with
        // the sign reversed.
        const float a4 = g == 5 ? s4 : -s4, a5 = g == 5 ? s5 : -s5;
        put(Fmt("(A,F9.3,A,A)", "     OMEGA offset = ", a4, " deg ", st[3]));
        put(Fmt("(A,F9.3,A,A)", "       CHI offset = ", a5, " deg ", st[4]));
        put("\n");
        put(" X0 and Z0 are used by the data-treatment programs; GAMMA0 is added to the 2THETA zero of the "
            "instrument-control parameter file");
        put(" The OMEGA and CHI offsets are likewise added to the zeroes of that parameter file");
        put("\n");
    } else {
        put(Fmt("(A,F9.3,A,A,A,F9.3,A)", "       X0  offset = ", xz, " pixels  ", st[0], "     in GAMMA0 : ",
                xz * Ortel_Rad / (-dd), " deg)"));
        put(Fmt("(A,F9.3,A,A,A,F9.3,A)", "       Z0  offset = ", zz, " pixels  ", st[1], "     in   NU0  : ",
                Ortel_Rad * zz / dd, " deg)"));
        put(Fmt("(A,F9.3,A,A,A,F9.3,A)", "      DS0  offset = ", s3 * px, " mm  ", st[2], " DS0 new value = ", dd * px,
                " mm"));
        put("");
        put("\n");
        put(" X0 and Z0 are used by the data-treatment programs");
        put(" The GAMMA0 and NU0 offsets are to be added to the existing values (ZER) of the instrument-control "
            "parameter file");
        put("\n");
    }
    // The position routines in ortel_geometry.cpp read these zeros, so they have to be set before
    // the reflections are listed. Slots 3 and 4 are cleared, which leaves the omega and chi
    // offsets out of positions calculated from here on.
    s.det.WorkingZeros = {s.det.X0 - xz, s.det.Z0 - zz, s3, 0.0f, 0.0f};
    int32_t stat = 0;
    List_Given_Reflections(s, s.refl.ReflectionCount, stat);
    put(" " + std::string(70, '='));
    put(Fmt("(A,3F9.4,4X,3F9.4)", " Direct cell ", s.job.Cell));
    put(Fmt("(A,3F9.6,4X,3F9.4)", " Recip. cell ", s.ori.ReciprocalCell));
    put(Fmt("(A,F15.4)", " Direct volume ", s.ori.CellVolume));
    put(" " + std::string(70, '='));
}

}  // namespace vtlo
