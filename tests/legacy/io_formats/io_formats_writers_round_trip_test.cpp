// Structures written as SHELX and structural CIF files and read back by the
// module's readers: the same cell, group and atoms within the written
// precision.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "legacy/crystallographic_symmetry/vtlo_legacy_space_groups.h"
#include "legacy/io_formats/vtlo_io_formats.h"
#include "tests/support/temp_dir.h"

using namespace vtlo_legacy;

namespace {

struct Structure {
    LEGACY_CELL_TYPE cell;
    SPACE_GROUP_TYPE spg;
    ATOM_LIST_TYPE atoms;
};

// Atoms in the library's convention: occupancy times mult / multip.
Structure Make() {
    Structure s;
    Legacy_Set_Crystal_Cell({5.4321f, 7.6543f, 9.8765f}, {90, 101.25f, 90}, s.cell);
    Legacy_Set_SpaceGroup("P 1 21/c 1", s.spg);
    struct A {
        const char* label;
        const char* chem;
        Legacy_Tr x;
        float occ, biso;
    };
    const std::vector<A> atoms{{"Fe1", "Fe", {0.1f, 0.2f, 0.3f}, 1.0f, 0.8f},
                               {"Ni1", "Ni", {0, 0, 0}, 1.0f, 0.5f},
                               {"O1", "O", {0.3f, 0.1f, 0.2f}, 0.5f, 1.2f},
                               {"O2", "O", {0.35f, 0.15f, 0.45f}, 1.0f, 0}};
    Legacy_Allocate_Atom_List(static_cast<int32_t>(atoms.size()), s.atoms);
    for (std::size_t i = 0; i < atoms.size(); ++i) {
        ATOM_TYPE& a = s.atoms.atoms(static_cast<int32_t>(i + 1));
        a.label = atoms[i].label;
        a.chem_symb = atoms[i].chem;
        a.sfac_symb = atoms[i].chem;
        a.x = atoms[i].x;
        a.mult = Legacy_Get_Multip_Pos(a.x, s.spg);
        a.occ = atoms[i].occ * static_cast<float>(a.mult) / static_cast<float>(s.spg.multip);
        a.biso = atoms[i].biso;
    }
    ATOM_TYPE& o2 = s.atoms.atoms(4);
    o2.th_type = "aniso";
    o2.u_type = "u_ij";
    o2.u = {0.01f, 0.015f, 0.012f, 0, 0.008f, 0};
    return s;
}

FILE_LIST_TYPE Read(const std::string& path) {
    FILE_LIST_TYPE f;
    Legacy_Read_File(path, f);
    return f;
}

std::set<std::string> Operators(const SPACE_GROUP_TYPE& g) {
    std::set<std::string> out;
    for (int32_t i = 1; i <= g.multip; ++i) out.insert(std::string(g.symb_op(i).Trimmed()));
    return out;
}

void Expect_Same_Frame(const Structure& w, const LEGACY_CELL_TYPE& cell, const SPACE_GROUP_TYPE& spg) {
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_NEAR(cell.cell[k], w.cell.cell[k], 5e-5f);
        EXPECT_NEAR(cell.ang[k], w.cell.ang[k], 5e-4f);
    }
    EXPECT_EQ(spg.multip, w.spg.multip);
    EXPECT_EQ(Operators(spg), Operators(w.spg));
}

}  // namespace

TEST(LegacyWritersRoundTrip, ShelxFileReadBack) {
    const Structure w = Make();
    test_support::Temp_Dir dir("vtlo_rtsx_");
    const std::string path = dir.file("s.ins");
    io_formats_error = false;
    Write_SHELX_File(path, 2, "round trip", 0.71073f, 4, w.cell, w.spg, w.atoms);
    ASSERT_FALSE(io_formats_error);
    const FILE_LIST_TYPE f = Read(path);
    Structure r;
    Read_Shelx_Structure(File_List_Lines(f), f.line_count, r.cell, r.spg, r.atoms);
    ASSERT_FALSE(io_formats_error) << io_formats_message.Trimmed();
    Expect_Same_Frame(w, r.cell, r.spg);
    ASSERT_EQ(r.atoms.num_atoms, w.atoms.num_atoms);
    constexpr float eight_pi2 = 78.956835f;
    for (int32_t i = 1; i <= w.atoms.num_atoms; ++i) {
        const ATOM_TYPE& a = w.atoms.atoms(i);
        const ATOM_TYPE& b = r.atoms.atoms(i);
        EXPECT_EQ(b.label.Trimmed(), a.label.Trimmed());
        EXPECT_EQ(b.chem_symb.Trimmed(), a.chem_symb.Trimmed());
        for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(b.x[k], a.x[k], 5e-6f) << i;
        EXPECT_NEAR(b.occ, a.occ, 5e-6f) << i;
        EXPECT_EQ(b.mult, a.mult) << i;
        // the file holds U; an anisotropic atom goes as its U_eq
        const float u = a.th_type.View() == "aniso" ? Legacy_U_Equiv(w.cell, a.u) : a.biso / eight_pi2;
        EXPECT_NEAR(b.biso, u * eight_pi2, 5e-6f * eight_pi2) << i;
    }
}

TEST(LegacyWritersRoundTrip, StructuralCifReadBack) {
    const Structure w = Make();
    test_support::Temp_Dir dir("vtlo_rtcf_");
    const std::string path = dir.file("s.cif");
    io_formats_error = false;
    Write_CIF_Form(path, 2, "round_trip", w.cell, w.spg, w.atoms);
    ASSERT_FALSE(io_formats_error);
    const FILE_LIST_TYPE f = Read(path);
    Structure r;
    Read_CIF_Structure(File_List_Lines(f), f.line_count, r.cell, r.spg, r.atoms);
    ASSERT_FALSE(io_formats_error) << io_formats_message.Trimmed();
    Expect_Same_Frame(w, r.cell, r.spg);
    ASSERT_EQ(r.atoms.num_atoms, w.atoms.num_atoms);
    constexpr float eight_pi2 = 78.956835f;
    for (int32_t i = 1; i <= w.atoms.num_atoms; ++i) {
        const ATOM_TYPE& a = w.atoms.atoms(i);
        const ATOM_TYPE& b = r.atoms.atoms(i);
        EXPECT_EQ(b.label.Trimmed(), a.label.Trimmed());
        for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(b.x[k], a.x[k], 5e-6f) << i;
        EXPECT_NEAR(b.occ, a.occ, 5e-6f) << i;
        if (a.th_type.View() == "aniso") {
            EXPECT_EQ(b.th_type.Trimmed(), "aniso");
            const Legacy_Aniso6 betas = Legacy_Convert_U_Betas(a.u, w.cell);
            for (std::size_t k = 0; k < 6; ++k) EXPECT_NEAR(b.u[k], betas[k], 1e-5f) << i << " " << k;
        } else {
            EXPECT_NEAR(b.biso, a.biso, 5e-6f * eight_pi2) << i;
        }
    }
}
