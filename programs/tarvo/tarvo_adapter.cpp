// The adapter that binds Tarvo's modules to the current library: the
// services of tarvo_adapter.h, each leaving the library's error record clear.
#include "programs/tarvo/tarvo_adapter.h"

#include <cmath>
#include <optional>

#include "foundation/vtlo_globals.h"
#include "foundation/vtlo_maths.h"
#include "foundation/vtlo_strings.h"
#include "geometry/vtlo_sxtal_geom.h"
#include "instruments/vtlo_oxn_instrm_data.h"
#include "runtime/vtlo_arrays.h"
#include "runtime/vtlo_listread.h"

namespace vtlo {

namespace {

// The usual path through these services is to clear the global Lib_Error, make one library call,
// read ierr, copy the message out where the caller wants one, and clear the record again. That
// order matters, because clearing also resets the outcome that has just been set. Results leave in
// strings, vectors, arrays and the program's own tables. Lib_Error and the static numor record are
// shared between calls, so the services are not written to run side by side.
constexpr double Pi_D = 3.14159265358979323846;
// Every operand is a float, so the _Sp functions work in single precision throughout; they would
// drift from the listings' last digits if this became a double.
constexpr float Deg_F = 3.14159265358979323846f / 180.0f;

}  // namespace

bool Tarvo_Read_Config_File(const std::string& name, std::vector<std::string>& lines, std::string& message) {
    lines.clear();
    message.clear();
    // An error left by an earlier call would otherwise be taken below for a failure of this read.
    Clear_Error();
    FILE_TYPE f = Read_File(name);
    if (Lib_Error.ierr != 0) {
        message = Lib_Error.msg;
        Clear_Error();
        return false;
    }
    // The file's lines count from 1 and the vector from 0, so line(i) ends up in lines[i - 1].
    lines.reserve(static_cast<std::size_t>(f.line_count));
    for (int32_t i = 1; i <= f.line_count; ++i) lines.push_back(f.line(i));
    return true;
}

void Tarvo_Prepare_Data_Folders() { Set_Data_Directories(); }

std::string Tarvo_Locate_First_Numor(const std::vector<std::array<int32_t, 2>>& intervals,
                                     std::string_view instrument, int32_t year_cycle) {
    std::string path, found;
    std::optional<int32_t> year, cycle;
    // The last decimal digit is the cycle and the rest the year: 20231 gives year 2023 and cycle
    // 1. At zero or below both stay unset, and the search gets neither.
    if (year_cycle > 0) {
        year = year_cycle / 10;
        cycle = year_cycle % 10;
    }
    // An empty path counts as not found even when the search reports success; the caller gets the
    // found file's name, not path.
    if (!Find_First_Numor(intervals, Trim_Right(instrument), path, year, cycle, &found) || path.empty()) return {};
    return found;
}

std::string Tarvo_Numor_Search_Place() {
    const std::string root(Trim_Right(OXN_Directory));
    std::string place = "under " + (root.empty() ? std::string("the working folder") : root);
    // The root is tested first, so the temporary folder is named only when the root itself is
    // there.
    if (!OXN_Directory_Set)
        place += ", which is not a folder";
    else if (!Temp_Directory_Set)
        place += ": the folder for unpacked numors, " + std::string(Trim_Right(Temp_Directory)) + ", is not there";
    return place;
}

bool Tarvo_Set_Data_Folder(const std::string& folder, std::string& message) {
    message.clear();
    Set_Instrm_Directory(std::string_view(folder));
    if (Lib_Error.ierr != 0) {
        message = Lib_Error.msg;
        Clear_Error();
        return false;
    }
    return true;
}

int32_t Tarvo_Words(std::string_view text, std::vector<std::string>& words, std::size_t max_words) {
    // The vector's size is the only limit handed to Get_Words, so it has to be set before the
    // call.
    words.assign(max_words, std::string());
    int32_t n = 0;
    Get_Words(text, words, n);
    // A parsing error is dropped here; the caller judges by the count alone, which it must check
    // against max_words before using it as an index.
    Clear_Error();
    return n;
}

bool Tarvo_Word_Integer(std::string_view word, int32_t& value) {
    // Reading into a local keeps a partly read number away from the caller's value.
    int32_t v = 0;
    if (!List_Read(word, v).ok()) return false;
    value = v;
    return true;
}

std::string Tarvo_Upper(std::string_view text) { return Upper_Case(text); }
std::string Tarvo_Lower(std::string_view text) { return Lower_Case(text); }
std::string Tarvo_File_Name(std::string_view path) { return Get_Filename(path); }

bool Tarvo_Invert3(const Tarvo_Matrix3& a, Tarvo_Matrix3& inv, std::string& message) {
    Clear_Error();
    Inverse_Matrix3_Scaled(Mat_View<const float>(a), Mat_View<float>(inv));
    // The outcome is saved before the final clear, which would wipe it. The message is written on
    // failure only and otherwise keeps its earlier text.
    const bool ok = Lib_Error.ierr == 0;
    if (!ok) message = Lib_Error.msg;
    Clear_Error();
    return ok;
}

bool Tarvo_Eigen_Symm(const Tarvo_Matrix3& a, int32_t n, std::array<float, 3>& values, Tarvo_Matrix3& vectors) {
    Clear_Error();
    values = {};
    vectors = {};
    // The rows of a are three floats apart, so the leading block is copied into a compact 2 x 2
    // array and the results copied back. The third eigenvalue and the outer row and column of
    // vectors stay 0. Any n other than 2 is handled as 3.
    if (n == 2) {
        const float A[2][2] = {{a[0][0], a[0][1]}, {a[1][0], a[1][1]}};
        std::array<float, 2> ev{};
        std::array<std::array<float, 2>, 2> V{};
        DIAGONALIZE_SYMM(Mat_View<const float>(A), 2, Vec_View<float>(ev), Mat_View<float>(V));
        for (std::size_t i = 0; i < 2; ++i) {
            values[i] = ev[i];
            for (std::size_t j = 0; j < 2; ++j) vectors[i][j] = V[i][j];
        }
    } else {
        DIAGONALIZE_SYMM(Mat_View<const float>(a), 3, Vec_View<float>(values), Mat_View<float>(vectors));
    }
    const bool ok = Lib_Error.ierr == 0;
    Clear_Error();
    return ok;
}

// Tarvo's degree functions convert with pi / 180 in the precision of the
// call and use the standard library's functions.
double Tarvo_Sind(double angle) { return std::sin(angle * (Pi_D / 180.0)); }
double Tarvo_Cosd(double angle) { return std::cos(angle * (Pi_D / 180.0)); }
float Tarvo_Sind_Sp(float angle) { return std::sin(angle * Deg_F); }
float Tarvo_Cosd_Sp(float angle) { return std::cos(angle * Deg_F); }
// Dividing by Deg_F turns radians into degrees: 0.5 gives about 1.0472 rad, hence 60. An x outside
// [-1, 1], even by rounding, gives a NaN, so callers must keep it in range.
float Tarvo_Acosd_Sp(float x) { return std::acos(x) / Deg_F; }

void Tarvo_UB_Cells(const Tarvo_Matrix3& ub, std::array<float, 6>& direct, std::array<float, 6>& reciprocal) {
    const Mat3 m = ub;
    Write_UB_Info(m, nullptr, &direct, &reciprocal);
    // The function returns no status, so an error in the cell calculation is cleared without being
    // passed on.
    Clear_Error();
}

namespace {

// Assign turns a table with either dimension at zero or below into 0 x 0. The loops use the
// target's dimensions, so nothing is read from such a source. Columns form the outer loop to
// follow the target's storage.
void Copy_Table(const Numor_Table<float>& from, Tarvo_Table& to) {
    to.Assign(from.rows(), from.cols());
    for (int j = 1; j <= to.cols(); ++j)
        for (int i = 1; i <= to.rows(); ++i) to(i, j) = from(i, j);
}

}  // namespace

bool Tarvo_Read_Raw_Numor(const std::string& file, std::string_view instrument, Tarvo_Numor_View& view,
                          std::string& message) {
    // Every call reads into this one object, so the view must receive copies that outlive the next
    // read. The fields are copied only after the error check, which leaves the view as it was when
    // a read fails.
    static SXTAL_NUMOR_TYPE record;
    Clear_Error();
    Read_Sxtal_Numor(file, instrument, record);
    if (Lib_Error.ierr != 0) {
        message = Lib_Error.msg;
        Clear_Error();
        return false;
    }
    view.manip = record.manip;
    view.calc_type = record.calc_type;
    view.hkl_min = record.hkl_min;
    view.angles = record.angles;
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = 0; j < 3; ++j) view.ub[i][j] = record.ub[i][j];
    view.scans = record.scans;
    view.wave = record.wave;
    view.coupling_factor = record.coupling_factor;
    view.conditions = record.conditions;
    view.npixels = record.npixels;
    view.nframes = record.nframes;
    view.nangles = record.nangles;
    Copy_Table(record.tmc_ang, view.tmc_ang);
    Copy_Table(record.counts, view.counts);
    return true;
}

