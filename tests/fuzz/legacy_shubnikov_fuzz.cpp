// The older structure-file module's magnetic space group from texts of a job
// file, on the published magnetic database (written once per process by the
// test-database script into the working folder that MERIDEX names). Byte 0:
// bit 0 a parent text given, bits 1-2 the magnetic CIF form (absent, false,
// true), bits 3-4 the direction of the setting change (absent, false, true).
// The rest: the group's number or symbol, the setting and the parent text,
// one to a line. The setting change of a group (Setting_Change_MagGroup, as
// Set_Shubnikov_Group calls it) takes at most 5 s of processor time in this
// build, counted for the calling thread rather than by the clock or for the
// process, so that neither a loaded machine nor the fuzzer's own threads
// make a change look slow: the heaviest cells a setting can ask (128 or 108
// lattice points of a grey cubic group, I m -3 m 1' on 4a,4b,4c or
// F m -3 m 1' on 3a,3b,3c, some 12000 operators, half of the time spent
// writing their texts) take 0.04 s in the optimised build and about 0.3 s
// here, a cell of more lattice points is refused at once, and so is a cell
// that cannot hold the group's lattice, which ran 27 s here before it failed
// (a/2,331b,c). The first input of a process also reads the database (about
// 2 s here), before the change is timed. A change reported as a success is a
// group (test_support::Legacy_Magnetic_Group_Fault: lattice points each once
// and closed, operators closed modulo the lattice, the multiplicity the
// lattice count times the operators) whose texts hold no "*" and read back
// as its operators (test_support::Legacy_Magnetic_Text_Fault).
// With bit 5 of byte 0 set, bits 6-7 choose another reader and the rest
// from byte 2 on is a file of lines (byte 1 gives the phase, or the count):
//   0  Read_Magnetic_Structure_File on the lines as a job file (no kind)
//   1  the same with kind "vtl", the phase byte 1 (signed) modulo 5 and
//      the job information
//   2  Read_VTL_Magnetic_Structure with line count byte 1 (signed)
//   3  Complete_MagGroup_From_MCIF on one operator a line: the spatial
//      text, the moment matrix written in x, y, z, and the time reversal
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "legacy/crystallographic_symmetry/vtlo_legacy_symmetry_symbols.h"
#include "legacy/io_formats/vtlo_io_formats.h"
#include "legacy/io_formats/vtlo_magnetic_formats.h"
#include "runtime/vtlo_platform.h"
#include "tests/fuzz/fuzz_util.h"
#include "tests/support/legacy_group_checks.h"

using namespace vtlo_legacy;

