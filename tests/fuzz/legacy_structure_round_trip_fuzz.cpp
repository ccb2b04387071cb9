// Round trips of the older structure-file module: a structure that a reader
// accepts from any file is written by every writer of structures (the CIF
// forms, the SHELX file, the job file) and read back by the module's reader
// of that kind. A finding is a written file its reader refuses, or an atom,
// a label, a coordinate, an occupancy or an operator of the group that comes
// back otherwise than the writer wrote it (beyond the decimals written).
//   byte 0: the reader (modulo 4: job file, CIF, SHELX, control file); above
//           it, whether the phase is given and the CIF kind (structural or
//           one of the two forms)
//   byte 1: the phase
// A writer that reports in the module's error state that it cannot write the
// structure (a group SHELX cannot hold, an atom SHELX has no form for) is
// not read back.
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "legacy/cell_metrics/vtlo_cell_metrics.h"
#include "legacy/crystallographic_symmetry/vtlo_legacy_space_groups.h"
#include "legacy/foundation/vtlo_text_utilities.h"
#include "legacy/io_formats/io_formats_internal.h"
#include "legacy/io_formats/vtlo_io_formats.h"
#include "legacy/runtime/vtlo_units.h"
#include "tests/fuzz/fuzz_util.h"
#include "tests/support/legacy_group_checks.h"
#include "tests/fuzz/legacy_fuzz_lines.h"

using namespace vtlo_legacy;

