// The structure-file dispatch: the file-kind codes, lines from the caller's
// list or from the file, missing and empty files, whole long lines and the
// job information of the job-file reader only.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "legacy/io_formats/vtlo_io_formats.h"
#include "tests/support/held_text.h"
#include "tests/support/temp_dir.h"

using namespace vtlo_legacy;
using test_support::Held_Trimmed;

namespace {

const std::vector<std::string> Cif = {"data_x", "_cell_length_a 5.0", "_cell_length_b 5.0", "_cell_length_c 5.0",
                                      "_symmetry_space_group_name_H-M 'P m -3 m'", "loop_", "_atom_site_label",
                                      "_atom_site_fract_x", "_atom_site_fract_y", "_atom_site_fract_z",
                                      "Na1 0 0 0"};
const std::vector<std::string> Vtl = {"TITLE job", "cell 4 4 4 90 90 90", "spgr F m -3 m", "ATOM Cu1 Cu 0 0 0"};
const std::vector<std::string> Shx = {"TITL x", "CELL 1.5 6 6 6 90 90 90", "LATT -1", "SFAC C", "C1 1 0.1 0.2 0.3"};
const std::vector<std::string> Mdx = {
    "COMM x", "   0   5   1   0",  "!  Data for PHASE number:   1", "name", "!Nat", "   1",
    "P 4/m m m   <--Space group symbol", "!Atom   Typ  X  Y  Z  Biso  Occ",
    "Ba1    BA  0.0  0.0  0.0  0.5  1.0  0 0 0 0", "  0.0 0.0 0.0 0.0 0.0",
    "!     a          b         c        alpha      beta       gamma", "  3 3 4 90 90 90"};

std::string Write(const test_support::Temp_Dir& dir, const std::string& name, const std::vector<std::string>& l) {
    const std::string path = dir.file(name);
    std::ofstream out(path);
    for (const auto& s : l) out << s << "\n";
    return path;
}

struct Read {
    LEGACY_CELL_TYPE cell;
    SPACE_GROUP_TYPE group;
    ATOM_LIST_TYPE atoms;
    Read(const std::string& name, std::optional<std::string_view> kind, FILE_LIST_TYPE* list = nullptr,
         JOB_INFO_TYPE* job = nullptr) {
        Read_Structure_File_Atom_List(name, cell, group, atoms, kind, std::nullopt, job, list);
    }
    std::string Message() const { return std::string(io_formats_message.Trimmed()); }
};

}  // namespace

TEST(StructureDispatch, FileKindCodes) {
    test_support::Temp_Dir dir("vtlo_dispatch_kind_");
    const std::string cif = Write(dir, "s.cif", Cif), vtl = Write(dir, "job.cif", Vtl), shx = Write(dir, "s.ins", Shx),
                      mdx = Write(dir, "s.mdx", Mdx);
    struct Case {
        std::string file;
        std::optional<std::string_view> kind;
        int32_t multip;  // of the group read; 0 for a failed read
        float a;
    };
    const std::vector<Case> cases = {
        {vtl, std::nullopt, 192, 4},  // no code: a job file, whatever its name
        {cif, "cif", 48, 5},          {cif, "CIF", 48, 5}, {cif, "Cifx", 48, 5},
        {cif, "ci", 0, 0},            // "ci " is the job-file reader: no cell line there
        {mdx, "mdx", 16, 3},          {mdx, "MDX", 16, 3}, {shx, "shx", 1, 6},
        {vtl, "xyz", 192, 4},         {vtl, "", 192, 4},
    };
    for (const Case& c : cases) {
        const Read r(c.file, c.kind);
        const std::string k(c.kind.value_or("none"));
        EXPECT_EQ(io_formats_error, c.multip == 0) << k << r.Message();
        EXPECT_EQ(r.group.multip, c.multip) << k;
        if (c.multip > 0) {
            EXPECT_FLOAT_EQ(r.cell.cell[0], c.a) << k;
            EXPECT_EQ(r.atoms.num_atoms, 1) << k;
        }
    }
    const Read bad(cif, "ci");
    EXPECT_EQ(bad.Message(), " Bad Cell Parameters...");
}

