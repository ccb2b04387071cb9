// Atom records and lists, the binary atom list, species of labels and the
// cell record of atoms.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "legacy/atoms/vtlo_atom_typedef.h"
#include "legacy/runtime/vtlo_units.h"
#include "tests/support/temp_dir.h"

using namespace vtlo_legacy;

namespace {

// An atom with every field set to a value of its own.
ATOM_TYPE Sample_Atom(int32_t seed) {
    ATOM_TYPE a;
    // Adding the seed to some fields makes atoms of different seeds differ, so records swapped
    // within a list would be noticed.
    const float s = static_cast<float>(seed);
    a.label = "Fe" + std::to_string(seed) + "_a";
    a.chem_symb = "Fe";
    a.sfac_symb = "Fe3+";
    a.wyck = "c";
    // Odd seeds are inactive and even ones active, so a list of samples 1 and 2 covers both
    // logical values in the binary file.
    a.active = seed % 2 == 0;
    a.species_code = 10 + seed;
    a.mult = 4 + seed;
    for (int i = 0; i < 3; ++i) {
        // Seed 1 gives about 1.1, 1.2 and 1.3; the values are not meant to lie inside a cell.
        a.x[i] = 0.1f * (i + 1) + s;
        a.m_xyz[i] = 1.5f + i + s;
        a.x_std[i] = 0.001f * (i + 1);
        a.m_xyz_std[i] = 0.01f * (i + 1);
        a.x_multiplier[i] = 1.0f + i;
        // Negative where the position multipliers are positive, so the two arrays cannot be
        // mistaken for each other.
        a.m_xyz_multiplier[i] = -1.0f - i;
        a.x_code[i] = 100 + i;
        a.m_xyz_code[i] = 200 + i;
    }
    a.occ = 0.5f + s;
    a.occ_std = 0.02f;
    a.occ_multiplier = 0.25f;
    a.occ_code = 7;
    a.biso = 0.6f;
    a.biso_std = 0.03f;
    a.biso_multiplier = 2.0f;
    a.biso_code = 8;
    a.u_type = "u_ij";
    a.th_type = "aniso";
    for (int i = 0; i < 6; ++i) {
        a.u[i] = 0.01f * (i + 1);
        a.u_std[i] = 0.001f * (i + 1);
        a.u_multiplier[i] = 3.0f + i;
        a.u_code[i] = 300 + i;
    }
    a.u_equiv = 0.015f;
    a.charge = 3.0f;
    a.moment = 4.5f + s;
    for (int i = 0; i < 5; ++i) a.ind[i] = 40 + i;
    a.num_var = 25;
    for (int i = 0; i < 25; ++i) {
        a.var_free[i] = 0.5f * i + s;
        a.var_free_multiplier[i] = -0.5f * i;
        a.var_free_code[i] = 500 + i;
    }
    a.info = "site " + std::to_string(seed);
    return a;
}

// Every field but wyck and the magnetic ones, which the binary list omits.
void Expect_Stored_Fields_Equal(const ATOM_TYPE& a, const ATOM_TYPE& b) {
    // Str gives the whole fixed-width field, so the padding blanks are compared along with the
    // text.
    EXPECT_EQ(a.label.Str(), b.label.Str());
    EXPECT_EQ(a.chem_symb.Str(), b.chem_symb.Str());
    EXPECT_EQ(a.sfac_symb.Str(), b.sfac_symb.Str());
    EXPECT_EQ(a.active, b.active);
    EXPECT_EQ(a.species_code, b.species_code);
    EXPECT_EQ(a.mult, b.mult);
    // Numbers are compared exactly, not within a tolerance, because copying or a binary round trip
    // must keep every bit.
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.x_std, b.x_std);
    EXPECT_EQ(a.x_multiplier, b.x_multiplier);
    EXPECT_EQ(a.x_code, b.x_code);
    EXPECT_EQ(a.occ, b.occ);
    EXPECT_EQ(a.occ_std, b.occ_std);
    EXPECT_EQ(a.occ_multiplier, b.occ_multiplier);
    EXPECT_EQ(a.occ_code, b.occ_code);
    EXPECT_EQ(a.biso, b.biso);
    EXPECT_EQ(a.biso_std, b.biso_std);
    EXPECT_EQ(a.biso_multiplier, b.biso_multiplier);
    EXPECT_EQ(a.biso_code, b.biso_code);
    EXPECT_EQ(a.u_type.Str(), b.u_type.Str());
    EXPECT_EQ(a.th_type.Str(), b.th_type.Str());
    EXPECT_EQ(a.u, b.u);
    EXPECT_EQ(a.u_std, b.u_std);
    EXPECT_EQ(a.u_equiv, b.u_equiv);
    EXPECT_EQ(a.u_multiplier, b.u_multiplier);
    EXPECT_EQ(a.u_code, b.u_code);
    EXPECT_EQ(a.charge, b.charge);
    EXPECT_EQ(a.moment, b.moment);
    EXPECT_EQ(a.ind, b.ind);
    EXPECT_EQ(a.num_var, b.num_var);
    EXPECT_EQ(a.var_free, b.var_free);
    EXPECT_EQ(a.var_free_multiplier, b.var_free_multiplier);
    EXPECT_EQ(a.var_free_code, b.var_free_code);
    EXPECT_EQ(a.info.Str(), b.info.Str());
}

