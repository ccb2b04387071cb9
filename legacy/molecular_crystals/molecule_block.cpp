// The molecule block of a job file held in memory ("MOLE" / "MOLEX").
//
// Every line looked at is left-adjusted and cut or padded to 150 characters;
// keywords are matched upper-cased; after the header, lines beginning with
// "!" are passed over and on every line read a comment starts at its first
// "!". Words are split by Legacy_Get_Words into ten places of 20 characters;
// numbers are read by GETNUM into a store with room for every number a
// 150-character line can hold, so that every count is judged as read.
#include <algorithm>
#include <array>
#include <string>

#include "molecule_internal.h"
#include "vtlo_listread.h"
#include "vtlo_molecular_crystals.h"
#include "vtlo_text_utilities.h"

namespace vtlo_legacy {

namespace {

using molecule_detail::Set_Error;

constexpr std::size_t Line_Width = 150;
constexpr int32_t Word_Places = 10;
constexpr std::size_t Word_Length = 20;
constexpr int Number_Places = 75;  // a 150-character line holds at most 75 numbers

constexpr std::string_view Not_Found = "Not found Molecule";
constexpr std::string_view Bad_Header =
    "Instruction: MOLE[X] N_Atoms Molecule_Name Coordinates_Type, not found! ";
constexpr std::string_view Bad_Count = "Error reading the number of atoms in a molecule: ";
constexpr std::string_view Bad_Kind = "Coordinates Type for Molecule Unknown! ";
constexpr std::string_view Lines_Out = "Error reading Molecule information! ";
constexpr std::string_view Bad_Placement = "Error reading the position and angles of the molecule: ";
constexpr std::string_view Marker_Alone = "Error reading Molecule information (II)! ";
constexpr std::string_view Bad_Atom = "Error reading the atoms in the molecule: ";
constexpr std::string_view Bad_Zmatrix = "The Z-matrix connectivity is wrong: ";
constexpr std::string_view Bad_Codes = "Error reading the refinement codes of atoms in the molecule: ";

// The working copy of a line: left-adjusted, then cut or padded to 150.
std::string Working_Line(std::string_view raw) {
    const std::size_t p = raw.find_first_not_of(' ');
    std::string s = p == std::string_view::npos ? std::string() : std::string(raw.substr(p));
    s.resize(Line_Width, ' ');
    return s;
}

// Blanks from the first "!" on.
void Cut_Comment(std::string& line) {
    const std::size_t p = line.find('!');
    if (p != std::string::npos) std::fill(line.begin() + static_cast<std::ptrdiff_t>(p), line.end(), ' ');
}

std::string_view Trimmed(std::string_view s) { return vtlo::Trim_Right(s); }

std::string Left_Adjusted(std::string_view s) {
    const std::size_t p = s.find_first_not_of(' ');
    return p == std::string_view::npos ? std::string() : std::string(s.substr(p));
}

struct Numbers {
    std::array<float, Number_Places> real{};
    std::array<int32_t, Number_Places> integer{};
    int32_t count = 0;
    // Reads the numbers at the start of text.
    void Read(std::string_view text) {
        GETNUM(text, vtlo::Vec_View<float>(real), vtlo::Vec_View<int32_t>(integer), count);
    }
    float R(int j) const { return real[static_cast<std::size_t>(j - 1)]; }
    int32_t I(int j) const { return integer[static_cast<std::size_t>(j - 1)]; }
};

class Block_Reader {
public:
    Block_Reader(const vtlo::Fixed_String_Array& lines, int32_t& current, int32_t last, MOLECULE_TYPE& m)
        : lines_(lines), current_(current), last_(last), m_(m) {}

    void Run();

private:
    // The next data line into line_ (comment lines passed over, the comment
    // cut); false when the last line is passed.
    bool Next_Line() {
        for (;;) {
            if (current_ > last_) return false;
            ++current_;
            if (current_ > last_) return false;
            line_ = Working_Line(lines_(static_cast<std::size_t>(current_)).View());
            if (line_[0] != '!') break;
        }
        Cut_Comment(line_);
        return true;
    }
    void Fail_Named(std::string_view message) { Set_Error(std::string(message) + std::string(m_.name.Trimmed())); }
    bool Placement();
    bool Tensor(std::string_view value_msg, std::string_view code_msg, int32_t count, float* values,
                float* codes, bool by_rows);
    bool Atom(int32_t i);

