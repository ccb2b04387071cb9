// Texts of settings: the change of basis and origin written as
// "a'=a-b, b'=a+b, c'=c  -> Origin: (0,0,1/2)", and the generalized Hall
// symbol of a list of generator texts.
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "legacy/crystallographic_symmetry/vtlo_legacy_space_groups.h"
#include "legacy/crystallographic_symmetry/vtlo_legacy_symmetry_symbols.h"
#include "legacy/foundation/vtlo_text_utilities.h"
#include "runtime/vtlo_format.h"
#include "runtime/vtlo_text.h"

namespace vtlo_legacy {

namespace {

// Writes s into text from position pos (1-based), cut at the text's end.
void Put(vtlo::Fixed_String& text, std::size_t pos, std::string_view s) {
    for (std::size_t k = 0; k < s.size(); ++k)
        if (pos + k >= 1 && pos + k <= text.Length()) text(pos + k) = s[k];
}

}  // namespace

// Builds the three vectors as a comma-separated triplet in x, y, z, then adds labels, swaps the
// letters and appends the origin. The steps depend on their order: the labels are placed by
// searching for commas, so the origin, which has commas of its own, must come last. Text that does
// not fit the caller's string is cut.
void Legacy_Setting_String(const vtlo::Col_Mat3<float>& mat, const Legacy_Tr& origin, vtlo::Fixed_String& text,
                           std::optional<std::string_view> mat_kind) {
    bool columns = false;
    if (mat_kind) {
        const std::string_view k = mat_kind->substr(0, 2);
        // Row j of C holds the coefficients of new vector j. With "it" or "IT" the vectors are the
        // columns of mat and are transposed here; any other kind, or none, takes them from its
        // rows.
        columns = k == "it" || k == "IT";
    }
    vtlo::Col_Mat3<float> C;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) C(i, j) = columns ? mat(j, i) : mat(i, j);

    text.Clear();
    std::size_t p = 1;
    const char letters[3] = {'x', 'y', 'z'};
    for (int j = 1; j <= 3; ++j) {
        bool first = true;
        for (int k = 1; k <= 3; ++k) {
            const float c = C(j, k);
            if (c == 0.0f) continue;
            vtlo::Fixed_String f(30);
            Legacy_Fraction_String(c, f);
            std::string s(vtlo::Trim_Both(f.View()));
            // A coefficient of 1 is written as its sign alone: "+1" becomes an empty text for the
            // first term and "+" for a later one, and "-1" becomes "-", so the letter added below
            // gives "x", "+x" or "-x".
            if (std::fabs(std::fabs(c) - 1.0f) <= 0.0002f) {
                if (first) {
                    if (s.rfind("-1", 0) == 0) s.erase(1, 1);
                    else if (s.rfind("+1", 0) == 0) s.erase(0, 2);
                } else if (s.size() >= 2) {
                    s.erase(1, 1);
                }
            } else if (first && !s.empty() && s[0] == '+') {
                s.erase(0, 1);
            }
            const char letter = letters[k - 1];
            const std::size_t slash = s.find('/');
            if (slash != std::string::npos) {
                const std::string before = s.substr(0, slash);
                // The letter joins the numerator and replaces a 1: "1/2" becomes "x/2" and "-1/2"
                // becomes "-x/2", while "2/3" becomes "2x/3".
                if (before == "1" || before == "+1" || before == "-1") s[slash - 1] = letter;
                else s.insert(slash, 1, letter);
            } else {
                s += letter;
            }
            Put(text, p, s);
            p = text.Trimmed_Length() + 1;
            first = false;
        }
        // A row of zeros still writes a component, so that the triplet keeps its three fields for
        // the labels.
        if (first) {
            Put(text, p, "0");
            p = text.Trimmed_Length() + 1;
        }
        if (j < 3) {
            Put(text, p, ", ");
            // The trimmed length ends at the comma, so adding 2 leaves one blank before the next
            // component.
            p = text.Trimmed_Length() + 2;
        }
    }
    text = vtlo::Trim_Right(Legacy_Pack_String(text.Trimmed()));