// Suits copies made in memory, where wyck and the magnetic arrays must survive too. Lists read
// from a binary file need the narrower check above.
void Expect_All_Fields_Equal(const ATOM_TYPE& a, const ATOM_TYPE& b) {
    Expect_Stored_Fields_Equal(a, b);
    EXPECT_EQ(a.wyck.Str(), b.wyck.Str());
    EXPECT_EQ(a.m_xyz, b.m_xyz);
    EXPECT_EQ(a.m_xyz_std, b.m_xyz_std);
    EXPECT_EQ(a.m_xyz_multiplier, b.m_xyz_multiplier);
    EXPECT_EQ(a.m_xyz_code, b.m_xyz_code);
}

// Compares with a freshly built atom to cover every field, then checks the main defaults against
// literals. The literals are needed because a changed default would alter both sides of the first
// comparison and go unnoticed.
void Expect_Initial(const ATOM_TYPE& a) {
    Expect_All_Fields_Equal(a, [] {
        ATOM_TYPE z;
        z.label = "";
        return z;
    }());
    EXPECT_EQ(a.label.Str(), std::string(20, ' '));
    EXPECT_EQ(a.chem_symb.Str(), "  ");
    EXPECT_EQ(a.sfac_symb.Str(), "    ");
    EXPECT_EQ(a.wyck.Str(), ".");
    EXPECT_TRUE(a.active);
    EXPECT_EQ(a.u_type.Str(), "none");
    EXPECT_EQ(a.th_type.Str(), "isotr");
    // The text fills an 80-character field: 4 letters and 76 blanks.
    EXPECT_EQ(a.info.Str(), "None" + std::string(76, ' '));
    EXPECT_EQ(a.occ, 0.0f);
    EXPECT_EQ(a.mult, 0);
    for (float v : a.var_free) EXPECT_EQ(v, 0.0f);
    for (float v : a.m_xyz) EXPECT_EQ(v, 0.0f);
    for (int32_t v : a.u_code) EXPECT_EQ(v, 0);
}

// Reads the file raw, so the length words that frame each record are part of the result.
std::vector<unsigned char> File_Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Assembles a little-endian integer whatever the byte order of the host. The bytes 04 00 00 00
// give 4, and four FF bytes give -1. The caller must make sure that at + 3 lies inside the vector,
// since the index is not checked.
int32_t Le32(const std::vector<unsigned char>& b, std::size_t at) {
    uint32_t u = 0;
    // Each byte is widened to unsigned before the shift, so the top byte reaches bit 31 without
    // passing through a signed type.
    for (int k = 0; k < 4; ++k) u |= static_cast<uint32_t>(b[at + k]) << (8 * k);
    return static_cast<int32_t>(u);
}
// Reuses the integer's bits as a single-precision value; a numeric conversion would give a
// different number.
float Le_Float(const std::vector<unsigned char>& b, std::size_t at) {
    return std::bit_cast<float>(static_cast<uint32_t>(Le32(b, at)));
}

