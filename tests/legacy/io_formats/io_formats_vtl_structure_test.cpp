// The crystal structure of one phase of a job file: phases, cell, group,
// atoms and their completion. Multiplicities, operator sets and betas are
// checked against gemmi and cctbx in tests/python/legacy/io_formats/test_legacy_job_files.py.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "legacy/crystallographic_symmetry/vtlo_legacy_space_groups.h"
#include "legacy/io_formats/vtlo_io_formats.h"
#include "legacy/io_formats/vtlo_magnetic_formats.h"

using namespace vtlo_legacy;

namespace {

std::string T(const vtlo::Fixed_String& s) { return std::string(s.Trimmed()); }
std::string Message() { return std::string(io_formats_message.Trimmed()); }

vtlo::Fixed_String_Array Lines(const std::vector<std::string>& l) {
    std::size_t w = 1;
    for (const std::string& s : l) w = std::max(w, s.size());
    vtlo::Fixed_String_Array a(l.size(), w);
    for (std::size_t i = 0; i < l.size(); ++i) a(i + 1) = l[i];
    return a;
}

struct Read_Result {
    LEGACY_CELL_TYPE cell;
    SPACE_GROUP_TYPE group;
    ATOM_LIST_TYPE atoms;
    JOB_INFO_TYPE job;
};

Read_Result Read(const std::vector<std::string>& l, std::optional<int32_t> phase = std::nullopt,
                 std::optional<std::string_view> car = std::nullopt) {
    Read_Result r;
    const auto a = Lines(l);
    io_formats_error = false;
    Read_VTL_Structure(a, static_cast<int32_t>(a.Size()), r.cell, r.group, r.atoms, car, phase, &r.job);
    return r;
}

// A file of 40 lines with phases starting on lines 3 and 20 and a cell on line 1.
std::vector<std::string> Two_Phases() {
    std::vector<std::string> l(40, "! filler");
    l[0] = "cell 9 9 9 90 90 90";
    l[2] = "Phase_1 first";
    l[3] = "cell 4 4 4 90 90 90";
    l[4] = "spgr F m -3 m";
    l[5] = "ATOM Cu1 Cu 0 0 0";
    l[19] = "  PHASE_2 second";
    l[20] = "cell 5 6 7 90 90 90";
    l[21] = "spgr P m m m";
    l[22] = "ATOM O1 O 0.5 0 0";
    l[23] = "ATOM O2 O 0.1 0.2 0.3";
    return l;
}

}  // namespace

