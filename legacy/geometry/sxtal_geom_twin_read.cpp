// The twin-law reader: keyword lines from a unit or from lines in memory.
#include <string>

#include "legacy/foundation/vtlo_text_utilities.h"
#include "legacy/foundation/vtlo_vector_math.h"
#include "legacy/geometry/vtlo_diffractometer_geometry.h"
#include "legacy/geometry/vtlo_geometry_calc.h"
#include "legacy/runtime/vtlo_units.h"
#include "runtime/vtlo_format.h"
#include "runtime/vtlo_listread.h"
#include "runtime/vtlo_text.h"

namespace vtlo_legacy {

namespace {

Sxtal_Mat3 Identity() { return Sxtal_Mat3::Rows({{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}); }

// Serves as the inverse of a rotation matrix, for which no general inversion is needed.
Sxtal_Mat3 Transpose(const Sxtal_Mat3& m) {
    Sxtal_Mat3 t;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) t(i, j) = m(j, i);
    return t;
}

// The next line of the input, cut to 132 characters; false at its end.
struct Twin_Source {
    // A unit takes precedence over lines in memory. The count is the number of the line last asked
    // for, used in the error text for a unit and as the one-based index for lines in memory.
    std::optional<int32_t> unit;
    const FILE_LIST_TYPE* lines = nullptr;
    int32_t count = 0;
    bool failed = false;