// Writes framed records of the given payloads to a file.
void Write_Records(const std::string& path, const std::vector<std::vector<unsigned char>>& records) {
    std::ofstream out(path, std::ios::binary);
    for (const auto& r : records) {
        // The byte count stands before and after each payload, so a 4-byte record takes 12 bytes
        // in the file. A 639-byte record is framed by 7F 02 00 00, since 2 * 256 + 127 = 639.
        const uint32_t n = static_cast<uint32_t>(r.size());
        unsigned char len[4];
        for (int k = 0; k < 4; ++k) len[k] = static_cast<unsigned char>(n >> (8 * k));
        out.write(reinterpret_cast<const char*>(len), 4);
        out.write(reinterpret_cast<const char*>(r.data()), static_cast<std::streamsize>(r.size()));
        out.write(reinterpret_cast<const char*>(len), 4);
    }
}

// Builds the payload only; Write_Records adds the framing. A count of -1 becomes four FF bytes.
std::vector<unsigned char> Count_Record(int32_t n) {
    std::vector<unsigned char> r(4);
    for (int k = 0; k < 4; ++k) r[k] = static_cast<unsigned char>(static_cast<uint32_t>(n) >> (8 * k));
    return r;
}

}  // namespace

TEST(AtomRecords, InitialAtomAndReinitialisation) {
    ATOM_TYPE a;
    Expect_Initial(a);
    // The sample overwrites the defaults, so any field the reinitialisation skipped would keep a
    // visible value.
    a = Sample_Atom(3);
    Legacy_Init_Atom(a);
    Expect_Initial(a);
}

TEST(AtomRecords, AllocationCounts) {
    struct Case {
        int32_t n;
        int32_t num_atoms;
        int32_t size;
    };
    // A negative request is kept in num_atoms as -2, while the array is allocated with no
    // elements. The two numbers therefore agree only for counts of zero or more.
    for (const Case c : {Case{3, 3, 3}, Case{0, 0, 0}, Case{-2, -2, 0}}) {
        SCOPED_TRACE(c.n);
        ATOM_LIST_TYPE list;
        EXPECT_FALSE(list.atoms.Allocated());
        // Starts at a value other than success, so the 0 checked below must have been written by
        // the call.
        int32_t status = 99;
        Legacy_Allocate_Atom_List(c.n, list, &status);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(list.num_atoms, c.num_atoms);
        // Even a request for no atoms leaves the array allocated, which sets it apart from a list
        // that was never set up.
        ASSERT_TRUE(list.atoms.Allocated());
        EXPECT_EQ(list.atoms.Size(), c.size);
        for (int32_t k = 1; k <= list.atoms.Size(); ++k) Expect_Initial(list.atoms(k));

        ATOM_LIST_TYPE second;
        Legacy_Allocate_Atom_List_2(c.n, second);
        EXPECT_EQ(second.num_atoms, c.num_atoms);
        EXPECT_EQ(second.atoms.Size(), c.size);
    }
}

TEST(AtomRecords, ReallocationReplacesTheAtoms) {
    ATOM_LIST_TYPE list;
    Legacy_Allocate_Atom_List(2, list);
    list.atoms(1) = Sample_Atom(1);
    list.atoms(2) = Sample_Atom(2);
    // Growing a list is not a resize: atoms 1 and 2 are lost and all four start from the defaults.
    Legacy_Allocate_Atom_List(4, list);
    EXPECT_EQ(list.num_atoms, 4);
    ASSERT_EQ(list.atoms.Size(), 4);
    for (int32_t k = 1; k <= 4; ++k) Expect_Initial(list.atoms(k));
}

TEST(AtomRecords, CopyAndRelease) {
    ATOM_LIST_TYPE source;
    Legacy_Allocate_Atom_List(3, source);
    for (int32_t k = 1; k <= 3; ++k) source.atoms(k) = Sample_Atom(k);
    ATOM_LIST_TYPE copy;
    // The destination starts larger than the source, so the copy has to shrink it from five atoms
    // to three.
    Legacy_Allocate_Atom_List(5, copy);
    Legacy_Copy_Atom_List(source, copy);
    EXPECT_EQ(copy.num_atoms, 3);
    ASSERT_EQ(copy.atoms.Size(), 3);
    for (int32_t k = 1; k <= 3; ++k) Expect_All_Fields_Equal(copy.atoms(k), source.atoms(k));
    // The copy is a new array: changing it leaves the source alone.
    copy.atoms(1).x[0] = 9.0f;
    EXPECT_NE(source.atoms(1).x[0], 9.0f);

    // An empty source empties the destination.
    ATOM_LIST_TYPE empty;
    Legacy_Copy_Atom_List(empty, copy);
    EXPECT_EQ(copy.num_atoms, 0);
    EXPECT_EQ(copy.atoms.Size(), 0);

    Legacy_Free_Array(source);
    EXPECT_FALSE(source.atoms.Allocated());
    // Releasing frees the array but leaves the count, so num_atoms alone does not tell whether
    // atoms may be indexed. Check Allocated first.
    EXPECT_EQ(source.num_atoms, 3);
    Legacy_Free_Array(source);  // a second release does nothing
    EXPECT_FALSE(source.atoms.Allocated());
}

