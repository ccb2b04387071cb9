// Fortran-style formatter (first step: interface only; the writer follows).
#include "vtlo_format.h"

namespace vtlo {

// Returns placeholder texts: the numeric and logical forms give w asterisks whatever the value, so
// a width of 5 gives "*****", and an empty text when w is zero or negative. Fmt_A returns its text
// for a negative w and w blanks otherwise. Fmt_List returns an empty text and reports failure
// through status when one is given.
std::string Fmt_List(std::string_view, const Fmt_Arg*, std::size_t, Fmt_Status* status) {
    if (status) *status = Fmt_Status{false, "Fmt: not implemented yet"};
    return {};
}

std::string Fmt_I(int64_t, int w, int) { return std::string(w > 0 ? w : 0, '*'); }
std::string Fmt_F(double, int w, int) { return std::string(w > 0 ? w : 0, '*'); }
std::string Fmt_E(double, int w, int, int) { return std::string(w > 0 ? w : 0, '*'); }
std::string Fmt_ES(double, int w, int, int) { return std::string(w > 0 ? w : 0, '*'); }
std::string Fmt_EN(double, int w, int, int) { return std::string(w > 0 ? w : 0, '*'); }
std::string Fmt_G(double, int w, int, int) { return std::string(w > 0 ? w : 0, '*'); }
std::string Fmt_A(std::string_view s, int w) { return w < 0 ? std::string(s) : std::string(w, ' '); }
std::string Fmt_L(bool, int w) { return std::string(w > 0 ? w : 0, '*'); }
std::string Fmt_F_Lossless(double, int w, int) { return std::string(w > 0 ? w : 0, '*'); }

}  // namespace vtlo