TEST(LegacyVtlStructure, PhaseTable) {
    const auto l = Two_Phases();
    {
        const Read_Result r = Read(l, 1);
        EXPECT_FALSE(io_formats_error) << Message();
        EXPECT_EQ(r.cell.cell[0], 4.0f);  // the cell on line 1 belongs to no phase
        EXPECT_EQ(r.group.numspg, 225);
        ASSERT_EQ(r.atoms.num_atoms, 1);
        // phase 1 ends on the next phase's line: two names
        ASSERT_EQ(r.job.num_phases, 2);
        EXPECT_EQ(T(r.job.phase_name(2)), " second");
    }
    {
        const Read_Result r = Read(l, 2);
        EXPECT_FALSE(io_formats_error) << Message();
        EXPECT_EQ(r.cell.cell[1], 6.0f);
        EXPECT_EQ(r.group.numspg, 47);
        ASSERT_EQ(r.atoms.num_atoms, 2);
        EXPECT_EQ(T(r.atoms.atoms(2).label), "O2");
    }
    // no "phase_" line: phase 1 is the whole file, phase 2 its last line alone
    const std::vector<std::string> one{"cell 5 5 5 90 90 90", "spgr P m -3 m", "ATOM Fe1 Fe 0 0 0"};
    EXPECT_EQ(Read(one).atoms.num_atoms, 1);
    EXPECT_FALSE(io_formats_error);
    for (int32_t p : {2, 5}) {
        SCOPED_TRACE(p);
        LEGACY_CELL_TYPE kept;
        kept.cell = {1, 2, 3};
        const auto a = Lines(one);
        SPACE_GROUP_TYPE g;
        ATOM_LIST_TYPE atoms;
        Read_VTL_Structure(a, 3, kept, g, atoms, std::nullopt, p);
        EXPECT_TRUE(io_formats_error);
        EXPECT_EQ(Message(), " Bad Cell Parameters...");
        EXPECT_EQ(kept.cell, (Legacy_Cell_Vec3{1, 2, 3}));  // not touched
        EXPECT_EQ(atoms.num_atoms, 0);
    }
    // no line to read (none held, or a count of 0): every phase, of either
    // reader, finds no cell, as phase 1 does, and reads no line outside the
    // file
    for (const std::vector<std::string>& held : {std::vector<std::string>{}, one})
        for (int32_t p : {1, 2, 5}) {
            SCOPED_TRACE(std::to_string(held.size()) + " lines held, phase " + std::to_string(p));
            const auto a = Lines(held);
            LEGACY_CELL_TYPE cell;
            SPACE_GROUP_TYPE g;
            ATOM_LIST_TYPE atoms;
            JOB_INFO_TYPE job;
            io_formats_error = false;
            Read_VTL_Structure(a, 0, cell, g, atoms, std::nullopt, p, &job);
            EXPECT_TRUE(io_formats_error);
            EXPECT_EQ(Message(), " Bad Cell Parameters...");
            EXPECT_EQ(atoms.num_atoms, 0);
            MAGNETIC_SPACE_GROUP_TYPE mg;
            io_formats_error = false;
            Read_VTL_Magnetic_Structure(a, 0, cell, mg, atoms, std::nullopt, p, &job);
            EXPECT_TRUE(io_formats_error);
            EXPECT_EQ(Message(), " Bad Cell Parameters...");
            EXPECT_EQ(atoms.num_atoms, 0);
        }
    // a phase below 1 is refused and nothing is read
    for (int32_t p : {0, -3}) {
        const Read_Result r = Read(one, p);
        EXPECT_TRUE(io_formats_error);
        EXPECT_EQ(Message(), " Phase number out of range: " + std::to_string(p));
        EXPECT_EQ(r.cell.cell[0], 0.0f);
        EXPECT_EQ(r.job.num_patterns, 0);
    }
}

TEST(LegacyVtlStructure, CellLine) {
    const Read_Result r = Read({"cell 5.4321(3) 5.4321(3) 5.4321(3) 90 90 90", "spgr P 1"});
    EXPECT_FALSE(io_formats_error) << Message();
    EXPECT_FLOAT_EQ(r.cell.cell[0], 5.4321f);
    EXPECT_FLOAT_EQ(r.cell.scell[0], 0.0003f);
    EXPECT_FLOAT_EQ(r.cell.scell[2], 0.0003f);
    EXPECT_EQ(r.cell.sang, (Legacy_Cell_Vec3{0, 0, 0}));
    // built in the frame "A" when no code is given
    LEGACY_CELL_TYPE a;
    Legacy_Set_Crystal_Cell(r.cell.cell, r.cell.ang, a, "A");
    EXPECT_EQ(T(r.cell.CarType), T(a.CarType));
    EXPECT_EQ(T(Read({"cell 5 6 7 90 100 90", "spgr P 1"}, std::nullopt, "BA").cell.CarType), "BA");
    // five numbers, seven numbers: the cell is refused and no atom is read
    for (const char* bad : {"cell 5 5 5 90 90", "cell 5 5 5 90 90 90 90", "cell 5 5 x 90 90 90"}) {
        SCOPED_TRACE(bad);
        const Read_Result b = Read({bad, "spgr P 1", "ATOM Fe1 Fe 0 0 0"});
        EXPECT_TRUE(io_formats_error);
        EXPECT_EQ(Message(), " Bad Cell Parameters...");
        EXPECT_EQ(b.atoms.num_atoms, 0);
        EXPECT_EQ(b.group.multip, 0);
    }
    // a cell the metrics refuse (no volume) ends the read with their message
    const Read_Result z = Read({"cell 0 5 5 90 90 90", "spgr P 1", "ATOM Fe1 Fe 0 0 0"});
    EXPECT_TRUE(io_formats_error);
    EXPECT_EQ(Message(), " Bad cell parameters");
    EXPECT_EQ(z.atoms.num_atoms, 0);
    const Read_Result flat = Read({"cell 5 5 5 90 90 180", "spgr P 1", "ATOM Fe1 Fe 0 0 0"});
    EXPECT_TRUE(io_formats_error);
    EXPECT_EQ(Message(), " Bad cell parameters");
    EXPECT_EQ(flat.atoms.num_atoms, 0);
}

