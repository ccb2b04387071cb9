// Hall symbols written for every setting of the 612-row table and every
// magnetic group of the 1651-row table read back to the same group; the
// symbols written for the 1651 generator strings give the group, the check's
// error, or (announced by the warning lines) another setting. Every Hall
// symbol of both tables read with one operator word changed into no word of
// the notation is refused. With VTLO_SWEEP_SAMPLE set, every 25th row.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "foundation/vtlo_globals.h"
#include "foundation/vtlo_strings.h"
#include "runtime/vtlo_platform.h"
#include "symmetry/vtlo_gspacegroups.h"
#include "symmetry/vtlo_magnetic_spg_table.h"
#include "symmetry/vtlo_spg_tables.h"

using namespace vtlo;

namespace {

int Step() { return Get_Env("VTLO_SWEEP_SAMPLE") ? 25 : 1; }

std::set<std::string> Group_Of(const std::vector<std::string>& gen, std::string& msg) {
    SPG_TYPE g;
    Set_Group_From_Generators(gen, g);
    if (Lib_Error.ierr != 0) {
        msg = Lib_Error.msg;
        return {};
    }
    return std::set<std::string>(g.symb_op.begin(), g.symb_op.begin() + g.multip);
}

std::vector<std::string> Read_Hall(const std::string& hall, std::string& msg) {
    std::vector<std::string> gen;
    int32_t ngen = 0;
    Clear_Error();
    Get_Generators_from_Hall(hall, gen, ngen);
    if (Lib_Error.ierr != 0) {
        msg = Lib_Error.msg;
        gen.clear();
    }
    return gen;
}

// The shift of a symbol "... (0 0 -1)", in twelfths.
std::optional<std::array<int32_t, 3>> Own_Shift(const std::string& hall) {
    const std::size_t p = hall.find('(');
    if (p == std::string::npos) return std::nullopt;
    std::array<int32_t, 3> s{};
    if (std::sscanf(hall.c_str() + p + 1, "%d %d %d", &s[0], &s[1], &s[2]) != 3) return std::nullopt;
    return s;
}

std::vector<std::string> Split(std::string_view text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t p = text.find(';', start);
        out.emplace_back(text.substr(start, p == std::string::npos ? std::string_view::npos : p - start));
        if (p == std::string::npos) return out;
        start = p + 1;
    }
}

// Symbol written for the generators of a Hall symbol (its own shift passed),
// or a failure text.
std::string Round_Trip(const std::string& hall, const std::set<std::string>& want) {
    std::string msg;
    const std::vector<std::string> gen = Read_Hall(hall, msg);
    if (gen.empty()) return "reading: " + msg;
    testing::internal::CaptureStdout();
    const std::string symbol = Get_Hall_from_SpG(static_cast<int32_t>(gen.size()), gen, Own_Shift(hall));
    const std::string printed = testing::internal::GetCapturedStdout();
    if (Lib_Error.ierr != 0) return "writing: " + Lib_Error.msg;
    if (!printed.empty()) return "warning: " + printed;
    const std::vector<std::string> back = Read_Hall(symbol, msg);
    if (back.empty()) return "reading back " + symbol + ": " + msg;
    if (Group_Of(back, msg) != want) return "another group: " + symbol;
    return "";
}

}  // namespace

TEST(HallSymbolSweep, EverySettingComesBack) {
    Set_Spg_Settings_Table();
    int failures = 0;
    for (int i = 1; i <= Spg_Settings_Table.size(); i += Step()) {
        const std::string hall(Spg_Settings_Table(i).hall_symb);
        std::string msg;
        const std::set<std::string> want = Group_Of(Read_Hall(hall, msg), msg);
        ASSERT_FALSE(want.empty()) << hall << ": " << msg;
        const std::string err = Round_Trip(hall, want);
        EXPECT_EQ(err, "") << i << " " << hall;
        if (!err.empty() && ++failures > 10) FAIL();
    }
}

TEST(HallSymbolSweep, EveryMagneticGroupComesBack) {
    Set_Magnetic_Spg_Table();
    int failures = 0;
    for (int i = 1; i <= Num_Magnetic_Groups; i += Step()) {
        const MAGNETIC_SPG_RECORD r = Magnetic_Spg_Table(i);
        const std::string hall(Trim_Right(r.mhall()));
        std::string msg;
        const std::set<std::string> want = Group_Of(Split(Trim_Right(r.generators())), msg);
        ASSERT_FALSE(want.empty()) << i << ": " << msg;
        const std::string err = Round_Trip(hall, want);
        EXPECT_EQ(err, "") << i << " " << hall;
        if (!err.empty() && ++failures > 10) FAIL();
    }
}