    const vtlo::Fixed_String_Array& lines_;
    int32_t& current_;
    const int32_t last_;
    MOLECULE_TYPE& m_;
    std::string line_;
    vtlo::Fixed_String_Array words_{static_cast<std::size_t>(Word_Places), Word_Length};
    int32_t nwords_ = 0;
    Numbers num_;
};

bool Block_Reader::Placement() {
    if (!Next_Line()) {
        Set_Error(Lines_Out);
        return false;
    }
    Legacy_Get_Words(line_, words_, nwords_);
    if (nwords_ != 8) {
        Fail_Named(Bad_Placement);
        return false;
    }
    for (int part = 0; part < 2; ++part) {
        std::string joined;
        for (int k = 1; k <= 3; ++k) {
            if (k > 1) joined += "   ";
            joined += words_(static_cast<std::size_t>(3 * part + k)).Trimmed();
        }
        num_.Read(joined);
        if (num_.count != 3) {
            Fail_Named(Bad_Placement);
            return false;
        }
        std::array<float, 3>& target = part == 0 ? m_.centre : m_.angles;
        for (int k = 1; k <= 3; ++k) target[static_cast<std::size_t>(k - 1)] = num_.R(k);
    }
    m_.angle_kind = Legacy_Upper_Case(Left_Adjusted(words_(7).View()));
    m_.tls_kind = Legacy_Upper_Case(Left_Adjusted(words_(8).View()));
    if (!Next_Line()) {
        Set_Error(Lines_Out);
        return false;
    }
    num_.Read(line_);
    if (num_.count != 6) {
        Fail_Named(Bad_Placement);
        return false;
    }
    for (int k = 1; k <= 3; ++k) {
        m_.m_centre[static_cast<std::size_t>(k - 1)] = num_.R(k);
        m_.m_angles[static_cast<std::size_t>(k - 1)] = num_.R(k + 3);
    }
    m_.in_crystal = true;
    if (!(m_.angle_kind == "E")) m_.angle_kind = "P";
    Legacy_Euler_Matrix(m_.angle_kind.View(), m_.angles[0], m_.angles[1], m_.angles[2], m_.euler_matrix);
    m_.euler_set = true;
    return true;
}

// A value line and a code line of count numbers each. For the S tensor
// (by_rows) the numbers come row by row and the stores are column-major.
bool Block_Reader::Tensor(std::string_view value_msg, std::string_view code_msg, int32_t count, float* values,
                          float* codes, bool by_rows) {
    for (int pass = 0; pass < 2; ++pass) {
        if (!Next_Line()) {
            Set_Error(Lines_Out);
            return false;
        }
        num_.Read(line_);
        if (num_.count != count) {
            Fail_Named(pass == 0 ? value_msg : code_msg);
            return false;
        }
        float* store = pass == 0 ? values : codes;
        for (int j = 1; j <= count; ++j) {
            int place = j - 1;
            if (by_rows) place = ((j - 1) % 3) * 3 + (j - 1) / 3;  // row r, column c -> (c - 1) * 3 + r - 1
            store[place] = num_.R(j);
        }
    }
    return true;
}

bool Block_Reader::Atom(int32_t i) {
    if (!Next_Line()) {
        Set_Error(Lines_Out);
        return false;
    }
    vtlo::Fixed_String rest(Line_Width, line_);
    vtlo::Fixed_String label(20);
    vtlo::Fixed_String species(4);
    Legacy_Cut_Word(rest, nullptr, &label);
    Legacy_Cut_Word(rest, nullptr, &species);
    m_.lab(i) = label.View();
    m_.species(i) = species.View();

    std::string text = rest.Str();
    Legacy_Get_Words(text, words_, nwords_);
    bool marked = false;
    if (nwords_ >= 1 && nwords_ <= Word_Places) {
        const std::string last_word = Legacy_Upper_Case(Left_Adjusted(words_(static_cast<std::size_t>(nwords_)).View()));
        marked = last_word.compare(0, 4, "VARY") == 0 && last_word.size() >= 4;
    }
    if (marked) {
        const std::string_view trimmed = Trimmed(text);
        const std::size_t blank = trimmed.rfind(' ');
        if (blank == std::string_view::npos) {
            Set_Error(Marker_Alone);
            return false;
        }
        text = std::string(trimmed.substr(0, blank + 1));
    }
    num_.Read(text);
    const int32_t k = num_.count;
    if (k > 8) {
        Fail_Named(Bad_Atom);
        return false;
    }
    for (int r = 1; r <= 3; ++r) m_.coord(r, i) = k >= r ? num_.R(r) : 0.0f;
    for (int r = 1; r <= 3; ++r) m_.conn_refs(r, i) = k >= r + 3 ? num_.I(r + 3) : 0;
    m_.biso(i) = k >= 7 ? num_.R(7) : 0.5f;
    m_.occ(i) = k >= 8 ? num_.R(8) : 1.0f;

    const bool zmatrix = m_.coord_kind == "Z";
    if (zmatrix && i == 2 && m_.conn_refs(1, i) == 0 && m_.conn_refs(2, i) == 0 && m_.conn_refs(3, i) == 0)
        m_.conn_refs(1, i) = 1;
    const int32_t c1 = m_.conn_refs(1, i), c2 = m_.conn_refs(2, i), c3 = m_.conn_refs(3, i);
    const bool invalid = c1 >= i || c2 >= i || c3 >= i || (i == 3 && (c1 == 0 || c2 == 0)) ||
                         (i >= 4 && (c1 == 0 || c2 == 0 || c3 == 0));
    if (invalid) {
        if (zmatrix) {
            Set_Error(std::string(Bad_Zmatrix) + std::string(Trimmed(text)));
            return false;
        }
        m_.conn_set = false;
    }
    for (int r = 1; r <= 3; ++r) m_.m_coord(r, i) = 0.0f;
    m_.m_biso(i) = 0.0f;
    m_.m_occ(i) = 0.0f;
    if (marked) {
        if (!Next_Line()) {
            Fail_Named(Bad_Codes);
            return false;
        }
        num_.Read(line_);
        if (num_.count != 3 && num_.count != 5) {
            Fail_Named(Bad_Codes);
            return false;
        }
        for (int r = 1; r <= 3; ++r) m_.m_coord(r, i) = num_.R(r);
        if (num_.count == 5) {
            m_.m_biso(i) = num_.R(4);
            m_.m_occ(i) = num_.R(5);
        }
    }
    return true;
}

void Block_Reader::Run() {
    // Header search.
    for (; current_ <= last_; ++current_) {
        line_ = Working_Line(lines_(static_cast<std::size_t>(current_)).View());
        if (Legacy_Upper_Case(std::string_view(line_).substr(0, 4)) == "MOLE") break;
    }
    if (current_ > last_) {
        Set_Error(Not_Found);
        return;
    }
    const bool extended = Legacy_Upper_Case(std::string_view(line_).substr(0, 5)) == "MOLEX";
    Cut_Comment(line_);
    Legacy_Get_Words(line_, words_, nwords_);
    if (nwords_ != 4) {
        Set_Error(Bad_Header);
        return;
    }
    int32_t natoms = 0;
    if (!vtlo::List_Read(words_(2).Trimmed(), natoms).ok() || natoms < 1) {
        Set_Error(std::string(Bad_Count) + std::string(Trimmed(line_)));
        return;
    }
    // Each atom takes at least one line: a count beyond the lines left cannot
    // be met, and the record is sized for no more atoms than can be read.
    const int32_t lines_left = last_ - current_;
    Legacy_Reset_Molecule(m_, std::min(natoms, lines_left));
    m_.name = words_(3).View();
    const char kind = Legacy_Upper_Case(words_(4).View().substr(0, 1))[0];
    if (kind != 'C' && kind != 'F' && kind != 'S' && kind != 'Z') {
        Set_Error(Bad_Kind);
        return;
    }
    m_.coord_kind = std::string_view(&kind, 1);
    if (extended) {
        if (!Placement()) return;
        if (m_.tls_kind(1) == 'T' &&
            !Tensor("Error reading the tensor T of the molecule: ",
                    "Error reading the codes of tensor T of the molecule: ", 6, m_.tls_t.data(), m_.m_tls_t.data(),
                    false))
            return;
        if (m_.tls_kind(2) == 'L' &&
            !Tensor("Error reading the tensor L of the molecule: ",
                    "Error reading the codes of the tensor L of the molecule: ", 6, m_.tls_l.data(),
                    m_.m_tls_l.data(), false))
            return;
        if (m_.tls_kind(3) == 'S' &&
            !Tensor("Error reading the tensor S of the molecule: ",
                    "Error reading the code of tensor S of the molecule: ", 9, m_.tls_s.data(), m_.m_tls_s.data(),
                    true))
            return;
    }
    m_.conn_set = true;
    for (int32_t i = 1; i <= natoms; ++i)
        if (!Atom(i)) return;
}

}  // namespace

void Legacy_Read_Molecule(const vtlo::Fixed_String_Array& lines, int32_t& current, const int32_t& last,
                          MOLECULE_TYPE& molecule) {
    Legacy_Reset_Molecule(molecule);
    Legacy_Clear_Molecule_Errors();
    if (current < 1) current = 1;
    const int32_t size = static_cast<int32_t>(std::min<std::size_t>(lines.Size(), INT32_MAX - 1));
    Block_Reader(lines, current, std::min(last, size), molecule).Run();
}

}  // namespace vtlo_legacy