namespace {

// A finding: what differs, on standard error (standard output is closed).
[[noreturn]] void Finding(const std::string& what) {
    std::fprintf(stderr, "round trip: %s\n", what.c_str());
    __builtin_trap();
}

struct Structure {
    LEGACY_CELL_TYPE cell;
    SPACE_GROUP_TYPE spg;
    ATOM_LIST_TYPE atoms;
};

// Whether the reader accepted the structure: no error of the module, a cell
// the cell module built, a group of operators, atoms of finite values. An
// accepted group that is none (no file can hold it) is a finding.
bool Accepted(const Structure& s) {
    if (io_formats_error || Cell_Error || legacy_symm_error || s.spg.multip < 1) return false;
    if (!io_formats_detail::Whole_Group(s.spg)) Finding("the group read is no group");
    if (!test_support::Legacy_Operators_Distinct(s.spg)) Finding("the group read holds an operator twice");
    if (s.atoms.num_atoms < 1 || s.atoms.num_atoms > s.atoms.atoms.Size()) return false;
    // a cell built (the control-file reader leaves one it does not find)
    if (!(s.cell.vol > 0.0f) || !std::isfinite(s.cell.vol)) return false;
    for (std::size_t k = 0; k < 3; ++k)
        if (!(s.cell.cell[k] > 0.0f) || !std::isfinite(s.cell.cell[k]) || !std::isfinite(s.cell.ang[k])) return false;
    for (int32_t i = 1; i <= s.atoms.num_atoms; ++i) {
        const ATOM_TYPE& a = s.atoms.atoms(i);
        for (std::size_t k = 0; k < 3; ++k)
            if (!std::isfinite(a.x[k]) || !std::isfinite(a.x_std[k])) return false;
        if (!std::isfinite(a.occ) || !std::isfinite(a.occ_std) || a.mult < 1) return false;
        // displacements a number can hold (U of 1e37 read as betas overflows)
        if (!std::isfinite(a.biso) || !std::isfinite(a.biso_std)) return false;
        for (std::size_t k = 0; k < 6; ++k)
            if (!std::isfinite(a.u[k]) || !std::isfinite(a.u_std[k])) return false;
    }
    return true;
}

std::string Set_Num(float v, float s) {
    vtlo::Fixed_String t(30);
    SetNum_Std(v, s < 0.0f ? 0.0f : s, t);
    return t.Str();
}

enum class Writer { Cif, Shelx, Job };

// Half a unit of the last digit the writer writes of a value and its s.u.
double Written_Tolerance(Writer w, float v, float s) {
    switch (w) {
        case Writer::Cif:
            return vtlo_fuzz::Text_Tolerance(Set_Num(v, s), v);
        case Writer::Job:
            return vtlo_fuzz::Text_Tolerance(Set_Num(v, s).substr(0, 14), v);
        case Writer::Shelx:
            return 0.5e-5 + 2.5e-7 * std::fabs(v);
    }
    return 0.0;
}

// The chemical occupancy of an atom of the group (its own when mult or
// multip is 0).
double Chemical(const ATOM_TYPE& a, int32_t multip) {
    return a.mult > 0 && multip > 0 ? static_cast<double>(a.occ) * multip / a.mult : a.occ;
}

void Compare(const Structure& w, const Structure& r, Writer writer) {
    const std::string by = writer == Writer::Cif ? "CIF" : writer == Writer::Shelx ? "SHELX" : "job file";
    if (r.atoms.num_atoms != w.atoms.num_atoms)
        Finding(by + ": " + std::to_string(r.atoms.num_atoms) + " atoms of " + std::to_string(w.atoms.num_atoms));
    if (!io_formats_detail::Same_Operators(r.spg, w.spg)) Finding(by + ": another group");
    std::vector<std::pair<std::string, std::string>> renamed;
    const std::vector<std::string> names =
        writer == Writer::Shelx ? io_formats_detail::Shelx_Atom_Names(w.atoms, w.atoms.num_atoms, renamed)
                                : std::vector<std::string>();
    for (int32_t i = 1; i <= w.atoms.num_atoms; ++i) {
        const ATOM_TYPE& a = w.atoms.atoms(i);
        const ATOM_TYPE& b = r.atoms.atoms(i);
        // the label as the writer writes it and the reader keeps it
        std::string label(vtlo::Trim_Right(a.label.View()));
        if (writer == Writer::Shelx) label = names[static_cast<std::size_t>(i - 1)];
        if (writer == Writer::Job) label = vtlo::Trim_Right(io_formats_detail::Job_Word(label).substr(0, 5));
        const std::string at = by + ", atom " + std::to_string(i) + ": ";
        if (std::string(vtlo::Trim_Right(b.label.View())) != label)
            Finding(at + "label [" + std::string(b.label.Trimmed()) + "] for [" + label + "]");
        for (std::size_t k = 0; k < 3; ++k) {
            const double tol = Written_Tolerance(writer, a.x[k], a.x_std[k]);
            if (!(std::fabs(static_cast<double>(b.x[k]) - a.x[k]) <= tol))
                Finding(at + "coordinate " + std::to_string(b.x[k]) + " for " + std::to_string(a.x[k]));
        }
        // occupancies: the SHELX and job files hold the library's, the CIF
        // the chemical one; the CIF and job-file readers make an occupancy
        // below 1e-5 that of a full site
        if (writer == Writer::Shelx) {
            if (!(std::fabs(static_cast<double>(b.occ) - a.occ) <= 0.5e-5 + 2.5e-7 * std::fabs(a.occ)))
                Finding(at + "occupancy " + std::to_string(b.occ) + " for " + std::to_string(a.occ));
        } else if (writer == Writer::Job) {
            const double full = static_cast<double>(b.mult) / std::max(1, r.spg.multip);
            const double tol = Written_Tolerance(writer, a.occ, a.occ_std);
            const double expected = a.occ + tol < 1.0e-5 ? full : a.occ;
            if (!(std::fabs(static_cast<double>(b.occ) - expected) <= tol) &&
                !(a.occ - tol < 1.0e-5 && std::fabs(b.occ - full) <= 1e-6))
                Finding(at + "occupancy " + std::to_string(b.occ) + " for " + std::to_string(expected));
        } else {
            const double chem = Chemical(a, w.spg.multip);
            const double share = static_cast<double>(b.mult) / std::max(1, r.spg.multip);
            const float s = a.mult > 0 ? a.occ_std * static_cast<float>(w.spg.multip) / static_cast<float>(a.mult)
                                       : a.occ_std;
            const double tol = Written_Tolerance(writer, static_cast<float>(chem), s) + 1e-6;
            const double expected = (chem + tol) * share < 1.0e-5 ? 1.0 : chem;
            if (!(std::fabs(Chemical(b, r.spg.multip) - expected) <= tol) &&
                !((chem - tol) * share < 1.0e-5 && std::fabs(Chemical(b, r.spg.multip) - 1.0) <= 1e-5))
                Finding(at + "occupancy " + std::to_string(Chemical(b, r.spg.multip)) + " for " +
                        std::to_string(expected));
        }
    }
}

const char* const kinds[] = {"vtl", "cif", "shx", "mdx"};

Structure Read(FILE_LIST_TYPE& list, std::string_view kind, std::optional<int32_t> phase) {
    Structure s;
    Clear_Format_Error();
    Legacy_Init_Err_Cell();
    Legacy_Clear_Symmetry_Error();
    Read_Structure_File_Atom_List("", s.cell, s.spg, s.atoms, kind, phase, nullptr, &list);
    return s;
}

Structure Read_File(const std::string& path, std::string_view kind) {
    FILE_LIST_TYPE list;
    Legacy_Read_File(path, list);
    return Read(list, kind, std::nullopt);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vtlo_fuzz::Work_Dir();
    if (size < 2) return 0;
    const int reader = data[0] % 4;
    const int more = data[0] / 4;
    FILE_LIST_TYPE list = vtlo_fuzz::Legacy_Lines_Of(vtlo_fuzz::As_Text(data + 2, size - 2));
    if (list.line_count == 0) return 0;
    const std::optional<int32_t> phase =
        more & 1 ? std::optional<int32_t>(static_cast<int8_t>(data[1])) : std::nullopt;
    const Structure first = Read(list, kinds[reader], phase);
    if (!Accepted(first)) return 0;

    const std::string dir = vtlo_fuzz::Fresh_Dir();
    // the CIF: structural (kind 2) or a form (0, 1)
    {
        const int32_t form = (more >> 1) % 3 == 0 ? 2 : (more >> 1) % 3 - 1;
        const std::string path = dir + "/s.cif";
        Clear_Format_Error();
        Write_CIF_Form(path, form, "round trip", first.cell, first.spg, first.atoms);
        if (io_formats_error) Finding("CIF not written: " + std::string(io_formats_message.Trimmed()));
        const Structure back = Read_File(path, "cif");
        if (io_formats_error) Finding("CIF refused: " + std::string(io_formats_message.Trimmed()));
        Compare(first, back, Writer::Cif);
    }
    {
        const std::string path = dir + "/s.ins";
        Clear_Format_Error();
        Write_SHELX_File(path, 2, "round trip", 0.71073f, 4, first.cell, first.spg, first.atoms);
        if (!io_formats_error) {
            const Structure back = Read_File(path, "shx");
            if (io_formats_error) Finding("SHELX refused: " + std::string(io_formats_message.Trimmed()));
            Compare(first, back, Writer::Shelx);
        }
    }
    {
        const std::string path = dir + "/s.vtl";
        Clear_Format_Error();
        if (!vtlo::Open_Unit(40, path, vtlo::Unit_Action::Overwrite).ok()) Finding("job file not opened");
        Write_VTL(40, first.cell, first.spg, first.atoms, "round trip");
        (void)vtlo::Close_Unit(40);
        if (io_formats_error) Finding("job file not written: " + std::string(io_formats_message.Trimmed()));
        const Structure back = Read_File(path, "vtl");
        if (io_formats_error) Finding("job file refused: " + std::string(io_formats_message.Trimmed()));
        Compare(first, back, Writer::Job);
    }
    vtlo_fuzz::Remove_Dir(dir);
    return 0;
}
