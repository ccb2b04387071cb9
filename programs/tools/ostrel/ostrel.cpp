// Ostrel: the Miller indices of every frame of one NeXus scan (contract in
// ostrel.h).
#include "programs/tools/ostrel/ostrel.h"

#include <array>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "HDF5/nexus_mod.h"
#include "foundation/vtlo_globals.h"
#include "foundation/vtlo_maths.h"
#include "foundation/vtlo_strings.h"
#include "geometry/vtlo_sxtal_geom.h"
#include "runtime/vtlo_arrays.h"
#include "runtime/vtlo_format.h"
#include "runtime/vtlo_listread.h"
#include "runtime/vtlo_platform.h"
#include "runtime/vtlo_text.h"

namespace vtlo {

namespace {

constexpr const char* Input_Name = "ostrel.inp";

int Read_Error(std::ostream& out, int line) {
    out << " => Ostrel: Error reading " << Input_Name << ", line " << line << '\n';
    return 1;
}

// A line of numbers that did not read: one that holds a number no 4-byte
// real holds (1e39) is named with that number, as a value the run cannot
// use, else the line is an error of its own.
int Number_Error(std::ostream& out, int line, std::string_view text, std::string_view kinds, const std::string& what) {
    const List_Number_Check check = List_Check_Numbers(text, kinds);
    if (!check.unusable()) return Read_Error(out, line);
    out << " => Ostrel: " << what << " on line " << line << " of " << Input_Name
        << (kinds.size() == 1 ? check.reason : " holds " + check.text + ", which" + check.reason) << '\n';
    return 1;
}

}  // namespace

int Ostrel_Main(std::ostream& out) {
    const std::string problem = Input_File_Problem(Input_Name, "not found in " + Working_Folder());
    if (!problem.empty()) {
        out << " => Ostrel: File " << Input_Name << " " << problem << '\n';
        return 1;
    }
    std::vector<std::string> lines;
    if (!Read_Text_Lines(Input_Name, lines)) return Read_Error(out, 1);

    std::string scan_name;
    float wave = 0;
    Matrix<float> ub(3, 3);
    auto line = [&](int n) -> std::string_view {
        return n <= static_cast<int>(lines.size()) ? std::string_view(lines[static_cast<std::size_t>(n - 1)])
                                                   : std::string_view();
    };
    if (static_cast<int>(lines.size()) < 1 || !List_Read(line(1), scan_name).ok()) return Read_Error(out, 1);
    if (static_cast<int>(lines.size()) < 2) return Read_Error(out, 2);
    if (!List_Read(line(2), wave).ok())
        return Number_Error(out, 2, line(2), "R", "the wavelength " + Fmt_As_Written(line(2)));
    // a wavelength of 0 (or below, or one that reads as 0: 1e-300) gives no
    // scattering vector: every index would be NaN
    if (!(wave > 0.0f) || !std::isfinite(wave)) {
        out << " => Ostrel: the wavelength " << Fmt_As_Written(line(2)) << " on line 2 of " << Input_Name
            << " must be a finite number above 0\n";
        return 1;
    }
    auto row = [&](int i) { return Fmt_Short(ub(i, 1)) + " " + Fmt_Short(ub(i, 2)) + " " + Fmt_Short(ub(i, 3)); };
    for (int i = 1; i <= 3; ++i) {
        if (static_cast<int>(lines.size()) < 2 + i) return Read_Error(out, 2 + i);
        if (!List_Read(line(2 + i), ub(i, 1), ub(i, 2), ub(i, 3)).ok())
            return Number_Error(out, 2 + i, line(2 + i), "RRR", "UB row " + std::to_string(i));
        // a NaN or infinite entry makes every index NaN
        if (!std::isfinite(ub(i, 1)) || !std::isfinite(ub(i, 2)) || !std::isfinite(ub(i, 3))) {
            out << " => Ostrel: UB row " << i << " on line " << 2 + i << " of " << Input_Name
                << " must be finite numbers: " << Fmt_As_Written(line(2 + i), 3) << '\n';
            return 1;
        }
    }

    // a fourth row of numbers after the three of the UB matrix (the file
    // holds five lines) would be passed over unsaid
    auto line_at = [&](std::size_t k) { return std::string_view(lines[k]); };
    auto no_row = [](std::string_view l) {
        float v = 0;
        return !List_Read(l, v).ok();
    };
    if (std::size_t left = 0; lines.size() > 5 && Text_Block_Left_Over(5, lines.size() - 1, line_at, no_row, left)) {
        out << " => Ostrel: "
            << Text_Block_Rows_Note("the UB matrix on lines 3 to 5 of " + std::string(Input_Name), 3, left + 1,
                                    Fmt_As_Written(lines[left], 3))
            << '\n';
        return 1;
    }

    Matrix<float> ubi(3, 3);
    Clear_Error();
    Inverse_Matrix3_Scaled(ub.view(), ubi.view());
    bool finite_inverse = true;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) finite_inverse = finite_inverse && std::isfinite(ubi(i, j));
    if (Lib_Error.ierr != 0 || !finite_inverse) {
        out << " => Ostrel: " << (Lib_Error.ierr != 0 ? Lib_Error.msg : "the UB matrix has no finite inverse")
            << " (UB on lines 3 to 5 of " << Input_Name << ": " << row(1) << ", " << row(2) << ", " << row(3)
            << ")\n";
        Clear_Error();
        return 1;
    }

    NEXUS_TYPE scan;
    INITIALIZE_NEXUS(scan);
    err_nexus = false;
    READ_NEXUS(scan_name, scan);
    if (err_nexus) {
        out << " => Error reading " << scan_name << '\n' << "      " << ERR_NEXUS_MESS << '\n';
        return 1;
    }
    // What the scan holds, against what the indices take of it: phi, chi,
    // omega and 2theta finite in every frame (the wavelength is the input
    // file's, and no count is used).
    Nexus_Scan_Use use;
    use.rows = Nexus_Rows({1, 2, 3, 8});
    use.counts = false;
    use.scan_name = scan_name;
    if (const Nexus_Scan_Verdict verdict = Nexus_Scan_Check(scan, use); !verdict.ok()) {
        out << " => Ostrel: " << verdict.refusal << '\n';
        return 1;
    }

    const int64_t nframes = scan.angles.extent(2);
    for (int64_t f = 1; f <= nframes; ++f) {
        const float phi = scan.angles(1, f);
        const float chi = scan.angles(2, f);
        const float omega = scan.angles(3, f);
        const float tth = scan.angles(8, f);
        const auto z1 = z1frmd(wave, chi, phi, tth, omega, 0.0f);
        std::array<float, 3> hkl{};
        for (int i = 1; i <= 3; ++i) {
            float v = ubi(i, 1) * z1[0];
            v += ubi(i, 2) * z1[1];
            v += ubi(i, 3) * z1[2];
            hkl[static_cast<std::size_t>(i - 1)] = v;
        }
        out << Fmt("(i6,7(1x,f9.3))", static_cast<int32_t>(f), omega, chi, phi, tth, hkl[0], hkl[1], hkl[2]) << '\n';
    }
    return 0;
}

}  // namespace vtlo
