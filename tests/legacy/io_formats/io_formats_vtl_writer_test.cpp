// Structures written as job-file lines: golden text of the header, the atom
// block (label widths, type column, anisotropic lines) and the info lines.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "legacy/crystallographic_symmetry/vtlo_legacy_space_groups.h"
#include "legacy/io_formats/vtlo_io_formats.h"
#include "legacy/runtime/vtlo_units.h"
#include "tests/support/legacy_atom_list.h"
#include "tests/support/temp_dir.h"

using namespace vtlo_legacy;

namespace {

// The lines the writer sends to a unit.
template <class F>
std::vector<std::string> Written(F write) {
    // Runs the callback on an open unit and returns the text of the file line by line, so a test
    // can compare whole vectors.
    test_support::Temp_Dir dir("vtlo_vtlw_");
    const std::string path = dir.file("out.vtl");
    const int32_t unit = 41;
    // EXPECT rather than ASSERT, because ASSERT returns without a value and does not compile in a
    // function that returns one.
    EXPECT_TRUE(vtlo::Open_Unit(unit, path, vtlo::Unit_Action::Overwrite).ok());
    write(unit);
    // Closed before the file is read, so that text the unit may still hold has reached it.
    vtlo::Close_Unit(unit);
    std::ifstream in(path);
    std::vector<std::string> out;
    // getline drops the line end but keeps trailing blanks, so the comparisons in the tests check
    // the padding of each line too.
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// The kinds, standard uncertainties, moment, charge and info stay at their defaults, which the
// writer shows as an isotropic atom with 0.00 for spin and charge and "None" as info.
ATOM_TYPE Atom(const std::string& label, const std::string& chem, const std::string& sfac, std::array<float, 3> x,
               float biso, float occ) {
    ATOM_TYPE a;
    a.label = label;
    a.chem_symb = chem;
    a.sfac_symb = sfac;
    a.x = x;
    a.biso = biso;
    a.occ = occ;
    return a;
}

using test_support::Atom_List;

// Lengths, then angles, then the uncertainties of each. Uncertainties left out are zero, and their
// values are written without brackets.
LEGACY_CELL_TYPE Cell(Legacy_Cell_Vec3 c, Legacy_Cell_Vec3 a, Legacy_Cell_Vec3 sc = {}, Legacy_Cell_Vec3 sa = {}) {
    LEGACY_CELL_TYPE cell;
    Legacy_Set_Crystal_Cell(c, a, cell, std::nullopt, sc, sa);
    return cell;
}

// The info text closes an atom line as a field of 80 characters, here 4 + 76, with its trailing
// blanks written.
const std::string Info80 = "None" + std::string(76, ' ');
const std::string Heading =
    "Atom  Type     x/a           y/b           z/c           Biso          Occ           Spin    Charge    Info";

}  // namespace

TEST(LegacyWriteVtl, HeaderAndInfoLines) {
    // The digits in brackets count units of the last decimal written: 7.5 with 0.0012 becomes
    // 7.5000(12), and 5.4321 with 0.0003 becomes 5.4321(3).
    const LEGACY_CELL_TYPE cell = Cell({5.4321f, 5.4321f, 7.5f}, {90, 90, 120}, {0.0003f, 0.0003f, 0.0012f});
    SPACE_GROUP_TYPE spg;
    Legacy_Set_SpaceGroup("P 63/m m c", spg);
    const ATOM_LIST_TYPE none;
    const std::vector<std::string> header{
        "!  Automatically generated VTL file (Write_VTL)",
        "!         a               b               c            alpha           beta            gamma",
        "Cell  5.4321(3)       5.4321(3)       7.5000(12)      90.0000         90.0000         120.000        ",
        "!     Space Group # 194",
        "Spgr  P 63/m m c          ",
        "!  No atoms ..."};
    vtlo::Fixed_String_Array info(5, 20);
    info(1) = "first line";
    info(2) = "";
    info(3) = "  indented";
    // The first 14 characters, "end_info_lines", make this the ending line whatever follows them.
    // It is still written itself.
    info(4) = "end_info_linesXYZ";
    info(5) = "never written";
    std::vector<std::string> want = header;
    for (const char* l : {"!", "first line", "", "  indented", "end_info_linesXYZ"}) want.push_back(l);
    // no title: the file begins with the comment line; the lines after the ending one are not written
    EXPECT_EQ(Written([&](int32_t u) { Write_VTL(u, cell, spg, none, std::nullopt, &info); }), want);
    // a blank title keeps its "TITLE " (6 characters); no info lines, no "!"
    want = header;
    want.insert(want.begin(), "TITLE ");
    EXPECT_EQ(Written([&](int32_t u) { Write_VTL(u, cell, spg, none, "    "); }), want);
    // The title follows the six characters of "TITLE " with its leading blank kept and its
    // trailing ones dropped, hence two blanks before the text.
    want[0] = "TITLE  Hexagonal test";
    EXPECT_EQ(Written([&](int32_t u) { Write_VTL(u, cell, spg, none, " Hexagonal test   "); }), want);
    // without an ending line the writer stops after the last element; elements shorter
    // than 14 characters are compared padded with blanks, so "END_INFO_L" ends nothing
    vtlo::Fixed_String_Array short_info(2, 10);
    short_info(1) = "END_INFO_L";
    short_info(2) = "last";
    // Starts again from the plain header, because want now begins with a title line.
    want = header;
    for (const char* l : {"!", "END_INFO_L", "last"}) want.push_back(l);
    EXPECT_EQ(Written([&](int32_t u) { Write_VTL(u, cell, spg, none, std::nullopt, &short_info); }), want);
}

TEST(LegacyWriteVtl, AtomBlockLines) {
    const LEGACY_CELL_TYPE cell = Cell({5, 6, 7}, {90, 100, 90});
    ATOM_TYPE iso = Atom("O1", "O", "O2-", {0.25f, 0.125f, 0.0f}, 0.5f, 1.0f);
    iso.x_std = {0.0003f, 0.0012f, 0};
    ATOM_TYPE beta = Atom("Fe12", "Fe", "Fe3+", {0.5f, 0.5f, 0.5f}, 0.3f, 0.5f);
    beta.th_type = "aniso";
    beta.u_type = "beta";
    // Components run 11, 22, 33, 12, 13, 23. The comment line divides each by 2 pi^2 and its two
    // reciprocal lengths: for 22, with b = 6, 0.02 / (19.739 / 36) = 0.036.
    beta.u = {0.01f, 0.02f, 0.03f, 0.001f, 0.0f, -0.002f};
    // An uncertainty with leading digit 1 is written with two digits, one with leading digit 2 or
    // 3 with one: 0.001 gives 0.0100(10), 0.002 gives 0.020(2).
    beta.u_std = {0.001f, 0.002f, 0, 0, 0, 0.0003f};
    // With two decimals this takes 9 characters, one more than the 8 columns of the field, so the
    // field is filled with asterisks.
    beta.moment = 100000.0f;
    beta.charge = 3;
    // The chemical and scattering symbols differ, so the expected lines show which of them the
    // type column took.
    ATOM_TYPE uij = Atom("Mn", "Mn", "MMN2", {0, 0, 0.5f}, 0, 1);
    uij.th_type = "aniso";
    uij.u_type = "u_ij";
    uij.u = {0.011f, 0.012f, 0.013f, 0, 0.001f, 0};
    uij.info = "site 2a";
    // A copy that differs only in label and kind, so the missing anisotropic line can come only
    // from "b_ij".
    ATOM_TYPE bij = uij;
    bij.label = "B1";
    bij.u_type = "b_ij";
    const ATOM_LIST_TYPE l = Atom_List({iso, beta, uij, bij});
    const std::string site2a = "site 2a" + std::string(73, ' ');
    // with a cell: conversion comment lines; "Beta" one blank further right than "U_ij";
    // a zero s.u. gives the value alone, a moment of 100000 asterisks, "b_ij" no line
    const std::vector<std::string> with_cell{
        "!      " + Heading,
        "Atom      O1  O     0.2500(3)     0.1250(12)    0.00000       0.50000       1.00000          0.00    0.00   # " + Info80,
        "Atom    Fe12  Fe    0.50000       0.50000       0.50000       0.30000       0.50000      ********    3.00   # " + Info80,
        "Beta    0.0100(10)    0.020(2)      0.03000       0.00100       0.00000      -0.0020(3)    ",
        "!U_ij   0.0123(12)    0.036(4)      0.07223       0.00150       0.00000      -0.0042(6)    ",
        "Atom      Mn  Mn    0.00000       0.00000       0.50000       0.00000       1.00000          0.00    0.00   # " + site2a,
        "U_ij   0.01100       0.01200       0.01300       0.00000       0.00100       0.00000      ",
        "!Beta   0.00896       0.00658       0.00540       0.00000       0.00058       0.00000      ",
        "Atom      B1  Mn    0.00000       0.00000       0.50000       0.00000       1.00000          0.00    0.00   # " + site2a};
    EXPECT_EQ(Written([&](int32_t u) { Write_VTL_Atom_Block(l, u, &cell); }), with_cell);
    // use_sfacsymb (its value is never read): a 4-column type; no cell: no comment lines
    const std::vector<std::string> sfac{
        "!      " + Heading,
        "Atom      O1  O2-     0.2500(3)     0.1250(12)    0.00000       0.50000       1.00000          0.00    0.00   # " + Info80,
        "Atom    Fe12  Fe3+    0.50000       0.50000       0.50000       0.30000       0.50000      ********    3.00   # " + Info80,
        "Beta    0.0100(10)    0.020(2)      0.03000       0.00100       0.00000      -0.0020(3)    ",
        "Atom      Mn  MMN2    0.00000       0.00000       0.50000       0.00000       1.00000          0.00    0.00   # " + site2a,
        "U_ij   0.01100       0.01200       0.01300       0.00000       0.00100       0.00000      ",
        "Atom      B1  MMN2    0.00000       0.00000       0.50000       0.00000       1.00000          0.00    0.00   # " + site2a};
    EXPECT_EQ(Written([&](int32_t u) { Write_VTL_Atom_Block(l, u, nullptr, false); }), sfac);
    // through Write_VTL every anisotropic atom gets its comment line
    SPACE_GROUP_TYPE spg;
    Legacy_Set_SpaceGroup("P 1 2/m 1", spg);
    const auto full = Written([&](int32_t u) { Write_VTL(u, cell, spg, l); });
    // The 5 lines are the header without a title: two comment lines, the cell, the group number
    // and the symbol. The atom block takes the place of "!  No atoms ...". The size must match
    // before the iterators below step past those lines.
    ASSERT_EQ(full.size(), 5 + with_cell.size());
    EXPECT_EQ(std::vector<std::string>(full.begin() + 5, full.end()), with_cell);
}

TEST(LegacyWriteVtl, LabelWidthSetsTheColumns) {
    // label length, W: one more than the longest label, at least 5; M = W - 1
    for (std::size_t len : {1u, 4u, 9u, 10u, 12u, 13u, 20u}) {
        SCOPED_TRACE(len);
        const std::string label(len, 'L');
        // The short label comes first, so its line shows that the width is set by the longest
        // label of the whole list, not by the atom being written.
        const ATOM_LIST_TYPE l = Atom_List({Atom("O1", "O", "O", {0, 0, 0}, 0, 0), Atom(label, "Fe", "Fe", {0, 0, 0}, 0, 0)});
        const auto out = Written([&](int32_t u) { Write_VTL_Atom_Block(l, u); });
        // Lengths 1 and 4 both give the minimum of 5, and 9 gives 10. Labels are right-aligned in
        // this width.
        const std::size_t w = std::max<std::size_t>(len + 1, 5);
        ASSERT_EQ(out.size(), 3u);
        EXPECT_EQ(out[0], "!" + std::string(w - 1 + 2, ' ') + Heading);
        const std::string rest = "  O     0.00000       0.00000       0.00000       0.00000       0.00000          0.00    0.00   # " + Info80;
        EXPECT_EQ(out[1], "Atom   " + std::string(w - 2, ' ') + "O1" + rest);
        // 7 characters of "Atom   ", the label field, then two blanks and "Fe" make the 4 at the
        // end.
        EXPECT_EQ(out[2].substr(0, 7 + w + 4), "Atom   " + std::string(w - len, ' ') + label + "  Fe");
    }
}

TEST(LegacyWriteVtl, FailedWritesAreReported) {
    const LEGACY_CELL_TYPE cell = Cell({5, 5, 5}, {90, 90, 90});
    SPACE_GROUP_TYPE spg;
    Legacy_Set_SpaceGroup("P m -3 m", spg);
    const ATOM_LIST_TYPE l = Atom_List({Atom("O1", "O", "O", {0, 0, 0}, 0, 0)});
    // The test needs a unit with no file behind it. On a connected one the write could succeed and
    // the checks below would mean nothing.
    ASSERT_FALSE(vtlo::Unit_Connected(77));
    // Flag and message are global, so both are reset before each call; otherwise an earlier
    // failure could pass for this one.
    io_formats_error = false;
    io_formats_message.Clear();
    Write_VTL(77, cell, spg, l, "t");
    EXPECT_TRUE(io_formats_error);
    EXPECT_EQ(io_formats_message.Trimmed(), " Error writing on unit 77");
    io_formats_error = false;
    io_formats_message.Clear();
    // Called directly, the atom block reports its own failure, with the number of the unit it was
    // given.
    Write_VTL_Atom_Block(l, 78);
    EXPECT_TRUE(io_formats_error);
    EXPECT_EQ(io_formats_message.Trimmed(), " Error writing on unit 78");
    // a good write leaves the state as it was
    io_formats_error = false;
    io_formats_message.Clear();
    (void)Written([&](int32_t u) { Write_VTL(u, cell, spg, l); });
    EXPECT_FALSE(io_formats_error);
}
