// The crystal structure of one phase of a job file: phases, cell, group,
// atoms and their completion against the group and the cell.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "legacy/crystallographic_symmetry/vtlo_legacy_space_groups.h"
#include "legacy/foundation/vtlo_text_utilities.h"
#include "legacy/io_formats/io_formats_internal.h"
#include "legacy/io_formats/vtlo_io_formats.h"
#include "runtime/vtlo_text.h"

namespace vtlo_legacy {

using io_formats_detail::Line_Starts;
using io_formats_detail::Lower_Adjusted;
using io_formats_detail::Set_Format_Error;

namespace {

// A group that the symmetry module refused ends the read with its message.
bool Group_Refused(const SPACE_GROUP_TYPE& g) {
    if (!legacy_symm_error && g.multip > 0) return false;
    Set_Format_Error(legacy_symm_error_mess.Blank() ? std::string_view(" Problems in SpaceGroup")
                                                    : std::string_view(legacy_symm_error_mess.Trimmed()));
    return true;
}

// The group of the "gen" lines (generators) or, without them, of the "symm"
// lines (the whole list); false when the range holds neither.
bool Group_From_Operators(const vtlo::Fixed_String_Array& lines, int32_t first, int32_t last,
                          SPACE_GROUP_TYPE& space_group) {
    std::vector<std::string> gen, symm;
    for (int32_t n = first; n <= last; ++n) {
        const std::string l = Lower_Adjusted(lines(static_cast<std::size_t>(n)).View());
        if (Line_Starts(l, "symm")) symm.push_back(l.size() > 5 ? l.substr(5) : std::string());
        if (Line_Starts(l, "gen")) gen.push_back(l.size() > 4 ? l.substr(4) : std::string());
    }
    const std::vector<std::string>& ops = gen.empty() ? symm : gen;
    if (ops.empty()) return false;
    vtlo::Fixed_String_Array table(ops.size(), 40);
    for (std::size_t k = 0; k < ops.size(); ++k) table(k + 1) = vtlo::Trim_Left(ops[k]);
    if (!gen.empty()) {
        io_formats_detail::Group_From_Texts(table, static_cast<int32_t>(ops.size()), space_group, "gen");
        return true;
    }
    // the whole list: taken as it stands only when it is a group
    Legacy_Set_SpaceGroup(" ", space_group, &table, static_cast<int32_t>(ops.size()), "fix");
    if (!legacy_symm_error && !io_formats_detail::Whole_Group(space_group))
        Legacy_Set_Symmetry_Error(" The symm operators are no group (the identity, or a product of two, missing)");
    return true;
}

}  // namespace

namespace io_formats_detail {

std::array<int32_t, 2> Job_Phase_Range(const vtlo::Fixed_String_Array& lines, int32_t n_lines, int64_t p) {
    // no line holds any phase: an empty range (the table's entries of
    // line_count would make phase 2 the line 0, which is none)
    if (n_lines < 1) return {1, 0};
    // phase k starts on the k-th "phase_" line and ends on the next one
    std::vector<int32_t> starts;
    for (int32_t n = 1; n <= n_lines; ++n)
        if (Line_Starts(Lower_Adjusted(lines(static_cast<std::size_t>(n)).View()), "phase_")) starts.push_back(n);
    auto entry = [&](int64_t k) -> int32_t {
        if (k <= static_cast<int64_t>(starts.size())) return starts[static_cast<std::size_t>(k - 1)];
        return (k == 1) ? 1 : n_lines;
    };
    return {entry(p), entry(p + 1)};
}

bool Read_Phase_Atoms(const vtlo::Fixed_String_Array& lines, int32_t first, int32_t last, ATOM_LIST_TYPE& atom_list) {
    if (first > last) return false;
    int32_t n_atoms = 0;
    for (int32_t n = first; n <= last; ++n)
        if (Line_Starts(Lower_Adjusted(lines(static_cast<std::size_t>(n)).View()), "atom")) ++n_atoms;
    if (n_atoms == 0) return false;
    Legacy_Allocate_Atom_List(n_atoms, atom_list);
    Read_VTL_Atoms(lines, first, last, atom_list);
    return !io_formats_error;
}

void Job_Betas(ATOM_TYPE& a, const LEGACY_CELL_TYPE& cell) {
    if (a.th_type.View() != "aniso") return;
    if (a.u_type.View() == "u_ij") a.u = Legacy_Convert_U_Betas(a.u, cell);
    else if (a.u_type.View() == "b_ij") a.u = Legacy_Convert_B_Betas(a.u, cell);
    a.u_type = "beta";
}

}  // namespace io_formats_detail

void Read_VTL_Cell(const vtlo::Fixed_String_Array& lines, int32_t first_line, int32_t last_line,
                   LEGACY_CELL_TYPE& cell, std::optional<std::string_view> car_type) {
    Job_Get_Cell_Record(lines, first_line, last_line, cell, car_type);
    if (io_formats_error) return;
    // a cell the metrics refuse (no volume) has no metric to build atoms on
    io_formats_detail::Cell_Refused();
}

void Read_VTL_Structure(const vtlo::Fixed_String_Array& lines, int32_t line_count, LEGACY_CELL_TYPE& cell,
                        SPACE_GROUP_TYPE& space_group, ATOM_LIST_TYPE& atom_list,
                        std::optional<std::string_view> car_type, std::optional<int32_t> phase,
                        JOB_INFO_TYPE* job_info) {
    if (job_info) *job_info = JOB_INFO_TYPE{};
    atom_list = ATOM_LIST_TYPE{};
    space_group = SPACE_GROUP_TYPE{};
    const int32_t n_lines = std::clamp<int32_t>(line_count, 0, static_cast<int32_t>(lines.Size()));

    const int32_t p = phase.value_or(1);
    if (p < 1) {
        Set_Format_Error(" Phase number out of range: " + std::to_string(p));
        return;
    }
    const auto [first, last] = io_formats_detail::Job_Phase_Range(lines, n_lines, p);

    if (job_info) Read_Job_Description(lines, first, last, *job_info);

    Read_VTL_Cell(lines, first, last, cell, car_type);
    if (io_formats_error) return;

    // the whole text: one longer than the constructor reads is refused there, not cut here
    vtlo::Fixed_String symbol = io_formats_detail::Line_Text(lines);
    Job_Get_Space_Group(lines, first, last, symbol);
    if (!symbol.Blank()) {
        Legacy_Set_SpaceGroup(symbol.View(), space_group);
        if (Group_Refused(space_group)) return;
    } else {
        if (last < first) return;
        if (!Group_From_Operators(lines, first, last, space_group)) return;
        if (Group_Refused(space_group)) return;
        Clear_Format_Error();  // the group was built from its operator lines
    }

    if (!io_formats_detail::Read_Phase_Atoms(lines, first, last, atom_list)) return;

    for (int32_t i = 1; i <= atom_list.num_atoms; ++i) {
        ATOM_TYPE& a = atom_list.atoms(i);
        a.mult = Legacy_Get_Multip_Pos(a.x, space_group);
        if (a.occ < 1.0e-5f) a.occ = static_cast<float>(a.mult) / static_cast<float>(space_group.multip);
        io_formats_detail::Job_Betas(a, cell);
    }
}

}  // namespace vtlo_legacy
