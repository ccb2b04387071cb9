// The space group of a phase from its generator line.
#include "programs/ombrix/ombrix_group.h"

#include "foundation/vtlo_globals.h"
#include "foundation/vtlo_strings.h"
#include "programs/ombrix/ombrix_phases.h"
#include "runtime/vtlo_text.h"

namespace vtlo {

OMBRIX_GROUP_CALL parse_generator_line(std::string_view line) {
    OMBRIX_GROUP_CALL call;
    // the values after the keyword and its separator ("generator HALL -P
    // 2ybc", "generator: HALL -P 2ybc")
    const Keyword_Line kl = Split_Keyword_Line(line);
    const std::string rest(Lower_Case(kl.keyword) == "generator" ? Trim_Both(kl.values) : std::string_view());
    if (rest.empty()) {
        call.error = "get_group: error parsing generator.";
        return call;
    }
    std::size_t blank = rest.find(' ');
    const std::string kind = Upper_Case(rest.substr(0, blank));
    std::string gen(blank == std::string::npos ? std::string_view() : Trim_Left(std::string_view(rest).substr(blank + 1)));

    // Database labels and magnetic symbols are case-sensitive (P_c and P_C
    // are different groups): those kinds keep the text as written; the
    // others reach the library in lower case.
    const bool keep_case =
        kind == "SHUB" || kind == "SSG" || kind == "SUPER" || kind == "SSPG" || kind == "UNI" || kind == "MHALL";
    std::optional<std::string> setting;
    std::size_t sep = gen.find("::");
    if (sep != std::string::npos) {
        std::string s(Trim_Both(std::string_view(gen).substr(sep + 2)));
        if (s.size() > 180) s.resize(180);
        setting = Lower_Case(s);
        gen.resize(sep);
    }
    if (!keep_case) gen = Lower_Case(gen);
    // A kind word with no group text after it (blanks and tabs only) names
    // no group: said so, not with the message of the routine it would reach.
    if (Trim_Left(Trim_Right(gen, " \t"), " \t").empty()) {
        call.error = "get_group: the generator line gives no group";
        return call;
    }

    const bool library_kind =
        kind == "HALL" || kind == "MHALL" || kind == "SPGR" || kind == "SPACEG" || kind == "GEN" || kind == "UNI";
    // Only the database kinds take a setting: dropped, it left the group in
    // another setting than the line names without a word.
    if (library_kind && setting && !setting->empty()) {
        call.error = "get_group: error parsing generator. A setting after \"::\" is taken for the kinds SHUB, SSG, "
                     "SUPER and SSPG only";
        return call;
    }
    if (kind == "HALL" || kind == "MHALL" || kind == "SPGR" || kind == "SPACEG" || kind == "GEN") {
        call.text = gen;
    } else if (kind == "UNI") {
        // The form that selects a UNI symbol of the magnetic table.
        call.text = std::string(Trim_Right(gen)) + " UNI";
    } else if (kind == "SHUB") {
        call.dbase = true;
        call.mode = "shubn";
        call.text = gen;
        call.setting = setting;
    } else if (kind == "SSG" || kind == "SUPER" || kind == "SSPG") {
        call.dbase = true;
        call.mode = "super";
        call.text = gen;
        call.setting = setting;
    } else {
        call.error = "get_group: error parsing generator. Keyword " + kind + " unknown";
        return call;
    }
    call.ok = true;
    return call;
}

void get_group(int32_t line_index, std::unique_ptr<SPG_TYPE>& spg) {
    spg.reset();
    OMBRIX_GROUP_CALL call = parse_generator_line(Ombrix_Crystal_File.line(line_index));
    if (!call.ok) {
        Ombrix_Program_Error.set(call.error);
        return;
    }
    Clear_Error();
    Ombrix_Set_Group(call, spg);
    if (Lib_Error.ierr != 0 || !spg) {
        Ombrix_Program_Error.set("get_group: " + std::string(Trim_Right(Lib_Error.msg)));
        spg.reset();
    }
}

}  // namespace vtlo
