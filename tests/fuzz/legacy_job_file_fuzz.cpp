// The older structure-file module's readers of job files on arbitrary lines:
// byte 0 chooses the reader (its value modulo 6) and, above that, the phase,
// the frame code and the room of the caller's arrays; bytes 1 and 2 give the
// first and last line of the range (byte 1 as a signed number, byte 2 below
// 128 as it stands, from 128 on the number of lines plus byte 2 - 192). The
// rest is the file, held in memory as the module's array of lines.
//   0  the cell of each line, and each line as an ATOM line and as the
//      anisotropic line of the atom just read
//   1  the keyword readers: cell, cell record, wavelengths, sin(theta)/lambda
//      range, space-group and subgroup texts, setting transformation (read
//      back through the setting reader as the numbers it gave, written
//      whole)
//   2  ATOM lines into a point list, twice into the same list
//   3  the job information
//   4  ATOM lines with their anisotropic lines into an atom list
//   5  the cell of the range and the crystal structure of one phase, whose
//      group, when one is read, holds each operator once and the product of every two
#include <cstdint>
#include <string>
#include <string_view>

#include "legacy/io_formats/vtlo_io_formats.h"
#include "tests/fuzz/fuzz_util.h"
#include "tests/fuzz/legacy_setting_read_back.h"
#include "tests/support/legacy_group_checks.h"
#include "tests/fuzz/legacy_fuzz_lines.h"

using namespace vtlo_legacy;

namespace {

const char* const car_types[] = {"A", "BA", "CA", "AC", "BC", "Q"};

void Check_Job_Info(const JOB_INFO_TYPE& j) {
    const int32_t np = j.num_patterns;
    if (np < 0 || j.num_phases < 0 || j.num_commands < 0) __builtin_trap();
    if (j.pattern_kind.Size() != np || j.range_sinthl.Size() != np || j.range_q.Size() != np ||
        j.range_d.Size() != np || j.range_two_theta.Size() != np || j.wavelength.Size() != np ||
        j.ratio.Size() != np || j.conv_const_1.Size() != np || j.conv_const_2.Size() != np)
        __builtin_trap();
    if (j.phase_name.Size() != j.num_phases) __builtin_trap();
    if (j.command_line.Size() != j.num_commands) __builtin_trap();
}

void Check_Atoms(const ATOM_LIST_TYPE& atoms) {
    if (atoms.num_atoms < 0 || atoms.num_atoms > atoms.atoms.Size()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vtlo_fuzz::Work_Dir();
    if (size < 3) return 0;
    const int reader = data[0] % 6;
    const int more = data[0] / 6;  // 0 .. 42
    const FILE_LIST_TYPE list = vtlo_fuzz::Legacy_Lines_Of(vtlo_fuzz::As_Text(data + 3, size - 3));
    const vtlo::Fixed_String_Array lines = File_List_Lines(list);
    const int32_t n = list.line_count;
    const int32_t first = static_cast<int8_t>(data[1]);
    const int32_t last = data[2] < 128 ? data[2] : n + data[2] - 192;
    const char* car = car_types[more % 6];

    switch (reader) {
        case 0:
            for (int32_t i = 1; i <= n; ++i) {
                vtlo::Fixed_String line(lines(static_cast<std::size_t>(i)));
                Job_Cell_Parameters cell{};
                Get_Cell_From_Line(line, cell);
                ATOM_TYPE atom;
                Read_VTL_Atom_Line(lines(static_cast<std::size_t>(i)).View(), atom);
                static constexpr std::string_view keys[] = {"u_ij", "B_IJ", "beta", "x"};
                Read_VTL_Aniso_Line(lines(static_cast<std::size_t>(i)).View(), atom, keys[(i + more) % 4]);
            }
            break;
        case 1: {
            Job_Cell_Parameters cell{};
            Job_Get_Cell(lines, first, last, cell);
            LEGACY_CELL_TYPE record;
            if (more & 1)
                Job_Get_Cell_Record(lines, first, last, record, car);
            else
                Job_Get_Cell_Record(lines, first, last, record);
            float l1 = 0, l2 = 0, ratio = 0, smin = 0, smax = 0;
            Job_Get_Wavelength(lines, first, last, l1, l2, ratio);
            Job_Get_Sintl_Range(lines, first, last, smin, smax);
            vtlo::Fixed_String spg(more & 2 ? 5 : 40);
            Job_Get_Space_Group(lines, first, last, spg);
            Job_Get_Space_Group(lines, first, last, spg, true);
            float m[3][3] = {};
            float o[3] = {};
            Job_Get_Transformation(lines, first, last, m, o);
            if (!io_formats_error) vtlo_fuzz::Legacy_Setting_Reads_Back(m, o);
            break;
        }
        case 2: {
            POINT_LIST_TYPE points;
            for (int pass = 0; pass < 2; ++pass) {
                Read_Atom_Points(lines, first, last, points);
                const int32_t np = points.Num_Points;
                if (np < 0) __builtin_trap();
                if (np > 0 && (!points.Labels || !points.Tags || !points.Coords)) __builtin_trap();
                if (np > 0 && (static_cast<int64_t>(points.Labels->Size()) < np ||
                               static_cast<int64_t>(points.Tags->size()) < np || points.Coords->cols() < np))
                    __builtin_trap();
            }
            break;
        }
        case 3: {
            JOB_INFO_TYPE job;
            Read_Job_Description(lines, first, last, job);
            Check_Job_Info(job);
            break;
        }
        case 4: {
            ATOM_LIST_TYPE atoms;
            if (more & 1) atoms.atoms.Allocate(more % 5);
            Read_VTL_Atoms(lines, first, last, atoms);
            Check_Atoms(atoms);
            break;
        }
        case 5: {
            LEGACY_CELL_TYPE cell;
            Read_VTL_Cell(lines, first, last, cell, car);
            SPACE_GROUP_TYPE group;
            ATOM_LIST_TYPE atoms;
            JOB_INFO_TYPE job;
            const int32_t count = more & 1 ? n : last;
            const int32_t phase = static_cast<int8_t>(data[1]) % 5;
            if (more & 2)
                Read_VTL_Structure(lines, count, cell, group, atoms, car, phase, &job);
            else
                Read_VTL_Structure(lines, count, cell, group, atoms);
            Check_Atoms(atoms);
            // a group read (from a symbol, gen or symm lines) holds each
            // operator once and the product of every two
            if (!io_formats_error && !legacy_symm_error && group.multip > 0 &&
                (!test_support::Legacy_Operators_Distinct(group) || !test_support::Legacy_Operators_Closed(group)))
                __builtin_trap();
            if (more & 2) {
                if (!io_formats_error) Check_Job_Info(job);
            }
            break;
        }
    }
    return 0;
}