TEST(LegacyVtlStructure, GroupSources) {
    // the symbol after "spaceg" when there is no "spgr"
    const Read_Result s = Read({"cell 5 6 7 90 100 90", "spaceg P 1 21/c 1", "ATOM Fe1 Fe 0.1 0.2 0.3"});
    EXPECT_FALSE(io_formats_error) << Message();
    EXPECT_EQ(s.group.numspg, 14);
    EXPECT_EQ(s.group.multip, 4);
    // two "gen" lines win over "symm" lines
    const Read_Result g = Read({"cell 5 5 5 90 90 90", "GEN -x,-y,z", "  gen  x,-y,-z", "symm x,y,z", "symm -x,y,z",
                                "symm -x,-y,-z", "ATOM Fe1 Fe 0.1 0.2 0.3"});
    EXPECT_FALSE(io_formats_error) << Message();
    EXPECT_EQ(g.group.multip, 4);
    EXPECT_EQ(g.group.numspg, 16);
    // only "symm" lines: the complete list
    const Read_Result f = Read({"cell 5 5 5 90 90 90", "symm x,y,z", "SYMM -x,-y,-z", "ATOM Fe1 Fe 0.1 0.2 0.3"});
    EXPECT_FALSE(io_formats_error) << Message();
    EXPECT_EQ(f.group.multip, 2);
    EXPECT_EQ(f.atoms.num_atoms, 1);
    EXPECT_EQ(f.atoms.atoms(1).mult, 2);
    // "symm" lines that are no group (the identity missing, a product
    // missing) are refused; they were taken as a group of one operator
    for (const std::vector<std::string>& ops : {std::vector<std::string>{"symm -x,y+1/2,-z"},
                                                std::vector<std::string>{"symm x,y,z", "symm -x,y,z", "symm x,-y,z"}}) {
        std::vector<std::string> l = {"cell 5 5 5 90 90 90"};
        l.insert(l.end(), ops.begin(), ops.end());
        l.push_back("ATOM Fe1 Fe 0.1 0.2 0.3");
        const Read_Result r = Read(l);
        EXPECT_TRUE(io_formats_error) << ops[0];
        EXPECT_EQ(Message(), " The symm operators are no group (the identity, or a product of two, missing)");
        EXPECT_EQ(r.atoms.num_atoms, 0);
    }
    // an ATOM line is no group line: a label Spgr (or Spaceg, Shub) gave the
    // rest of its line as the symbol
    for (const std::string label : {"Spgr", "spaceg1", "XSHUB"}) {
        const Read_Result r =
            Read({"cell 5 6 7 90 100 90", "gen -x,y+1/2,-z", "ATOM " + label + " C 0.1 0.2 0.3", "ATOM O1 O 0 0 0"});
        EXPECT_FALSE(io_formats_error) << label << ": " << Message();
        EXPECT_EQ(r.group.multip, 2) << label;
        EXPECT_EQ(r.atoms.num_atoms, 2) << label;
    }
    // a group from operators in a phase without atoms: no error
    const Read_Result n = Read({"cell 5 5 5 90 90 90", "gen -x,-y,z"});
    EXPECT_FALSE(io_formats_error) << Message();
    EXPECT_EQ(n.group.multip, 2);
    EXPECT_EQ(n.atoms.num_atoms, 0);
    // neither symbol nor operators
    const Read_Result none = Read({"cell 5 5 5 90 90 90", "ATOM Fe1 Fe 0 0 0"});
    EXPECT_TRUE(io_formats_error);
    EXPECT_EQ(Message(), " Problems reading the Space Group symbol/number");
    EXPECT_EQ(none.atoms.num_atoms, 0);
    // a symbol the symmetry module refuses: its message, the atoms not read
    // (P2(1)2(1)2(1) was read as a Hall symbol, "P212121" as P 1 21 1: it
    // names P 21 21 21 now)
    for (const char* symbol : {"Q 9 9", "P2(1)2(1)2(1)"}) {
        const Read_Result bad = Read({"cell 5 5 5 90 90 90", std::string("spgr ") + symbol, "ATOM Fe1 Fe 0 0 0"});
        EXPECT_TRUE(io_formats_error);
        EXPECT_EQ(Message(), " Neither a space-group symbol nor a Hall symbol: " + std::string(symbol));
        EXPECT_EQ(bad.atoms.num_atoms, 0);
    }
    const Read_Result named = Read({"cell 5 6 7 90 90 90", "spgr P212121", "ATOM Fe1 Fe 0.1 0.2 0.3"});
    EXPECT_FALSE(io_formats_error) << Message();
    EXPECT_EQ(named.group.numspg, 19);
    EXPECT_EQ(named.group.multip, 4);
    EXPECT_EQ(named.atoms.atoms(1).mult, 4);
}