    // The labels of the three vectors.
    {
        // Copied because text is rebuilt from its own pieces. "x-y,x+y,z" is split at its first
        // comma into "a'=x-y, b'=x+y,z", and then at its last comma to place c'.
        const std::string s(text.Trimmed());
        const std::size_t c1 = s.find(',');
        if (c1 != std::string::npos) text = "a'=" + s.substr(0, c1 + 1) + " b'=" + s.substr(c1 + 1);
        else text = "a'=" + s + " b'=";
        const std::string t(text.Trimmed());
        const std::size_t c2 = t.rfind(',');
        if (c2 != std::string::npos) text = t.substr(0, c2 + 1) + " c'=" + t.substr(c2 + 1);
    }
    // The labels contain no x, y or z, so this changes the components alone.
    for (std::size_t k = 1; k <= text.Trimmed_Length(); ++k) {
        if (text(k) == 'x') text(k) = 'a';
        else if (text(k) == 'y') text(k) = 'b';
        else if (text(k) == 'z') text(k) = 'c';
    }
    vtlo::Fixed_String o(40);
    Legacy_Signed_Fraction_String(origin, o);
    // Starting two past the end, with a text that itself begins with a blank, puts two blanks
    // before the arrow.
    Put(text, text.Trimmed_Length() + 2, " -> Origin: " + std::string(o.Trimmed()));
}