TEST(AtomRecords, EquivalentIsotropicValueOfEveryAtom) {
    LEGACY_CELL_TYPE cell;
    // In a cubic cell the equivalent value is the plain mean of the first three components: (0.01
    // + 0.02 + 0.03) / 3 = 0.02.
    Legacy_Set_Crystal_Cell({5.0f, 5.0f, 5.0f}, {90.0f, 90.0f, 90.0f}, cell);
    ATOM_LIST_TYPE list;
    Legacy_Allocate_Atom_List(2, list);
    list.atoms(1).u = {0.01f, 0.02f, 0.03f, 0.0f, 0.0f, 0.0f};
    list.atoms(2).u = {0.04f, 0.04f, 0.04f, 0.0f, 0.0f, 0.0f};
    list.atoms(2).u_type = "none";  // whatever the kind says
    Legacy_Atom_List_U_Equiv(cell, list);
    EXPECT_NEAR(list.atoms(1).u_equiv, 0.02f, 1e-6f);
    EXPECT_NEAR(list.atoms(2).u_equiv, 0.04f, 1e-6f);
}

TEST(AtomRecords, BinaryListLayoutAndReadBack) {
    test_support::Temp_Dir dir("vtlo_atom_bin_");
    const std::string path = dir.file("atoms.bin");
    ATOM_LIST_TYPE list;
    Legacy_Allocate_Atom_List(2, list);
    list.atoms(1) = Sample_Atom(1);
    list.atoms(2) = Sample_Atom(2);
    int32_t unit = 0;
    // The unformatted form makes the unit write length-framed records rather than lines of text.
    ASSERT_TRUE(vtlo::Open_Free_Unit(path, vtlo::Unit_Action::Overwrite, unit, vtlo::Unit_Form::Unformatted).ok());
    Legacy_Clear_Atom_Error();
    Legacy_Write_Bin_Atom_List(list, unit);
    EXPECT_FALSE(atom_error_flag);
    // The unit is closed before the file is read through a separate stream, so that everything
    // written is there.
    ASSERT_TRUE(vtlo::Close_Unit(unit).ok());

    const std::vector<unsigned char> b = File_Bytes(path);
    // The count record takes 4 + 8 bytes and each atom 639 + 8, which makes 12 + 2 * 647 = 1306.
    ASSERT_EQ(b.size(), (4u + 8u) + 2u * (639u + 8u));
    EXPECT_EQ(Le32(b, 0), 4);
    EXPECT_EQ(Le32(b, 4), 2);
    EXPECT_EQ(Le32(b, 8), 4);
    // Skips the 12 bytes of the count record and the leading length of the atom record. The field
    // offsets below are counted from here.
    const std::size_t r = 12 + 4;  // payload of the first atom
    EXPECT_EQ(Le32(b, 12), 639);
    EXPECT_EQ(Le32(b, r + 639), 639);
    // Takes offsets within the first atom's payload, like the numeric checks that add r
    // themselves.
    const auto text = [&](std::size_t at, std::size_t n) { return std::string(b.begin() + r + at, b.begin() + r + at + n); };
    const ATOM_TYPE& a = list.atoms(1);
    EXPECT_EQ(text(0, 20), a.label.Str());
    EXPECT_EQ(text(20, 2), "Fe");
    EXPECT_EQ(text(22, 4), "Fe3+");
    EXPECT_EQ(Le32(b, r + 26), 0);  // atom 1 is inactive: false is 0
    EXPECT_EQ(Le32(b, r + 639 + 8 + 26), -1);  // atom 2 is active: true is -1
    EXPECT_EQ(Le32(b, r + 30), a.species_code);
    EXPECT_EQ(Le32(b, r + 34), a.mult);
    // Each three-element array takes 12 bytes, which leads from 38 to 50, 62 and 74. For most
    // arrays only the first element is checked here; the read-back below compares the rest.
    EXPECT_EQ(Le_Float(b, r + 38), a.x[0]);
    EXPECT_EQ(Le_Float(b, r + 50), a.x_std[0]);
    EXPECT_EQ(Le_Float(b, r + 62), a.x_multiplier[0]);
    EXPECT_EQ(Le32(b, r + 74), a.x_code[0]);
    EXPECT_EQ(Le_Float(b, r + 86), a.occ);
    EXPECT_EQ(Le32(b, r + 98), a.occ_code);
    EXPECT_EQ(Le_Float(b, r + 102), a.biso);
    EXPECT_EQ(Le32(b, r + 114), a.biso_code);
    EXPECT_EQ(text(118, 4), "u_ij");
    // Five characters from 122 put the next number at 127, an odd offset. The fields are packed
    // without padding, so the record does not have the layout of an aligned struct in memory.
    EXPECT_EQ(text(122, 5), "aniso");
    EXPECT_EQ(Le_Float(b, r + 127), a.u[0]);
    EXPECT_EQ(Le_Float(b, r + 151), a.u_std[0]);
    EXPECT_EQ(Le_Float(b, r + 175), a.u_equiv);
    EXPECT_EQ(Le_Float(b, r + 179), a.u_multiplier[0]);
    EXPECT_EQ(Le32(b, r + 203), a.u_code[0]);
    EXPECT_EQ(Le_Float(b, r + 227), a.charge);
    EXPECT_EQ(Le_Float(b, r + 231), a.moment);
    EXPECT_EQ(Le32(b, r + 235), a.ind[0]);
    EXPECT_EQ(Le32(b, r + 255), a.num_var);
    // Checking the last of the 25 elements proves the array's length as well: 259 + 4 * 25 = 359,
    // where the next one starts.
    EXPECT_EQ(Le_Float(b, r + 259 + 4 * 24), a.var_free[24]);
    EXPECT_EQ(Le_Float(b, r + 359 + 4 * 24), a.var_free_multiplier[24]);
    EXPECT_EQ(Le32(b, r + 459 + 4 * 24), a.var_free_code[24]);
    // The final field ends at 559 + 80 = 639, which accounts for the whole payload.
    EXPECT_EQ(text(559, 80), a.info.Str());

    ASSERT_TRUE(vtlo::Open_Free_Unit(path, vtlo::Unit_Action::Read, unit, vtlo::Unit_Form::Unformatted).ok());
    ATOM_LIST_TYPE back;
    // Starts false so that success has to be reported by the call; the failure test below starts
    // from true for the same reason.
    bool ok = false;
    Legacy_Read_Bin_Atom_List(back, unit, ok);
    vtlo::Close_Unit(unit);
    EXPECT_TRUE(ok);
    ASSERT_EQ(back.num_atoms, 2);
    for (int32_t k = 1; k <= 2; ++k) {
        Expect_Stored_Fields_Equal(back.atoms(k), list.atoms(k));
        // Not in the file: read back as initial.
        EXPECT_EQ(back.atoms(k).wyck.Str(), ".");
        EXPECT_EQ(back.atoms(k).m_xyz, (std::array<float, 3>{}));
    }
}