    bool Next(std::string& text) {
        if (unit) {
            ++count;
            const vtlo::Unit_Status s = vtlo::Read_Line(*unit, text);
            if (s.end_of_file()) return false;
            if (!s.ok()) {
                Sxtal_Geom_Set_Error(" => Error reading in the input file, at line: " + vtlo::Fmt_I(count, 5));
                failed = true;
                return false;
            }
        } else {
            if (!lines) return false;
            // The recorded line count may differ from the number of strings held, so the smaller
            // one limits the index.
            const int32_t held = std::min<int32_t>(lines->line_count, static_cast<int32_t>(lines->lines.size()));
            if (count >= held) return false;
            ++count;
            text = lines->line(count);
        }
        if (text.size() > 132) text.resize(132);
        return true;
    }
};

}  // namespace

// Reads up to TWIN_end or the end of the input. done turns true on the last line alone, and
// N_Domains is written after the loop, so a return from inside the loop leaves the caller's
// earlier count next to partly filled domains.
void Read_Twin_Law_Input(TWIN_LAW_TYPE& twin, bool& done, std::optional<int32_t> unit, const FILE_LIST_TYPE* lines) {
    twin.Law_Name = " No-name ";
    twin.Twin_Kind = 0;
    for (auto& m : twin.Dom_Matrix) m = Identity();
    done = false;
    int32_t n = 0;
    Twin_Source source{unit, unit ? nullptr : lines};
    // Declared outside the loop, so an angle that a later TWIN_uma line leaves unchanged keeps its
    // previous value.
    std::array<float, 3> uma{};  // the angles of the last TWIN_uma line
    std::string text;
    const auto fail = [](std::string_view message) { Sxtal_Geom_Set_Error(message); };
    // The bound is tested before the count grows, so after a success n - 1 is a valid index into
    // the domain arrays. On failure the error is already set and the caller just returns.
    const auto add_domain = [&]() {
        if (n >= Max_Twin_Domains) {
            fail(" => Error: more than 48 domains in the twin law");
            return false;
        }
        ++n;
        return true;
    };
    while (source.Next(text)) {
        text = std::string(vtlo::Trim_Left(text));
        if (text.empty()) continue;
        if (text[0] == '!' || text[0] == '#') continue;
        // The keyword is the first eight characters after leading blanks, and its case matters.
        // For "  TWIN_typ 4" the key is "TWIN_typ" and the value " 4". Lines with other keywords
        // are passed over.
        const std::string key = text.substr(0, 8);
        const std::string value = text.size() > 8 ? text.substr(8) : std::string();
        if (key == "TWIN_nam") {
            twin.Law_Name = value;
        } else if (key == "TWIN_typ") {
            if (!vtlo::List_Read(value, twin.Twin_Kind).ok()) {
                fail(" => Error reading the TWIN law file, item: TWIN_typ");
                return;
            }
            // Kind 4 reserves domain 1 for the identity, so the first TWIN_rot fills domain 2. The
            // assignment resets the count, so a TWIN_typ 4 line has to come before the domain
            // lines.
            if (twin.Twin_Kind == 4) {
                n = 1;
            } else if (twin.Twin_Kind < 1 || twin.Twin_Kind > 4) {
                fail(" => Illegal TWIN_typ: It should be 1, 2, 3 or 4!");
                return;
            }
        } else if (key == "TWIN_rot") {
            if (!add_domain()) return;
            const auto k = static_cast<std::size_t>(n - 1);
            if (!vtlo::List_Read(value, twin.Dom_Axis[k], twin.Dom_Angle[k]).ok()) {
                fail(" => Error reading the TWIN law file, item: TWIN_rot");
                return;
            }
            twin.Dom_Matrix[k] = Legacy_Rot_Matrix_Axis(twin.Dom_Axis[k], twin.Dom_Angle[k]);
            // The matrix is a rotation, so its transpose is its inverse.
            twin.Dom_Inverse[k] = Transpose(twin.Dom_Matrix[k]);
        } else if (key == "TWIN_uma") {
            if (!add_domain()) return;
            const auto k = static_cast<std::size_t>(n - 1);
            if (!vtlo::List_Read(value, uma).ok()) {
                fail(" => Error reading the TWIN law file, item: TWIN_uma");
                return;
            }
            twin.Dom_Matrix[k] = Get_Rotation_Matrix_XYZ(uma);
            twin.Dom_Inverse[k] = Transpose(twin.Dom_Matrix[k]);
            // The derived axis is -2 sin(angle) n: negated, it turns as the matrix does.
            Sxtal_Vec3 axis{};
            // The axis and angle are recovered from the matrix so that a domain entered by three
            // angles can be listed like one from TWIN_rot.
            Get_Rotation_Axis_Angle(twin.Dom_Matrix[k], axis, twin.Dom_Angle[k]);
            twin.Dom_Axis[k] = {-axis[0], -axis[1], -axis[2]};
        } else if (key == "TWIN_mat") {
            if (!add_domain()) return;
            const auto k = static_cast<std::size_t>(n - 1);
            // The nine values are read row by row into a copy that starts with the current matrix,
            // so elements the read leaves alone keep their identity values.
            std::array<float, 9> rows{};
            for (int i = 1; i <= 3; ++i)
                for (int j = 1; j <= 3; ++j) rows[static_cast<std::size_t>((i - 1) * 3 + j - 1)] = twin.Dom_Matrix[k](i, j);
            const vtlo::List_Result r = vtlo::List_Read(value, rows);
            for (int i = 1; i <= 3; ++i)
                for (int j = 1; j <= 3; ++j) twin.Dom_Matrix[k](i, j) = rows[static_cast<std::size_t>((i - 1) * 3 + j - 1)];
            if (!r.ok()) {
                fail(" => Error reading the TWIN law file, item: TWIN_mat");
                return;
            }
            // An entered matrix need not be a rotation, so it gets a general inversion instead of
            // a transpose.
            twin.Dom_Inverse[k] = Legacy_Matinv3_R(twin.Dom_Matrix[k].view());
        } else if (key == "TWIN_end") {
            break;
        }
    }
    twin.N_Domains = n;
    // Without a TWIN_typ line, a law with no domain or a single one is accepted, since a relation
    // between domains is needed from two on. The count has already been stored when this error is
    // raised.
    if (twin.Twin_Kind == 0 && n > 1) {
        fail(" => Error: The type of twin is unknown! TWIN_typ not given!");
        return;
    }
    done = true;
}

}  // namespace vtlo_legacy
