// Tarvo: the lines of an integrated reflection on ".col", ".twn", ".ans" and
// the flag files (contract in tarvo_reflection.h).
#include "programs/tarvo/tarvo_reflection.h"

#include <cmath>
#include <iostream>

#include "programs/tarvo/tarvo_adapter.h"
#include "runtime/vtlo_convert.h"
#include "runtime/vtlo_format.h"

namespace vtlo {

int32_t flag_line_count = 0;

namespace {

// nint of the value in an integer field of width w: asterisks when it is no
// number, the most precise real form of that width when it is too wide.
std::string Int_Field(double v, int w) {
    if (!std::isfinite(v)) return std::string(static_cast<std::size_t>(w), '*');
    int32_t n = 0;
    if (Checked_Nint(v, n)) {
        std::string s = Fmt_I(n, w);
        if (s.find('*') == std::string::npos) return s;
    }
    return Fmt_F_Lossless(v, w, 0);
}

// An index of the integer layout, rounded to the nearest.
std::string Index_Field(float v) {
    int32_t n = 0;
    if (!Checked_Nint(v, n)) return "****";
    return Fmt_I(n, 4);
}

}  // namespace

std::string Flags_Line(const Refl_Flags& flags, int32_t numor) {
    std::string line = " " + Fmt_I(numor, 6);
    for (int p = 1; p <= Refl_Flag_Count; ++p) {
        const int32_t k = Flag_At_Position(p);
        const bool on = flags[std::size_t(k - 1)] == 1;
        line += "   ";
        line += k == Flag_Strong ? (on ? 'S' : 'W') : (on ? '*' : '.');
    }
    return line + "    " + Fmt_I(flag_line_count, 6);
}

std::string Flags_Header() {
    std::string line = "  Numor  F1";
    for (int p = 2; p <= Refl_Flag_Count; ++p) line += Fmt_I(p, 4);
    return line + "    " + Fmt_I(flag_line_count, 6);
}

void Write_Flags_Line(const Refl_Flags& flags, int32_t numor) {
    ++flag_line_count;
    const std::string line = Flags_Line(flags, numor);
    if (Tarvo_File* f = Output_File(".flg")) f->Write_Line(line);
    if (Tarvo_File* a = Output_File(".ans")) {
        a->Write_Line(Flags_Header());
        a->Write_Line(line);
    }
    std::cout << line << '\n';
}

void Write_Lorentz_Intensity(int32_t numor, float h, float k, float l, float intensity, float sigma, float nu,
                             float gamma, float temperature, Tarvo_File* unit, int32_t hkl_format, float omega,
                             float chi, float phi, float step, float divisor, float factor, const Refl_Flags& flags,
                             int32_t normal_beam) {
    const float c = static_cast<float>(step * Tarvo_Sind(gamma) * Tarvo_Cosd(nu) / divisor * factor);
    const float il = intensity * c, sl = sigma * c;
    const float third = normal_beam != 0 ? nu : chi;
    const char type = hkl_format > 0 ? 'R' : 'A';
    const std::string angles = Fmt("(4F8.2)", gamma / 2.0f, omega, third, phi);
    if (unit) {
        if (hkl_format == 1 || hkl_format == 2) {
            const char* idx = hkl_format == 1 ? "(3F6.2)" : "(3F9.4)";
            unit->Write_Line(Fmt_I(numor, 6) + Fmt(idx, h, k, l) + Int_Field(il, 8) + Int_Field(sl, 4) + angles +
                             Fmt_F(temperature, 6, 1) + "     " + type);
        } else if (!std::isnan(il) && !std::isnan(sl)) {
            unit->Write_Line(Fmt_I(numor, 6) + Index_Field(h) + Index_Field(k) + Index_Field(l) +
                             Fmt("(2F10.2)", Fmt_Lossless(il), Fmt_Lossless(sl)) + angles +
                             Fmt_F(temperature, 9, 2) + type);
        } else if (Tarvo_Legacy_Build()) {
            // TarvoLegacy writes the line whatever its values: a value that
            // is no number fills its field with asterisks.
            auto f10 = [](float v) { return std::isfinite(v) ? Fmt("(F10.2)", Fmt_Lossless(v)) : std::string(10, '*'); };
            unit->Write_Line(Fmt_I(numor, 6) + Index_Field(h) + Index_Field(k) + Index_Field(l) + f10(il) + f10(sl) +
                             angles + Fmt_F(temperature, 9, 2) + type);
        }
    }
    if (Tarvo_File* a = Output_File(".ans"))
        a->Write_Line(" Lorentz Corrected Intensity is" + Int_Field(il, 7) + " (" + Int_Field(sl, 4) + ")");
    Write_Flags_Line(flags, numor);
}

}  // namespace vtlo