TEST(AtomRecords, BinaryListOfNoAtomsIsOneRecord) {
    test_support::Temp_Dir dir("vtlo_atom_bin0_");
    const std::string path = dir.file("none.bin");
    int32_t unit = 0;
    ASSERT_TRUE(vtlo::Open_Free_Unit(path, vtlo::Unit_Action::Overwrite, unit, vtlo::Unit_Form::Unformatted).ok());
    ATOM_LIST_TYPE empty;
    Legacy_Write_Bin_Atom_List(empty, unit);
    vtlo::Close_Unit(unit);
    const std::vector<unsigned char> b = File_Bytes(path);
    // One 4-byte count with its two length words. Such a file can be written, but the reader
    // reports a count of zero as a failure, as the next test shows.
    ASSERT_EQ(b.size(), 12u);
    EXPECT_EQ(Le32(b, 4), 0);
}

TEST(AtomRecords, BinaryListReadFailures) {
    test_support::Temp_Dir dir("vtlo_atom_binbad_");
    // Has the exact length of an atom record, so the cases using it fail because of the count or a
    // missing record, not the record size.
    std::vector<unsigned char> atom(639, ' ');
    struct Case {
        const char* name;
        std::vector<std::vector<unsigned char>> records;
    };
    // Each case breaks one expectation: the count must be positive, as many records must follow as
    // it announces, and each must have full length. The count of 2000000000 must end in a reported
    // failure although only one atom follows.
    const std::vector<Case> cases = {
        {"count zero", {Count_Record(0)}},
        {"three announced, two present", {Count_Record(3), atom, atom}},
        {"empty file", {}},
        {"negative count", {Count_Record(-1), atom}},
        {"huge count", {Count_Record(2000000000), atom}},
        {"short atom record", {Count_Record(1), std::vector<unsigned char>(600, ' ')}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("bad.bin");
        // Opening the stream truncates the file, so nothing of the previous case's longer content
        // remains.
        Write_Records(path, c.records);
        int32_t unit = 0;
        ASSERT_TRUE(vtlo::Open_Free_Unit(path, vtlo::Unit_Action::Read, unit, vtlo::Unit_Form::Unformatted).ok());
        ATOM_LIST_TYPE list;
        bool ok = true;
        Legacy_Read_Bin_Atom_List(list, unit, ok);
        vtlo::Close_Unit(unit);
        EXPECT_FALSE(ok);
    }
}

TEST(AtomRecords, FailedWriteNamesTheUnit) {
    ATOM_LIST_TYPE list;
    Legacy_Allocate_Atom_List(1, list);
    // Takes a free unit number without opening it, which makes the write fail in a repeatable way.
    const int32_t unit = vtlo::Free_Unit();  // nothing connected there
    Legacy_Clear_Atom_Error();
    Legacy_Write_Bin_Atom_List(list, unit);
    EXPECT_TRUE(atom_error_flag);
    EXPECT_EQ(atom_error_message.Trimmed(), " Error writing the binary atom list on unit " + std::to_string(unit));
    Legacy_Clear_Atom_Error();
    EXPECT_FALSE(atom_error_flag);
    // Clearing resets the message as well as the flag, back to a field of 150 blanks.
    EXPECT_EQ(atom_error_message.Str(), std::string(150, ' '));
}

TEST(AtomRecords, SpeciesPairs) {
    struct Case {
        const char* a;
        const char* b;
        const char* pair;
    };
    // Each half is the label up to its underscore, or the whole label if it has none, cut or
    // padded to 4 characters. Fe1_2 with O gives "Fe1 " and "O   ", and _a gives four blanks.
    for (const Case c : {Case{"Fe1_2", "O", "Fe1 O   "}, Case{"_a", "Cu_3", "    Cu  "}, Case{"O_1", "Mn_x", "O   Mn  "},
                         Case{"Fe", "Ni", "Fe  Ni  "}, Case{"Oxygen_5", "Longname", "OxygLong"}}) {
        SCOPED_TRACE(c.a);
        EXPECT_EQ(Legacy_Species_Pair(c.a, c.b), c.pair);
    }
    // A stored pair matches in either order: both O_1 with Fe1_2 and Fe1_7 with O_3 are accepted
    // for it.
    const std::string stored = Legacy_Species_Pair("Fe1_2", "O");
    struct Match {
        const char* a;
        const char* b;
        std::string pair;
        bool expected;
    };
    // Matching is not the same as building both pairs and comparing them. O_1 with a bare Fe1 is
    // refused, though Legacy_Species_Pair accepts a label without an underscore. F_1 with O_2 is
    // accepted for a stored Fe and O, so the beginning of a stored species is enough.
    for (const Match& m : {Match{"O_1", "Fe1_2", stored, true}, Match{"Fe1_7", "O_3", stored, true},
                          Match{"O1", "Fe1_2", stored, false}, Match{"O_1", "Fe1", stored, false},
                          Match{"F_1", "O_2", Legacy_Species_Pair("Fe_1", "O"), true},
                          Match{"Cu_1", "O_2", stored, false},
                          // Species parts longer than 4 characters are compared on 4.
                          Match{"Oxygen_1", "Fe_2", Legacy_Species_Pair("Oxyg_1", "Fe"), true},
                          Match{"Oxygen_1", "Fe_2", Legacy_Species_Pair("Oxyx_1", "Fe"), false},
                          Match{"_1", "Fe_2", Legacy_Species_Pair("_a", "Fe"), true}}) {
        SCOPED_TRACE(std::string(m.a) + " " + m.b + " [" + m.pair + "]");
        EXPECT_EQ(Legacy_Match_Species_Pair(m.a, m.b, m.pair), m.expected);
    }
}

TEST(AtomCell, AllocationSizesAndClearing) {
    struct Case {
        float d_max;
        int32_t m;
    };
    // The longest distance sets the number of neighbour rows per position: 70 for 5.0 and 40 for
    // 2.0.
    for (const Case c : {Case{5.0f, 70}, Case{2.0f, 40}}) {
        SCOPED_TRACE(c.d_max);
        ATM_CELL_TYPE cl;
        Legacy_Allocate_Atm_Cell(10, 4, c.d_max, cl);
        // The number of positions is the product of the first two arguments, 10 * 4 = 40, and nat
        // starts at that capacity.
        EXPECT_EQ(cl.nat, 40);
        EXPECT_EQ(cl.lab.Size(), 40);
        EXPECT_EQ(cl.xyz.Rows(), 3);
        EXPECT_EQ(cl.xyz.Cols(), 40);
        EXPECT_EQ(cl.charge.Size(), 40);
        EXPECT_EQ(cl.moment.Size(), 40);
        // The cell record holds 10 free variables per position, fewer than the 25 of an atom
        // record.
        EXPECT_EQ(cl.var_free.Rows(), 10);
        EXPECT_EQ(cl.neighb.Size(), 40);
        EXPECT_EQ(cl.neighb_atom.Rows(), c.m);
        EXPECT_EQ(cl.neighb_atom.Cols(), 40);
        EXPECT_EQ(cl.distance.Rows(), c.m);
        // trans is one flat array standing for three dimensions: component, neighbour and
        // position. Here it has 3 * 70 * 40 = 8400 elements.
        EXPECT_EQ(cl.trans.Size(), 3 * c.m * 40);
        EXPECT_EQ(cl.ddist.Size(), c.m * 40);
        EXPECT_EQ(cl.ddlab.Size(), c.m * 40);
        EXPECT_EQ(cl.ddlab.Element_Length(), 20u);
    }

    // A second call keeps the extents and clears the values; ndist stays.
    ATM_CELL_TYPE cl;
    Legacy_Allocate_Atm_Cell(10, 4, 5.0f, cl);
    cl.lab(3) = "Cu1";
    cl.xyz(2, 5) = 0.5f;
    cl.neighb_atom(70, 40) = 12;
    // Writes the last element through the index helper. The check below reads it back as element 3
    // * 70 * 40, which also fixes where the helper puts it.
    cl.trans(cl.Trans_Index(3, 70, 40)) = 1.0f;
    cl.ddlab(2800) = "Cu  O   ";
    cl.ndist = 6;
    // Asks for only 2 positions. nat follows the request while the arrays keep their 40, so nat
    // must not be taken for the array size after a second call.
    Legacy_Allocate_Atm_Cell(1, 2, 1.0f, cl);
    EXPECT_EQ(cl.nat, 2);
    EXPECT_EQ(cl.ndist, 6);
    EXPECT_EQ(cl.lab.Size(), 40);
    EXPECT_EQ(cl.neighb_atom.Rows(), 70);
    EXPECT_EQ(cl.trans.Size(), 3 * 70 * 40);
    EXPECT_TRUE(cl.lab(3).Blank());
    EXPECT_EQ(cl.xyz(2, 5), 0.0f);
    EXPECT_EQ(cl.neighb_atom(70, 40), 0);
    EXPECT_EQ(cl.trans(3 * 70 * 40), 0.0f);
    EXPECT_TRUE(cl.ddlab(2800).Blank());

    Legacy_Free_Atm_Cell(cl);
    EXPECT_FALSE(cl.lab.Allocated());
    EXPECT_FALSE(cl.xyz.Allocated());
    EXPECT_FALSE(cl.trans.Allocated());
    EXPECT_FALSE(cl.ddlab.Allocated());
    // Only the arrays are released; both counts keep their last values.
    EXPECT_EQ(cl.nat, 2);
    EXPECT_EQ(cl.ndist, 6);
}

TEST(AtomCell, SizesBeyond32BitsLeaveTheRecordEmpty) {
    struct Case {
        int32_t a;
        int32_t b;
        float d_max;
    };
    // 100000 * 100000 positions exceed a 32-bit count at once. In the last case the 1000000
    // positions would fit, and it is the neighbour tables, several values per position and
    // neighbour, that do not. A distance that is not a number is refused in the same way.
    for (const Case c : {Case{100000, 100000, 1.0f}, Case{10, 4, 1.0e6f}, Case{10, 4, std::nanf("")},
                         Case{1000, 1000, 100.0f}}) {
        SCOPED_TRACE(c.a);
        ATM_CELL_TYPE cl;
        Legacy_Allocate_Atm_Cell(c.a, c.b, c.d_max, cl);
        EXPECT_FALSE(cl.lab.Allocated());
        EXPECT_FALSE(cl.trans.Allocated());
        // A refused request leaves nat at 0 and the checked arrays unallocated, so a caller can
        // detect it from either.
        EXPECT_EQ(cl.nat, 0);
    }
}

TEST(AtomCell, ConversionsWithAnAtomList) {
    ATOM_LIST_TYPE list;
    Legacy_Allocate_Atom_List(2, list);
    list.atoms(1) = Sample_Atom(1);
    list.atoms(2) = Sample_Atom(2);
    ATM_CELL_TYPE cl;
    Legacy_Allocate_Atm_Cell(1, 3, 1.0f, cl);
    // The atoms carry a charge of 3.0, so finding 7.0 afterwards shows that the conversion does
    // not copy charges.
    cl.charge(1) = 7.0f;
    Legacy_Atom_List_To_Atm_Cell(list, cl);
    // nat drops from the 3 allocated positions to the 2 atoms copied.
    EXPECT_EQ(cl.nat, 2);
    EXPECT_EQ(cl.lab(2).Trimmed(), "Fe2_a");
    EXPECT_EQ(cl.xyz(3, 2), list.atoms(2).x[2]);
    // Element (10, 1) is the last free variable the cell record can take, matching index 9 in the
    // atom.
    EXPECT_EQ(cl.var_free(10, 1), list.atoms(1).var_free[9]);
    EXPECT_EQ(cl.charge(1), 7.0f);  // untouched

    // A new label with another element shows that the symbol in the resulting atom is derived from
    // the label: Mn1 gives Mn.
    cl.lab(1) = "Mn1";
    cl.moment(1) = 3.5f;
    ATOM_LIST_TYPE out;
    Legacy_Allocate_Atom_List(3, out);
    // Filled beforehand so that the checks can separate fields the conversion sets from those it
    // leaves alone.
    out.atoms(1) = Sample_Atom(5);
    Legacy_Atm_Cell_To_Atom_List(cl, out);
    EXPECT_EQ(out.num_atoms, 2);
    const ATOM_TYPE& a = out.atoms(1);
    EXPECT_EQ(a.label.Trimmed(), "Mn1");
    EXPECT_EQ(a.chem_symb.Str(), "Mn");
    EXPECT_EQ(a.x, list.atoms(1).x);
    // The conversion does not keep the old occupancy, isotropic value, multiplicity or species
    // code; it sets them to 1, 0, 1 and 0.
    EXPECT_EQ(a.occ, 1.0f);
    EXPECT_EQ(a.biso, 0.0f);
    EXPECT_EQ(a.mult, 1);
    EXPECT_EQ(a.species_code, 0);
    // Charge and moment do travel in this direction, unlike the charge in the conversion from list
    // to cell.
    EXPECT_EQ(a.charge, 7.0f);
    EXPECT_EQ(a.moment, 3.5f);
    EXPECT_EQ(a.var_free[9], list.atoms(1).var_free[9]);
    EXPECT_EQ(a.var_free[10], Sample_Atom(5).var_free[10]);  // values 11 to 25 kept
    EXPECT_EQ(a.info.Str(), Sample_Atom(5).info.Str());      // other fields kept
}
