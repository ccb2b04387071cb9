// Texts of values that a reader of the suite takes back.
#include "runtime/vtlo_readback.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "runtime/vtlo_format.h"
#include "runtime/vtlo_listread.h"

namespace vtlo {

namespace {

// Fw.d, or Iw when d < 0, in the formatter's lossless form.
std::string Lossless(double v, int w, int d) {
    return d < 0 ? Fmt("(I" + std::to_string(w) + ")", Fmt_Lossless(v)) : Fmt_F_Lossless(v, w, d);
}

// The value a number's text shows.
double Shown(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

// v in at most w columns in the exponent form with the most digits that fit:
// ESw.d, else a mantissa of digits and an exponent ("5E-2"); "" when none fits.
std::string Exponent_Form(double v, int w) {
    for (int d = w; d >= 0; --d) {
        std::string e = Fmt_ES(v, w, d);
        if (e.find('*') == std::string::npos) return e;
    }
    for (int p = w; p >= 1; --p) {
        // the p significant digits and the exponent of ES(p - 1)
        const std::string e = Fmt_ES(v, p + 8, p - 1);
        const std::size_t at = e.find('E');
        if (at == std::string::npos) continue;
        std::string digits;
        for (std::size_t i = 0; i < at; ++i)
            if (e[i] >= '0' && e[i] <= '9') digits += e[i];
        std::string t = std::string(std::signbit(v) ? "-" : "") + digits + "E" +
                        std::to_string(std::atoi(e.c_str() + at + 1) - (p - 1));
        if (static_cast<int>(t.size()) <= w) return std::string(static_cast<std::size_t>(w) - t.size(), ' ') + t;
    }
    return std::string();
}

}  // namespace

bool Reads_Back_Real(std::string_view text, double v) {
    float back = 0.0f;
    return List_Read(text, back).ok() && back == static_cast<float>(v);
}

std::string Set_Apart(std::string text) {
    if (!text.empty() && text[0] != ' ') text.insert(text.begin(), ' ');
    return text;
}

std::string Fmt_Apart(double v, int w, int d) {
    std::string s = Fmt_F_Lossless(v, w, d);
    if (w > 1 && !s.empty() && s[0] != ' ') s = " " + Fmt_F_Lossless(v, w - 1, d);
    return s;
}

std::string Readback_Name(std::string_view name) {
    std::string back;
    if (!name.empty() && name.find_first_of(" \t,") == std::string_view::npos && List_Read(name, back).ok() &&
        back == name)
        return std::string(name);
    std::string quoted = "\"";
    for (char c : name) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

std::string Fmt_Readback(double v, int w, int d) {
    const std::string text = Lossless(v, w, d);
    if (!std::isfinite(v) || Reads_Back_Real(text, v)) return text;
    for (int wide = w + 1; wide <= w + 24; ++wide) {
        std::string t = Lossless(v, wide, d);
        if (Reads_Back_Real(t, v)) return t;
    }
    return text;
}

std::string Fmt_Step(double step, int w, int d) {
    const float want = static_cast<float>(step);
    return Fmt_Step(step, w, d, [want](float back) { return back == want; });
}

std::string Fmt_Step(double step, int w, int d, const std::function<bool(float)>& accept) {
    auto accepted = [&accept](const std::string& text) {
        float back = 0.0f;
        return List_Read(text, back).ok() && accept(back);
    };
    std::string best = Fmt_F_Lossless(step, w, d);
    if (!std::isfinite(step) || accepted(best)) return best;
    for (int more = d + 1; more < w; ++more) {
        std::string t = Fmt_F(step, w, more);
        if (t.find('*') != std::string::npos) break;
        if (accepted(t)) return t;
        best = std::move(t);
    }
    return best;
}

std::string Fmt_Echo(double v, int w, int d) {
    if (!std::isfinite(v) || w < 2) return Fmt_F_Lossless(v, w, d);
    const std::string f = Fmt_F(v, w, d);
    // too wide for the field: whole, after a blank, as a listing writes it
    if (f.find('*') != std::string::npos) return " " + Fmt_F_Too_Wide(v, d);
    if (v == 0.0 || Reads_Back_Real(f, v)) return f;
    const double off = std::fabs(Shown(f) - v);
    if (off <= 0.005 * std::fabs(v)) return f;
    const std::string e = Exponent_Form(v, w - 1);
    if (e.empty() || !(std::fabs(Shown(e) - v) < off)) return f;
    return " " + e;
}

std::string Fmt_Not_Zero(double v, int w, std::string text) {
    if (!std::isfinite(v) || v == 0.0 || w < 2 || Shown(text) != 0.0) return text;
    const std::string e = Exponent_Form(v, w - 1);
    return e.empty() ? text : " " + e;
}

std::string Fmt_Echo_I(int64_t v, int w) {
    const std::string t = Fmt_I(v, w);
    return t.find('*') == std::string::npos ? t : Fmt_I(v, 0);
}

}  // namespace vtlo
