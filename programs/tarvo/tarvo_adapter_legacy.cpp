// The services of tarvo_adapter.h over the older library generation, for the
// build TarvoLegacy. Each service leaves the older modules' error records
// clear (io_formats_error, Instrm_Error, the text module's record).
#include <algorithm>
#include <array>
#include <optional>

#include "legacy/foundation/vtlo_math_general.h"
#include "legacy/foundation/vtlo_messages.h"
#include "legacy/foundation/vtlo_text_utilities.h"
#include "legacy/geometry/vtlo_diffractometer_geometry.h"
#include "legacy/instruments/vtlo_legacy_oxn_instrm_data.h"
#include "legacy/io_formats/vtlo_io_formats.h"
#include "programs/tarvo/tarvo_adapter.h"
#include "programs/tarvo/tarvo_numor_detail.h"
#include "runtime/vtlo_numor_fields.h"
#include "runtime/vtlo_text.h"

namespace vtlo {

namespace L = vtlo_legacy;

namespace {

// Offers the same services over modules that keep separate error records for file reading, the
// instrument layer, text and maths. A service tests the flag or status belonging to its own call
// and resets that record, so that one failure does not show up in the next call. This helper does
// both for the instrument layer: it copies the message first, because the reset follows at once,
// and it serves the folder setting and the numor reading. Strings from the older modules are
// trimmed of trailing blanks before they are handed on.
std::string Instrm_Text() {
    std::string m(Trim_Right(L::Instrm_Error_Message.View()));
    L::Legacy_Init_Err_Instrm_Data();
    return m;
}

}  // namespace

bool Tarvo_Legacy_Build() { return true; }

bool Tarvo_Read_Config_File(const std::string& name, std::vector<std::string>& lines, std::string& message) {
    lines.clear();
    message.clear();
    // Flag and text are reset by hand before the read, since a flag still set from an earlier file
    // would make this one look unreadable.
    L::io_formats_error = false;
    L::io_formats_message.Clear();
    L::FILE_LIST_TYPE f;
    L::Legacy_Read_File(name, f);
    if (L::io_formats_error) {
        message = std::string(Trim_Right(L::io_formats_message.View()));
        L::io_formats_error = false;
        L::io_formats_message.Clear();
        return false;
    }
    // A negative count cast to size_t would become a huge number and make reserve throw; the
    // maximum turns it into 0, and the loop below then does not run.
    lines.reserve(static_cast<std::size_t>(std::max(f.line_count, 0)));
    for (int32_t i = 1; i <= f.line_count; ++i) lines.emplace_back(Trim_Right(f.line(i)));
    return true;
}

void Tarvo_Prepare_Data_Folders() { L::Legacy_Set_Data_Directories(); }

std::string Tarvo_Locate_First_Numor(const std::vector<std::array<int32_t, 2>>& intervals,
                                     std::string_view instrument, int32_t year_cycle) {
    std::string path, found;
    std::optional<int32_t> year, cycle;
    // Only one digit is kept for the cycle, so 20183 means year 2018, cycle 3, and a cycle above 9
    // cannot be expressed.
    if (year_cycle > 0) {
        year = year_cycle / 10;
        cycle = year_cycle % 10;
    }
    const bool ok = L::Legacy_Find_First_Numor(intervals, Trim_Right(instrument), path, year, cycle, &found);
    // The outcome is already in ok, so the record can be reset before the result is judged; a
    // search without a hit is told by the empty string alone.
    L::Legacy_Init_Err_Instrm_Data();
    // The path is trimmed for the test because a string of blanks is not empty() yet still means
    // that nothing was found.
    if (!ok || Trim_Right(path).empty()) return {};
    return std::string(Trim_Right(found));
}

std::string Tarvo_Numor_Search_Place() {
    const std::string root(Trim_Right(L::OXN_Directory));
    std::string place = "under " + (root.empty() ? std::string("the working folder") : root);
    // A missing root hides the state of the temporary folder, so the message gives one cause at a
    // time.
    if (!L::OXN_Dir_Exists)
        place += ", which is not a folder";
    else if (!L::Temp_Dir_Exists)
        place += ": the folder for unpacked numors, " + std::string(Trim_Right(L::Temp_Directory)) + ", is not there";
    return place;
}

bool Tarvo_Set_Data_Folder(const std::string& folder, std::string& message) {
    message.clear();
    L::Legacy_Init_Err_Instrm_Data();
    L::Legacy_Set_Instrm_Directory(std::string_view(folder));
    if (L::Instrm_Error) {
        message = Instrm_Text();
        // Instrm_Text also resets the record, so no separate reset is needed on this way out.
        return false;
    }
    return true;
}

int32_t Tarvo_Words(std::string_view text, std::vector<std::string>& words, std::size_t max_words) {
    // Each slot is as wide as the whole text, so no word can be cut: "cell 10 20" gives slots of
    // 10 characters. An empty text still gets a width of 1.
    Fixed_String_Array w(max_words, std::max<std::size_t>(text.size(), 1));
    int32_t n = 0;
    L::Legacy_Get_Words(text, w, n);
    L::Legacy_Clear_String_Error();
    words.assign(max_words, std::string());
    // The loop runs to max_words and not to n, because n may be one more than the slots that
    // exist. The slots count from 1, the vector from 0.
    for (std::size_t i = 1; i <= max_words; ++i) words[i - 1] = std::string(w(i).Trimmed());
    return n;
}

bool Tarvo_Word_Integer(std::string_view word, int32_t& value) {
    // Room for two numbers, so that a quoted word of two is told from one.
    std::array<float, 2> values{};
    std::array<int32_t, 2> integers{};
    int32_t count = 0;
    L::GETNUM(word, Vec_View<float>(values.data(), 2), Vec_View<int32_t>(integers.data(), 2), count);
    // Exactly one number must have been read, so a count of 0 or 2 fails. The flag is read before
    // the reset on the next line clears it.
    const bool ok = count == 1 && !L::Legacy_Text_Error;
    L::Legacy_Clear_String_Error();
    if (ok) value = integers[0];
    return ok;
}

std::string Tarvo_Upper(std::string_view text) { return L::Legacy_Upper_Case(text); }
std::string Tarvo_Lower(std::string_view text) { return L::Legacy_Lower_Case(text); }

std::string Tarvo_File_Name(std::string_view path) {
    // Both buffers are as long as the path, so no name is cut. The second pass works on what the
    // first left: "data/run\x.usr" becomes "run\x.usr", then "x.usr".
    Fixed_String a(path.size()), b(path.size());
    L::Legacy_Text_After_Last(path, "/", a);
    L::Legacy_Text_After_Last(a.Trimmed(), "\\", b);
    return std::string(b.Trimmed());
}

bool Tarvo_Invert3(const Tarvo_Matrix3& a, Tarvo_Matrix3& inv, std::string& message) {
    bool singular = false;
    L::Legacy_Invert_Matrix(Mat_View<const float>(a), Mat_View<float>(inv), singular);
    // This routine reports singularity through its flag and supplies no text, so message comes
    // back empty in either case.
    message.clear();
    return !singular;
}

bool Tarvo_Invert_Normal(int32_t n, const std::vector<float>& a, std::vector<float>& inv) {
    // The size is checked before the views are built, since they take n on trust; a refused call
    // leaves inv as it was.
    if (n < 1 || a.size() != std::size_t(n) * std::size_t(n)) return false;
    inv.assign(a.size(), 0.0f);
    bool singular = false;
    L::Legacy_Invert_Matrix(Mat_View<const float>(a.data(), n, n, n), Mat_View<float>(inv.data(), n, n, n),
                            singular);
    return !singular;
}

bool Tarvo_Eigen_Symm(const Tarvo_Matrix3& a, int32_t n, std::array<float, 3>& values, Tarvo_Matrix3& vectors) {
    values = {};
    vectors = {};
    const int32_t m = n == 2 ? 2 : 3;
    // The step of 3 between rows lets a 2 x 2 view sit on the leading block in place: its element
    // (2, 1) is the float at offset 3, which is a[1][0]. With n = 2 the entries outside the block
    // keep the zeros set above.
    Mat_View<const float> A(a[0].data(), m, m, 3);
    Mat_View<float> V(vectors[0].data(), m, m, 3);
    L::Diagonalize_SYMM(A, m, Vec_View<float>(values.data(), m), V);
    const bool ok = !L::Legacy_Math_Error;
    L::Legacy_Clear_Math_Error();
    return ok;
}

double Tarvo_Sind(double angle) { return L::Legacy_Sind(angle); }
double Tarvo_Cosd(double angle) { return L::Legacy_Cosd(angle); }
float Tarvo_Sind_Sp(float angle) { return L::Legacy_Sind_Sp(angle); }
float Tarvo_Cosd_Sp(float angle) { return L::Legacy_Cosd_Sp(angle); }
float Tarvo_Acosd_Sp(float x) { return L::Legacy_Acosd_Sp(x); }

void Tarvo_UB_Cells(const Tarvo_Matrix3& ub, std::array<float, 6>& direct, std::array<float, 6>& reciprocal) {
    L::Sxtal_Mat3 m;
    // The older matrix type is indexed from 1 and the array from 0, so m(1, 1) takes ub[0][0].
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) m(i, j) = ub[std::size_t(i - 1)][std::size_t(j - 1)];
    L::Cell_From_UB_Matrix(m, std::nullopt, &direct, &reciprocal);
}