std::string Tarvo_Numor_Path(int32_t numor, std::string_view instrument) {
    std::string path;
    Get_Numor_Path(numor, instrument, path);
    return path;
}

bool Tarvo_Unpack_Numor(const std::string& compressed, const std::string& base_name, std::string& unpacked,
                        int& status, std::string& reason) {
    return Unpack_Numor_File(compressed, base_name, unpacked, status, &reason);
}

bool Tarvo_Reads_Nexus() { return true; }

bool Tarvo_Legacy_Build() { return false; }

bool Tarvo_Console_Stop(std::string_view, std::optional<std::string_view>, bool) { return false; }

bool Tarvo_Invert_Normal(int32_t n, const std::vector<float>& a, std::vector<float>& inv) {
    // The views below address n * n floats without knowing the vector's length, so for n = 3
    // exactly 9 values are required. On a mismatch inv is left untouched.
    if (n < 1 || a.size() != std::size_t(n) * std::size_t(n)) return false;
    inv.assign(a.size(), 0.0f);
    Clear_Error();
    Invert_Matrix(Mat_View<const float>(a.data(), n, n, n), Mat_View<float>(inv.data(), n, n, n));
    const bool ok = Lib_Error.ierr == 0;
    Clear_Error();
    return ok;
}

}  // namespace vtlo