TEST(StructureDispatch, LinesFromTheListOrTheFile) {
    test_support::Temp_Dir dir("vtlo_dispatch_lines_");
    {  // a list with lines: the name names no file
        FILE_LIST_TYPE list;
        list.lines.assign(Cif.begin(), Cif.end());
        list.line_count = static_cast<int32_t>(Cif.size());
        const Read r(dir.file("no_such_file.cif"), "cif", &list);
        EXPECT_FALSE(io_formats_error) << r.Message();
        EXPECT_EQ(r.atoms.num_atoms, 1);
        // a count beyond the lines held: the lines held
        list.line_count = 1000;
        const Read again(dir.file("no_such_file.cif"), "cif", &list);
        EXPECT_FALSE(io_formats_error) << again.Message();
        EXPECT_EQ(list.line_count, 1000);  // the caller's list is not changed
    }
    {  // a list of count 0 receives the file's lines, each whole; a 200-character
       // line reaches the reader whole
        std::vector<std::string> l = Cif;
        l[1] = std::string(190, ' ') + "_cell_length_a 7.5";
        const std::string path = Write(dir, "long.cif", l);
        FILE_LIST_TYPE list;
        const Read r(path, "cif", &list);
        EXPECT_FALSE(io_formats_error) << r.Message();
        EXPECT_FLOAT_EQ(r.cell.cell[0], 7.5f);
        ASSERT_EQ(list.line_count, static_cast<int32_t>(l.size()));
        EXPECT_EQ(list.lines, l);
    }
    // missing and empty files: one message; so for a device that never ends
    // and a pipe nobody writes to (read, either would never return)
    const std::string empty = Write(dir, "empty.cif", {}), pipe = dir.file("pipe.cif");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    for (const std::string& name : {empty, dir.file("missing.cif"), std::string("/dev/zero"), pipe}) {
        FILE_LIST_TYPE list;
        const Read r(name + "   ", "cif", &list);
        EXPECT_TRUE(io_formats_error);
        EXPECT_EQ(r.Message(), Held_Trimmed("The file " + name + " contains nothing", IO_Formats_Message_Len));
        EXPECT_EQ(list.line_count, 0);
    }
}

// The readers take the lines as one array of texts as long as the longest:
// many lines beside one very long line are refused, not allocated.
TEST(StructureDispatch, LinesTooLongToHoldTogether) {
    FILE_LIST_TYPE list;
    list.lines.assign(std::size_t{1} << 20, std::string());
    list.lines.push_back(std::string(1024, 'x'));
    list.line_count = static_cast<int32_t>(list.lines.size());
    const std::string text = " The lines of the file cannot be held: 1048577 lines, the longest of 1024 characters";
    for (const char* kind : {"cif", "vtl"}) {
        const Read r("no_such_file", kind, &list);
        EXPECT_TRUE(io_formats_error) << kind;
        EXPECT_EQ(r.Message(), text) << kind;
    }
    MOLECULAR_CRYSTAL_TYPE crystal;
    Read_Structure_File_Mol_Crystal("no_such_file", crystal, std::nullopt, std::nullopt, nullptr, &list);
    EXPECT_EQ(std::string(io_formats_message.Trimmed()), text);
    LEGACY_CELL_TYPE cell;
    MAGNETIC_SPACE_GROUP_TYPE group;
    ATOM_LIST_TYPE atoms;
    Read_Magnetic_Structure_File("no_such_file", cell, group, atoms, std::nullopt, std::nullopt, nullptr, &list);
    EXPECT_EQ(std::string(io_formats_message.Trimmed()), text);
}

TEST(StructureDispatch, JobInformationFromJobFilesOnly) {
    test_support::Temp_Dir dir("vtlo_dispatch_job_");
    const std::string vtl = Write(dir, "job.vtl", Vtl), cif = Write(dir, "s.cif", Cif);
    JOB_INFO_TYPE job;
    const Read r(vtl, std::nullopt, nullptr, &job);
    ASSERT_FALSE(io_formats_error) << r.Message();
    EXPECT_EQ(job.num_phases, 1);
    EXPECT_EQ(std::string(job.title.Trimmed()), "JOB");
    const Read c(cif, "cif", nullptr, &job);
    ASSERT_FALSE(io_formats_error) << c.Message();
    EXPECT_EQ(job.num_phases, 0);
    EXPECT_TRUE(job.title.Blank());
    EXPECT_FALSE(job.phase_name.Allocated());
}
