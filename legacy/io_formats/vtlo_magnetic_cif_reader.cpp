// Magnetic CIF reader: the interface and the scan of the file's lines.
//
// The scan walks the lines once. A line whose first column holds "!" or "#"
// and a blank line are passed over; otherwise the first word of the
// left-adjusted line, in lower case, is compared with the data names of the
// single items and with "loop_". Single items fill the scalar fields of the
// group and the cell values; the rows of the recognised loops are collected
// whole into the scan state for the build steps.
//
// Rows of a loop run to a blank line, to the end of the file, or to a line
// that begins (after its blanks) with "_", "loop_" or "data_", which is then
// scanned as an ordinary line; comment lines among the rows are passed over.
#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "legacy/foundation/vtlo_messages.h"
#include "legacy/foundation/vtlo_text_utilities.h"
#include "legacy/io_formats/io_formats_internal.h"
#include "legacy/io_formats/io_formats_mcif.h"
#include "legacy/io_formats/vtlo_io_formats.h"
#include "legacy/io_formats/vtlo_magnetic_formats.h"
#include "runtime/vtlo_listread.h"
#include "runtime/vtlo_text.h"

namespace vtlo_legacy {

namespace io_formats_detail {

namespace {

// A text shorter than head is clipped to its own length and so compares unequal; substr from
// position 0 cannot throw, even on an empty text.
bool Starts(std::string_view text, std::string_view head) { return text.substr(0, head.size()) == head; }


// The text without a leading and a trailing character when it begins with a
// quote; unchanged otherwise.
std::string Unquoted(const std::string& value) {
    // Only the first character decides. The last one is then dropped without being compared, so 'P
    // 1' in quotes of either kind gives P 1.
    if (value.empty() || (value[0] != '"' && value[0] != '\'')) return value;
    // A lone quote has nothing inside it. Without this exit, size() - 2 would wrap round in
    // unsigned arithmetic.
    if (value.size() < 2) return std::string();
    return std::string(vtlo::Trim_Both(std::string_view(value).substr(1, value.size() - 2)));
}

// How Item stores a text after Unquoted: as it stands, or passed through Legacy_Pack_String first.
enum class Value_Form { Unquoted, Packed };

// One row of the table that Item searches. Several names may point to the same field, so when a
// file carries more than one of them the last one scanned decides the value.
struct Text_Item {
    // Compared with the lower-cased first word of a line, so a name holding a capital letter would
    // never match.
    std::string_view name;
    Value_Form form;
    // A pointer to a member, applied to the group as g_.*(t.field); a new text item therefore
    // needs only a new table row and no branch in Item.
    vtlo::Fixed_String MAGNETIC_SPACE_GROUP_TYPE::* field;
};

// Items whose value is a text of the group.
constexpr std::array<Text_Item, 21> Text_Items = {{
    {"_magnetic_space_group_bns_number", Value_Form::Unquoted, &MAGNETIC_SPACE_GROUP_TYPE::bns_number},
    {"_space_group.magn_number_bns", Value_Form::Unquoted, &MAGNETIC_SPACE_GROUP_TYPE::bns_number},
    {"_space_group_magn.number_bns", Value_Form::Unquoted, &MAGNETIC_SPACE_GROUP_TYPE::bns_number},
    {"_magnetic_space_group_bns_name", Value_Form::Packed, &MAGNETIC_SPACE_GROUP_TYPE::bns_symbol},
    {"_space_group_magn.name_bns", Value_Form::Packed, &MAGNETIC_SPACE_GROUP_TYPE::bns_symbol},
    {"_space_group.magn_name_bns", Value_Form::Packed, &MAGNETIC_SPACE_GROUP_TYPE::bns_symbol},
    {"_magnetic_space_group_og_number", Value_Form::Unquoted, &MAGNETIC_SPACE_GROUP_TYPE::og_number},
    {"_space_group_magn.number_og", Value_Form::Unquoted, &MAGNETIC_SPACE_GROUP_TYPE::og_number},
    {"_space_group.magn_number_og", Value_Form::Unquoted, &MAGNETIC_SPACE_GROUP_TYPE::og_number},
    {"_magnetic_space_group_point_group", Value_Form::Packed, &MAGNETIC_SPACE_GROUP_TYPE::magnetic_point_group},
    {"_space_group_magn.point_group", Value_Form::Packed, &MAGNETIC_SPACE_GROUP_TYPE::magnetic_point_group},
    {"_space_group.magn_point_group", Value_Form::Packed, &MAGNETIC_SPACE_GROUP_TYPE::magnetic_point_group},
    {"_magnetic_space_group_og_name", Value_Form::Packed, &MAGNETIC_SPACE_GROUP_TYPE::og_symbol},
    {"_space_group_magn.name_og", Value_Form::Packed, &MAGNETIC_SPACE_GROUP_TYPE::og_symbol},
    {"_space_group.magn_name_og", Value_Form::Packed, &MAGNETIC_SPACE_GROUP_TYPE::og_symbol},
    {"_magnetic_space_group.transform_from_parent_pp_abc", Value_Form::Packed,
     &MAGNETIC_SPACE_GROUP_TYPE::trn_from_parent},
    {"_magnetic_space_group_transform_from_parent_pp_abc", Value_Form::Packed,
     &MAGNETIC_SPACE_GROUP_TYPE::trn_from_parent},
    {"_parent_space_group.child_transform_pp_abc", Value_Form::Packed, &MAGNETIC_SPACE_GROUP_TYPE::trn_from_parent},
    {"_parent_space_group.transform_pp_abc", Value_Form::Packed, &MAGNETIC_SPACE_GROUP_TYPE::trn_to_parent},
    {"_magnetic_space_group.transform_to_standard_pp_abc", Value_Form::Packed,
     &MAGNETIC_SPACE_GROUP_TYPE::trn_to_standard},
    {"_magnetic_space_group_transform_to_standard_pp_abc", Value_Form::Packed,
     &MAGNETIC_SPACE_GROUP_TYPE::trn_to_standard},
}};

// The cell items: data names (magnetic form first) and the name of the
// parameter in the message.
struct Cell_Item {
    // Both spellings must be in lower case, since Item compares them with the lower-cased key.
    // They fill the same slot, so the later of the two in a file wins.
    std::string_view magnetic;
    std::string_view plain;
    std::string_view label;
};
// The position in this table is also the index into scan_.cell_values and scan_.cell_sus: 0 to 2
// are the lengths, 3 to 5 the angles. Reordering the rows would move the stored values.
constexpr std::array<Cell_Item, 6> Cell_Items = {{
    {"_magnetic_cell_length_a", "_cell_length_a", "a"},
    {"_magnetic_cell_length_b", "_cell_length_b", "b"},
    {"_magnetic_cell_length_c", "_cell_length_c", "c"},
    {"_magnetic_cell_angle_alpha", "_cell_angle_alpha", "alpha"},
    {"_magnetic_cell_angle_beta", "_cell_angle_beta", "beta"},
    {"_magnetic_cell_angle_gamma", "_cell_angle_gamma", "gamma"},
}};

// The kinds of atom-site columns in the order they are tested; element k
// is column kind k + 1 of atom_columns (kind 0, the label, is always 1).
constexpr std::array<std::string_view, 9> Site_Names = {
    "_atom_site_type_symbol",    "_atom_site_fract_x",        "_atom_site_fract_y",
    "_atom_site_fract_z",        "_atom_site_U_iso_or_equiv", "_atom_site_B_iso_or_equiv",
    "_atom_site_occupancy",      "_atom_site_symmetry_multiplicity", "_atom_site_Wyckoff_label"};

// Run drives the walk and hands each line to Item, or a whole loop to Loop, which tells it where
// to resume. Each handler returns false only after Fail has recorded an error, and that ends the
// scan. The lines, the scan state and the group are held by reference and must outlive the
// scanner.
class Scanner {
public:
    Scanner(const std::vector<std::string>& lines, MCIF_SCAN_STATE& scan, MAGNETIC_SPACE_GROUP_TYPE& g)
        : lines_(lines), scan_(scan), g_(g) {}

