// ATOM lines of job files and the anisotropic lines that follow them.
#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "legacy/foundation/vtlo_text_utilities.h"
#include "legacy/io_formats/io_formats_internal.h"
#include "legacy/io_formats/vtlo_io_formats.h"
#include "runtime/vtlo_text.h"

namespace vtlo_legacy {

using io_formats_detail::Set_Format_Error;
using io_formats_detail::Std_Numbers;

namespace {

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
bool Digit(char c) { return c >= '0' && c <= '9'; }
// One character as one decimal digit: a blank is 0, so is any other non-digit.
int Digit_Value(char c) { return Digit(c) ? c - '0' : 0; }

// The first four characters in upper case (blank-padded).
std::string Head4(std::string_view text) {
    std::string h(text.substr(0, std::min<std::size_t>(4, text.size())));
    h.resize(4, ' ');
    for (char& c : h) c = Upper(c);
    return h;
}

// The values after the keyword of a one-line text "key rest": count and the
// numbers with their s.u., room for every number of the text.
Std_Numbers Key_Numbers(std::string_view key, std::string_view rest) {
    const std::string text = std::string(key) + " " + std::string(vtlo::Trim_Right(rest));
    vtlo::Fixed_String_Array one(1, text.size());
    one(1) = text;
    Std_Numbers num(text.size());
    int32_t first = 1;
    Legacy_Get_Num_Std_Array(one, first, 1, key, num.values, num.sigmas, num.count);
    return num;
}

// The charge that a species such as Fe3+, O2- or Cl-1 carries (one digit).
float Species_Charge(const std::string& s) {
    std::size_t pos = s.find('+');
    float sign = 1.0f;
    if (pos == std::string::npos) {
        pos = s.find('-');
        sign = -1.0f;
    }
    if (pos == std::string::npos) return 0.0f;
    switch (pos + 1) {
        case 2:
        case 4: return sign * static_cast<float>(Digit_Value(s[2]));
        case 3: return sign * static_cast<float>(Digit(s[1]) ? Digit_Value(s[1]) : Digit_Value(s[3]));
        default: return 0.0f;
    }
}

// A line that the atom scan passes over: blank, or a comment of the job
// file ("!" or "#" its first character after its blanks).
bool Passed_Over(std::string_view line) {
    return vtlo::Trim_Left(line).empty() || vtlo::Is_Comment_Line(line);
}

// The kind of an anisotropic line by its keyword (left-adjusted, any case):
// "u_ij", "b_ij" or "beta"; none for any other line.
const char* Aniso_Key(std::string_view line) {
    const std::string head = Head4(vtlo::Trim_Left(line));
    return head == "U_IJ" ? "u_ij" : head == "B_IJ" ? "b_ij" : head == "BETA" ? "beta" : nullptr;
}

// list holds at least n atoms, those it held kept.
void Room_For(ATOM_LIST_TYPE& list, int32_t n) {
    if (list.atoms.Allocated() && list.atoms.Size() >= n) return;
    std::vector<ATOM_TYPE> kept;
    if (list.atoms.Allocated()) kept.assign(list.atoms.Items().begin(), list.atoms.Items().end());
    list.atoms.Allocate(std::max<int32_t>(n, 2 * static_cast<int32_t>(kept.size())));
    for (std::size_t i = 0; i < kept.size(); ++i) list.atoms(static_cast<int32_t>(i + 1)) = kept[i];
}

}  // namespace

void Read_VTL_Atom_Line(std::string_view line_in, ATOM_TYPE& atom) {
    Clear_Format_Error();
    Legacy_Init_Atom(atom);
    std::string line(line_in);
    if (const std::size_t h = line.find('#'); h != std::string::npos) {
        atom.info = std::string_view(line).substr(h + 1);
        line.erase(h);
    }
    std::string moment_text;
    if (const std::size_t m = line.find("Moment:"); m != std::string::npos) {
        moment_text = line.substr(m + 7);
        line.erase(m);
    }
    const bool magnetic = !vtlo::Trim_Right(moment_text).empty();

    vtlo::Fixed_String text(std::max<std::size_t>(line.size(), 1), line);
    vtlo::Fixed_String word(text.Length());
    Legacy_Cut_Word(text, nullptr, &word);
    if (Head4(word.View()) != "ATOM") {
        Set_Format_Error(" Error reading the ATOM keyword");
        return;
    }
    Legacy_Cut_Word(text, nullptr, &word);
    atom.label = word.View().substr(0, std::min<std::size_t>(5, word.Length()));
    Legacy_Cut_Word(text, nullptr, &word);
    std::string s(word.View().substr(0, std::min<std::size_t>(5, word.Length())));
    s.resize(5, ' ');

    const std::string label = atom.label.Str();
    if (magnetic) {
        if (Upper(s[0]) != 'M' && Upper(s[0]) != 'J') {
            Set_Format_Error(" Error reading the magnetic form factor of ATOM: " + std::string(atom.label.Trimmed()));
            return;
        }
        atom.chem_symb = std::string{Upper(s[1]), Lower(s[2])};
    } else if (std::string_view("0123456789+-").find(s[1]) != std::string_view::npos) {
        atom.chem_symb = std::string{Upper(s[0]), ' '};
    } else {
        atom.chem_symb = std::string{Upper(s[0]), Lower(s[1])};
    }
    atom.sfac_symb = s.substr(0, 4);

    const Std_Numbers num = Key_Numbers("atm", text.Trimmed());
    if (num.count < 1) {
        Set_Format_Error("Error reading parameters of atom:" + label);
        return;
    }
    if (num.count < 3) {
        Set_Format_Error("Error reading Coordinates of atom:" + label);
        return;
    }
    for (std::size_t k = 0; k < 3; ++k) {
        atom.x[k] = num.values[k];
        atom.x_std[k] = num.sigmas[k];
    }
    if (num.count >= 4) {
        atom.biso = num.values[3];
        atom.biso_std = num.sigmas[3];
    }
    if (num.count >= 5) {
        atom.occ = num.values[4];
        atom.occ_std = num.sigmas[4];
    }
    if (num.count >= 6) atom.moment = num.values[5];
    if (num.count >= 7) atom.charge = num.values[6];
    if (std::fabs(atom.charge) < 1.0e-5f) atom.charge = Species_Charge(s);

    if (!magnetic) return;
    const Std_Numbers mom = Key_Numbers("mom", moment_text);
    if (mom.count < 3) {
        Set_Format_Error("Error reading magnetic moment components of atom:" + label);
        return;
    }
    for (std::size_t k = 0; k < 3; ++k) {
        atom.m_xyz[k] = mom.values[k];
        atom.m_xyz_std[k] = mom.sigmas[k];
    }
    if (atom.moment < 0.001f)
        atom.moment = std::max({std::fabs(atom.m_xyz[0]), std::fabs(atom.m_xyz[1]), std::fabs(atom.m_xyz[2])});
}

void Read_VTL_Aniso_Line(std::string_view line, ATOM_TYPE& atom, std::string_view key) {
    Clear_Format_Error();
    atom.u_type = key;
    vtlo::Fixed_String text(std::max<std::size_t>(line.size(), 1), line);
    Legacy_Cut_Word(text);
    const Std_Numbers num = Key_Numbers("uval", text.Trimmed());
    if (num.count != 6) {
        Set_Format_Error("  Error reading the anisotropic thermal parameters of atom:" + atom.label.Str());
        return;
    }
    for (std::size_t k = 0; k < 6; ++k) {
        atom.u[k] = num.values[k];
        atom.u_std[k] = num.sigmas[k];
    }
    atom.th_type = "aniso";
}

void Read_VTL_Atoms(const vtlo::Fixed_String_Array& lines, int32_t first_line, int32_t last_line,
                    ATOM_LIST_TYPE& atom_list) {
    const int32_t size = static_cast<int32_t>(lines.Size());
    const int32_t to = std::min(last_line, size);
    auto line_at = [&](int32_t i) { return lines(static_cast<std::size_t>(i)).View(); };
    int32_t count = 0;
    ATOM_TYPE scratch;
    for (int32_t i = std::max(first_line, 1); i <= to; ++i) {
        const std::string_view line = line_at(i);
        if (Head4(line) != "ATOM") {
            // an anisotropic line belongs to the ATOM line before it, comments
            // and blank lines between them passed over; one after any other
            // line is refused, and the read ends there
            if (!Aniso_Key(line)) continue;
            int32_t k = i - 1;
            while (k >= 1 && Passed_Over(line_at(k))) --k;
            if (k >= 1 && Head4(vtlo::Trim_Left(line_at(k))) == "ATOM") continue;
            Set_Format_Error(" Error reading an anisotropic line that follows no ATOM line: " +
                             std::string(vtlo::Trim_Both(line)));
            atom_list.num_atoms = count;
            return;
        }
        Read_VTL_Atom_Line(line, scratch);
        if (io_formats_error) continue;
        // the next line of the file that is no comment, also past the range's end
        int32_t j = i + 1;
        while (j <= size && Passed_Over(line_at(j))) ++j;
        if (const char* key = j <= size ? Aniso_Key(line_at(j)) : nullptr) {
            Read_VTL_Aniso_Line(line_at(j), scratch, key);
            if (io_formats_error) continue;
        }
        ++count;
        Room_For(atom_list, count);
        atom_list.atoms(count) = scratch;
    }
    atom_list.num_atoms = count;
}

}  // namespace vtlo_legacy
