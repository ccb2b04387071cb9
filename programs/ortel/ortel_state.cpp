// Ortel: the job state every module of the program shares (contract in
// ortel_state.h).
#include "programs/ortel/ortel_state.h"

#include <cerrno>
#include <cstdio>

#include "foundation/vtlo_maths.h"
#include "runtime/vtlo_format.h"
#include "runtime/vtlo_platform.h"
#include "runtime/vtlo_result_file.h"

namespace vtlo {

namespace {

// Writes text and a newline; a failed write to a file stops the run.
void Put_On(Ortel_Channels& c, std::ostream* out, const std::string& text, const std::string& name, bool is_file) {
    if (!out) return;
    errno = 0;
    *out << text << '\n';
    if (is_file && !*out) {
        Ortel_Write_Failed(c, name, errno, name == c.ubfrom_name && c.ubfrom_file ? c.ubfrom_file->reason() : "");
        throw Ortel_Stop{1};
    }
}

}  // namespace

void Ortel_Write_Failed(Ortel_Channels& c, const std::string& name, int error, const std::string& reason) {
    if (c.write_failure_said) return;
    c.write_failure_said = true;
    const std::string why = reason.empty() ? Write_Failure_Reason(name, error) : reason;
    std::printf("%s\n", (" !!! Error writing " + name + Result_Not_Written(why) + " !!!").c_str());
    std::fflush(stdout);
}

void Ortel_Put(Ortel_Job& s, int32_t unit, const std::string& text) {
    Ortel_Channels& c = s.ch;
    switch (unit) {
        case 1: Put_On(c, c.scratch, text, c.scratch_name, true); break;
        case 4: Put_On(c, c.ubfrom, text, c.ubfrom_name, true); break;
        case 6: Put_On(c, c.screen, text, "standard output", false); break;
        case 7: Put_On(c, c.listing, text, c.listing_name, true); break;
        default: break;
    }
}

void Ortel_Put_Both(Ortel_Job& s, const std::string& text) {
    Ortel_Put(s, s.ch.ListingStream, text);
    Ortel_Put(s, s.ch.EchoStream, text);
}

std::string Current_Date_Time() {
    Date_Time_Value t = Local_Date_Time();
    if (auto fixed = Get_Env("ORTEL_CLOCK")) {
        Date_Time_Value f;
        if (std::sscanf(fixed->c_str(), "%d %d %d %d %d %d", &f.year, &f.month, &f.day, &f.hour, &f.minute,
                        &f.second) == 6)
            t = f;
    }
    return Fmt("(I2.2,'/',I2.2,'/',I4.4,1X,I2.2,':',I2.2,':',I2.2)", t.day, t.month, t.year, t.hour, t.minute,
               t.second);
}

float Ortel_Fold_Degrees(float a) {
    // a value more than one turn out (a multi-turn scan's omega) folds whole:
    // a single turn would leave it beyond what the comparisons take back
    return static_cast<float>(Angle_Fold_180(a));
}

}  // namespace vtlo