    // On false, whatever earlier lines stored in the scan state and the group stays there, so the
    // caller must not go on to build from it.
    bool Run() {
        std::size_t i = 0;
        while (i < lines_.size()) {
            const std::string& raw = lines_[i];
            // The comment mark is looked for in the raw first column. An indented one passes on to
            // Item, where it matches no name and does nothing; Rows, by contrast, tests after
            // trimming.
            if (vtlo::Is_Blank(raw) || raw[0] == '!' || raw[0] == '#') {
                ++i;
                continue;
            }
            const std::string line(vtlo::Trim_Both(raw));
            // Item cuts line and low at the same position j, so the lower-casing has to keep the
            // length of the text.
            const std::string low = Legacy_Lower_Case(line);
            // A name with nothing after it makes find return npos, and min turns that into the
            // full length. For "_cell_length_a 5.4" j is 14, and the key is the first 14
            // characters.
            const std::size_t j = std::min(low.find(' '), low.size());
            const std::string key = low.substr(0, j);
            if (key == "loop_") {
                // Loop takes its start by value and writes the resume line into i through the
                // reference, so i must not be advanced again here. The resume line lies at least
                // one past the loop_ line, so the walk cannot stall.
                if (!Loop(i + 1, i)) return false;
                continue;
            }
            if (!Item(key, line, low, j)) return false;
            ++i;
        }
        return true;
    }

private:
    const std::vector<std::string>& lines_;
    MCIF_SCAN_STATE& scan_;
    MAGNETIC_SPACE_GROUP_TYPE& g_;

