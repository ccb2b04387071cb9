// The molecule block of a job file ("MOLE" / "MOLEX"), from lines held in
// memory or from an open file.
//
// Every line looked at is left-adjusted and cut or padded to 150 characters
// (lines in memory are left-adjusted first, lines of a file cut first);
// keywords are matched upper-cased; after the header, lines beginning with
// "!" are passed over and on every line read a comment starts at its first
// "!". Words are split by Legacy_Get_Words into ten places of 20 characters;
// numbers are read by GETNUM into a store with room for every number a
// 150-character line can hold, so that every count is judged as read.
#include <algorithm>
#include <array>
#include <string>

#include "legacy/foundation/vtlo_text_utilities.h"
#include "legacy/molecular_crystals/molecule_internal.h"
#include "legacy/molecular_crystals/vtlo_molecular_crystals.h"
#include "legacy/runtime/vtlo_units.h"
#include "runtime/vtlo_listread.h"
#include "runtime/vtlo_text.h"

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

constexpr std::string_view Not_Found_File = "Molecule not found in file! ";
constexpr std::string_view Bad_Header_File =
    "Instruction: MOLE[X] N_Atoms Molecule_Name Coordinates_Type, not found in file! ";

// The working copy of a line in memory: left-adjusted, then cut or padded to 150.
std::string Working_Line(std::string_view raw) {
    return vtlo::Fixed_Text(vtlo::Trim_Left(raw), Line_Width);
}

// The working copy of a line of a file: cut or padded to 150, then left-adjusted.
std::string File_Working_Line(std::string_view raw) { return Working_Line(raw.substr(0, Line_Width)); }

bool Is_Header(std::string_view line) { return Legacy_Upper_Case(line.substr(0, 4)) == "MOLE"; }

// Where the lines of a block come from.
class Line_Source {
public:
    virtual ~Line_Source() = default;
    // The next line as a working copy; false when there is none.
    virtual bool Next(std::string& line) = 0;
    // The first header line from the current one on; false when there is none.
    virtual bool Find_Header(std::string& line) = 0;
    // Atoms to size the record for on the header: no more than can be read.
    virtual int32_t Room(int32_t natoms) const = 0;
    // A file's block: its own two messages and torsion angles folded into
    // -180 to 180 once.
    virtual bool From_File() const = 0;
};

// Lines(current) on, no further than lines(last); current follows the lines taken.
class Array_Source final : public Line_Source {
public:
    Array_Source(const vtlo::Fixed_String_Array& lines, int32_t& current, int32_t last)
        : lines_(lines), current_(current), last_(last) {}
    bool Next(std::string& line) override {
        if (current_ > last_) return false;
        ++current_;
        if (current_ > last_) return false;
        line = Working_Line(lines_(static_cast<std::size_t>(current_)).View());
        return true;
    }
    bool Find_Header(std::string& line) override {
        for (; current_ <= last_; ++current_) {
            line = Working_Line(lines_(static_cast<std::size_t>(current_)).View());
            if (Is_Header(line)) return true;
        }
        return false;
    }
    // Each atom takes at least one line: a count beyond the lines left cannot
    // be met, and the record is sized for no more atoms than can be read.
    int32_t Room(int32_t natoms) const override { return std::min(natoms, last_ - current_); }
    bool From_File() const override { return false; }

private:
    const vtlo::Fixed_String_Array& lines_;
    int32_t& current_;
    const int32_t last_;
};

// The lines of an open formatted unit, read forward; an input error ends
// them as the end of the file does.
class File_Source final : public Line_Source {
public:
    explicit File_Source(int32_t unit) : unit_(unit) {}
    bool Next(std::string& line) override {
        std::string raw;
        if (!vtlo::Read_Line(unit_, raw).ok()) return false;
        line = File_Working_Line(raw);
        return true;
    }
    bool Find_Header(std::string& line) override {
        while (Next(line))
            if (Is_Header(line)) return true;
        return false;
    }
    // The lines left are not known: the record starts at a modest size and
    // grows with the atoms actually read (Block_Reader::Atom).
    int32_t Room(int32_t natoms) const override { return std::min(natoms, File_First_Room); }
    bool From_File() const override { return true; }

    static constexpr int32_t File_First_Room = 1024;

private:
    int32_t unit_;
};

