// Texts of values that a reader of the suite takes back.
#include "runtime/vtlo_readback.h"

#include <cmath>
#include <string>

#include "runtime/vtlo_format.h"
#include "runtime/vtlo_listread.h"

namespace vtlo {

namespace {

// Fw.d, or Iw when d < 0, in the formatter's lossless form.
std::string Lossless(double v, int w, int d) {
    return d < 0 ? Fmt("(I" + std::to_string(w) + ")", Fmt_Lossless(v)) : Fmt_F_Lossless(v, w, d);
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

}  // namespace vtlo