    // Returns false so that a caller can record the error and leave in one statement.
    bool Fail(std::string_view message) {
        Set_Format_Error(message);
        return false;
    }

    // Line k (0-based) holds one of the texts, with the case as written.
    bool Has(std::size_t k, std::initializer_list<std::string_view> texts) const {
        // A header expected beyond the last line counts as absent, so a file cut short inside a
        // loop heading is handled as a mismatch and not read out of range.
        if (k >= lines_.size()) return false;
        // The text may stand anywhere in the line, so a short name is also found inside a longer
        // one. Callers that tell such names apart must test the longer or more specific one first.
        for (std::string_view t : texts)
            if (lines_[k].find(t) != std::string::npos) return true;
        return false;
    }

    // Handles a single data name. The key is in lower case and j is the length of the name in both
    // line and low. A name that matches nothing is not an error; false comes only from a number
    // that cannot be read.
    bool Item(const std::string& key, const std::string& line, const std::string& low, std::size_t j) {
        // Cut from line and not from low, because symbols and names must keep their upper and
        // lower case.
        const std::string value =
            j < line.size() ? std::string(vtlo::Trim_Both(std::string_view(line).substr(j))) : std::string();
        // When the name stands alone j equals low.size(), which substr allows and answers with an
        // empty text.
        const std::string numbers = low.substr(j);
        if (key == "_magnetic_space_group_standard_setting" || key == "_magnetic_space_group.standard_setting") {
            const std::string v = Unquoted(value);
            // The flag is only ever raised here; an answer that does not begin with y leaves it as
            // the caller set it.
            if (!v.empty() && (v[0] == 'y' || v[0] == 'Y')) g_.standard_setting = true;
            return true;
        }
        if (key == "_parent_space_group.name_h-m" || key == "_parent_space_group_name_h-m" ||
            key == "_parent_space_group.name_h-m_alt") {
            g_.parent_symbol = Unquoted(value);
            return true;
        }
        if (key == "_parent_space_group.it_number" || key == "_parent_space_group_it_number") {
            int32_t n = 0;
            const vtlo::List_Result r = vtlo::List_Read(numbers, n);
            // The value goes through the local n, so a failed read leaves parent_number untouched.
            if (!r.ok() || r.values != 1) return Fail(" Error reading the number of the parent space group");
            g_.parent_number = n;
            return true;
        }
        for (const Text_Item& t : Text_Items) {
            if (key != t.name) continue;
            const std::string v = Unquoted(value);
            g_.*(t.field) = t.form == Value_Form::Packed ? Legacy_Pack_String(v) : v;
            return true;
        }
        // One more spelling for trn_to_standard, handled as a Packed text. The transforms loop
        // writes the same field, so the last of them in the file wins.
        if (key == "_space_group_magn.transform_bns_pp_abc") {
            g_.trn_to_standard = Legacy_Pack_String(Unquoted(value));
            return true;
        }
        for (std::size_t k = 0; k < Cell_Items.size(); ++k) {
            if (key != Cell_Items[k].magnetic && key != Cell_Items[k].plain) continue;
            // The length of the text is an upper limit for how many numbers it can hold, so it
            // serves as the capacity.
            Std_Numbers num(numbers.size());
            Legacy_Get_Num_Std(numbers, num.values, num.sigmas, num.count);
            // The routine reports failure through a shared flag and not through a result, so the
            // flag is tested before the values are used.
            if (Legacy_Text_Error)
                return Fail(" Error reading the magnetic unit cell parameter '" + std::string(Cell_Items[k].label) +
                            "' -> " + std::string(Legacy_Text_Error_Message.Trimmed()));
            // Only the first number after the name counts, together with the sigma at the same
            // position.
            scan_.cell_values[k] = num.values[0];
            scan_.cell_sus[k] = num.sigmas[0];
            // Length a is what marks the cell as given; the other five parameters leave the flag
            // alone.
            if (k == 0) g_.cell_given = true;
            return true;
        }
        return true;
    }