TEST(HallSymbolSweep, GeneratorStringsGiveTheGroupOrTheError) {
    Set_Magnetic_Spg_Table();
    const std::string refused = "Get_Hall_from_SpG@GSPACEGROUPS: The Hall symbol found does not generate the group: ";
    int failures = 0;
    for (int i = 1; i <= Num_Magnetic_Groups; i += Step()) {
        const std::vector<std::string> gen = Split(Trim_Right(Magnetic_Spg_Table(i).generators()));
        std::string msg;
        const std::set<std::string> want = Group_Of(gen, msg);
        testing::internal::CaptureStdout();
        const std::string symbol = Get_Hall_from_SpG(static_cast<int32_t>(gen.size()), gen);
        const std::string printed = testing::internal::GetCapturedStdout();
        std::string err;
        if (Lib_Error.ierr != 0) {
            if (symbol != "  " || Lib_Error.msg.rfind(refused, 0) != 0) err = "error: " + Lib_Error.msg;
        } else if (printed.empty()) {
            const std::vector<std::string> back = Read_Hall(symbol, msg);
            if (back.empty() || Group_Of(back, msg) != want) err = "another group: " + symbol;
        } else if (printed.find("    A different setting of the group will be generateded.\n") == std::string::npos) {
            err = "warning: " + printed;
        }
        EXPECT_EQ(err, "") << i;
        if (!err.empty() && ++failures > 10) FAIL();
    }
}

namespace {

// The symbol with operator word k (0-based, counted after the lattice word)
// changed by f; empty when it has no such word. Words end at blanks; an
// origin shift and an anti-translation suffix are no operator words.
template <class F>
std::string With_Word_Changed(const std::string& hall, std::size_t k, F f) {
    std::string text = hall, shift;
    if (const std::size_t p = hall.find('('), q = hall.find(')'); p != std::string::npos && q != std::string::npos) {
        shift = " " + hall.substr(p, q - p + 1);
        text = hall.substr(0, p) + hall.substr(q + 1);
    }
    std::vector<std::string> words;
    for (std::size_t a = 0; a < text.size();) {
        const std::size_t b = std::min(text.find(' ', a), text.size());
        if (b > a) words.push_back(text.substr(a, b - a));
        a = b + 1;
    }
    std::size_t seen = 0;
    for (std::size_t i = 1; i < words.size(); ++i) {
        if (words[i].rfind("1'", 0) == 0 && words[i].size() > 2) continue;  // the suffix
        if (seen++ != k) continue;
        words[i] = f(words[i]);
        std::string out = words[0];
        for (std::size_t j = 1; j < words.size(); ++j) out += " " + words[j];
        return out + shift;
    }
    return "";
}

// Messages for the symbol changed in each word (a letter of no translation
// appended, the order digit doubled): both must be refused, by the reader
// and by Set_SpaceGroup (which may take a changed text only as a table
// symbol written without blanks, "P 22 2" being P 2 2 2). Empty when all are.
std::string Misspellings_Accepted(const std::string& hall) {
    std::string out;
    for (std::size_t k = 0;; ++k) {
        const auto append = [](const std::string& w) { return w + "q"; };
        const auto twice = [](const std::string& w) {
            const std::size_t d = w.find_first_of("12346");
            return w.substr(0, d + 1) + w.substr(d);
        };
        const std::string a = With_Word_Changed(hall, k, append), b = With_Word_Changed(hall, k, twice);
        if (a.empty()) return out;
        for (const std::string& text : {a, b}) {
            std::string msg;
            if (!Read_Hall(text, msg).empty()) out += " read:" + text;
            std::unique_ptr<SPG_TYPE> g;
            testing::internal::CaptureStdout();
            Set_SpaceGroup(text, g);
            testing::internal::GetCapturedStdout();
            if (Lib_Error.ierr == 0) {
                std::string packed;
                for (char c : Upper_Case(text))
                    if (c != ' ') packed += c;
                bool table = false;
                for (const SPG_SETTING_TYPE& r : Spg_Settings_Table) {
                    std::string p;
                    for (char c : r.hm_symb)
                        if (c != ' ') p += c;
                    table = table || p == packed;
                }
                if (!table) out += " set:" + text;
            }
        }
    }
}

}  // namespace

TEST(HallSymbolSweep, EveryTableSymbolWithAWordMisspeltIsRefused) {
    Set_Spg_Settings_Table();
    Set_Magnetic_Spg_Table();
    int failures = 0;
    std::vector<std::string> symbols;
    for (int i = 1; i <= Spg_Settings_Table.size(); i += Step()) symbols.emplace_back(Spg_Settings_Table(i).hall_symb);
    for (int i = 1; i <= Num_Magnetic_Groups; i += Step()) symbols.emplace_back(Trim_Right(Magnetic_Spg_Table(i).mhall()));
    for (const std::string& hall : symbols) {
        std::string msg;
        ASSERT_FALSE(Read_Hall(hall, msg).empty()) << hall << ": " << msg;
        const std::string err = Misspellings_Accepted(hall);
        EXPECT_EQ(err, "") << hall;
        if (!err.empty() && ++failures > 10) FAIL();
    }
    // the two of the report
    std::string msg;
    EXPECT_TRUE(Read_Hall("-P 2ybcq", msg).empty());
    EXPECT_EQ(msg, "Get_Generators_from_Hall@GSPACEGROUPS: The operator word 2ybcq is not a word of the Hall notation!");
    EXPECT_TRUE(Read_Hall("P 22 2c", msg).empty());
    EXPECT_EQ(msg, "Get_Generators_from_Hall@GSPACEGROUPS: The operator word 22 is not a word of the Hall notation!");
}
