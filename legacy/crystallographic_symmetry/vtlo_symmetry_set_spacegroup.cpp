// The space-group constructor: recognition of the description (a number with
// an optional setting suffix, a Hermann-Mauguin or Hall symbol of the table,
// an option), one analysis on the work operators, the expansion by the
// inversion and the centring, the texts, the table data and the special
// positions of tabulated groups.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "legacy/crystallographic_symmetry/vtlo_legacy_space_groups.h"
#include "legacy/crystallographic_symmetry/vtlo_symmetry_internal.h"
#include "legacy/foundation/vtlo_math_general.h"
#include "legacy/foundation/vtlo_text_utilities.h"
#include "legacy/foundation/vtlo_vector_math.h"
#include "legacy/symmetry_tables/vtlo_space_group_tables.h"
#include "runtime/vtlo_text.h"

namespace vtlo_legacy {

namespace {

constexpr int32_t kWorkOperators = 384;

struct Work_State {
    std::vector<Legacy_Rot> rot = std::vector<Legacy_Rot>(kWorkOperators);
    std::vector<Legacy_Tr> tr = std::vector<Legacy_Tr>(kWorkOperators);
};
Work_State& Work() {
    static Work_State w;
    return w;
}

int32_t Num_Gen_By_Number(int32_t g) {
    if (g <= 2) return 0;
    if (g <= 15) return 1;
    if (g <= 74) return 2;
    if (g <= 88) return 1;
    if (g <= 142) return 2;
    if (g <= 148) return 1;
    if (g <= 167) return 2;
    if (g <= 176) return 1;
    if (g <= 194) return 2;
    return 3;
}

bool Has_Colon(const vtlo::Fixed_String& s) { return s.View().find(':') != std::string_view::npos; }

// Whether entry e of the settings table is origin choice 1 of a group of two
// origin choices: its setting text says so. The other ":1" entries of the
// table (P M N B:1, P B N M:1, P M C N:1 of group 62, B M M B:1 of 63,
// C C M B:1 of 64, I C M A:1 of 72) are other origins of groups of one
// origin choice, named by their symbols only.
bool Origin_Choice_One(int e) { return vtlo::Trim_Both(Spg_Settings(e).choice.View()).starts_with("1"); }

// The suffix of a setting ("1", "2", "R", "H", either case) picks among the
// entries of group number g: "1" and "2" its origin choices, when it has
// two; no suffix gives origin choice 2 or hexagonal axes. 0 when the suffix
// names no setting of the group.
int Pick_Entry(int32_t g, std::string_view suffix) {
    int first = 0, last = 0;
    for (int e = 1; e <= Num_Spg_Settings; ++e)
        if (Spg_Settings(e).number == g) {
            if (first == 0) first = e;
            last = e;
        }
    if (first == 0) return 0;
    const std::string s = Legacy_Upper_Case(vtlo::Trim_Both(suffix));
    auto find_suffix = [&](std::string_view tag) {
        for (int e = first; e <= last; ++e)
            if (vtlo::Trim_Both(Spg_Settings(e).hm.View()).ends_with(tag)) return e;
        return 0;
    };
    if (s.empty()) return Has_Colon(Spg_Settings(first).hm) && first < last ? first + 1 : first;
    const int one = find_suffix(":1");
    const bool origins = one > 0 && one < last && Origin_Choice_One(one);
    if (s == "1") return origins ? one : 0;
    if (s == "2") return origins ? one + 1 : 0;
    if (s == "R") return find_suffix(":R");
    if (s == "H") {
        const int e = find_suffix(":R");
        return e > first ? e - 1 : 0;
    }
    return 0;
}

// Whether two operators are one modulo lattice translations (the
// translations compared within the module's 0.0002).
bool Same_Modulo_Cell(const Legacy_Rot& ra, const Legacy_Tr& ta, const Legacy_Rot& rb, const Legacy_Tr& tb) {
    if (!(ra == rb)) return false;
    for (std::size_t i = 0; i < 3; ++i) {
        const double d = static_cast<double>(ta[i]) - static_cast<double>(tb[i]);
        if (!(std::fabs(d - std::nearbyint(d)) < 0.0002)) return false;
    }
    return true;
}

// A rotation part of a space-group operator: determinant +-1 and of finite
// order; otherwise the error naming the text.
bool Crystallographic(const Legacy_Rot& r, std::string_view text) {
    if (Legacy_Rotation_Order(r) != 0) return true;
    const int32_t d = Legacy_Triple_Product_I(r);
    if (d != 1 && d != -1)
        Legacy_Set_Symmetry_Error(" The operator " + std::string(vtlo::Trim_Both(text)) +
                                  " is no symmetry operator: the determinant of its rotation part is " +
                                  std::to_string(d));
    else
        Legacy_Set_Symmetry_Error(" The operator " + std::string(vtlo::Trim_Both(text)) +
                                  " is no symmetry operator: its rotation part has no finite order");
    return false;
}

// Whether a text with blanks that names setting e without them ("P 2 1":
// P 1 21 1) is also a Hall symbol, read whole, of another group (P 1 1 2).
bool Hall_Of_Another_Group(const std::string& text, int e) {
    if (text.find(' ') == std::string::npos || !Legacy_Hall_Unread_Word(text, true).empty()) return false;
    SPACE_GROUP_TYPE as_hall, named;
    Legacy_Set_SpaceGroup(text, as_hall, nullptr, std::nullopt, "HAL");
    const bool read = !legacy_symm_error && as_hall.multip > 0;
    Legacy_Set_SpaceGroup(Spg_Settings(e).hall.View(), named, nullptr, std::nullopt, "HAL");
    const bool other = read && Legacy_Operator_Set(as_hall) != Legacy_Operator_Set(named);
    Legacy_Clear_Symmetry_Error();
    return other;
}

// The description as it is read: a tab is a blank, and the blanks at both
// ends are removed before anything is compared or read.
std::string Description_Text(std::string_view space_gen) {
    std::string t(space_gen);
    for (char& c : t)
        if (c == '\t') c = ' ';
    return std::string(vtlo::Trim_Both(t));
}

// The refusal of a symbol whose operators make translations its lattice
// lacks, in the words of the current generation.
std::string No_Group_Of_Lattice(std::string_view description) {
    return " The operators of the symbol " + std::string(description) +
           " are no group of its lattice (their products hold translations the lattice lacks)";
}

// The working symbol's length: a longer description is refused, not cut.
constexpr std::size_t kSymbolLength = 20;

// The table data of entry e; an error already set stays set (the symbol
// routines clear the state).
void Table_Data(SPACE_GROUP_TYPE& spg, int e) {
    const bool had_error = legacy_symm_error;
    const std::string message(legacy_symm_error_mess.View());
    const SPG_SETTING_TYPE& s = Spg_Settings(e);
    spg.numspg = s.number;
    spg.spg_symb = s.hm.View();
    spg.hall = s.hall.View();
    Legacy_Laue_Symbol(s.laue, spg.laue);
    Legacy_Point_Group_Symbol(s.pg, spg.pg);
    spg.info = s.choice.View();
    for (int i = 1; i <= 3; ++i) {
        spg.asym_unit(i, 1) = static_cast<float>(s.asu[static_cast<std::size_t>(i - 1)]) / 24.0f;
        spg.asym_unit(i, 2) = static_cast<float>(s.asu[static_cast<std::size_t>(i + 2)]) / 24.0f;
    }
    if (had_error) Legacy_Set_Symmetry_Error(message);
}

void Fill_Wyckoff(SPACE_GROUP_TYPE& spg) {
    const vtlo::Fixed_String key(12, spg.spg_symb.View());
    int row = 0;
    for (int i = 1; i <= Num_Wyckoff_Rows && Legacy_Wyckoff_Info.Allocated(); ++i)
        if (Legacy_Wyckoff_Info(i).HM_Symbol == key) {
            row = i;
            break;
        }
    // A tabulated setting whose own symbol has no row takes the row of a
    // setting of the same operators (P 1 21/C 1 that of P 21/C), however
    // the group was set up.
    if (row == 0 && spg.numspg > 0) {
        const char letter = spg.spg_lat.Length() > 0 ? spg.spg_lat(1) : ' ';
        for (int s : Legacy_Settings_Of_Operators(Legacy_Operator_Set(spg), letter)) {
            const vtlo::Fixed_String hm(12, Spg_Settings(s).hm.View());
            for (int i = 1; i <= Num_Wyckoff_Rows && row == 0; ++i)
                if (Legacy_Wyckoff_Info(i).HM_Symbol == hm) row = i;
            if (row != 0) break;
        }
    }
    if (row == 0) return;
    const Legacy_Wyckoff_Info_Type& w = Legacy_Wyckoff_Info(row);
    spg.wyckoff.num_orbit = std::clamp(w.Num_Orbits, 0, Legacy_Max_Orbits);
    const int32_t nlat = std::max(spg.num_lat, 1);
    const int32_t nrep = std::min(spg.multip / nlat, spg.symop.Size());
    vtlo::Fixed_String text(40), shifted(40);
    for (int k = 1; k <= spg.wyckoff.num_orbit; ++k) {
        ORBIT_TYPE& o = spg.wyckoff.orbit[static_cast<std::size_t>(k - 1)];
        for (auto& s : o.str_orbit) s.Clear();
        o.norb = 0;
        const std::string_view rep = vtlo::Trim_Left(w.Orbits(static_cast<std::size_t>(k)).View());
        if (vtlo::Trim_Both(rep).empty()) {
            o.multp = 0;
            continue;
        }
        o.norb = 1;
        o.str_orbit(1) = rep;
        Legacy_Rot wm{};
        Legacy_Tr wt{};
        Legacy_Read_Xsym(rep, 1, wm, &wt);
        // A special position is a singular matrix: the determinant failure is expected.
        legacy_symm_error = false;
        for (int32_t j = 2; j <= nrep; ++j) {
            const SYM_OPER_TYPE& op = spg.symop(j);
            vtlo::Col_Mat3<float> m{};
            Legacy_Tr u{};
            for (int i = 1; i <= 3; ++i) {
                for (int c = 1; c <= 3; ++c) {
                    int32_t s = 0;
                    for (int q = 1; q <= 3; ++q) s += op.rot(i, q) * wm(q, c);
                    m(i, c) = static_cast<float>(s);
                }
                float s = 0.0f;
                for (int q = 1; q <= 3; ++q) s += static_cast<float>(op.rot(i, q)) * wt[static_cast<std::size_t>(q - 1)];
                u[static_cast<std::size_t>(i - 1)] = s + op.tr[static_cast<std::size_t>(i - 1)];
            }
            u = Legacy_Reduce_Mod_Lattice(u);
            Legacy_Real_Op_String(m, u, text);
            auto present = [&](const vtlo::Fixed_String& t) {
                for (int32_t p = 1; p <= o.norb; ++p)
                    if (o.str_orbit(static_cast<std::size_t>(p)) == t) return true;
                return false;
            };
            bool found = present(text);
            for (int32_t c = 2; c <= spg.num_lat && !found; ++c) {
                Legacy_Tr v{};
                for (int i = 1; i <= 3; ++i) v[static_cast<std::size_t>(i - 1)] = u[static_cast<std::size_t>(i - 1)] + spg.lat_tr(i, c);
                Legacy_Real_Op_String(m, Legacy_Reduce_Mod_Lattice(v), shifted);
                found = present(shifted);
            }
            if (!found && o.norb < Legacy_Max_Orbit_Positions) {
                ++o.norb;
                o.str_orbit(static_cast<std::size_t>(o.norb)) = text.View();
            }
        }
        o.multp = spg.num_lat * o.norb;
    }
}

}  // namespace

int Legacy_HM_Setting_Entry(std::string_view text, std::string* why) {
    Legacy_Set_Spg_Settings_Table();
    const std::string_view t = vtlo::Trim_Both(text);
    if (t.empty()) return 0;
    const std::string up = Legacy_Upper_Case(t);
    if (up.size() <= 12)
        for (int k = 1; k <= Num_Spg_Settings; ++k)
            if (vtlo::Trim_Both(Spg_Settings(k).hm.View()) == up) return k;
    // Without blanks: the symbol before a colon against the table's
    // symbols before their setting suffixes, the suffix choosing among them.
    const std::string packed(vtlo::Trim_Both(Legacy_Pack_String(up)));
    const std::size_t colon = packed.find(':');
    const std::string base = packed.substr(0, colon);
    const bool suffixed = colon != std::string::npos;
    const std::string suffix = suffixed ? packed.substr(colon + 1) : std::string();
    struct Candidate {
        int entry;
        std::string suffix;
    };
    std::vector<Candidate> found;
    for (int k = 1; k <= Num_Spg_Settings; ++k) {
        const std::string hm(vtlo::Trim_Both(Spg_Settings(k).hm.View()));
        const std::size_t c = hm.find(':');
        if (vtlo::Trim_Both(Legacy_Pack_String(hm.substr(0, c))) != base) continue;
        found.push_back({k, c == std::string::npos ? std::string() : hm.substr(c + 1)});
    }
    if (found.empty() || base.empty()) return 0;
    auto with = [&](std::string_view s) {
        for (const Candidate& c : found)
            if (c.suffix == s) return c.entry;
        return 0;
    };
    auto refuse = [&](const std::string& message) {
        if (why) *why = message;
        return -1;
    };
    // Two origin choices: the entry of suffix ":1" is origin choice 1 (its
    // setting text says so; a few ":1" entries of the table are other origins
    // of a group that has one origin choice only, as P M N B:1).
    const int first = with("1");
    const bool origins = first > 0 && Origin_Choice_One(first) && with("") > 0;
    if (suffixed) {
        int e = 0;
        if (suffix == "1") e = first;
        else if (suffix == "2") e = origins ? with("") : 0;
        else if (suffix == "R") e = with("R");
        else if (suffix == "H") e = with("R") ? with("") : 0;
        return e > 0 ? e : refuse(" Wrong setting suffix: " + std::string(t));
    }
    std::vector<int> settings;  // one entry per Hall symbol
    for (const Candidate& c : found) {
        bool seen = false;
        for (int e : settings) seen = seen || Spg_Settings(e).hall == Spg_Settings(c.entry).hall;
        if (!seen) settings.push_back(c.entry);
    }
    if (settings.size() == 1) return settings.front();
    // Two settings of one symbol: the one the table writes without a suffix,
    // as the symbol written with blanks names it: origin choice 2 of a group
    // of two origins ("Fd-3m" is "F d -3 m"), the entry without the suffix
    // where the suffixed one is no origin choice ("P M N B:1"), and the
    // hexagonal axes of a rhombohedral group.
    if (settings.size() == 2 && first && with("")) return with("");
    if (settings.size() == 2 && with("R") && with("")) return with("");
    std::string names;
    for (int e : settings)
        names += (names.empty() ? "" : " or ") + std::string(vtlo::Trim_Both(Spg_Settings(e).hm.View()));
    return refuse(" Ambiguous space-group symbol " + std::string(t) + ": " + names);
}

void Legacy_Set_SpaceGroup(std::string_view space_gen, SPACE_GROUP_TYPE& spg, const vtlo::Fixed_String_Array* gen,
                           std::optional<int32_t> ngen, std::optional<std::string_view> mode,
                           std::optional<bool> prefer_hall) {
    Work_State& ws = Work();
    std::span<Legacy_Rot> rot(ws.rot);
    std::span<Legacy_Tr> tr(ws.tr);

    Legacy_Reset_SpaceGroup(spg);
    Legacy_Clear_Symmetry_Error();
    for (int i = 1; i <= 3; ++i) spg.asym_unit(i, 2) = 1.0f;
    spg.generalized_hall.Clear();
    Legacy_Set_Spg_Settings_Table();
    Legacy_Set_Wyckoff_Info();

    std::string option;
    const std::string description = Description_Text(space_gen);
    vtlo::Fixed_String symbol(kSymbolLength, description);
    Legacy_Upper_Case_In_Place(symbol);
    const vtlo::Fixed_String saved = symbol;
    int e = 0;
    auto wrong_suffix = [&]() { Legacy_Set_Symmetry_Error(" Wrong setting suffix: " + description); };
    // The table's symbols compared whole with the working symbol: a suffix
    // or a tail after the table's 12 or 16 characters is part of the text
    // ("I 41/a c d:12" is no "I 41/A C D:1").
    auto find_hm = [&](const vtlo::Fixed_String& s) {
        const std::string_view key = vtlo::Trim_Both(s.View());
        for (int k = 1; k <= Num_Spg_Settings; ++k)
            if (vtlo::Trim_Both(Spg_Settings(k).hm.View()) == key) return k;
        return 0;
    };
    auto find_hall = [&](const vtlo::Fixed_String& s) {
        const std::string_view key = vtlo::Trim_Both(s.View());
        for (int k = 1; k <= Num_Spg_Settings; ++k)
            if (vtlo::Trim_Both(Legacy_Upper_Case(Spg_Settings(k).hall.View())) == key) return k;
        return 0;
    };

    if (mode) option = Legacy_Upper_Case(vtlo::Fixed_String(3, vtlo::Trim_Left(*mode)).View());
    if (option != "FIX" && option != "GEN" && description.size() > kSymbolLength) {
        Legacy_Set_Symmetry_Error(" The space-group symbol has more than 20 characters: " + description);
        return;
    }
    if (mode) {
        if (option == "HMS") {
            e = find_hm(symbol);
        } else if (option == "ITC") {
            const std::size_t p = symbol.View().find(':');
            std::string suffix;
            if (p != std::string_view::npos) {
                suffix = std::string(symbol.View().substr(p + 1));
                symbol = std::string(symbol.View().substr(0, p));
            }
            int32_t number = 0;
            if (!Legacy_Whole_Integer(symbol.View(), number)) {
                symbol = saved;
                e = find_hm(symbol);
            } else if (number < 1 || number > 230) {
                Legacy_Set_Symmetry_Error(" The number of the space group should be in the interval [1,230]");
                return;
            } else {
                // A colon names a setting: an empty suffix names none ("14:").
                e = p != std::string_view::npos && vtlo::Trim_Both(suffix).empty() ? 0 : Pick_Entry(number, suffix);
                if (e == 0) {
                    wrong_suffix();
                    return;
                }
                // The tabulated generators are those of the default setting;
                // a suffix that picks another setting takes its Hall symbol.
                if (e != Pick_Entry(number, "")) {
                    option = "HAL";
                    symbol = Spg_Settings(e).hall.View();
                }
            }
        } else if (option == "HAL") {
            e = find_hall(symbol);
        }
    } else {
        const std::size_t p = symbol.View().find(':');
        std::string suffix;
        std::string head(symbol.View());
        if (p != std::string_view::npos) {
            suffix = std::string(symbol.View().substr(p + 1));
            head = std::string(symbol.View().substr(0, p));
        }
        // A group number is the whole text before the suffix: "156 junk",
        // "157.00" or "227e0" is no number (and is then no symbol either).
        int32_t n = 0;
        if (Legacy_Whole_Integer(head, n)) {
            if (n < 1 || n > 230) {
                Legacy_Set_Symmetry_Error(" Number of Space Group out of limits");
                return;
            }
            e = p != std::string_view::npos && vtlo::Trim_Both(suffix).empty() ? 0 : Pick_Entry(n, suffix);
            if (e == 0) {
                wrong_suffix();
                return;
            }
            symbol = Spg_Settings(e).hall.View();
            option = "HAL";
        } else {
            e = find_hm(symbol);
            if (e > 0) {
                option = "HMS";
                if (prefer_hall) {
                    option = "HAL";
                    symbol = Spg_Settings(e).hall.View();
                }
            }
            if (option == "HMS" && (e == 211 || e == 213 || e == 215 || e == 375 || e == 429 || e == 457 || e == 463)) {
                option = "HAL";
                symbol = Spg_Settings(e).hall.View();
            }
            if (e == 0) {
                e = find_hall(symbol);
                if (e > 0) option = "HAL";
            }
            if (e == 0 && gen) {
                option = "GEN";
            } else if (e == 0) {
                // The symbol without its blanks ("P212121", "Fd-3m:2"), built
                // from the Hall symbol of the setting it names; else a Hall
                // symbol every word of which is read whole; else nothing.
                std::string why;
                const int named = Legacy_HM_Setting_Entry(description, &why);
                if (named < 0) {
                    Legacy_Set_Symmetry_Error(why);
                    return;
                }
                if (named > 0 && Hall_Of_Another_Group(description, named)) {
                    Legacy_Reset_SpaceGroup(spg);
                    for (int i = 1; i <= 3; ++i) spg.asym_unit(i, 2) = 1.0f;
                    Legacy_Set_Symmetry_Error(" Ambiguous space-group symbol " + description + ": " +
                                              std::string(vtlo::Trim_Both(Spg_Settings(named).hm.View())) +
                                              " without its blanks, a Hall symbol of another group");
                    return;
                }
                if (named > 0) {
                    e = named;
                    symbol = Spg_Settings(e).hall.View();
                    option = "HAL";
                } else if (!description.empty() && !Legacy_Hall_Unread_Word(description, true).empty()) {
                    Legacy_Set_Symmetry_Error(" Neither a space-group symbol nor a Hall symbol: " + description);
                    return;
                } else {
                    option = "HAL";
                }
            }
        }
    }

    int32_t system = 0, centro = 1, lat_index = 0, n = 0, generators = 0;
    std::vector<std::string> merged;  // operator texts kept once (a warning)
    vtlo::Fixed_String bravais(2), letter(1);
    Legacy_Tr centre{};
    auto store = [&]() {
        spg.spg_lat = std::string(1, legacy_lat_letter == 0 ? ' ' : legacy_lat_letter);
        spg.lattice_symbol = bravais.View();
        spg.num_lat = legacy_num_lat;
        if (spg.num_lat > 0) {
            spg.lat_tr.Allocate(3, spg.num_lat);
            for (int32_t j = 1; j <= spg.num_lat; ++j)
                for (int i = 1; i <= 3; ++i) spg.lat_tr(i, j) = legacy_lat_tr(i, j);
        }
        spg.bravais.Clear();
        if (lat_index >= 1 && lat_index <= 8) spg.bravais = legacy_lat_texts()(static_cast<std::size_t>(lat_index)).View();
        spg.centred = centro;
        spg.centre.Clear();
        if (centro >= 0 && centro <= 2) spg.centre = legacy_centro_texts()(static_cast<std::size_t>(centro + 1)).View();
        spg.centre_coord = centre;
        spg.numops = n;
    };
    auto system_name = [&]() {
        spg.crystalsys.Clear();
        if (system >= 1 && system <= 7) spg.crystalsys = legacy_sys_names()(static_cast<std::size_t>(system)).View();
    };
    auto too_many = [&](int32_t count) {
        if (count <= kWorkOperators) return false;
        Legacy_Set_Symmetry_Error(" Too many operators for Set_SpaceGroup");
        return true;
    };
    auto given_count = [&]() -> int32_t {
        int32_t m = ngen ? std::max(*ngen, 0) : 0;
        return m;
    };
    auto short_list = [&](int32_t m) {
        if (m <= static_cast<int32_t>(gen->Size())) return false;
        Legacy_Set_Symmetry_Error(" Fewer operator texts than the count given to Set_SpaceGroup");
        return true;
    };

    if (option == "FIX") {
        if (!gen || !ngen) {
            Legacy_Set_Symmetry_Error(" Generators should be provided if FIX option is Used");
            return;
        }
        const int32_t m = given_count();
        if (too_many(m) || short_list(m)) return;
        // Each text read whole (the first that is not ends the call), its
        // translation brought into the cell; an operator equal to an earlier
        // one modulo lattice translations is kept once.
        int32_t kept = 0;
        for (int32_t k = 1; k <= m; ++k) {
            const std::string_view text = (*gen)(static_cast<std::size_t>(k)).View();
            Legacy_Rot r{};
            Legacy_Tr t{};
            Legacy_Read_Xsym(text, 1, r, &t);
            if (legacy_symm_error) break;
            if (!Crystallographic(r, text)) break;
            t = Legacy_Into_Cell(t);
            bool seen = false;
            for (int32_t j = 0; j < kept && !seen; ++j)
                seen = Same_Modulo_Cell(rot[static_cast<std::size_t>(j)], tr[static_cast<std::size_t>(j)], r, t);
            if (seen) {
                merged.emplace_back(vtlo::Trim_Both(text));
                continue;
            }
            rot[static_cast<std::size_t>(kept)] = r;
            tr[static_cast<std::size_t>(kept)] = t;
            ++kept;
        }
        if (!legacy_symm_error) {
            const char given = description.empty() ? 'Z' : description.front();
            Legacy_Get_Lattice_Type(system, centro, lat_index, kept, rot, tr, bravais, centre, letter, given);
        }
        n = kept;
        store();
        spg.spg_symb = "unknown";
        spg.hall = "unknown";
        spg.info = "Fixed";
        spg.setting = "Non-Conventional (user-given operators)";
        spg.crystalsys.Clear();
        spg.num_gen = std::max(kept - 1, 0);
    } else if (option == "GEN") {
        if (!gen || !ngen) {
            Legacy_Set_Symmetry_Error(" Generators should be provided in GEN calling Set_SpaceGroup");
            return;
        }
        const int32_t m = given_count();
        if (too_many(m) || short_list(m)) return;
        for (int32_t k = 1; k <= m; ++k) {
            bool ok = false;
            Legacy_Generator_Element((*gen)(static_cast<std::size_t>(k)).View(), ok);
            if (!ok) return;
        }
        for (int32_t k = 1; k <= m && !legacy_symm_error; ++k)
            Legacy_Read_Xsym((*gen)(static_cast<std::size_t>(k)).View(), 1, rot[static_cast<std::size_t>(k - 1)],
                             &tr[static_cast<std::size_t>(k - 1)]);
        // A generator equal to an earlier one, or to the identity, modulo
        // lattice translations adds nothing: the warning names it.
        for (int32_t k = 1; k <= m && !legacy_symm_error; ++k) {
            const Legacy_Rot& r = rot[static_cast<std::size_t>(k - 1)];
            const Legacy_Tr& t = tr[static_cast<std::size_t>(k - 1)];
            bool seen = Legacy_Is_Identity(r) && Same_Modulo_Cell(r, Legacy_Tr{}, r, t) &&
                        (t[0] != 0.0f || t[1] != 0.0f || t[2] != 0.0f);
            for (int32_t j = 1; j < k && !seen; ++j)
                seen = Same_Modulo_Cell(rot[static_cast<std::size_t>(j - 1)], tr[static_cast<std::size_t>(j - 1)], r, t);
            if (seen) merged.emplace_back(vtlo::Trim_Both((*gen)(static_cast<std::size_t>(k)).View()));
        }
        // The group is closed in twelfths: a translation of 1/8 or 1/1000
        // would be rounded into another group without a word.
        for (int32_t k = 1; k <= m && !legacy_symm_error; ++k)
            if (!Legacy_In_Twelfths(tr[static_cast<std::size_t>(k - 1)])) {
                Legacy_Set_Symmetry_Error(" Translation of the operator " +
                                          std::string(vtlo::Trim_Both((*gen)(static_cast<std::size_t>(k)).View())) +
                                          " is not a whole number of twelfths: space groups hold translations "
                                          "in twelfths");
                return;
            }
        n = m;
        generators = m;
        if (!legacy_symm_error)
            Legacy_Group_From_Generators(system, centro, lat_index, n, rot, tr, bravais, centre, generators, letter);
        store();
        spg.spg_symb = "unknown";
        system_name();
        spg.setting = "Non-Conventional (user-given operators)";
        spg.num_gen = std::max(generators, 0);
    } else if (option == "HAL") {
        Legacy_Operators_From_Hall(system, centro, lat_index, n, rot, tr, bravais, centre, generators, symbol.View());
        // (the reader names the symbol in the upper case it works in; the
        // message names it as written)
        if (legacy_symm_error) {
            const std::string named = " The operators of the symbol " + std::string(vtlo::Trim_Both(symbol.View()));
            const std::string message(legacy_symm_error_mess.Trimmed());
            if (message.rfind(named, 0) == 0)
                Legacy_Set_Symmetry_Error(" The operators of the symbol " + description + message.substr(named.size()));
        }
        store();
        if (e > 0) Table_Data(spg, e);
        else spg.hall = symbol.View().substr(0, 16);
        system_name();
        spg.setting = "Generated from Hall symbol";
        spg.num_gen = std::max(generators, 0);
    } else if (option == "HMS") {
        const std::size_t p = description.find(':');
        centre = {0.0f, 0.0f, 0.0f};
        // A suffix names a setting of the table: one the table lacks is
        // refused, not built from the symbol before it.
        if (p != std::string::npos && e == 0) {
            wrong_suffix();
            return;
        }
        if (p != std::string_view::npos && e > 0) {
            Legacy_Operators_From_Hall(system, centro, lat_index, n, rot, tr, bravais, centre, generators,
                                       Spg_Settings(e).hall.View());
            store();
            spg.setting = "Generated from Hall symbol";
            spg.num_gen = std::max(generators, 0);
        } else {
            Get_SO_from_HMS(system, centro, lat_index, n, rot, tr, bravais, description.substr(0, p));
            store();
            spg.setting = "IT (Generated from Hermann-Mauguin symbol)";
            spg.num_gen = e > 0 ? Num_Gen_By_Number(Spg_Settings(e).number) : 0;
        }
        if (e > 0) Table_Data(spg, e);
        else spg.spg_symb = description;
        system_name();
    } else if (option == "ITC") {
        vtlo::Fixed_String text(130);
        Legacy_Get_IT_Generators(symbol.View(), text);
        if (Tables_Err) {
            Legacy_Set_Symmetry_Error(" Problems in SpaceGroup: " + std::string(symbol.Trimmed()) +
                                      " => the HM symbol or the number is incorrect ");
            return;
        }
        // The generators between the semicolons, each left-adjusted into 20
        // characters (the last one too, so that no text loses its end).
        std::vector<std::string> pieces;
        const std::string_view all = text.View();
        std::size_t start = 0;
        while (true) {
            const std::size_t semi = all.find(';', start);
            const std::string_view piece =
                all.substr(start, semi == std::string_view::npos ? std::string_view::npos : semi - start);
            pieces.emplace_back(vtlo::Fixed_String(20, vtlo::Trim_Left(piece)).View());
            if (semi == std::string_view::npos) break;
            start = semi + 1;
        }
        const int32_t m = static_cast<int32_t>(std::min<std::size_t>(pieces.size(), kWorkOperators));
        for (int32_t k = 1; k <= m; ++k)
            Legacy_Read_Xsym(pieces[static_cast<std::size_t>(k - 1)], 1, rot[static_cast<std::size_t>(k - 1)],
                             &tr[static_cast<std::size_t>(k - 1)]);
        n = m;
        generators = m;
        if (!legacy_symm_error)
            Legacy_Group_From_Generators(system, centro, lat_index, n, rot, tr, bravais, centre, generators, letter);
        store();
        if (e > 0) {
            Table_Data(spg, e);
            spg.setting = "Generated from explicit IT generators";
        } else {
            spg.spg_symb = description;
        }
        system_name();
        spg.num_gen = std::max(generators, 0);
    } else {
        Legacy_Set_Symmetry_Error(" Problems in SpaceGroup");
        return;
    }

    if (legacy_symm_error) {
        if (legacy_symm_error_mess.Blank())
            Legacy_Set_Symmetry_Error("Error in the provided symbol/number of the space group");
        return;
    }
    spg.hexagonal = Legacy_Hexagonal_Axes(n, rot);
    legacy_hexa = spg.hexagonal;
    const bool fixed = option == "FIX";
    if (fixed) spg.multip = n;
    else spg.multip = (spg.centred == 1 ? 1 : 2) * n * spg.num_lat;
    spg.symop.Allocate(spg.multip);
    spg.symb_op.Allocate(spg.multip);
    for (int32_t k = 1; k <= n && k <= spg.multip; ++k)
        spg.symop(k) = SYM_OPER_TYPE{rot[static_cast<std::size_t>(k - 1)], tr[static_cast<std::size_t>(k - 1)]};
    if (!fixed) {
        int32_t m = n;
        if (spg.centred == 0 || spg.centred == 2) {
            for (int32_t k = 1; k <= n; ++k) {
                const SYM_OPER_TYPE& op = spg.symop(k);
                SYM_OPER_TYPE inv;
                for (int32_t& v : inv.rot.e) v = 0;
                for (std::size_t q = 0; q < 9; ++q) inv.rot.e[q] = -op.rot.e[q];
                Legacy_Tr t{};
                for (std::size_t i = 0; i < 3; ++i)
                    t[i] = spg.centred == 0 ? 2.0f * spg.centre_coord[i] - op.tr[i] : -op.tr[i];
                inv.tr = Legacy_Reduce_Mod_Lattice(t);
                spg.symop(n + k) = inv;
            }
            m = 2 * n;
        }
        int32_t next = m;
        for (int32_t c = 2; c <= spg.num_lat; ++c)
            for (int32_t k = 1; k <= m; ++k) {
                SYM_OPER_TYPE op = spg.symop(k);
                for (int i = 1; i <= 3; ++i) op.tr[static_cast<std::size_t>(i - 1)] += spg.lat_tr(i, c);
                op.tr = Legacy_Reduce_Mod_Lattice(op.tr);
                spg.symop(++next) = op;
            }
    }
    for (int32_t i = 1; i <= spg.multip; ++i) Legacy_Op_String(spg.symop(i).rot, spg.symop(i).tr, spg.symb_op(i));
    // A symbol the table lacks can give operators that are no group (a
    // centring the rotations do not keep, as in "F 6", or an inversion that
    // with a screw makes a translation of no lattice, as in "-C 4w"): refused.
    if ((option == "HMS" || option == "HAL") && e == 0) {
        const std::vector<Legacy_Op_Key> set = Legacy_Operator_Set(spg);
        if (!set.empty() && !Legacy_Is_Group_Set(set)) {
            Legacy_Reset_SpaceGroup(spg);
            for (int i = 1; i <= 3; ++i) spg.asym_unit(i, 2) = 1.0f;
            Legacy_Set_Symmetry_Error(" The operators of the symbol " + description +
                                      " are no group (a product of two is missing)");
            return;
        }
        // Nor do they name a group when their products make translations
        // the symbol's lattice lacks: the closing then keeps them, and the
        // set is a group of another lattice ("P -4 2a" closed into the 16
        // operators of C -4 2 b, "C 3a" into 12 of no table group).
        if (!set.empty() && !Legacy_Set_Of_Lattice(set, spg.num_lat)) {
            Legacy_Reset_SpaceGroup(spg);
            for (int i = 1; i <= 3; ++i) spg.asym_unit(i, 2) = 1.0f;
            Legacy_Set_Symmetry_Error(No_Group_Of_Lattice(description));
            return;
        }
    }
    // A Hall symbol the table does not hold can be another spelling of a
    // tabulated setting ("-C 2ac 2" for "-C 2bc 2"): the group is that
    // setting when its operators are the setting's.
    if (option == "HAL" && e == 0) {
        const std::vector<int> same =
            Legacy_Settings_Of_Operators(Legacy_Operator_Set(spg), spg.spg_lat.Length() > 0 ? spg.spg_lat(1) : ' ');
        if (!same.empty()) {
            e = same.front();
            Table_Data(spg, e);
        }
    }
    if (e == 0) Legacy_Laue_And_Point_Group(spg, spg.laue, spg.pg);
    if (spg.centred == 0) {
        std::string c(spg.centre.Trimmed());
        c += "  Gen(-1):";
        if (n + 1 <= spg.multip) c += std::string(spg.symb_op(n + 1).Trimmed());
        spg.centre = c;
    }
    if (option == "GEN") Legacy_Hall_From_Operators(spg);
    // A success leaves no error text behind (the special positions read
    // singular matrices, whose failures stood in the message); with operators
    // given twice the flag stays false and the message says which.
    auto warn = [&]() {
        if (!legacy_symm_error) Legacy_Clear_Symmetry_Error();
        if (merged.empty()) return;
        std::string w = " Warning! Operators equal modulo lattice translations to one given before, kept once:";
        for (const std::string& t : merged) w += " " + t;
        Legacy_Clear_Symmetry_Error();
        legacy_symm_error_mess = w;
    };
    if (spg.spg_symb.Blank()) return warn();
    Fill_Wyckoff(spg);
    std::string s(spg.spg_symb.View());
    const std::size_t colon = s.find(':');
    const std::size_t stop = colon == std::string::npos ? s.size() : colon;
    for (std::size_t i = 1; i < stop; ++i)
        if (s[i] >= 'A' && s[i] <= 'Z') s[i] = static_cast<char>(s[i] - 'A' + 'a');
    spg.spg_symb = s;
    warn();
}

}  // namespace vtlo_legacy
