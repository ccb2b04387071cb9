// The structure-file dispatch: a file's lines, from the caller's list or
// read from the file, handed to the reader that the file-kind code names.
#include <algorithm>
#include <string>

#include "vtlo_io_formats.h"
#include "vtlo_legacy_space_groups.h"
#include "vtlo_text_utilities.h"

namespace vtlo_legacy {

void Read_Structure_File_Atom_List(std::string_view file_name, LEGACY_CELL_TYPE& cell, SPACE_GROUP_TYPE& space_group,
                                   ATOM_LIST_TYPE& atom_list, std::optional<std::string_view> file_kind,
                                   std::optional<int32_t> phase, JOB_INFO_TYPE* job_info, FILE_LIST_TYPE* file_list,
                                   std::optional<std::string_view> car_type) {
    if (job_info) *job_info = JOB_INFO_TYPE{};
    Legacy_Reset_SpaceGroup(space_group);
    Legacy_Allocate_Atom_List(0, atom_list);
    Clear_Format_Error();

    // a cached list counts the lines it holds; one holding none reads the file
    FILE_LIST_TYPE work;
    if (file_list && file_list->line_count != 0) {
        const auto held = static_cast<int32_t>(std::min<std::size_t>(file_list->lines.size(), INT32_MAX));
        const int32_t n = std::clamp<int32_t>(file_list->line_count, 0, held);
        work.line_count = n;
        work.lines.assign(file_list->lines.begin(), file_list->lines.begin() + n);
    }
    if (work.line_count == 0) {
        Legacy_Read_File(file_name, work);
        if (io_formats_error) return;
        if (file_list) *file_list = work;
    }

    std::string code(file_kind.value_or("").substr(0, 3));
    code.resize(3, ' ');
    code = Legacy_Lower_Case(code);
    const vtlo::Fixed_String_Array lines = File_List_Lines(work);
    if (code == "cif")
        Read_CIF_Structure(lines, work.line_count, cell, space_group, atom_list, car_type, phase);
    else if (code == "mdx")
        Read_MDX_Phase(lines, work.line_count, cell, space_group, atom_list, car_type, phase);
    else if (code == "shx")
        Read_Shelx_Structure(lines, work.line_count, cell, space_group, atom_list, car_type);
    else
        Read_VTL_Structure(lines, work.line_count, cell, space_group, atom_list, car_type, phase, job_info);
}

}  // namespace vtlo_legacy
