// Hall symbols written for every setting of the 612-row table and every
// magnetic group of the 1651-row table read back to the same group; the
// symbols written for the 1651 generator strings give the group, the check's
// error, or (announced by the warning lines) another setting. With
// VTLO_SWEEP_SAMPLE set, every 25th row.
#include <gtest/gtest.h>

#include <array>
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