namespace {

// The most processor time one setting change may take here.
constexpr double Setting_Seconds = 5.0;

std::optional<bool> Flag(int bits) {
    if (bits % 3 == 0) return std::nullopt;
    return bits % 3 == 2;
}

std::vector<std::string> Lines_Of(std::string_view text) {
    std::vector<std::string> out;
    std::size_t a = 0;
    while (a < text.size()) {
        std::size_t b = text.find('\n', a);
        if (b == std::string_view::npos) b = text.size();
        out.emplace_back(text.substr(a, b - a));
        a = b + 1;
    }
    return out;
}

void Check_Group(const MAGNETIC_SPACE_GROUP_TYPE& g) {
    if (g.num_lattice < 0 || g.num_anti_lattice < 0 || g.multiplicity < 0 || g.num_ops < 0) __builtin_trap();
    if (g.lattice_trans.Cols() < (g.num_lattice > 0 ? g.num_lattice : 0)) __builtin_trap();
    if (g.anti_lattice_trans.Cols() < g.num_anti_lattice) __builtin_trap();
}

void Check_Atoms(const ATOM_LIST_TYPE& atoms) {
    if (atoms.num_atoms < 0 || atoms.num_atoms > atoms.atoms.Size()) __builtin_trap();
}

// One operator a line: "x,-y,z+1/2 x,-y,z -1" (spatial part, moment matrix
// written in x, y, z, time reversal); missing words read as empty texts.
void Complete_From_Lines(const std::vector<std::string>& lines) {
    const auto n = static_cast<int32_t>(lines.size());
    if (n < 1) return;
    MAGNETIC_SPACE_GROUP_TYPE g;
    g.multiplicity = n;
    g.sym_op.Allocate(n);
    g.msym_op.Allocate(n);
    g.symop_symbol.Allocate(n);
    g.msymop_symbol.Allocate(n);
    for (int32_t i = 1; i <= n; ++i) {
        const std::string& l = lines[static_cast<std::size_t>(i - 1)];
        std::string w[3];
        std::size_t a = 0;
        for (std::string& word : w) {
            a = l.find_first_not_of(' ', a);
            if (a == std::string::npos) break;
            const std::size_t b = std::min(l.find(' ', a), l.size());
            word = l.substr(a, b - a);
            a = b;
        }
        Legacy_Read_Xsym(w[0], 1, g.sym_op(i).rot, &g.sym_op(i).tr, false);
        Legacy_Read_Xsym(w[1], 1, g.msym_op(i).rot, nullptr, false);
        g.msym_op(i).phas = std::strtof(w[2].c_str(), nullptr);
        g.symop_symbol(i) = w[0];
        g.msymop_symbol(i) = w[1];
    }
    Complete_MagGroup_From_MCIF(g);
    Check_Group(g);
    if (g.multiplicity != n || g.sym_op.Size() != n || g.msym_op.Size() != n || g.symop_symbol.Size() != n ||
        g.msymop_symbol.Size() != n)
        __builtin_trap();
    if (!io_formats_error && (g.num_ops < 1 || g.num_ops > n)) __builtin_trap();
}

void Read_Structure(int mode, int8_t byte1, std::string_view text) {
    FILE_LIST_TYPE list;
    for (std::string& l : Lines_Of(text)) list.lines.push_back(std::move(l));
    list.line_count = static_cast<int32_t>(list.lines.size());
    if (mode == 3) {
        Complete_From_Lines(list.lines);
        return;
    }
    if (list.line_count == 0) return;  // the file would be read by its name
    LEGACY_CELL_TYPE cell;
    MAGNETIC_SPACE_GROUP_TYPE group;
    ATOM_LIST_TYPE atoms;
    JOB_INFO_TYPE job;
    if (mode == 0) {
        Read_Magnetic_Structure_File("fuzz.vtl", cell, group, atoms, std::nullopt, std::nullopt, nullptr, &list);
    } else if (mode == 1) {
        Read_Magnetic_Structure_File("fuzz.vtl", cell, group, atoms, "vtl", byte1 % 5, &job, &list, "BA");
    } else {
        const vtlo::Fixed_String_Array lines = File_List_Lines(list);
        Read_VTL_Magnetic_Structure(lines, byte1, cell, group, atoms, std::nullopt, std::nullopt, &job);
    }
    Check_Group(group);
    Check_Atoms(atoms);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        const std::string dbs = vtlo_fuzz::Work_Dir() + "/dbs";
        if (vtlo::Run_Program({"/usr/bin/python3", std::string(VTLO_SOURCE_DIR) + "/tools/make_legacy_magnetic_db.py",
                               dbs}, "/dev/null") != 0)
            std::abort();  // no database: the target cannot run
        ::setenv("MERIDEX", (dbs + "/published").c_str(), 1);
        return true;
    }();
    (void)ready;
    if (size < 1) return 0;
    if (data[0] & 0x20) {
        if (size < 2) return 0;
        Read_Structure(data[0] >> 6, static_cast<int8_t>(data[1]), vtlo_fuzz::As_Text(data + 2, size - 2));
        return 0;
    }
    std::string_view rest = vtlo_fuzz::As_Text(data + 1, size - 1);
    std::string_view texts[3];
    for (auto& t : texts) {
        const std::size_t e = rest.find('\n');
        t = rest.substr(0, e);
        rest = e == std::string_view::npos ? std::string_view() : rest.substr(e + 1);
    }
    MAGNETIC_SPACE_GROUP_TYPE group;
    const std::optional<std::string_view> parent =
        data[0] & 1 ? std::optional<std::string_view>(texts[2]) : std::nullopt;
    // The group first, then its setting change as Set_Shubnikov_Group makes
    // it (for a setting neither blank nor the identity), timed alone.
    const std::string setting(vtlo::Trim_Right(texts[1]));
    const bool change = !setting.empty() && setting != "a,b,c;0,0,0";
    Set_Shubnikov_Group(texts[0], change ? std::string_view() : texts[1], group, parent, Flag((data[0] >> 1) & 3),
                        std::nullopt, Flag((data[0] >> 3) & 3));
    if (group.num_lattice < 0 || group.num_anti_lattice < 0 || group.multiplicity < 0) __builtin_trap();
    if (!change || group.multiplicity < 1) return 0;  // (a failed call leaves the group reset)
    MAGNETIC_SPACE_GROUP_TYPE changed;
    const double start = vtlo::Thread_Cpu_Time();
    Setting_Change_MagGroup(texts[1], group, changed, Flag((data[0] >> 3) & 3));
    const double seconds = vtlo::Thread_Cpu_Time() - start;
    if (seconds > Setting_Seconds) __builtin_trap();
    if (changed.num_lattice < 0 || changed.num_anti_lattice < 0 || changed.multiplicity < 0) __builtin_trap();
    if (legacy_symm_error) return 0;
    if (!test_support::Legacy_Magnetic_Group_Fault(changed).empty()) __builtin_trap();
    auto starred = [](const vtlo::Fixed_String& t) { return t.View().find('*') != std::string_view::npos; };
    if (starred(changed.trn_to_standard) || starred(changed.trn_from_standard)) __builtin_trap();
    for (int32_t i = 1; i <= changed.multiplicity; ++i)
        if (starred(changed.symop_symbol(i)) || starred(changed.msymop_symbol(i))) __builtin_trap();
    if (!test_support::Legacy_Magnetic_Text_Fault(changed).empty()) __builtin_trap();
    return 0;
}
