// A group from a keyword line: the keyword picks the kind of designation
// (space-group symbols and generators, or a group of the magnetic or
// superspace database), a setting after "::" is applied, and the line is
// echoed on standard output.
#include <iostream>
#include <string>

#include "foundation/vtlo_globals.h"
#include "foundation/vtlo_strings.h"
#include "runtime/vtlo_listread.h"
#include "symmetry/vtlo_gspacegroups.h"

namespace vtlo {

namespace {

bool has(const std::string& s, const char* what) { return s.find(what) != std::string::npos; }

// Characters from 1-based position a to b of s (empty when b < a).
std::string positions(const std::string& s, std::size_t a, std::size_t b) {
    if (b < a || a > s.size()) return std::string();
    return s.substr(a - 1, std::min(b, s.size()) - a + 1);
}

void echo(const std::string& text) { std::cout << " " << text << '\n'; }

}  // namespace

void Set_SpaceGroup_From_Line(std::string_view line, std::unique_ptr<SPG_TYPE>& SpG,
                              std::optional<bool> setting_request) {
    SpG.reset();
    std::string work(line);
    echo("  Strs: " + std::string(Trim_Right(work)));

    // Keyword and argument.
    const std::size_t blank = work.find(' ');
    if (blank != std::string::npos) {
        const std::string key = Upper_Case(work.substr(0, blank));
        const std::string arg(Trim_Left(work.substr(blank)));
        if (key == "SHUB") {
            work = has(arg, "shub") ? arg : std::string(Trim_Right(arg)) + "  shub";
        } else if (key == "SSG" || key == "SUPER" || key == "SSPG") {
            work = has(arg, "sup") ? arg : std::string(Trim_Right(arg)) + "  sup";
        } else if (key == "HALL" || key == "SPGR" || key == "SPACEG" || key == "MHALL" || key == "GEN" ||
                   key == "GENR" || key == "SYMM" || key == "GENLIST" || key == "GENERATORS" || key == "LIST") {
            work = arg;
        }
    }

    // Whether the text begins with an integer.
    int32_t number = 0;
    const List_Result r = List_Read(work, number);
    const bool integer = r.ok() && r.values >= 1;

    // Setting analysis.
    const bool request = setting_request.has_value();
    std::string mode, setting;
    bool given = false, to_standard = false;
    const std::size_t cc = work.find("::");
    if (cc != std::string::npos) {
        const std::size_t c = cc + 1;  // 1-based
        to_standard = has(work, "trn_to");
        const std::size_t s = work.find("sup"), h = work.find("shub");
        if (s != std::string::npos) {
            mode = "SUPER";
            const bool a1 = has(work, "a1"), d = has(work, "d");
            const bool take = integer ? ((a1 || d) && request) : (a1 || (d && request));
            if (take) {
                setting = std::string(Trim_Both(positions(work, c + 2, s)));  // s is the 1-based position before "sup"
                given = true;
            }
        } else if (h != std::string::npos) {
            mode = "SHUBN";
            if (request) {
                setting = std::string(Trim_Both(positions(work, c + 2, h)));
                given = !setting.empty();
            }
        } else if (request) {
            setting = std::string(Trim_Both(positions(work, c + 2, work.size())));
            given = !setting.empty();
        }
        work.resize(cc);
    }

    if (mode == "SHUBN" || mode == "SUPER") {
        Set_SpaceGroup_DBase(work, mode, SpG, std::nullopt,
                             given ? std::optional<std::string_view>(setting) : std::nullopt, std::nullopt,
                             std::nullopt, std::nullopt,
                             given && to_standard ? std::optional<bool>(true) : std::nullopt);
        return;
    }

    echo("  Strs: " + std::string(Trim_Right(work)));
    Set_SpaceGroup(work, SpG);
    if (Lib_Error.ierr != 0) {
        // A failed group keeps its error; no setting is applied to it.
        echo("ERROR: " + std::string(Trim_Right(Lib_Error.msg)));
        return;
    }
    if (given && SpG) {
        if (to_standard) setting = Inverse_Setting_Symbol(setting, SpG->d);
        Transform_SpaceGroup(setting, *SpG);
    }
}

}  // namespace vtlo