TEST(LegacyVtlStructure, AtomCompletion) {
    const Read_Result r = Read({"cell 5 6 7 90 100 90", "spgr C 1 2/m 1",
                                "ATOM Na1 Na 0 0.3 0",            // 4g, multiplicity 4 of 8
                                "ATOM Na2 Na 0 0 0.5 0.5 0",      // 2c: occupancy 0 -> 2 / 8
                                "ATOM O1 O 0.1 0.2 0.3 0.5 0.7",  // general, occupancy kept
                                "ATOM Fe1 Fe 0.2 0 0.1", "U_IJ 0.01 0.02 0.03 0.001 0.002 0.003",
                                "ATOM Fe2 Fe 0.3 0 0.2", "b_ij 0.5 0.6 0.7 0.01 0.02 0.03",
                                "ATOM Fe3 Fe 0.4 0 0.3", "beta 0.001 0.002 0.003 0 0 0"});
    EXPECT_FALSE(io_formats_error) << Message();
    ASSERT_EQ(r.group.multip, 8);
    ASSERT_EQ(r.atoms.num_atoms, 6);
    const auto& at = r.atoms.atoms;
    EXPECT_EQ(at(1).mult, 4);
    EXPECT_EQ(at(1).occ, 0.5f);
    EXPECT_EQ(at(2).mult, 2);
    EXPECT_EQ(at(2).occ, 0.25f);
    EXPECT_EQ(at(3).mult, 8);
    EXPECT_EQ(at(3).occ, 0.7f);
    EXPECT_EQ(at(4).mult, 4);
    for (int32_t i : {4, 5, 6}) {
        EXPECT_EQ(T(at(i).th_type), "aniso");
        EXPECT_EQ(T(at(i).u_type), "beta");
    }
    EXPECT_EQ(at(4).u, Legacy_Convert_U_Betas({0.01f, 0.02f, 0.03f, 0.001f, 0.002f, 0.003f}, r.cell));
    EXPECT_EQ(at(5).u, Legacy_Convert_B_Betas({0.5f, 0.6f, 0.7f, 0.01f, 0.02f, 0.03f}, r.cell));
    EXPECT_EQ(at(6).u, (Legacy_Aniso6{0.001f, 0.002f, 0.003f, 0, 0, 0}));
    // an isotropic atom keeps its kind
    EXPECT_EQ(T(at(1).u_type), "none");
    // a bad last atom line leaves its error and no completion
    const Read_Result b = Read({"cell 5 5 5 90 90 90", "spgr P 2/m", "ATOM Fe1 Fe 0 0 0", "ATOM Fe2 Fe 0 0"});
    EXPECT_TRUE(io_formats_error);
    EXPECT_EQ(Message(), "Error reading Coordinates of atom:Fe2");
    ASSERT_EQ(b.atoms.num_atoms, 1);
    EXPECT_EQ(b.atoms.atoms(1).mult, 0);
    EXPECT_EQ(b.atoms.atoms(1).occ, 0.0f);
}
