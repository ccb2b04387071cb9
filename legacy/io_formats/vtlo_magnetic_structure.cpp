// Magnetic structures from files: the dispatch by file kind and the job-file
// reader (cell, magnetic group from the database, atoms with moments and
// their completion against the group and the cell).
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "legacy/crystallographic_symmetry/vtlo_legacy_space_groups.h"
#include "legacy/foundation/vtlo_text_utilities.h"
#include "legacy/io_formats/io_formats_internal.h"
#include "legacy/io_formats/vtlo_io_formats.h"
#include "legacy/io_formats/vtlo_magnetic_formats.h"

namespace vtlo_legacy {

using io_formats_detail::Set_Format_Error;

namespace {

void Reset_Outputs(MAGNETIC_SPACE_GROUP_TYPE& mag_group, ATOM_LIST_TYPE& atom_list, JOB_INFO_TYPE* job_info) {
    if (job_info) *job_info = JOB_INFO_TYPE{};
    Legacy_Allocate_Atom_List(0, atom_list);
    Legacy_Reset_Magnetic_SpaceGroup(mag_group);
}

}  // namespace

void Read_VTL_Magnetic_Structure(const vtlo::Fixed_String_Array& lines, int32_t line_count, LEGACY_CELL_TYPE& cell,
                                 MAGNETIC_SPACE_GROUP_TYPE& mag_group, ATOM_LIST_TYPE& atom_list,
                                 std::optional<std::string_view> car_type, std::optional<int32_t> phase,
                                 JOB_INFO_TYPE* job_info) {
    Reset_Outputs(mag_group, atom_list, job_info);
    const int32_t n_lines = std::clamp<int32_t>(line_count, 0, static_cast<int32_t>(lines.Size()));

    const int32_t p = phase.value_or(1);
    if (p < 1) {
        Set_Format_Error(" Phase number out of range: " + std::to_string(p));
        return;
    }
    const auto [first, last] = io_formats_detail::Job_Phase_Range(lines, n_lines, p);

    if (job_info) Read_Job_Description(lines, first, last, *job_info);

    Clear_Format_Error();
    Read_VTL_Cell(lines, first, last, cell, car_type);
    if (io_formats_error) return;

    // the group text, kept whole; a setting in curly brackets after it
    vtlo::Fixed_String text = io_formats_detail::Line_Text(lines);
    Job_Get_Space_Group(lines, first, last, text);
    if (io_formats_error) return;
    std::string symbol(text.Trimmed());
    std::string setting;
    if (const std::size_t h = symbol.find('{'); h != std::string::npos) {
        // up to the character before the last: the contents of "{...}"
        const std::size_t t = symbol.size();
        if (t >= h + 3) setting = symbol.substr(h + 1, t - h - 2);
        symbol.resize(h);
    }
    Legacy_Clear_Symmetry_Error();
    Set_Shubnikov_Group(symbol, setting, mag_group);
    if (io_formats_error) return;
    if (legacy_symm_error) {
        // a setting change that the symmetry module refused
        Set_Format_Error(legacy_symm_error_mess.Trimmed());
        return;
    }

    if (!io_formats_detail::Read_Phase_Atoms(lines, first, last, atom_list)) return;

    for (int32_t i = 1; i <= atom_list.num_atoms; ++i) {
        ATOM_TYPE& a = atom_list.atoms(i);
        a.mult = Legacy_Get_Multip_Pos_2(a.x, mag_group);
        if (a.occ < 1.0e-5f && mag_group.multiplicity > 0)
            a.occ = static_cast<float>(a.mult) / static_cast<float>(mag_group.multiplicity);
        io_formats_detail::Job_Betas(a, cell);
    }
}

void Read_Magnetic_Structure_File(std::string_view file_name, LEGACY_CELL_TYPE& cell,
                                  MAGNETIC_SPACE_GROUP_TYPE& mag_group, ATOM_LIST_TYPE& atom_list,
                                  std::optional<std::string_view> file_kind, std::optional<int32_t> phase,
                                  JOB_INFO_TYPE* job_info, FILE_LIST_TYPE* file_list,
                                  std::optional<std::string_view> car_type) {
    Reset_Outputs(mag_group, atom_list, job_info);
    Clear_Format_Error();

    // a cached list counts the lines it holds; one holding none reads the file
    FILE_LIST_TYPE work;
    if (!io_formats_detail::Obtain_Lines(file_name, file_list, work)) return;
    if (io_formats_detail::Kind_Code(file_kind) == "cif") {
        Read_Magnetic_CIF(file_name, cell, mag_group, atom_list);
        return;
    }
    if (!io_formats_detail::Array_Holds_Lines(work)) return;
    const vtlo::Fixed_String_Array lines = File_List_Lines(work);
    Read_VTL_Magnetic_Structure(lines, work.line_count, cell, mag_group, atom_list, car_type, phase, job_info);
}

}  // namespace vtlo_legacy