// The per-atom arrays of m enlarged to n atoms (n above natoms), atoms 1 to
// natoms kept.
void Grow_Atoms(MOLECULE_TYPE& m, int32_t n) {
    MOLECULE_TYPE g;
    Legacy_Reset_Molecule(g, n);
    for (int32_t i = 1; i <= m.natoms; ++i) {
        g.lab(i) = m.lab(i);
        g.species(i) = m.species(i);
        g.z(i) = m.z(i);
        g.biso(i) = m.biso(i);
        g.m_biso(i) = m.m_biso(i);
        g.l_biso(i) = m.l_biso(i);
        g.occ(i) = m.occ(i);
        g.m_occ(i) = m.m_occ(i);
        g.l_occ(i) = m.l_occ(i);
        g.aux_count(i) = m.aux_count(i);
        for (int32_t r = 1; r <= 2; ++r) g.tags(r, i) = m.tags(r, i);
        for (int32_t r = 1; r <= 3; ++r) {
            g.coord(r, i) = m.coord(r, i);
            g.m_coord(r, i) = m.m_coord(r, i);
            g.l_coord(r, i) = m.l_coord(r, i);
            g.conn_refs(r, i) = m.conn_refs(r, i);
        }
        for (int32_t r = 1; r <= 10; ++r) {
            g.aux_list_a(r, i) = m.aux_list_a(r, i);
            g.aux_list_b(r, i) = m.aux_list_b(r, i);
        }
    }
    m.natoms = n;
    m.lab = std::move(g.lab);
    m.species = std::move(g.species);
    m.z = std::move(g.z);
    m.tags = std::move(g.tags);
    m.coord = std::move(g.coord);
    m.m_coord = std::move(g.m_coord);
    m.l_coord = std::move(g.l_coord);
    m.biso = std::move(g.biso);
    m.m_biso = std::move(g.m_biso);
    m.l_biso = std::move(g.l_biso);
    m.occ = std::move(g.occ);
    m.m_occ = std::move(g.m_occ);
    m.l_occ = std::move(g.l_occ);
    m.aux_count = std::move(g.aux_count);
    m.aux_list_a = std::move(g.aux_list_a);
    m.aux_list_b = std::move(g.aux_list_b);
    m.conn_refs = std::move(g.conn_refs);
}

// Blanks from the first "!" on.
void Cut_Comment(std::string& line) {
    const std::size_t p = line.find('!');
    if (p != std::string::npos) std::fill(line.begin() + static_cast<std::ptrdiff_t>(p), line.end(), ' ');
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
    Block_Reader(Line_Source& source, MOLECULE_TYPE& m) : source_(source), m_(m) {}

    void Run();

private:
    // The next data line into line_ (comment lines passed over, the comment
    // cut); false when the lines run out.
    bool Next_Line() {
        for (;;) {
            if (!source_.Next(line_)) return false;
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

    Line_Source& source_;
    MOLECULE_TYPE& m_;
    int32_t declared_atoms_ = 0;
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
    m_.angle_kind = Legacy_Upper_Case(vtlo::Trim_Left(words_(7).View()));
    m_.tls_kind = Legacy_Upper_Case(vtlo::Trim_Left(words_(8).View()));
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
    if (i > m_.natoms) Grow_Atoms(m_, std::min(declared_atoms_, std::max(2 * m_.natoms, i)));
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
        const std::string last_word =
            Legacy_Upper_Case(vtlo::Trim_Left(words_(static_cast<std::size_t>(nwords_)).View()));
        marked = last_word.compare(0, 4, "VARY") == 0 && last_word.size() >= 4;
    }
    if (marked) {
        const std::string_view trimmed = vtlo::Trim_Right(text);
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
    if (zmatrix && source_.From_File()) {
        float& torsion = m_.coord(3, i);
        if (torsion > 180.0f) torsion -= 360.0f;
        if (torsion < -180.0f) torsion += 360.0f;
    }
    const int32_t c1 = m_.conn_refs(1, i), c2 = m_.conn_refs(2, i), c3 = m_.conn_refs(3, i);
    const bool invalid = c1 >= i || c2 >= i || c3 >= i || (i == 3 && (c1 == 0 || c2 == 0)) ||
                         (i >= 4 && (c1 == 0 || c2 == 0 || c3 == 0));
    if (invalid) {
        if (zmatrix) {
            Set_Error(std::string(Bad_Zmatrix) + std::string(vtlo::Trim_Right(text)));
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
    if (!source_.Find_Header(line_)) {
        Set_Error(source_.From_File() ? Not_Found_File : Not_Found);
        return;
    }
    const bool extended = Legacy_Upper_Case(std::string_view(line_).substr(0, 5)) == "MOLEX";
    Cut_Comment(line_);
    Legacy_Get_Words(line_, words_, nwords_);
    if (nwords_ != 4) {
        Set_Error(source_.From_File() ? Bad_Header_File : Bad_Header);
        return;
    }
    int32_t natoms = 0;
    if (!vtlo::List_Read(words_(2).Trimmed(), natoms).ok() || natoms < 1) {
        Set_Error(std::string(Bad_Count) + std::string(vtlo::Trim_Right(line_)));
        return;
    }
    declared_atoms_ = natoms;
    Legacy_Reset_Molecule(m_, source_.Room(natoms));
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
    Array_Source source(lines, current, std::min(last, size));
    Block_Reader(source, molecule).Run();
}

void Legacy_Read_Molecule_File(const int32_t& unit, MOLECULE_TYPE& molecule) {
    Legacy_Reset_Molecule(molecule);
    Legacy_Clear_Molecule_Errors();
    File_Source source(unit);
    Block_Reader(source, molecule).Run();
}

}  // namespace vtlo_legacy
