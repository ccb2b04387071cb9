// Line, list and fixed-column reading from units, and the point-count checks
// shared by the pattern readers.
#include "legacy/diffraction_patterns/pattern_internal.h"

#include <cmath>
#include <deque>
#include <filesystem>
#include <limits>
#include <system_error>

#include "legacy/foundation/vtlo_text_utilities.h"
#include "legacy/runtime/vtlo_units.h"
#include "runtime/vtlo_numor_fields.h"
#include "runtime/vtlo_text.h"

namespace vtlo_legacy {

// Supplies the lower layer of the pattern readers: lines from a unit, list-directed and
// fixed-column parsing on top of them, and the limits on point counts. Next_Line is the single way
// lines enter, so the carriage return is dropped for both kinds of parsing, and a failed read
// leaves an empty line. Fixed records go line by line through Read_Fixed_Line, which stores
// straight into the caller's variables; values stored before a failure stay. Counts are formed and
// checked here before they reach the allocation, with errors left in the shared pattern error
// state.
bool Next_Line(int32_t unit, std::string& line) {
    const vtlo::Unit_Status st = vtlo::Read_Line(unit, line);
    if (!st.ok()) {
        line.clear();
        return false;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

void Step_Back(int32_t unit) { (void)vtlo::Backspace_Unit(unit); }

namespace {

// The lines of a unit as the list-directed reader's source; the lines read
// stay alive for the whole read.
class Unit_Lines : public vtlo::listread_detail::Line_Source {
public:
    explicit Unit_Lines(int32_t unit) : unit_(unit) {}
    bool Next_Line(std::string_view& line) override {
        std::string s;
        // The qualified name is needed because this member hides the free function of the same
        // name.
        if (!vtlo_legacy::Next_Line(unit_, s)) return false;
        lines_.push_back(std::move(s));
        // The view points into the stored string. A deque does not move its elements when one is
        // added at the back, so views of earlier lines stay valid.
        line = lines_.back();
        return true;
    }
    bool Is_Stream() const override { return true; }

private:
    int32_t unit_;
    std::deque<std::string> lines_;
};

}  // namespace

vtlo::List_Result Unit_List_Read_Items(int32_t unit, const vtlo::listread_detail::Item_List& items) {
    Unit_Lines src(unit);
    std::string_view first;
    // The first line is fetched even for an empty item list, so such a read passes over one line.
    if (!src.Next_Line(first)) {
        vtlo::List_Result r;
        r.status = vtlo::Read_Status::End_Of_File;
        r.message = "end of file";
        return r;
    }
    if (items.empty()) return {};
    return vtlo::listread_detail::Read_Items(src, first, items);
}

// Each 'I' field must meet an int32_t* and each 'F' field a float*, or std::get throws.
bool Read_Fixed_Line(std::string_view line, const std::vector<Fixed_Field>& fields, const Fixed_Item* items,
                     std::size_t nitems) {
    std::size_t col = 0, item = 0;
    for (const Fixed_Field& f : fields) {
        // Lets a last line carry fewer groups than the format describes; the leftover fields are
        // not even checked.
        if (item >= nitems) break;
        const std::size_t w = static_cast<std::size_t>(f.width);
        if (f.kind == 'X') {
            col += w;
            continue;
        }
        // The field as it stands in the line, blank-padded past its end.
        std::string field = col < line.size() ? std::string(line.substr(col, w)) : std::string();
        // A short line still yields a field of full width, and the test on col keeps substr from
        // throwing past the end.
        field.resize(w, ' ');
        col += w;
        const Fixed_Item& it = items[item++];
        if (f.kind == 'I') {
            int32_t v = 0;
            // The value goes through a local, so a field that fails leaves its target untouched.
            if (!vtlo::Numor_Int_Field(field.data(), w, v)) return false;
            *std::get<int32_t*>(it) = v;
        } else {
            float v = 0.0f;
            if (!vtlo::Numor_Real_Field(field.data(), w, f.implied, v)) return false;
            *std::get<float*>(it) = v;
        }
    }
    return true;
}

Fixed_Outcome Read_Fixed_Records(int32_t unit, const std::vector<Fixed_Field>& group, int groups_per_line,
                                 const std::vector<Fixed_Item>& items) {
    std::size_t per_group = 0;
    for (const Fixed_Field& f : group) per_group += f.kind == 'X' ? 0 : 1;
    std::vector<Fixed_Field> full;  // the fields of a whole line
    for (int k = 0; k < groups_per_line; ++k) full.insert(full.end(), group.begin(), group.end());
    // The group needs at least one field that is not 'X', since the division is by their number.
    // Items that do not fill a whole group are not read.
    const std::size_t groups = items.size() / per_group;
    std::string line;
    std::size_t done = 0;
    while (done < groups) {
        if (!Next_Line(unit, line)) return Fixed_Outcome::End_Of_File;
        // With 23 groups at ten a line, the three reads take 10, 10 and 3.
        const std::size_t k = std::min(groups - done, static_cast<std::size_t>(groups_per_line));
        if (!Read_Fixed_Line(line, full, items.data() + done * per_group, k * per_group)) return Fixed_Outcome::Bad_Value;
        done += k;
    }
    return Fixed_Outcome::Ok;
}

int64_t Unit_File_Bytes(int32_t unit) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(vtlo::Unit_File_Name(unit), ec);
    // When the size is unknown, the count check falls back to the 32-bit bound alone.
    if (ec) return std::numeric_limits<int32_t>::max();
    return static_cast<int64_t>(size);
}

bool Count_From_Real(double value, int64_t& count) {
    // The bounds are one beyond the integer limits because the fraction is cut afterwards:
    // 2147483647.9 still gives 2147483647. NaN and infinity fail here, and count then keeps its
    // old value.
    if (!std::isfinite(value) || value >= 2147483648.0 || value <= -2147483649.0) return false;
    count = static_cast<int64_t>(std::trunc(value));
    return true;
}

bool Count_Fits_File(int64_t count, int32_t unit) { return count >= 1 && count <= Unit_File_Bytes(unit); }

bool Open_Pattern_Input(const std::string& name, std::string_view open_message, int32_t& unit) {
    std::error_code ec;
    // An error while looking the file up also counts as not existing. On success the open unit is
    // left for the caller to close.
    if (!std::filesystem::exists(name, ec)) {
        Set_Pattern_Error(" The file " + name + " doesn't exist");
        return false;
    }
    unit = -1;
    Legacy_Get_Free_Unit(unit);
    if (unit < 0 || !vtlo::Open_Unit(unit, name, vtlo::Unit_Action::Read).ok()) {
        Set_Pattern_Error(std::string(open_message) + name);
        return false;
    }
    return true;
}

bool Allocate_Range_Points(DIFFRACTION_PATTERN_TYPE& pat, int32_t unit, std::string_view text, float offset,
                           int64_t least) {
    int64_t count = 0;
    // The default offset of 1.5 is one for the end point and a half for rounding: a quotient of
    // 199.9998 still gives 201. A zero step yields infinity or NaN and is refused.
    const bool formed = Count_From_Real(double((pat.X_Max - pat.X_Min) / pat.Step + offset), count);
    if (formed) pat.Npoints = static_cast<int32_t>(count);
    if (!formed || count < least || !Count_Fits_File(count, unit)) {
        Set_Pattern_Error(text);
        return false;
    }
    Legacy_Allocate_Diffraction_Pattern(pat);
    return !Pattern_Error;
}

void Set_Y_Range(DIFFRACTION_PATTERN_TYPE& pat, int32_t n) {
    float lo = std::numeric_limits<float>::max(), hi = -std::numeric_limits<float>::max();
    for (int32_t i = 1; i <= n; ++i) {
        // With this argument order a NaN intensity fails both comparisons and leaves the limits as
        // they are.
        lo = std::min(lo, pat.Y(i));
        hi = std::max(hi, pat.Y(i));
    }
    pat.Y_Min = lo;
    pat.Y_Max = hi;
}

std::string Rest_Left(std::string_view text, std::size_t pos) {
    // substr would throw for a position beyond the end.
    if (pos >= text.size()) return {};
    return std::string(vtlo::Trim_Left(text.substr(pos)));
}

}  // namespace vtlo_legacy