    // The rows from line `from` on, into rows (replaced); `next` becomes
    // the line the scan goes on with.
    void Rows(std::size_t from, std::vector<std::string>& rows, bool left_adjusted, std::size_t& next) const {
        rows.clear();
        std::size_t k = from;
        for (; k < lines_.size(); ++k) {
            const std::string& raw = lines_[k];
            if (vtlo::Is_Blank(raw)) {
                // A blank line closes the loop and is used up. The other ends leave next on the
                // line that stopped the rows, or on the line count at the end of the file, which
                // also ends Run.
                next = k + 1;
                return;
            }
            const std::string left(vtlo::Trim_Both(raw));
            // left[0] exists because blank lines have already returned.
            if (left[0] == '#' || left[0] == '!') continue;
            // Five characters are enough for both words, so a block heading such as data_abc is
            // recognised whatever name follows.
            const std::string head = Legacy_Lower_Case(std::string_view(left).substr(0, 5));
            if (left[0] == '_' || head == "loop_" || head == "data_") break;
            // Rows that are not left-adjusted keep their leading blanks and lose only the trailing
            // ones.
            rows.push_back(left_adjusted ? left : std::string(vtlo::Trim_Right(raw)));
        }
        next = k;
    }

    // The rows of either operator family (or of either centring loop): they
    // share one table, written from its first element.
    void Shared_Rows(std::size_t from, std::vector<std::string>& table, int32_t& count, std::size_t& next) const {
        std::vector<std::string> rows;
        Rows(from, rows, false, next);
        // The table grows but never shrinks here. After a loop of 8 rows, one of 2 rows overwrites
        // the first two elements, leaves the other six and sets its count to 2. Readers must
        // therefore go by the count and not by the table size.
        if (table.size() < rows.size()) table.resize(rows.size());
        std::copy(rows.begin(), rows.end(), table.begin());
        count = static_cast<int32_t>(rows.size());
    }

    static int32_t Count(const std::vector<std::string>& rows) { return static_cast<int32_t>(rows.size()); }

