// The structure-file dispatch: a file's lines, from the caller's list or
// read from the file, handed to the reader that the file-kind code names.
#include <algorithm>
#include <string>

#include "legacy/crystallographic_symmetry/vtlo_legacy_space_groups.h"
#include "legacy/foundation/vtlo_text_utilities.h"
#include "legacy/io_formats/io_formats_internal.h"
#include "legacy/io_formats/vtlo_io_formats.h"

namespace vtlo_legacy {

using io_formats_detail::Array_Holds_Lines;
using io_formats_detail::Kind_Code;
using io_formats_detail::Obtain_Lines;

namespace {

// The reader of the code on the lines; true when it was the job-file reader.
bool Run_Reader(const std::string& code, const vtlo::Fixed_String_Array& lines, int32_t n, LEGACY_CELL_TYPE& cell,
                SPACE_GROUP_TYPE& space_group, ATOM_LIST_TYPE& atom_list, std::optional<std::string_view> car_type,
                std::optional<int32_t> phase, JOB_INFO_TYPE* job_info) {
    // The code is compared whole and in lower case, so a kind given as "CIF" or "cif_core" arrives
    // as "cif". A code that matches none of the three named here, a blank one included, goes to
    // the job-file reader.
    if (code == "cif")
        Read_CIF_Structure(lines, n, cell, space_group, atom_list, car_type, phase);
    else if (code == "mdx")
        Read_MDX_Phase(lines, n, cell, space_group, atom_list, car_type, phase);
    else if (code == "shx")
        Read_Shelx_Structure(lines, n, cell, space_group, atom_list, car_type);
    else {
        // Only this reader receives job_info; for the other kinds it stays at the default values
        // the caller gave it.
        Read_VTL_Structure(lines, n, cell, space_group, atom_list, car_type, phase, job_info);
        return true;
    }
    return false;
}

}  // namespace

// Nothing is returned: a failure shows in io_formats_error, which is cleared before the lines are
// obtained so that an earlier call's failure is not taken for this one's.
void Read_Structure_File_Atom_List(std::string_view file_name, LEGACY_CELL_TYPE& cell, SPACE_GROUP_TYPE& space_group,
                                   ATOM_LIST_TYPE& atom_list, std::optional<std::string_view> file_kind,
                                   std::optional<int32_t> phase, JOB_INFO_TYPE* job_info, FILE_LIST_TYPE* file_list,
                                   std::optional<std::string_view> car_type) {
    // The resets come before the early return below, so a missing or empty file leaves blank job
    // data, a reset group and no atoms rather than those of a previous read.
    if (job_info) *job_info = JOB_INFO_TYPE{};
    Legacy_Reset_SpaceGroup(space_group);
    Legacy_Allocate_Atom_List(0, atom_list);
    Clear_Format_Error();

    FILE_LIST_TYPE work;
    // The size test must precede File_List_Lines, which gives every line the length of the
    // longest: 1,000,000 lines with one of 2,000 characters would need 2,000,000,000 characters,
    // above the limit of 1 Gi (1,073,741,824).
    if (!Obtain_Lines(file_name, file_list, work) || !Array_Holds_Lines(work)) return;
    const vtlo::Fixed_String_Array lines = File_List_Lines(work);
    Run_Reader(Kind_Code(file_kind), lines, work.line_count, cell, space_group, atom_list, car_type, phase, job_info);
}

// The structure reader fills the crystal's cell and group directly, but its atoms go to a local
// list that is copied to the free atoms only after every read has succeeded.
void Read_Structure_File_Mol_Crystal(std::string_view file_name, MOLECULAR_CRYSTAL_TYPE& mol_crystal,
                                     std::optional<std::string_view> file_kind, std::optional<int32_t> phase,
                                     JOB_INFO_TYPE* job_info, FILE_LIST_TYPE* file_list,
                                     std::optional<std::string_view> car_type) {
    if (job_info) *job_info = JOB_INFO_TYPE{};
    Legacy_Reset_Molecular_Crystal(mol_crystal);
    ATOM_LIST_TYPE atoms;
    Clear_Format_Error();

    FILE_LIST_TYPE work;
    if (!Obtain_Lines(file_name, file_list, work) || !Array_Holds_Lines(work)) return;
    const vtlo::Fixed_String_Array lines = File_List_Lines(work);
    const bool job_file = Run_Reader(Kind_Code(file_kind), lines, work.line_count, mol_crystal.cell,
                                     mol_crystal.space_group, atoms, car_type, phase, job_info);
    // the molecules follow a job file read without failure only, so that a
    // clean molecule block never hides the structure's failure
    if (job_file && !io_formats_error) {
        // A given phase is passed on, so that the molecules come from the same phase as the
        // structure.
        if (phase)
            Read_VTL_Molecules_In_Phase(lines, work.line_count, mol_crystal, phase);
        else
            Read_VTL_Molecules_First_Phase(lines, work.line_count, mol_crystal);
    }
    // This catches a failure of either the structure or the molecule reader; the cell and group
    // read so far stay in mol_crystal.
    if (io_formats_error) return;

    // The count is held to the storage, so a list that states 12 atoms but has room for 10 gives
    // 10, and a negative count gives 0.
    const int32_t n_free = std::clamp(atoms.num_atoms, 0, atoms.atoms.Size());
    mol_crystal.free_count = n_free;
    if (n_free >= 1) {
        mol_crystal.free_atoms.Allocate(n_free);
        for (int32_t i = 1; i <= n_free; ++i) mol_crystal.free_atoms(i) = atoms.atoms(i);
    }
    const auto& abc = mol_crystal.cell.cell;
    // Molecules are marked as in the crystal only when the first three cell values are all
    // positive; with one at 0 their flags stay as read.
    if (abc[0] > 0.0f && abc[1] > 0.0f && abc[2] > 0.0f)
        for (int32_t j = 1; j <= mol_crystal.mol_count; ++j) mol_crystal.molecules(j).in_crystal = true;
}

}  // namespace vtlo_legacy
