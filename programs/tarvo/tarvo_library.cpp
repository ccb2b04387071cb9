// Tarvo: the peak library of a run (contract in tarvo_library.h).
#include "programs/tarvo/tarvo_library.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>

#include "programs/tarvo/tarvo_files.h"
#include "runtime/vtlo_format.h"
#include "runtime/vtlo_platform.h"
#include "runtime/vtlo_text.h"

namespace vtlo {

namespace {

// The widths add up to 121 columns and must match, field by field, the formats that Library_Line
// writes with.
constexpr int Field_Width[Library_Cols] = {7, 9, 9, 9, 10, 10, 10, 10, 10, 10, 9, 9, 9};

// One fixed-width numeric field; a blank field reads as 0. Tabs around it
// count as blanks, and so does a carriage return after it.
bool Read_Field(const std::string& s, float& v) {
    std::string t(Trim_Right(Trim_Left(s, " \t"), " \t\r"));
    if (t.empty()) {
        v = 0.0f;
        return true;
    }
    // Fortran may write an exponent with D, which strtod does not know: 1.5D+02 is read here as
    // 1.5E+02.
    for (char& c : t)
        if (c == 'd' || c == 'D') c = 'E';
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so an old value would
    // refuse a good field.
    errno = 0;
    const double x = std::strtod(t.c_str(), &end);
    // The whole field must be used up, so a row of asterisks or two numbers in one field fail. The
    // finite test refuses the words inf and nan, which strtod accepts.
    if (end != t.c_str() + t.size() || errno == ERANGE || !std::isfinite(x)) return false;
    v = static_cast<float>(x);
    // A number such as 1E39 is finite as a double but too large for a float, hence the second
    // test.
    return std::isfinite(v);
}

}  // namespace

std::string Numor_Field7(float numor) {
    // F7.0 spends one column on the point and so holds six digits: 123456 gives "123456.", while
    // 1234567 goes out as an integer. The lower bound is 999999.5 because rounding already makes
    // seven digits from there.
    if (std::isfinite(numor) && std::fabs(numor) >= 999999.5f && std::fabs(numor) < 9999999.5f)
        return Fmt_I(std::llround(numor), 7);
    return Fmt("(F7.0)", numor);
}

std::string Library_Line(const Library_Record& r) {
    return Numor_Field7(r[0]) + Fmt("(3F9.3,6G10.3,3F9.3)", r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[8], r[9],
                                    r[10], r[11], r[12]);
}

bool Parse_Library_Line(const std::string& line, Library_Record& r) {
    // Without this test a blank line would pass as a record of thirteen zeros, since blank fields
    // read as 0.
    if (line.find_first_not_of(" \t\r") == std::string::npos) return false;
    std::size_t pos = 0;
    for (int k = 0; k < Library_Cols; ++k) {
        // A line cut short is accepted, its absent fields reading as 0; the test on pos also keeps
        // substr from throwing beyond the end.
        const std::string field = pos < line.size() ? line.substr(pos, std::size_t(Field_Width[k])) : std::string();
        pos += std::size_t(Field_Width[k]);
        // The fields before the failing one are already stored, so a caller must drop r on false.
        if (!Read_Field(field, r[std::size_t(k)])) return false;
    }
    return true;
}

namespace {

// Read_Library, its warnings on `warn` (none when null).
void Read_Library_Into(const std::string& file, Tarvo_Library& lib, std::ostream* warn) {
    // Cleared first, so that each early return below leaves an empty library.
    lib.count = 0;
    if (!File_Exists(file)) return;
    // The one reader of text files: a name that is no regular file (a device
    // that never ends, a pipe) gives no lines.
    std::vector<std::string> lines;
    if (!Read_Text_Lines(file, lines)) {
        if (warn)
            *warn << " ****Warning... The library " << file
                  << (Is_Regular_File(file) ? " cannot be read" : " is no regular file") << " and is not used ****"
                  << '\n';
        return;
    }
    int32_t n = 0;
    for (const std::string& line : lines) {
        if (lib.count >= Library_Rows) break;
        // Skipped lines count too, so the warning gives the line's true place in the file.
        ++n;
        Library_Record r{};
        if (!Parse_Library_Line(line, r)) {
            if (warn)
                *warn << " ****Warning... Line " << n << " of the library " << file
                      << " cannot be read and is skipped ****" << '\n';
            continue;
        }
        ++lib.count;
        // Rows keep the order of the file and are not sorted here; Place_Library_Entry and
        // Library_Model_At rely on 2theta ascending.
        Store_Library_Row(lib.rows, r, lib.count);
    }
}

}  // namespace

void Read_Library(const std::string& file, Tarvo_Library& lib) { Read_Library_Into(file, lib, &std::cout); }

bool Merge_Library(const std::string& present, const std::vector<Library_Record>& learnt, std::ostream& out) {
    Tarvo_Library lib;
    Read_Library_Into(present, lib, nullptr);
    // The order matters: a later record can replace an earlier one of the same numor.
    for (const Library_Record& r : learnt) Place_Library_Entry(lib, r);
    for (int32_t e = 1; e <= lib.count; ++e) {
        Library_Record r{};
        for (int k = 1; k <= Library_Cols; ++k) r[std::size_t(k - 1)] = lib.rows(e, k);
        out << Library_Line(r) << '\n';
    }
    return true;
}

bool Write_Library(Tarvo_File& out, const Tarvo_Library& lib) {
    for (int32_t e = 1; e <= lib.count; ++e) {
        Library_Record r{};
        for (int k = 1; k <= Library_Cols; ++k) r[std::size_t(k - 1)] = lib.rows(e, k);
        out.Write_Line(Library_Line(r));
    }
    return out.Finish();
}

bool Write_Library(const std::string& file, const Tarvo_Library& lib) {
    std::unique_ptr<Tarvo_File> out = Open_Tarvo_File(file, "Unknown", true);
    // The tests run left to right, so the file is put in place only after it was opened, written
    // and finished.
    return out && Write_Library(*out, lib) && out->Put_In_Place();
}

Library_Scale Library_Scale_Of(float step, float coupling, float dist, float pixel_2) {
    Library_Scale sc;
    // A step of 0.1 gives k = 0.5. A zero step or, below, a zero pixel size falls back to a
    // neutral value instead of dividing by zero.
    sc.k = step != 0.0f ? 0.05 / double(step) : 1.0;
    // s is the shift along the second detector coordinate, in pixels per frame: coupling 1, step
    // 0.1, distance 573 and pixel 1 give about 1.
    sc.s = pixel_2 != 0.0f ? double(coupling) * (3.14159265358979323846 / 180.0) * double(dist) * double(step) /
                                 double(pixel_2)
                           : 0.0;
    return sc;
}

// B is A with its frame axis e3 replaced by k (e3 + s e2). With k = 0.5, s = 1, a22 = 2, a23 = 0
// and a33 = 4, B23 is 1 and B33 is 0.25 (4 + 2) = 1.5.
std::array<float, 6> Fold_Form(const Tarvo_Mat3& A, float step, float coupling, float dist, float pixel_2) {
    const Library_Scale sc = Library_Scale_Of(step, coupling, dist, pixel_2);
    const double k = sc.k, s = sc.s;
    const double a11 = A[0][0], a22 = A[1][1], a33 = A[2][2], a12 = A[0][1], a13 = A[0][2], a23 = A[1][2],
                 a32 = A[2][1];
    std::array<float, 6> B{};
    B[0] = float(a11);
    B[1] = float(a22);
    B[3] = float(a12);
    B[4] = float(k * (a13 + s * a12));
    B[5] = float(k * (a23 + s * a22));
    B[2] = float(k * k * (a33 + s * (a23 + a32) + s * s * a22));
    return B;
}

Tarvo_Mat3 Unfold_Form(const std::array<float, 6>& B, float step, float coupling, float dist, float pixel_2) {
    const Library_Scale sc = Library_Scale_Of(step, coupling, dist, pixel_2);
    const double kp = 1.0 / sc.k, s = sc.s;
    const double b11 = B[0], b22 = B[1], b33 = B[2], b12 = B[3], b13 = B[4], b23 = B[5];
    const double a13 = kp * b13 - s * b12;
    const double a23 = kp * b23 - s * b22;
    // Uses the a23 just recovered, as kp b23 + a23 equals 2 a23 + s a22. The example of Fold_Form
    // returns 4 x 1.5 - (2 + 0) = 4.
    const double a33 = kp * kp * b33 - s * (kp * b23 + a23);
    Tarvo_Mat3 A{};
    A[0][0] = float(b11);
    A[1][1] = float(b22);
    A[0][1] = A[1][0] = float(b12);
    A[0][2] = A[2][0] = float(a13);
    A[1][2] = A[2][1] = float(a23);
    A[2][2] = float(a33);
    return A;
}

bool Place_Library_Entry(Tarvo_Library& lib, const Library_Record& r) {
    // Tested before anything else, so a full library refuses even the replacement of an entry it
    // holds.
    if (lib.count >= Library_Rows) return false;
    auto& m = lib.rows;
    if (lib.count == 0 || r[1] > m(lib.count, 2)) {
        ++lib.count;
        Store_Library_Row(m, r, lib.count);
        return true;
    }
    const double numor = std::nearbyint(double(r[0]));
    for (int32_t e = 1; e <= lib.count; ++e)
        if (std::nearbyint(double(m(e, 1))) == numor) {
            Store_Library_Row(m, r, e);
            return true;
        }
    int32_t at = lib.count + 1;
    for (int32_t e = 1; e <= lib.count; ++e)
        if (m(e, 2) >= r[1]) {
            at = e;
            break;
        }
    // Runs from the last row down, so that each row is copied before it is overwritten. Placing 20
    // among 10, 20, 30 moves rows 3 and 2 down and stores the new one in row 2.
    for (int32_t e = lib.count; e >= at; --e)
        for (int k = 1; k <= Library_Cols; ++k) m(e + 1, k) = m(e, k);
    ++lib.count;
    Store_Library_Row(m, r, at);
    return true;
}

bool Library_Model_At(const Tarvo_Library& lib, float t, Library_Model& md) {
    if (lib.count < 1) return false;
    const auto& m = lib.rows;
    auto take = [&](int32_t e) {
        for (int k = 0; k < 6; ++k) md.form[std::size_t(k)] = m(e, 5 + k);
        md.core_fraction = m(e, 11);
        md.volume = m(e, 12);
        md.core_sigma = m(e, 13);
        // The clamp keeps the rounded numor within the range of int32_t.
        md.numor_1 = static_cast<int32_t>(std::nearbyint(std::clamp(double(m(e, 1)), -2.0e9, 2.0e9)));
        md.numor_2 = 0;
    };
    // Outside the range of the library the end entry is taken unchanged, with no extrapolation. A
    // single entry is settled by these two tests, so the interpolation has two rows to work on.
    if (t <= m(1, 2)) {
        take(1);
        md.kind = 1;
        return true;
    }
    if (t >= m(lib.count, 2)) {
        take(lib.count);
        md.kind = 2;
        return true;
    }
    // Stops at the first row above t; row j - 1 is then not above t, so d is positive even where
    // entries share a 2theta.
    int32_t j = 2;
    while (j < lib.count && !(m(j, 2) > t)) ++j;
    // Each weight is the distance to the other entry: for t = 22 between 20 and 30, w1 = 8 and w2
    // = 2, so the nearer entry counts 0.8.
    const double t1 = m(j - 1, 2), t2 = m(j, 2), w1 = t2 - t, w2 = t - t1, d = t2 - t1;
    take(j - 1);
    // Must follow take, which sets numor_2 to 0.
    md.numor_2 = static_cast<int32_t>(std::nearbyint(std::clamp(double(m(j, 1)), -2.0e9, 2.0e9)));
    auto mix = [&](int col) { return float((m(j - 1, col) * w1 + m(j, col) * w2) / d); };
    for (int k = 0; k < 6; ++k) md.form[std::size_t(k)] = mix(5 + k);
    md.core_fraction = mix(11);
    md.volume = mix(12);
    // The deviations add in squares, as for independent errors: 0.010 on both sides with weights 8
    // and 2 gives about 0.0082.
    const double s1 = m(j - 1, 13) * w1, s2 = m(j, 13) * w2;
    md.core_sigma = float(std::sqrt(s1 * s1 + s2 * s2) / d);
    md.kind = 3;
    return true;
}

}  // namespace vtlo