// Composes the symbol from a lattice part, one piece for each remaining generator and, at the end,
// an inversion that is not at the origin. Entries used up on the way get an all-zero rotation,
// which the last loop skips. The first text may be a lattice symbol instead of an operator;
// operator texts in lower case x, y, z do not match the capital letters searched for.
void Legacy_Generalized_Hall(const vtlo::Fixed_String_Array& generators, int32_t count, vtlo::Fixed_String& hall) {
    hall.Clear();
    // A count beyond the array is cut to its size.
    const int32_t n = count < static_cast<int32_t>(generators.Size()) ? count : static_cast<int32_t>(generators.Size());
    std::string lattice_part;
    if (n >= 1) {
        const std::string_view first = generators(1).View();
        // Signed forms are tried first, since a search for "I" would also succeed in "-I" and lose
        // the sign. The order of the list decides, not the position in the text.
        for (std::string_view part : {"-I", "-A", "-B", "-C", "-R", "-F", "-Z", "-P"}) {
            if (first.find(part) != std::string_view::npos) {
                lattice_part = part;
                break;
            }
        }
        if (lattice_part.empty()) {
            for (std::string_view part : {"I", "A", "B", "C", "R", "F", "P", "Z"}) {
                if (first.find(part) != std::string_view::npos) {
                    lattice_part = part;
                    break;
                }
            }
        }
    }
    const bool has_lattice = !lattice_part.empty();
    hall = lattice_part;
    char letter = has_lattice ? lattice_part.back() : 'P';

    struct Entry {
        Legacy_Rot rot;
        Legacy_Tr tr;
    };
    constexpr int32_t max_generators = 24;
    std::vector<Entry> entries;
    // A lattice symbol occupies the first text, so the operators then start at the second.
    const int32_t from = has_lattice ? 2 : 1;
    std::string inversion_text;
    if (n < from) {
        if (!has_lattice) hall = "P";
    } else {
        for (int32_t k = from; k <= n && static_cast<int32_t>(entries.size()) < max_generators; ++k) {
            Entry e{};
            Legacy_Read_Xsym(generators(static_cast<std::size_t>(k)).View(), 1, e.rot, &e.tr);
            entries.push_back(e);
        }
        auto is_identity = [](const Legacy_Rot& r, int32_t s) {
            for (int i = 1; i <= 3; ++i)
                for (int j = 1; j <= 3; ++j)
                    if (r(i, j) != (i == j ? s : 0)) return false;
            return true;
        };
        if (!has_lattice) {
            std::vector<float> vectors;
            int32_t nv = 0;
            for (Entry& e : entries) {
                // Without a lattice symbol, pure translations serve to find the centring letter
                // and are then marked as used, so that they give no piece of their own.
                if (!is_identity(e.rot, 1)) continue;
                vectors.insert(vectors.end(), e.tr.begin(), e.tr.end());
                ++nv;
                e.rot = Legacy_Rot{};
            }
            if (nv > 0) {
                // Room for the completed set of centring vectors.
                vectors.resize(static_cast<std::size_t>(3 * (Legacy_Max_Centring - 1)), 0.0f);
                vtlo::Fixed_String l(1);
                // The error flag and message are put back after the call, so that a failure while
                // looking for a letter does not replace the state the caller had.
                const bool saved_error = legacy_symm_error;
                const vtlo::Fixed_String saved_message = legacy_symm_error_mess;
                Legacy_Complete_Centring(nv, vtlo::Col_View(vectors.data(), 3, Legacy_Max_Centring - 1), l);
                legacy_symm_error = saved_error;
                legacy_symm_error_mess = saved_message.View();
                letter = l(1);
            }
        }
        bool found = false;
        for (Entry& e : entries) {
            if (!is_identity(e.rot, -1)) continue;
            found = true;
            const Legacy_Tr t = e.tr;
            e.rot = Legacy_Rot{};
            // An inversion at the origin becomes a minus sign before the letter, even when the
            // lattice text had none: "I" turns into "-I". Only the first inversion in the list is
            // treated here.
            if (std::fabs(t[0]) + std::fabs(t[1]) + std::fabs(t[2]) < 0.0002f) {
                hall = std::string("-") + letter;
            } else {
                vtlo::Fixed_String v(40);
                // The operator -x + t leaves x = t/2 fixed, so half the translation is the
                // position of the centre: t = (1/2,0,0) puts it at (1/4,0,0).
                Legacy_Signed_Fraction_String(Legacy_Tr{t[0] / 2.0f, t[1] / 2.0f, t[2] / 2.0f}, v);
                inversion_text = "-1" + std::string(v.Trimmed());
                if (!has_lattice) hall = std::string(1, letter);
            }
            break;
        }
        if (!found && !has_lattice) hall = std::string(1, letter);

        for (const Entry& e : entries) {
            if (e.rot == Legacy_Rot{}) continue;
            vtlo::Fixed_String symbol(80);
            const bool saved_error = legacy_symm_error;
            const vtlo::Fixed_String saved_message = legacy_symm_error_mess;
            Legacy_Symmetry_Element_Symbol(e.rot, e.tr, symbol);
            legacy_symm_error = saved_error;
            legacy_symm_error_mess = saved_message.View();
            std::string s(vtlo::Trim_Left(symbol.Trimmed()));
            std::string piece;
            // A symbol with a bracketed part is kept up to the bracket's end, and what follows it
            // is dropped. The sense sign is blanked and the piece packed.
            const std::size_t close = s.find(')');
            if (close != std::string::npos) {
                piece = s.substr(0, close + 1);
                const std::size_t plus = piece.find('+');
                if (plus != std::string::npos) piece[plus] = ' ';
                piece = std::string(vtlo::Trim_Right(Legacy_Pack_String(piece)));
            } else if (!s.empty()) {
                // The first word; an element with a sense drops it ("4+" gives
                // "4"), one without keeps the word whole ("2", "m").
                piece = s.substr(0, s.find(' '));
                const std::size_t plus = piece.find('+');
                if (plus != std::string::npos) piece = piece.substr(0, plus);
            } else {
                piece = std::to_string(Legacy_Rotation_Type(e.rot));
            }
            hall = std::string(hall.Trimmed()) + " " + piece;
        }
    }
    hall = std::string(hall.Trimmed()) + " " + inversion_text;
}

}  // namespace vtlo_legacy
