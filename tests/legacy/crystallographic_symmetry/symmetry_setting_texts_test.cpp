// Setting transformation texts, generalized Hall symbols, displacement
// relations, operator-text products, equivalent operator texts, operator
// lines and the binary space-group writer read back by its reader. The
// comparisons with numpy, gemmi and a struct decoder of the written file are
// in tests/python/legacy/crystallographic_symmetry/ (test_legacy_symmetry_relations.py,
// test_legacy_spacegroup_binary.py).
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "legacy/crystallographic_symmetry/vtlo_legacy_space_groups.h"
#include "legacy/crystallographic_symmetry/vtlo_legacy_symmetry_symbols.h"
#include "legacy/runtime/vtlo_units.h"
#include "tests/support/temp_dir.h"

using namespace vtlo_legacy;

namespace {

// The last symmetry error without its trailing blanks. The leading blank of a message stays, which
// is why the expected texts below begin with one.
std::string Message() { return std::string(legacy_symm_error_mess.Trimmed()); }

// The rotation part of an operator text; the translation is read into a local and dropped.
Legacy_Rot Rot(std::string_view text) {
    Legacy_Rot r{};
    Legacy_Tr t{};
    Legacy_Read_Xsym(text, 1, r, &t, false);
    return r;
}

// Sets the global legacy_hexa for one block and puts the former value back at its end, also when a
// fatal assertion leaves the block early. Without it a hexagonal setting would leak into later
// tests.
struct Hexa_Scope {
    bool saved;
    explicit Hexa_Scope(bool h) : saved(legacy_hexa) { legacy_hexa = h; }
    ~Hexa_Scope() { legacy_hexa = saved; }
};

// The lines come without their line ends, and a file that cannot be opened gives an empty list, so
// a comparison with expected lines then fails.
std::vector<std::string> Read_Lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string s; std::getline(in, s);) out.push_back(s);
    return out;
}

// A group given by operator texts (the primitive part), copied with each
// centring vector.
SPACE_GROUP_TYPE Group(const std::vector<std::string>& ops, const std::vector<Legacy_Tr>& centring = {}) {
    SPACE_GROUP_TYPE g;
    // The lattice vectors include the zero vector as column 1. The centrings go into the columns
    // from 2 on, and column 1 is never written here, so it relies on Allocate leaving zeros.
    g.num_lat = static_cast<int32_t>(centring.size()) + 1;
    g.lat_tr.Allocate(3, g.num_lat);
    for (std::size_t c = 0; c < centring.size(); ++c)
        for (int i = 1; i <= 3; ++i) g.lat_tr(i, static_cast<int32_t>(c) + 2) = centring[c][static_cast<std::size_t>(i - 1)];
    const int32_t n = static_cast<int32_t>(ops.size());
    g.numops = n;
    g.multip = n * g.num_lat;
    g.symop.Allocate(g.multip);
    g.symb_op.Allocate(g.multip);
    for (int32_t c = 1; c <= g.num_lat; ++c)
        for (int32_t k = 1; k <= n; ++k) {
            // The operators lie in blocks of n, one block for each lattice vector, the primitive
            // part first. With n = 4, the third operator of the second block is number 7.
            SYM_OPER_TYPE& op = g.symop((c - 1) * n + k);
            Legacy_Read_Xsym(ops[static_cast<std::size_t>(k - 1)], 1, op.rot, &op.tr);
            for (int i = 1; i <= 3; ++i) {
                float& t = op.tr[static_cast<std::size_t>(i - 1)];
                t += g.lat_tr(i, c);
                // One subtraction is enough while both terms are below 1: 1/2 + 1/2 becomes 0.
                // Negative sums are left as they are.
                if (t >= 1.0f) t -= 1.0f;
            }
            // The text is made anew from the shifted operator, so that symb_op and symop agree in
            // the centred copies too.
            Legacy_Op_String(op.rot, op.tr, g.symb_op((c - 1) * n + k));
        }
    return g;
}

}  // namespace