bool Tarvo_Read_Raw_Numor(const std::string& file, std::string_view instrument, Tarvo_Numor_View& view,
                          std::string& message) {
    // The record is shared by all calls and overwritten by each, so calls must not overlap; the
    // view keeps its own copies.
    static L::SXTAL_NUMOR_TYPE record;
    L::Legacy_Init_Err_Instrm_Data();
    L::Legacy_Read_Sxtal_Numor(file, instrument, record);
    if (L::Instrm_Error) {
        message = Instrm_Text();
        return false;
    }
    // Several fields have other names in this record: principal_angle fills manip, calc_angle_type
    // fills calc_type, and environment fills conditions.
    view.manip = record.principal_angle;
    view.calc_type = record.calc_angle_type;
    view.hkl_min = record.hkl_min;
    view.angles = record.angles;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) view.ub[std::size_t(i - 1)][std::size_t(j - 1)] = record.ub(i, j);
    view.scans = record.scans;
    view.wave = record.wave;
    view.coupling_factor = record.coupling_fact;
    view.conditions = record.environment;
    view.npixels = record.npixels;
    view.nframes = record.nframes;
    view.nangles = record.nangles;
    auto copy = [](const Col_Matrix<float>& from, Tarvo_Table& to) {
        to.Assign(from.rows(), from.cols());
        // The block copy relies on both tables being stored by columns with equal dimensions. An
        // empty table has no element (1, 1) to take the address of, and testing the rows is enough
        // because Assign zeroes both dimensions together.
        if (to.rows() > 0) std::copy(from.data(), from.data() + from.size(), &to(1, 1));
    };
    copy(record.tmc_ang, view.tmc_ang);
    copy(record.counts, view.counts);
    return true;
}

std::string Tarvo_Numor_Path(int32_t numor, std::string_view instrument) {
    std::string path;
    L::Legacy_Get_Numor_Path(numor, Trim_Right(instrument), path);
    L::Legacy_Init_Err_Instrm_Data();
    return std::string(Trim_Right(path));
}

bool Tarvo_Unpack_Numor(const std::string& compressed, const std::string& base_name, std::string& unpacked,
                        int& status, std::string& reason) {
    // The temporary folder is set up first because L::Temp_Directory is an argument of the
    // unpacking call that follows.
    L::Legacy_Set_Temp_Directory();
    return Unpack_Numor_File(L::Uncompress_Command, L::Temp_Directory, compressed, base_name, unpacked, status,
                             &reason);
}

bool Tarvo_Reads_Nexus() { return false; }

// This build reads raw numors only: a NeXus numor is never asked for.
void Load_Nexus_Numor(int32_t) {}

bool Tarvo_Console_Stop(std::string_view message, std::optional<std::string_view> routine, bool fatal) {
    L::Legacy_Error_Message(message, std::nullopt, routine, fatal);
    // True tells the caller that the report has been made, so it does not write its own.
    return true;
}

}  // namespace vtlo