    // The loop whose first data name is on line h (0-based); `next` becomes
    // the line the scan goes on with.
    bool Loop(std::size_t h, std::size_t& next) {
        // The default resume point is the line after the first data name. A branch that recognises
        // its loop moves it past the rows; an unknown loop keeps it.
        next = h + 1;
        // loop_ stood on the last line; next now lies beyond the end, so Run stops without an
        // error.
        if (h >= lines_.size()) return true;
        const std::string first = Legacy_Lower_Case(vtlo::Trim_Both(lines_[h]));
        const std::string name = first.substr(0, std::min(first.find(' '), first.size()));

        if (name == "_space_group_magn_transforms.id") {
            if (!Has(h + 1, {"_space_group_magn_transforms"}) || !Has(h + 2, {"_space_group_magn_transforms"}))
                return Fail(" Error reading _space_group_magn_transforms in loop");
            // The three data names take lines h to h + 2, so h + 3 is the first row, and it is the
            // only row looked at.
            if (h + 3 < lines_.size()) {
                const std::vector<std::string> w = io_formats_detail::Text_Words(vtlo::Trim_Both(lines_[h + 3]));
                // The second word is taken as the transform only when the third begins with BNS in
                // capitals; otherwise the field keeps its earlier value.
                if (w.size() >= 3 && Starts(w[2], "BNS")) g_.trn_to_standard = w[1];
            }
            next = h + 5;
            return true;
        }
        if (name == "_irrep_id") {
            // Element k holds the 1-based column of kind k, with 0 for a column that is absent.
            // The id that opens the loop is always column 1.
            scan_.irrep_columns = {1, 0, 0, 0, 0, 0, 0};
            std::size_t k = h + 1;
            int32_t column = 1;
            // At most six more headers are classified. The first line that matches none of them is
            // handed to Rows as the start of the data.
            for (int classified = 0; classified < 6 && k < lines_.size(); ++classified, ++k) {
                std::size_t kind = 0;
                // Must come before the test for _irrep_dimension, because _small_irrep_dimension
                // contains that text and would otherwise be filed as kind 1.
                if (Has(k, {"_small_irrep_dimension", "_irrep_small_dimension"}))
                    kind = 2;
                else if (Has(k, {"_irrep_dimension"}))
                    kind = 1;
                else if (Has(k, {"_irrep_direction_type"}))
                    kind = 3;
                else if (Has(k, {"_irrep_action"}))
                    kind = 4;
                else if (Has(k, {"_irrep_modes_number"}))
                    kind = 5;
                else if (Has(k, {"_irrep_presence"}))
                    kind = 6;
                else
                    break;
                // Headers id, dimension, small dimension, direction type in this order give {1, 2,
                // 3, 4, 0, 0, 0}.
                scan_.irrep_columns[kind] = ++column;
            }
            Rows(k, scan_.irrep_rows, false, next);
            scan_.irrep_count = Count(scan_.irrep_rows);
            return true;
        }
        if (name == "_magnetic_propagation_vector_seq_id") {
            scan_.kxkykz_form = false;
            std::size_t k = h + 1;
            // The vector has either three component columns, with rows from h + 4, or one combined
            // column. With the combined name on h + 1 the rows begin at h + 2.
            for (int n = 0; n < 3; ++n, ++k) {
                if (!Has(k, {"_magnetic_propagation_vector"}))
                    return Fail(" Error reading the propagation vector loop");
                if (Has(k, {"_magnetic_propagation_vector_kxkykz"})) {
                    scan_.kxkykz_form = true;
                    // break skips the ++k of the loop head, so the combined header is stepped over
                    // here.
                    ++k;
                    break;
                }
            }
            Rows(k, scan_.kvec_rows, false, next);
            scan_.kvec_count = Count(scan_.kvec_rows);
            g_.num_kvec = scan_.kvec_count;
            // The arrays are only sized here, one vector and one label per row; the scan keeps the
            // rows as text and writes no component. Old storage is released first, so a second
            // such loop replaces the first.
            g_.kvec.Deallocate();
            g_.kvec_label.Deallocate();
            g_.kvec.Allocate(3, scan_.kvec_count);
            g_.kvec_label.Allocate(scan_.kvec_count);
            return true;
        }
        if (name == "_atom_type_symbol") {
            // Three further headers are required, each containing the name of the first; the rows
            // then start at h + 4.
            for (std::size_t k = h + 1; k <= h + 3; ++k)
                if (!Has(k, {"_atom_type_symbol"})) return Fail(" Error reading the _atom_type_symbol in loop");
            Rows(h + 4, scan_.atype_rows, false, next);
            scan_.atype_count = Count(scan_.atype_rows);
            return true;
        }
        if (name == "_magnetic_atom_site_moment_symmetry_constraints_label") {
            if (!Has(h + 1, {"_atom_site_magnetic_moment_symmetry_constraints_mxmymz"}))
                return Fail(" Error reading the magnetic_atom_site_moment_symmetry_constraints loop");
            Rows(h + 2, scan_.constraint_rows, false, next);
            scan_.constraint_count = Count(scan_.constraint_rows);
            // Raised by the presence of the loop, even when it has no rows.
            g_.moment_constraints = true;
            return true;
        }
        if (name == "_magnetic_space_group_symop_id") {
            for (std::size_t k = h + 1; k <= h + 3; ++k)
                if (!Has(k, {"_magnetic_space_group_symop_operation"}))
                    return Fail(" Error reading the _magnetic_space_group_symop_operation loop");
            // This form counts its rows in op_count_a, as the next one does. The two forms after
            // that use op_count_b with the same table, and they leave multiplicity alone.
            Shared_Rows(h + 4, scan_.op_rows, scan_.op_count_a, next);
            g_.multiplicity = scan_.op_count_a;
            return true;
        }
        if (name == "_space_group_symop_magn_operation.id" || name == "_space_group_symop_magn.id") {
            if (!Has(h + 1, {"_space_group_symop_magn_operation.xyz"}))
                return Fail(" Error reading the _space_group_symop_magn_operation loop");
            std::size_t k = h + 2;
            // The moment column is optional. If its header were not stepped over, Rows would stop
            // at once on the leading "_" and return no operators.
            if (Has(k, {"_space_group_symop_magn_operation.mxmymz"})) ++k;
            Shared_Rows(k, scan_.op_rows, scan_.op_count_a, next);
            g_.multiplicity = scan_.op_count_a;
            return true;
        }
        if (name == "_space_group_symop.magn_id") {
            if (!Has(h + 1, {"_space_group_symop.magn_operation", "_space_group_symop_magn_operation"}))
                return Fail(" Error reading the _space_group_symop_magn_operation loop");
            std::size_t k = h + 2;
            if (Has(k, {"_space_group_symop.magn_operation_mxmymz", "_space_group_symop_magn_operation_mxmymz"})) ++k;
            Shared_Rows(k, scan_.op_rows, scan_.op_count_b, next);
            return true;
        }
        if (name == "_space_group_symop_magn_id") {
            if (!Has(h + 1, {"_space_group_symop.magn_operation", "_space_group_symop_magn_operation"}))
                return Fail(" Error reading the _space_group_symop.magn_operation loop");
            // This form has exactly two headers and no optional moment column, so the rows start
            // at h + 2.
            Shared_Rows(h + 2, scan_.op_rows, scan_.op_count_b, next);
            return true;
        }
        if (name == "_space_group_symop.magn_centering_id") {
            if (!Has(h + 1, {"_space_group_symop.magn_centering", "_space_group_symop_magn_centering"}))
                return Fail(" Error reading the _space_group_symop_magn_centering loop");
            std::size_t k = h + 2;
            // A moment header is stepped over. Its absence means the operators are written in the
            // four-column form, and this is the only loop of the scan that raises that flag.
            if (Has(k, {"_space_group_symop.magn_centering_mxmymz", "_space_group_symop_magn_centering_mxmymz"}))
                ++k;
            else
                scan_.four_column_ops = true;
            Shared_Rows(k, scan_.cent_rows, scan_.cent_count, next);
            return true;
        }
        if (name == "_space_group_symop_magn_centering.id") {
            if (!Has(h + 1, {"_space_group_symop_magn_centering.xyz"}))
                return Fail(" Error reading the _space_group_symop_magn_centering.xyz loop");
            std::size_t k = h + 2;
            // the moment column of the dotted form is a header line too
            if (Has(k, {"_space_group_symop_magn_centering.mxmymz"})) ++k;
            Shared_Rows(k, scan_.cent_rows, scan_.cent_count, next);
            return true;
        }
        if (name == "_magnetic_atom_site_label" || name == "_atom_site_label") {
            // Column numbers count from 1 and 0 means not present; the label that opened the loop
            // is column 1.
            scan_.atom_columns = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
            std::size_t k = h + 1;
            int32_t column = 1;
            for (; k < lines_.size(); ++k) {
                const std::string left(vtlo::Trim_Both(lines_[k]));
                // The headings end at the first line that does not begin with "_"; a blank line
                // ends them too, and the row collection then starts on it and finds nothing.
                if (left.empty() || left[0] != '_') break;
                ++column;  // every header line has its column, recognised or not
                for (std::size_t s = 0; s < Site_Names.size(); ++s) {
                    // Looked up in the line as written, so the capitals in Site_Names matter.
                    // Because the text may stand anywhere, the _magnetic_atom_site_ forms match as
                    // well.
                    if (!Has(k, {Site_Names[s]})) continue;
                    // The first header of a kind keeps its column, so a later one that merely
                    // contains the same name cannot displace it.
                    if (scan_.atom_columns[s + 1] == 0) scan_.atom_columns[s + 1] = column;
                    break;
                }
            }
            // Elements 2, 3 and 4 are the x, y and z fractions, the three columns an atom cannot
            // do without. The other kinds may stay 0.
            if (scan_.atom_columns[2] == 0 || scan_.atom_columns[3] == 0 || scan_.atom_columns[4] == 0)
                return Fail(" Error reading the asymmetric unit of magnetic atoms");
            Rows(k, scan_.atom_rows, true, next);
            scan_.atom_count = Count(scan_.atom_rows);
            return true;
        }
        if (name == "_magnetic_atom_site_moment_label" || name == "_atom_site_moment_label" ||
            name == "_atom_site_moment.label") {
            // All three component headers are required on the lines straight after the label.
            for (std::size_t k = h + 1; k <= h + 3; ++k)
                if (!Has(k, {"_atom_site_moment_crystalaxis", "_atom_site_moment.crystalaxis"}))
                    return Fail(" Error reading the magnetic_atom_site_moment loop");
            std::size_t k = h + 4;
            // Two optional headers are accepted, in this order only: the modulus, then the
            // symmetry form. Each flag is set either way, so a repeated loop does not inherit the
            // earlier answer, and k ends on the first row.
            scan_.spherical_column = Has(k, {"_atom_site_moment.spherical_modulus"});
            if (scan_.spherical_column) ++k;
            scan_.symmform_column = Has(k, {"_atom_site_moment.symmform"});
            if (scan_.symmform_column) ++k;
            Rows(k, scan_.moment_rows, false, next);
            scan_.moment_count = Count(scan_.moment_rows);
            return true;
        }
        return true;  // a loop of no known kind: its lines are scanned one by one
    }
};

}  // namespace

// Clears the scan state but not the group, so the group must have been reset by the caller. False
// means an error has been recorded.
bool Mcif_Scan(const std::vector<std::string>& lines, MCIF_SCAN_STATE& scan, MAGNETIC_SPACE_GROUP_TYPE& mag_group) {
    scan = MCIF_SCAN_STATE{};
    return Scanner(lines, scan, mag_group).Run();
}

}  // namespace io_formats_detail

// There is no return value: the caller learns of a failure from io_formats_error. The steps run in
// a fixed order, reading, scanning, building the group and building the atoms, and the first
// failure ends the chain with the output only partly filled.
void Read_Magnetic_CIF(std::string_view file_name, LEGACY_CELL_TYPE& cell, MAGNETIC_SPACE_GROUP_TYPE& mag_group,
                       ATOM_LIST_TYPE& atom_list) {
    // Emptied before anything can fail, so atoms of an earlier file do not survive a failed read.
    atom_list.num_atoms = 0;
    atom_list.atoms.Deallocate();
    // The scan writes only the fields whose data names occur in the file, so the others must be
    // set back before it starts.
    Legacy_Reset_Magnetic_SpaceGroup(mag_group);
    Legacy_Init_Magnetic_SpaceGroup(mag_group);
    // Cleared before the file is opened, so that the test after Legacy_Read_File sees only an
    // error of this call.
    Clear_Format_Error();
    const std::string_view name = vtlo::Trim_Right(file_name);
    FILE_LIST_TYPE file;
    Legacy_Read_File(name, file);
    if (io_formats_error) return;
    // The scanner cuts names at blanks only; a tab after a data name would otherwise become part
    // of the key and the name would not be recognised.
    for (std::string& l : file.lines) std::replace(l.begin(), l.end(), '\t', ' ');
    io_formats_detail::MCIF_SCAN_STATE scan;
    if (!io_formats_detail::Mcif_Scan(file.lines, scan, mag_group)) return;
    // Must precede the atoms, which are built with the group that this step completes.
    if (!io_formats_detail::Mcif_Build_Group(scan, name, cell, mag_group)) return;
    io_formats_detail::Mcif_Build_Atoms(scan, mag_group, atom_list);
}

}  // namespace vtlo_legacy