TEST(SettingTexts, TransformationTexts) {
    using M = std::array<std::array<float, 3>, 3>;
    // An empty kind stands for leaving the argument out of the call.
    struct Case {
        M rows;
        Legacy_Tr origin;
        std::optional<std::string> kind;
        std::string expect;
    };
    // Without a kind each row is one new vector. With "IT" or "it" the columns are read instead:
    // the first column of the second matrix is (1, -1, 0), hence a'=a-b. The mixed spellings "It"
    // and "iT" count as no kind. A coefficient that is no simple fraction, such as 0.123, is
    // written with four decimals.
    const Case cases[] = {
        {{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 0}, std::nullopt, "a'=a, b'=b, c'=c  -> Origin: (0,0,0)"},
        {{{{1, 1, 0}, {-1, 1, 0}, {0, 0, 1}}}, {0, 0, 0}, std::nullopt, "a'=a+b, b'=-a+b, c'=c  -> Origin: (0,0,0)"},
        {{{{1, 1, 0}, {-1, 1, 0}, {0, 0, 1}}}, {0, 0, 0.5f}, "IT", "a'=a-b, b'=a+b, c'=c  -> Origin: (0,0,1/2)"},
        {{{{1, 1, 0}, {-1, 1, 0}, {0, 0, 1}}}, {0, 0, 0}, "it", "a'=a-b, b'=a+b, c'=c  -> Origin: (0,0,0)"},
        {{{{1, 1, 0}, {-1, 1, 0}, {0, 0, 1}}}, {0, 0, 0}, "It", "a'=a+b, b'=-a+b, c'=c  -> Origin: (0,0,0)"},
        {{{{1, 1, 0}, {-1, 1, 0}, {0, 0, 1}}}, {0, 0, 0}, "iT", "a'=a+b, b'=-a+b, c'=c  -> Origin: (0,0,0)"},
        {{{{0.5f, 0, 0}, {1, 0.5f, 0}, {1.5f, 0, -2}}},
         {0.25f, -0.5f, 0},
         std::nullopt,
         "a'=a/2, b'=a+b/2, c'=3a/2-2c  -> Origin: (1/4,-1/2,0)"},
        {{{{0, 0, 0}, {0, 1, 0}, {-1.0f / 3, 0, 2.0f / 3}}}, {0, 0, 0}, std::nullopt,
         "a'=0, b'=b, c'=-a/3+2c/3  -> Origin: (0,0,0)"},
        {{{{0.123f, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 0}, std::nullopt, "a'=0.1230a, b'=b, c'=c  -> Origin: (0,0,0)"},
        // Not exactly zero but within the tolerance: a term of the integer 0.
        {{{{1, 1e-7f, 0}, {-1e-7f, 1, 0}, {0, 0, 1}}}, {0, 0, 0}, std::nullopt,
         "a'=a+0b, b'=0a+b, c'=c  -> Origin: (0,0,0)"},
    };
    for (const Case& c : cases) {
        // The text starts with other content, so the comparison also shows that the call replaces
        // all of it.
        vtlo::Fixed_String text(180, "junk");
        Legacy_Setting_String(vtlo::Col_Mat3<float>::Rows(c.rows), c.origin, text,
                              c.kind ? std::optional<std::string_view>(*c.kind) : std::nullopt);
        EXPECT_EQ(text.Trimmed(), c.expect);
    }
    // A short text cuts the description.
    vtlo::Fixed_String shorter(20);
    Legacy_Setting_String(vtlo::Col_Mat3<float>::Rows({{{1, 1, 0}, {-1, 1, 0}, {0, 0, 1}}}), {0, 0, 0}, shorter);
    // The first two parts with their separators take 8 and 9 characters, which leaves 3 of the 20
    // for the start of the third.
    EXPECT_EQ(shorter.Str(), "a'=a+b, b'=-a+b, c'=");
}

TEST(SettingTexts, GeneralizedHallSymbols) {
    struct Case {
        std::vector<std::string> gens;
        std::string expect;
    };
    // A translation in parentheses right after an axis is its intrinsic part, while the one after
    // -1 is the place of the centre, half the translation of the operator: -x+1/2,-y,-z+1/2 gives
    // (1/4,0,1/4). An inversion at the origin becomes a minus sign before the lattice letter; one
    // elsewhere is written last, even if it was given first. The two translations (1/2,0,1/2) and
    // (0,1/2,1/2) add up to (1/2,1/2,0) modulo 1, which completes F.
    const Case cases[] = {
        {{"P", "-x+1/2,-y,-z+1/2"}, "P -1(1/4,0,1/4)"},
        {{"-I", "-x,-y,-z"}, "-I"},
        {{"x+1/2,y+1/2,z", "-x,-y,-z"}, "-C"},
        {{"Z"}, "Z"},
        {{}, "P"},
        // Axes and mirrors without an intrinsic translation keep their word.
        {{"P", "-x,-y,z", "-x,y,-z"}, "P 2 2"},
        {{"P", "x,y,-z"}, "P m"},
        {{"P", "-x,-y,z+1/2"}, "P 2(0,0,1/2)"},
        {{"P", "-y,x,z"}, "P 4"},
        {{"P", "-y,x,z+1/4"}, "P 4(0,0,1/4)"},
        {{"C", "-x,y,-z+1/2", "-x,-y,-z"}, "-C 2"},
        {{"x+1/2,y,z+1/2", "x,y+1/2,z+1/2", "-x,-y,z"}, "F 2"},
        {{"-x+1/2,-y+1/2,-z+1/2", "x,y,-z"}, "P m -1(1/4,1/4,1/4)"},
        // The identity counts as a null pure translation.
        {{"x,y,z"}, "P"},
    };
    for (const Case& c : cases) {
        // One entry more than the generators, so the array is not empty in the case without any.
        // The call gets the true count and must not read the spare entry.
        vtlo::Fixed_String_Array gens(c.gens.size() + 1, 80);
        for (std::size_t k = 0; k < c.gens.size(); ++k) gens(k + 1) = c.gens[k];
        vtlo::Fixed_String hall(90, "junk");
        Legacy_Generalized_Hall(gens, static_cast<int32_t>(c.gens.size()), hall);
        EXPECT_EQ(hall.Trimmed(), c.expect) << c.gens.size();
    }
    // The error state is the last generator reader's.
    vtlo::Fixed_String_Array gens(2, 80);
    gens(1) = "P";
    gens(2) = "-x,-y,q";
    vtlo::Fixed_String hall(90);
    Legacy_Generalized_Hall(gens, 2, hall);
    EXPECT_TRUE(legacy_symm_error);
}

TEST(SettingTexts, DisplacementRelations) {
    // The six values stand in the order 11, 22, 33, 12, 13, 23. A code is the number of the
    // element that this one follows, and mult the factor to it, with 0 for an element fixed at
    // zero. For y,x,-z the last pair of codes is 5, 5 with the factors 1, -1: 23 is minus 13.
    struct Case {
        std::string op;
        std::array<int32_t, 6> codes;
        std::array<float, 6> mult;
    };
    const Case cases[] = {
        {"x,y,z", {1, 2, 3, 4, 5, 6}, {1, 1, 1, 1, 1, 1}},
        {"-x,-y,z", {1, 2, 3, 4, 5, 6}, {1, 1, 1, 1, 0, 0}},
        {"-x,-y,-z", {1, 2, 3, 4, 5, 6}, {1, 1, 1, 1, 1, 1}},
        // Axes of order 3 and 4 along c: 22 follows 11, 13 and 23 are zero
        // (the two rows over 13 and 23 allow nothing else).
        {"-y,x,z", {1, 1, 3, 4, 5, 6}, {1, 1, 1, 0, 0, 0}},
        {"-y,x-y,z", {1, 1, 3, 1, 5, 6}, {1, 1, 1, -0.5f, 0, 0}},
        {"-x,-z,y", {1, 2, 2, 4, 5, 6}, {1, 1, 1, 0, 0, 0}},
        // The sixfold axis keeps the pairwise ties, which hold: 11 follows
        // 22, and 13 follows 23, which is fixed at zero.
        {"x-y,x,z", {2, 2, 3, 1, 6, 6}, {1, 1, 1, -0.5f, -1, 0}},
        // A twofold axis along a+b ties the pairs without fixing them.
        {"y,x,-z", {1, 1, 3, 4, 5, 5}, {1, 1, 1, 1, 1, -1}},
    };
    for (const Case& c : cases) {
        std::array<int32_t, 6> codes{};
        std::array<float, 6> mult{};
        // An old error is put in place first, so the check after the call proves that the call
        // clears it.
        Legacy_Set_Symmetry_Error(" old");
        Legacy_B_Symmetry_Relations(Rot(c.op), codes, mult);
        EXPECT_FALSE(legacy_symm_error) << c.op;
        EXPECT_EQ(codes, c.codes) << c.op;
        EXPECT_EQ(mult, c.mult) << c.op;
        std::array<int32_t, 6> codes2{};
        std::array<float, 6> mult2{};
        // The call that takes the text has to give the same relations as the one that takes the
        // rotation.
        Legacy_B_Symmetry_Relations_Text(c.op, codes2, mult2);
        EXPECT_EQ(codes2, codes);
        EXPECT_EQ(mult2, mult);
    }
    std::array<int32_t, 6> codes{};
    std::array<float, 6> mult{};
    // A matrix that yields no valid relations: the error is set and each code becomes -1, so that
    // old codes cannot be taken for a result.
    Legacy_B_Symmetry_Relations(Legacy_Rot::Rows({{{-1, -1, -1}, {-1, 0, -1}, {-1, -1, 0}}}), codes, mult);
    EXPECT_TRUE(legacy_symm_error);
    EXPECT_EQ(legacy_symm_error_mess.Trimmed(), "Symmetry relations in B Factors are wrong!");
    // The message has 42 characters; the 43rd is a blank, because Str gives the field with its
    // padding and Trimmed does not.
    EXPECT_EQ(legacy_symm_error_mess.Str().substr(0, 43), "Symmetry relations in B Factors are wrong! ");
    EXPECT_EQ(codes, (std::array<int32_t, 6>{-1, -1, -1, -1, -1, -1}));
    // An unreadable text leaves no error after the call.
    Legacy_B_Symmetry_Relations_Text("x,y,q", codes, mult);
    EXPECT_FALSE(legacy_symm_error);
}

TEST(SettingTexts, ProductsAndElementSymbols) {
    // An empty reduce stands for the default, which brings the translations into the cell just as
    // true does.
    struct Case {
        std::string a, b;
        std::optional<bool> reduce;
        std::string expect;
    };
    // Two shifts of 1/2 add up to 1, written as x when reduced and as x+1 when not. In the same
    // way 1/2 + 3/4 = 5/4 becomes 1/4.
    const Case cases[] = {
        {"x+1/2,y,z", "x+1/2,y,z", std::nullopt, "x,y,z"},
        {"x+1/2,y,z", "x+1/2,y,z", true, "x,y,z"},
        {"x+1/2,y,z", "x+1/2,y,z", false, "x+1,y,z"},
        {"-x,-y,z", "-y,x,z", std::nullopt, "y,-x,z"},
        {"-x,-y,z+1/2", "-y,x,z+3/4", std::nullopt, "y,-x,z+1/4"},
        {"-x+1/4,y,z", "x,y,z-1/2", false, "-x+1/4,y,z-1/2"},
    };
    for (const Case& c : cases) {
        // The product text is made as long as the first operand, and the added blanks give it
        // room: -x+1/4,y,z has 10 characters but its product -x+1/4,y,z-1/2 has 14. They also show
        // that trailing blanks in an operand do no harm.
        std::string first = c.a + std::string(20, ' ');
        vtlo::Fixed_String product(first.size(), "old");
        Legacy_Op_Product_Text(first, c.b, product, c.reduce);
        EXPECT_EQ(product.Trimmed(), c.expect) << c.a << " * " << c.b;
    }
    // A product text that is too short keeps the start of y,-x,z.
    vtlo::Fixed_String cut(3);
    Legacy_Op_Product_Text("-x,-y,z", "-y,x,z", cut);
    EXPECT_EQ(cut.Str(), "y,-");

    // The three ways to ask for a symbol, by operator, by text and by rotation with translation,
    // have to agree to the last blank. The test for a blank result is needed because three empty
    // symbols would agree as well.
    for (std::string text : {"x,y,z", "-x,-y,-z", "-x+1/2,-y,z+1/2", "x+1/2,y+1/2,z", "-y,x,z+1/4", "x,-y,z+1/2"}) {
        SYM_OPER_TYPE op;
        Legacy_Read_Xsym(text, 1, op.rot, &op.tr);
        vtlo::Fixed_String a(80), b(80), c(80);
        Legacy_Symmetry_Symbol_Op(op, a);
        Legacy_Symmetry_Symbol_Text(text, b);
        Legacy_Symmetry_Element_Symbol(op.rot, op.tr, c);
        EXPECT_EQ(a.Str(), b.Str()) << text;
        EXPECT_EQ(a.Str(), c.Str()) << text;
        EXPECT_FALSE(a.Blank());
    }
}

TEST(SettingTexts, EquivalentOperatorTexts) {
    // P 2/m: the images of a general operator.
    const SPACE_GROUP_TYPE p2m = Group({"x,y,z", "-x,y,-z", "-x,-y,-z", "x,-y,z"});
    vtlo::Fixed_String_Array list(4, 40);
    // Starts at a value no call returns, so a count left untouched would show.
    int32_t count = -1;
    Legacy_Equivalent_Op_Texts(p2m, "  x,y,z  ", count, list);
    ASSERT_EQ(count, 4);
    EXPECT_EQ(list(1).Trimmed(), "x,y,z");
    EXPECT_EQ(list(2).Trimmed(), "-x,y,-z");
    EXPECT_EQ(list(3).Trimmed(), "-x,-y,-z");
    EXPECT_EQ(list(4).Trimmed(), "x,-y,z");
    // The twofold axis turns x+1/2 into -x-1/2, which is written as -x+1/2 after reduction into
    // the cell.
    Legacy_Equivalent_Op_Texts(p2m, "x+1/2,y,z", count, list);
    ASSERT_EQ(count, 4);
    EXPECT_EQ(list(2).Trimmed(), "-x+1/2,y,-z");
    EXPECT_FALSE(legacy_symm_error);

    // C 2: the product with the centred copy is the same modulo the centring.
    const SPACE_GROUP_TYPE c2 = Group({"x,y,z", "-x,y,-z"}, {{0.5f, 0.5f, 0}});
    vtlo::Fixed_String_Array two(2, 40);
    Legacy_Equivalent_Op_Texts(c2, "x+1/2,y+1/2,z", count, two);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(two(1).Trimmed(), "x+1/2,y+1/2,z");
    EXPECT_EQ(two(2).Trimmed(), "-x+1/2,y+1/2,-z");
    // An operator that the group maps onto itself modulo the centring.
    Legacy_Equivalent_Op_Texts(c2, "-x,y,-z", count, two);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(two(2).Trimmed(), "x,y,z");

    for (std::string blank : {"", "    "}) {
        vtlo::Fixed_String_Array l(3, 40);
        // Filled beforehand, so that the blank entries below are the work of the call.
        for (auto& e : l) e = "junk";
        Legacy_Equivalent_Op_Texts(p2m, blank, count, l);
        EXPECT_EQ(count, 0);
        for (const auto& e : l) EXPECT_TRUE(e.Blank());
    }
    // An unreadable text still gives its first entry; the error state is clear.
    Legacy_Equivalent_Op_Texts(p2m, "x,y,q", count, list);
    // Only the first entry is promised for such a text, so the count is not fixed further.
    EXPECT_GE(count, 1);
    EXPECT_FALSE(legacy_symm_error);
}

TEST(SettingTexts, OperatorLines) {
    test_support::Temp_Dir dir("vtlo_ls_opline_");
    const std::string path = dir.file("lines.txt");
    int32_t unit = 0;
    ASSERT_TRUE(vtlo::Open_Free_Unit(path, vtlo::Unit_Action::Overwrite, unit).ok());
    {
        // The same writer runs under both values of legacy_hexa, which selects the set of
        // operators it recognises. Each block restores the flag at its end.
        Hexa_Scope h(false);
        // The last argument asks for a second line with the magnetic components and the phase,
        // here 0.5. The calls with false write one line each.
        Legacy_Write_Operator_Line(unit, 3, Rot("-x,-y,z"), {0, 0, 0.5f}, 0.5f, true);
        EXPECT_FALSE(legacy_symm_error);
        Legacy_Write_Operator_Line(unit, 1, Rot("x,y,z"), {0, 0, 0}, 0, false);
        // Small and odd translations: the operator text leaves out -0.0001 and writes 0.1 as 1/10.
        Legacy_Write_Operator_Line(unit, 25, Rot("-x,-y,-z"), {-0.0001f, 0.1f, 0.75f}, -1, true);
        Legacy_Write_Operator_Line(unit, 40, Rot("y,-x,-z"), {0, 0, 0}, 0, false);
        // A hexagonal threefold is no operator of the cubic set: no line.
        Legacy_Write_Operator_Line(unit, 7, Rot("-y,x-y,z"), {0, 0, 0}, 0, true);
        EXPECT_TRUE(legacy_symm_error);
        EXPECT_EQ(Message(), " Try to re-write your S.O. using a rotational part identical to a S.O. of the "
                             "space group P m -3 m");
    }
    {
        Hexa_Scope h(true);
        // The error of the refused operator above is still set at this point, so the check that
        // follows also shows that a successful call clears it.
        Legacy_Write_Operator_Line(unit, 2, Rot("x-y,x,z"), {1.0f / 3, 2.0f / 3, 1.0f / 6}, -1, true);
        EXPECT_FALSE(legacy_symm_error);
        Legacy_Write_Operator_Line(unit, 13, Rot("-x,-y,-z"), {0, 0, 0}, 0, false);
        Legacy_Write_Operator_Line(unit, 8, Rot("x-y,-y,-z"), {0, 0, 0}, 0, false);
        // The threefold axis along the cube diagonal is not in the hexagonal set. It is refused
        // with the message for that set, and the file gets no line for it.
        Legacy_Write_Operator_Line(unit, 5, Rot("z,x,y"), {0, 0, 0}, 0, false);
        EXPECT_EQ(Message(), " Try to re-write your S.O. using a rotational part identical to a S.O. of the "
                             "space group P 6/m m m");
    }
    // Closed before the file is read, so that all lines have reached it.
    vtlo::Close_Unit(unit);
    // Ten lines for seven accepted operators, three of which asked for a second line. The whole
    // file is compared, so a line written for number 7 or number 5 would fail the test.
    const std::vector<std::string> expect = {
        "   3 ::   2 ( 0, 0, z) ::  h4 :: -x,-y,z+1/2 :: {-x,-y, z|  0   0  1/2}",
        "      ( 3): (-Mx,-My, Mz) MPhas:       0.5000",
        "   1 ::   1 ::  h1 :: x,y,z :: { x, y, z|  0   0   0 }",
        "  25 ::  -1 :: h25 :: -x,-y+1/10,-z+3/4 :: {-x,-y,-z|- 0  3/4}",
        "      (25): (-Mx,-My,-Mz) MPhas:      -1.0000",
        "  40 :: -4+ ( 0, 0, z) :: h38 :: y,-x,-z :: { y,-x,-z|  0   0   0 }",
        "   2 ::  6+ ( 0, 0, z) ::  h2 :: x-y+1/3,x+2/3,z+1/6 :: { x-y, x  , z| 1/3 2/3 1/6}",
        "      ( 2): ( Mx-My, Mx   , Mz) MPhas:      -1.0000",
        "  13 ::  -1 :: h13 :: -x,-y,-z :: {-x  ,  -y,-z|  0   0   0 }",
        "   8 ::   2 ( x, 0, 0) ::  h7 :: x-y,-y,-z :: { x-y,  -y,-z|  0   0   0 }",
    };
    EXPECT_EQ(Read_Lines(path), expect);
}

TEST(SettingTexts, BinaryWriterReadBack) {
    test_support::Temp_Dir dir("vtlo_ls_spgbin_");
    // Four operators and one centring vector, so 8 operators are written and compared.
    SPACE_GROUP_TYPE g = Group({"x,y,z", "-x,-y,z", "-x,y,-z+1/2", "x,-y,-z+1/2"}, {{0.5f, 0.5f, 0}});
    g.numspg = 20;
    g.spg_symb = "C 2 2 21";
    g.hall = " C 2c 2";
    g.generalized_hall = "C 2 2(0,0,1/2)";
    g.crystalsys = "Orthorhombic";
    g.laue = "mmm";
    g.pg = "222";
    g.info = "abc";
    g.setting = "Tabulated Setting";
    // Does not match the orthorhombic group, which does not matter here: the record carries the
    // flag as it stands, and a true value can be told from one that was never read.
    g.hexagonal = true;
    g.spg_lat = "C";
    g.lattice_symbol = "oC";
    g.bravais = "  C: { 000; 1/2 1/2  0  }+";
    g.centre = "Acentric";
    g.centred = 1;
    g.centre_coord = {0.25f, 0.5f, 0.125f};
    g.num_gen = 2;
    for (int i = 1; i <= 3; ++i) {
        g.asym_unit(i, 1) = 0.0f;
        g.asym_unit(i, 2) = 0.25f * static_cast<float>(i);
    }
    // Orbits of different sizes, 1, 2 and 4, show that the reader takes the number of texts from
    // each orbit and stays in step. The multiplicities are set to non-zero values so that the 0
    // read back means something.
    g.wyckoff.num_orbit = 3;
    const int32_t sizes[3] = {1, 2, 4};
    for (int k = 0; k < 3; ++k) {
        ORBIT_TYPE& o = g.wyckoff.orbit[static_cast<std::size_t>(k)];
        o.norb = sizes[k];
        o.multp = 2 * sizes[k];
        o.orbit_text = "orbit " + std::to_string(k + 1);
        for (int32_t j = 1; j <= o.norb; ++j) o.str_orbit(static_cast<std::size_t>(j)) = "x,0," + std::to_string(j) + "/4";
    }
    // A group without operators or orbits, written as the second record. It is found correctly
    // only if the reader has used up exactly the first one.
    SPACE_GROUP_TYPE empty;
    empty.lat_tr.Allocate(3, 1);
    empty.num_lat = 1;

    const std::string path = dir.file("groups.bin");
    int32_t unit = 0;
    ASSERT_TRUE(vtlo::Open_Free_Unit(path, vtlo::Unit_Action::Overwrite, unit, vtlo::Unit_Form::Unformatted).ok());
    Legacy_Clear_Symmetry_Error();
    Legacy_Write_Bin_SpaceGroup(g, unit);
    Legacy_Write_Bin_SpaceGroup(empty, unit);
    EXPECT_FALSE(legacy_symm_error);
    // The file has to be closed before it is opened again for reading below.
    ASSERT_TRUE(vtlo::Close_Unit(unit).ok());

    ASSERT_TRUE(vtlo::Open_Free_Unit(path, vtlo::Unit_Action::Read, unit, vtlo::Unit_Form::Unformatted).ok());
    SPACE_GROUP_TYPE back;
    bool ok = false;
    Legacy_Read_Binary_SpaceGroup(back, unit, ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(back.numspg, 20);
    // Pointers are paired so that one loop covers the text fields without copying them. Str
    // compares the padding too, so leading blanks, as in the Hall symbol, have to survive.
    for (auto [a, b] : {std::pair{&back.spg_symb, &g.spg_symb}, {&back.hall, &g.hall}, {&back.crystalsys, &g.crystalsys},
                        {&back.laue, &g.laue}, {&back.pg, &g.pg}, {&back.info, &g.info}, {&back.setting, &g.setting},
                        {&back.spg_lat, &g.spg_lat}, {&back.lattice_symbol, &g.lattice_symbol},
                        {&back.bravais, &g.bravais}, {&back.centre, &g.centre}})
        EXPECT_EQ(a->Str(), b->Str());
    // The generalized Hall symbol is not carried.
    EXPECT_TRUE(back.generalized_hall.Blank());
    EXPECT_TRUE(back.hexagonal);
    EXPECT_EQ(back.num_lat, 2);
    EXPECT_EQ(back.lat_tr(1, 2), 0.5f);
    EXPECT_EQ(back.lat_tr(3, 2), 0.0f);
    EXPECT_EQ(back.centred, 1);
    // Exact equality of floats is right here, since the values are carried in binary and not
    // through text.
    EXPECT_EQ(back.centre_coord, g.centre_coord);
    EXPECT_EQ((std::array{back.numops, back.multip, back.num_gen}), (std::array{4, 8, 2}));
    for (int32_t k = 1; k <= 8; ++k) {
        EXPECT_EQ(back.symop(k).rot, g.symop(k).rot);
        EXPECT_EQ(back.symop(k).tr, g.symop(k).tr);
        EXPECT_EQ(back.symb_op(k).Str(), g.symb_op(k).Str());
    }
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 2; ++j) EXPECT_EQ(back.asym_unit(i, j), g.asym_unit(i, j));
    EXPECT_EQ(back.wyckoff.num_orbit, 3);
    for (int k = 0; k < 3; ++k) {
        const ORBIT_TYPE& a = back.wyckoff.orbit[static_cast<std::size_t>(k)];
        const ORBIT_TYPE& b = g.wyckoff.orbit[static_cast<std::size_t>(k)];
        EXPECT_EQ(a.norb, b.norb);
        EXPECT_EQ(a.orbit_text.Str(), b.orbit_text.Str());
        for (int32_t j = 1; j <= b.norb; ++j)
            EXPECT_EQ(a.str_orbit(static_cast<std::size_t>(j)).Str(), b.str_orbit(static_cast<std::size_t>(j)).Str());
        // The orbit multiplicity is not carried.
        EXPECT_EQ(a.multp, 0);
    }
    // Read into the same variable, which still holds the first group. The counts have to be
    // overwritten, multip from 8 to 0, or the old group would show through.
    Legacy_Read_Binary_SpaceGroup(back, unit, ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(back.multip, 0);
    EXPECT_EQ(back.num_lat, 1);
    EXPECT_EQ(back.wyckoff.num_orbit, 0);
    vtlo::Close_Unit(unit);

    // A unit with nothing connected: the error state, no file.
    const int32_t closed = vtlo::Free_Unit();
    Legacy_Clear_Symmetry_Error();
    Legacy_Write_Bin_SpaceGroup(g, closed);
    EXPECT_TRUE(legacy_symm_error);
    EXPECT_EQ(Message(), " Error writing the space-group record on unit " + std::to_string(closed));
}
