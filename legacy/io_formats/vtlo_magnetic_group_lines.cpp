// A magnetic space group from a range of lines of a job file or a control
// file: a SHUBNIKOV keyword line, a magnetic-database description block, or
// an explicit list of Shubnikov operators with centrings and anti-centrings.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "legacy/crystallographic_symmetry/vtlo_legacy_symmetry_symbols.h"
#include "legacy/foundation/vtlo_math_general.h"
#include "legacy/foundation/vtlo_text_utilities.h"
#include "legacy/foundation/vtlo_vector_math.h"
#include "legacy/io_formats/io_formats_internal.h"
#include "legacy/io_formats/vtlo_io_formats.h"
#include "legacy/io_formats/vtlo_magnetic_formats.h"
#include "runtime/vtlo_listread.h"
#include "runtime/vtlo_text.h"

namespace vtlo_legacy {

namespace {

using io_formats_detail::Set_Format_Error;


// Characters from..to (1-based, inclusive) of s; empty when the span is.
std::string Span(const std::string& s, std::size_t from, std::size_t to) {
    // Both ends are clamped to the text, so callers may pass positions computed beyond it.
    // Span("abcdef", 3, 4) takes substr(2, 2), "cd"; a from beyond the end gives an empty text
    // instead of the exception substr would throw.
    if (from < 1) from = 1;
    if (to > s.size()) to = s.size();
    if (from > to) return {};
    return s.substr(from - 1, to - from + 1);
}

// 1-based position of key in s, 0 when absent.
std::size_t Pos(const std::string& s, std::string_view key) {
    // The shift by one leaves 0 free to mean absent, and the result can go straight into Span,
    // which counts the same way.
    const std::size_t p = s.find(key);
    return p == std::string::npos ? 0 : p + 1;
}

// Holds the array by reference, so a Range must not outlive the lines it was made from. Raw keeps
// the line as written, for list reading and messages; Work drops the blanks at both ends, so
// keyword offsets count from the first printed character.
struct Range {
    const vtlo::Fixed_String_Array& lines;
    int32_t last;  // cut to the array
    // The line as written (blank outside the array).
    std::string Raw(int32_t i) const {
        // The lower bound needs its own test: 0 would pass the unsigned comparison with Size, and
        // the array counts from 1.
        return i >= 1 && static_cast<std::size_t>(i) <= lines.Size() ? lines(static_cast<std::size_t>(i)).Str() : "";
    }
    std::string Work(int32_t i) const { return std::string(vtlo::Trim_Both(Raw(i))); }
};

std::string First_Word(const std::string& s) {
    const std::string a(vtlo::Trim_Left(s));
    // Without a blank, find returns npos and substr takes the whole text, so a single word needs
    // no special case.
    return a.substr(0, a.find(' '));
}

void Read_Vtl(const Range& r, MAGNETIC_SPACE_GROUP_TYPE& g, std::optional<std::string_view> moment_letters) {
    std::string line;
    std::size_t j = 0;
    for (int32_t i = 1; i <= r.last && j == 0; ++i) {
        line = r.Work(i);
        j = Pos(Legacy_Lower_Case(line), "shubnikov");
    }
    if (j == 0) {
        Set_Format_Error(" Error reading the keyword SHUBNIKOV: the keyword is not found! ");
        return;
    }
    // Keywords are sought in a lower-case copy while the texts are cut from the line as written,
    // because symbols must keep their case. The positions agree only as long as lower-casing
    // leaves every character in its place.
    const std::string lower = Legacy_Lower_Case(line);
    const std::size_t e = Pos(line, "!");
    std::size_t k = Pos(lower, "setting:");
    if (e > 0 && k > e) k = 0;  // in the comment
    // end is one past the last character the symbol may use: the line's end, or the nearer of
    // "setting:" and "!". In "SHUBNIKOV P4/n SETTING: a,b,c;0,0,0 ! x", j is 1, k is 16 and e is
    // 37, so the symbol is cut from 10 to 15 and the setting from 24 to 36, each then trimmed.
    std::size_t end = line.size() + 1;
    if (k > 0) end = std::min(end, k);
    if (e > 0) end = std::min(end, e);
    const std::string symbol(vtlo::Trim_Both(Span(line, j + 9, end - 1)));
    std::string setting;
    // e is 0 when the line has no comment; the setting then runs to the end of the line.
    if (k > 0) setting = vtlo::Trim_Both(Span(line, k + 8, (e > k ? e : line.size() + 1) - 1));
    const bool mx = moment_letters && moment_letters->find("mx") != std::string_view::npos;
    Set_Shubnikov_Group(symbol, setting, g, std::nullopt, mx ? std::optional<bool>(true) : std::nullopt,
                        std::nullopt, true);
}

void Read_Database_Block(const Range& r, int32_t first, MAGNETIC_SPACE_GROUP_TYPE& g) {
    // Lines beyond the range read as blank, so a block that is cut short fails the keyword tests
    // below instead of picking up lines that belong to something else.
    auto line = [&](int32_t i) { return i <= r.last ? r.Work(i) : std::string(); };
    const std::string l1 = line(first);
    if (Pos(l1, "Magnetic Space") == 0) {
        Set_Format_Error(" The Magnetic Space Group symbol is not provided in the MDX/VTL file! ");
        return;
    }
    const std::string symbol = l1.substr(0, l1.find(' '));
    const std::string l2 = line(first + 1);
    if (Pos(l2, "Transform to standard:") == 0) {
        Set_Format_Error(" The transformation to standard is needed even if it is: a,b,c;0,0,0 ");
        return;
    }
    std::string setting;
    // The keyword "Transform to standard:" has 22 characters and is expected at the start of the
    // line, hence column 23. With "<--" the setting may contain blanks; without it only the first
    // word is taken, so trailing remarks stay out.
    if (const std::size_t q = Pos(l2, "<--"); q > 0) setting = Span(l2, 23, q - 1);
    else setting = First_Word(Span(l2, 23, l2.size()));
    std::string parent;
    const std::string l3 = line(first + 2);
    const std::size_t b = Pos(l3, "IT_number:");
    // Both labels must be present, otherwise the line adds nothing to the parent text. The symbol
    // lies between them, from column 20 on; the number is added only when "<--" marks its end.
    if (Pos(l3, "Parent space group:") > 0 && b > 0) {
        const std::size_t c = Pos(l3, "<--");
        parent = std::string(vtlo::Trim_Both(Span(l3, 20, b - 1))) + " " + (c > 0 ? Span(l3, b + 10, c - 1) : "");
    }
    const std::string l4 = line(first + 3);
    if (Pos(l4, "Transform from Parent:") > 0) {
        const std::size_t d = Pos(l4, "<--");
        // The transformation goes after symbol and number, set apart by blanks: "Pnma", "62" and
        // "a,b,c;0,0,0" become one text in that order. A line without "<--" adds only blanks,
        // which the test below trims away again.
        parent = std::string(vtlo::Trim_Right(parent)) + "  " + (d > 0 ? Span(l4, 23, d - 1) : "");
    }
    if (vtlo::Trim_Right(parent).empty())
        Set_Shubnikov_Group(symbol, setting, g, std::nullopt, std::nullopt, std::nullopt, true);
    else Set_Shubnikov_Group(symbol, setting, g, parent, std::nullopt, std::nullopt, true);
}

bool Has(const std::string& s, std::string_view a, std::string_view b) {
    return s.find(a) != std::string::npos || s.find(b) != std::string::npos;
}

std::string Without_Comment(const std::string& s) {
    const std::size_t p = s.find('!');
    // A text that begins with "!" comes back whole. Read_Mdx skips such lines before it calls
    // this.
    return p == std::string::npos || p == 0 ? s : s.substr(0, p);
}

// The words of a text and their number.
std::vector<std::string> Words(const std::string& s, int32_t& count) {
    std::vector<std::string> out = io_formats_detail::Text_Words(s);
    count = static_cast<int32_t>(out.size());
    return out;
}

bool Read_Int(const std::string& s, int32_t& v) {
    int32_t x = 0;
    const vtlo::List_Result res = vtlo::List_Read(s, x);
    // Status Ok is not enough, exactly one value must have been read. On failure v keeps the
    // caller's value.
    if (res.status != vtlo::Read_Status::Ok || res.values != 1) return false;
    v = x;
    return true;
}

// The texts of entry k made anew from its operators.
void Texts(MAGNETIC_SPACE_GROUP_TYPE& g, int32_t k) {
    vtlo::Fixed_String t(256);
    Legacy_Op_String(g.sym_op(k).rot, g.sym_op(k).tr, t);
    g.symop_symbol(k) = vtlo::Trim_Right(t.View());
    // The moment matrix is first written like an operator with a null translation, so that only
    // its letters appear, and then turned into moment letters. The notation comes from
    // mxmymz_notation, which must therefore be set before the first call.
    Legacy_Op_String(g.msym_op(k).rot, Legacy_Tr{0.0f, 0.0f, 0.0f}, t);
    vtlo::Fixed_String m(256);
    Legacy_Moment_Op_String(m, vtlo::Trim_Right(t.View()), g.mxmymz_notation);
    g.msymop_symbol(k) = vtlo::Trim_Right(m.View());
}

// Works down the range in one pass: title line, labelled lines, counts, translations, operators,
// then the expansion. cur marks the next line to be used and only moves forward. A failure part
// way returns with the fields filled so far still in g, so a caller has to look at the error state
// before using the group.
void Read_Mdx(const Range& r, int32_t first, MAGNETIC_SPACE_GROUP_TYPE& g,
              std::optional<std::string_view> moment_letters) {
    Clear_Format_Error();
    const std::string l1 = first <= r.last ? r.Work(first) : std::string();
    const std::size_t s = Pos(l1, "Magnetic Space");
    if (s == 0) {
        Set_Format_Error(" The Magnetic Space Group symbol is not provided in the MDX file! ");
        return;
    }
    const std::size_t n = Pos(l1, "number:");
    g.bns_symbol = vtlo::Trim_Right(Span(l1, 1, n - 1));
    // The three characters before the heading are left out. The test on s keeps the unsigned
    // difference from wrapping to a huge value, which Span would take as the end of the line.
    g.bns_number = vtlo::Trim_Right(Span(l1, n + 7, s >= 4 ? s - 4 : 0));

    const char* const no_count = " The number of symmetry operators is not provided in the MDX file! ";
    int32_t cur = 0;
    int32_t counts[4] = {0, 0, 0, 0};
    // The labelled lines may come in any order, but only ahead of the "N_Clat" header: the loop
    // ends there.
    for (int32_t i = first + 1; i <= r.last; ++i) {
        const std::string w = r.Work(i);
        if (const std::size_t t = Pos(w, "Transform to standard:"); t > 0)
            g.trn_to_standard = vtlo::Trim_Left(Span(w, t + 22, w.size()));
        if (const std::size_t a = Pos(w, "Parent Space Group:"); a > 0) {
            if (const std::size_t b = Pos(w, "IT_number:"); b > 0) {
                g.parent_symbol = vtlo::Trim_Left(Span(w, a + 19, b - 1));
                int32_t pn = 0;
                g.parent_number = Read_Int(Span(w, b + 10, w.size()), pn) ? pn : 0;
            } else {
                g.parent_symbol = vtlo::Trim_Left(Span(w, a + 19, w.size()));
            }
        }
        if (const std::size_t f = Pos(w, "Transform from Parent:"); f > 0)
            g.trn_from_parent = vtlo::Trim_Left(Span(w, f + 22, w.size()));
        if (Pos(w, "N_Clat") > 0) {
            if (i + 1 > r.last) break;
            int32_t c[4] = {0, 0, 0, 0};
            // Read into a local array and copied only when all four numbers are there. After a
            // partial read cur stays 0, which the test below reports as a missing count.
            const vtlo::List_Result res = vtlo::List_Read(r.Raw(i + 1), c[0], c[1], c[2], c[3]);
            if (res.status != vtlo::Read_Status::Ok || res.values != 4) break;
            std::copy(c, c + 4, counts);
            cur = i + 2;
            break;
        }
    }
    const int32_t nops = counts[0], code = counts[1], nc = counts[2], na = counts[3];
    if (cur == 0 || nops == 0) {
        Set_Format_Error(no_count);
        return;
    }
    // Codes 0 and 1 both count the list once; code 2 doubles it for the inversion partners.
    const int32_t centred = code > 0 ? code : 1;
    // each count within the operator limit first: their product then fits
    constexpr long long max_multip = 1000000;
    const bool counts_fit = nops >= 0 && nc >= 0 && na >= 0 && nops <= max_multip && nc <= max_multip &&
                            na <= max_multip;
    // The 1 added to nc stands for the null translation. With N 8, code 2, one centring and two
    // anti-centrings the total is 2 * 8 * (1 + 1 + 2) = 64.
    const long long multip =
        counts_fit ? static_cast<long long>(centred) * nops * (static_cast<long long>(nc) + 1 + na) : 0;
    if (!counts_fit || code > 2 || multip > max_multip) {
        Set_Format_Error(" Wrong operator counts in the MDX file ");
        return;
    }
    // Column 1 is kept for the null translation, so the centrings read below go to columns 2..nc +
    // 1 (col0 is 1). The anti-centrings have no such column and start at 1 (col0 is 0).
    g.num_lattice = nc + 1;
    g.lattice_trans.Allocate(3, nc + 1);
    g.num_anti_lattice = 0;
    if (na > 0) {
        g.anti_lattice_trans.Allocate(3, na);
        g.num_anti_lattice = na;
        g.magnetic_type = 4;
    }
    g.centred = centred;
    g.num_ops = nops;

    // Translations under their heading lines.
    auto translations = [&](std::string_view head, int32_t count, Legacy_Alloc_Matrix<float>& m, int32_t col0,
                            const char* missing) {
        int32_t h = 0;
        for (int32_t i = cur; i <= r.last && h == 0; ++i)
            if (Pos(r.Work(i), head) > 0) h = i;
        if (h == 0) {
            Set_Format_Error(missing);
            return false;
        }
        // The translations must follow their heading directly, one per line; a blank line or a
        // comment in between ends in the error below.
        for (int32_t c = 1; c <= count; ++c) {
            const int32_t i = h + c;
            float v[3] = {0.0f, 0.0f, 0.0f};
            const std::string raw = i <= r.last ? r.Raw(i) : std::string();
            const vtlo::List_Result res = vtlo::List_Read(raw, v[0], v[1], v[2]);
            if (i > r.last || res.status != vtlo::Read_Status::Ok || res.values != 3) {
                Set_Format_Error(" Error reading a centring translation in line: " +
                                 std::string(vtlo::Trim_Right(raw)));
                return false;
            }
            for (int k = 0; k < 3; ++k) m(k + 1, col0 + c) = v[k];
        }
        // Moves past this block, so the next heading, or the first operator line, is sought behind
        // it.
        cur = h + count + 1;
        return true;
    };
    // The anti-centring heading contains the text of this one, so the centring block has to come
    // first, both in the file and in these two calls.
    if (nc > 0 && !translations("Centring vectors", nc, g.lattice_trans, 1,
                                " 'Centring vectors' line is not provided in the MDX file! "))
        return;
    if (na > 0 && !translations("Anti-Centring vectors", na, g.anti_lattice_trans, 0,
                                " 'Anti-Centring vectors' line is not provided in the MDX file! "))
        return;

    // The operator arrays, once the translations are read. Lines that
    // cannot hold the announced operators end in the count message below
    // after what they hold is read: the arrays then take only that many.
    int32_t room = 0;
    // Counts with the same skip rule as the reading loop below, where a blank line also takes an
    // operator's place. So when N exceeds room, at most room operators are read and each index
    // stays within the smaller arrays.
    for (int32_t i = cur; i <= r.last; ++i) {
        const std::string w = r.Work(i);
        if (w.empty() || w[0] != '!') ++room;
    }
    g.multiplicity = nops <= room ? static_cast<int32_t>(multip) : room;
    g.sym_op.Allocate(g.multiplicity);
    g.msym_op.Allocate(g.multiplicity);
    g.symop_symbol.Allocate(g.multiplicity);
    g.msymop_symbol.Allocate(g.multiplicity);

    // The form of the operator lines, from the first one.
    int32_t form_words = 0;
    char form = 'x';
    bool has_mx = false;
    // Only the first operator line decides. The label counts as a word: two words are label and
    // "x,y,z,t", three are label, operator and moment part, four have the time reversal as well.
    // "1 x,-y,z mx,-my,mz 1" gives 4 words and form 'm'.
    for (int32_t i = cur; i <= r.last; ++i) {
        const std::string w = r.Work(i);
        if (!w.empty() && w[0] == '!') continue;
        const std::string text(vtlo::Trim_Right(Without_Comment(w)));
        Words(text, form_words);
        if (form_words < 2 || form_words > 4) {
            Set_Format_Error(" Error in Shubnikov operator: " + text);
            return;
        }
        form = Has(text, "u", "U") ? 'u' : (Has(text, "mx", "MX") ? 'm' : 'x');
        has_mx = Has(text, "mx", "MX");
        break;
    }
    // A caller that passes moment_letters switches the mx,my,mz notation off for the stored texts,
    // even when the lines use it. The flag also steers Legacy_Magnetic_Op_String below and,
    // through Texts, the operators made by the expansion.
    const bool mcif = has_mx && !moment_letters;
    g.mxmymz_notation = mcif;

    int32_t nread = 0;
    for (int32_t i = cur; i <= r.last; ++i) {
        const std::string w = r.Work(i);
        if (!w.empty() && w[0] == '!') continue;
        const std::string raw(vtlo::Trim_Right(r.Raw(i)));
        std::string text(vtlo::Trim_Right(Without_Comment(w)));
        // Drops the label; from here on word(0) is the operator and word(1) the moment part.
        const std::size_t blank = text.find(' ');
        text = blank == std::string::npos ? std::string() : std::string(vtlo::Trim_Left(text.substr(blank)));
        // Lines after the N-th operator are left unread.
        if (nread + 1 > nops) break;
        const int32_t k = ++nread;
        int32_t nw = 0;
        const std::vector<std::string> words = Words(text, nw);
        auto word = [&](std::size_t q) { return q < words.size() ? words[q] : std::string(); };
        std::string op, moment;
        int32_t t = 1;
        bool t_read = false;
        // Two words leave no room for a separate moment part and three words require one, so the
        // letters found must agree with the word count.
        if ((form == 'x' && form_words == 3) || (form != 'x' && form_words == 2)) {
            Set_Format_Error(" Error in Shubnikov operator: " + raw);
            return;
        }
        if (form_words == 2) {
            // The time reversal is whatever follows the last comma: "x,-y,z+1/2,-1" splits into
            // "x,-y,z+1/2" and -1.
            const std::size_t comma = text.rfind(',');
            op = comma == std::string::npos ? text : text.substr(0, comma);
            t_read = comma != std::string::npos && Read_Int(text.substr(comma + 1), t);
            if (!t_read) {
                Set_Format_Error(" Error reading the time inversion in line: " + raw);
                return;
            }
        } else {
            op = word(0);
            moment = word(1);
            if (form_words == 4) {
                if (!Read_Int(word(2), t)) {
                    Set_Format_Error(" Error reading the time inversion in line: " + raw);
                    return;
                }
            }
        }
        SYM_OPER_TYPE& so = g.sym_op(k);
        MSYM_OPER_TYPE& mo = g.msym_op(k);
        g.symop_symbol(k) = op;
        Legacy_Read_Xsym(op, 1, so.rot, &so.tr, false);
        mo.phas = static_cast<float>(t);
        if (form == 'x') {
            // A moment is an axial vector, so its matrix is the rotation times determinant times
            // time reversal. For "x,-y,z,-1" the determinant is -1 and t is -1: the factor is +1
            // and the moment part is mx,-my,mz. With t = +1 it would be -mx,my,-mz.
            const int32_t det = Legacy_Triple_Product_I(vtlo::Col_View<const int32_t>(so.rot.e.data(), 3, 3));
            for (int a = 1; a <= 3; ++a)
                for (int b = 1; b <= 3; ++b) mo.rot(a, b) = det * t * so.rot(a, b);
        } else {
            std::string m = moment;
            if (form == 'm') {
                // Rewrites the moment letters as u, v, w for Legacy_Read_Msym: "mx,-my,mz" loses
                // its m's to blanks, which are then packed out, and becomes "u,-v,w".
                for (char& c : m) {
                    if (c == 'm' || c == 'M') c = ' ';
                    else if (c == 'x' || c == 'X') c = 'u';
                    else if (c == 'y' || c == 'Y') c = 'v';
                    else if (c == 'z' || c == 'Z') c = 'w';
                }
                m = Legacy_Pack_String(m);
            }
            // This text carries no time reversal, so a fourth item 0.0 is appended and the value
            // returned for it is not used.
            float phas = 0.0f;
            Legacy_Read_Msym(m + ",0.0", mo.rot, phas);
        }
        vtlo::Fixed_String txt(256);
        int32_t tinv = 1;
        Legacy_Magnetic_Op_String(so.rot, mo.rot, so.tr, txt, mcif ? std::optional<bool>(true) : std::nullopt,
                                  &tinv);
        // The value obtained from the two matrices replaces the one stored from the line. Lines of
        // three words, which give no time reversal, get theirs here.
        mo.phas = static_cast<float>(tinv);
        const std::string s2(vtlo::Trim_Right(txt.View()));
        if (mcif) {
            int32_t cnt = 0;
            const std::vector<std::string> parts = Words(s2, cnt);
            g.msymop_symbol(k) = parts.size() > 1 ? parts[1] : std::string();
        } else {
            // In this notation the moment part stands between the first ";" and the first ")"
            // after it; a text not built that way gives an empty symbol.
            const std::size_t semi = s2.find(';');
            const std::size_t close = s2.find(')');
            g.msymop_symbol(k) = semi != std::string::npos && close != std::string::npos && close > semi
                                     ? s2.substr(semi + 1, close - semi - 1)
                                     : std::string();
        }
    }
    // Returning here also protects the expansion: beyond this point N operators were read, so room
    // was at least N and the arrays have the full multiplicity.
    if (nread < nops) {
        Set_Format_Error(" The MDX file gives fewer operators than announced ");
        return;
    }

    // Expansion: inversion partners, centring blocks, anti-centring blocks.
    int32_t m = nops;
    if (code == 2) {
        for (int32_t k = 1; k <= nops; ++k) {
            const int32_t e = nops + k;
            for (int a = 1; a <= 3; ++a)
                for (int b = 1; b <= 3; ++b) g.sym_op(e).rot(a, b) = -g.sym_op(k).rot(a, b);
            const Legacy_Tr& t = g.sym_op(k).tr;
            // The inversion at the origin negates rotation and translation: (0.5, 0, 0.25) becomes
            // (-0.5, 0, -0.25) and is reduced to (0.5, 0, 0.75).
            g.sym_op(e).tr = Legacy_Reduce_Mod_Lattice(Legacy_Tr{-t[0], -t[1], -t[2]});
            // Copied without a change of sign, because inversion leaves an axial vector as it is.
            g.msym_op(e) = g.msym_op(k);
            Texts(g, e);
        }
        m = 2 * nops;
    }
    // Makes entry e from entry j of the first block, shifted by v. Since j never exceeds m and e
    // always does, each block starts from the unshifted operators and translations do not add up
    // from block to block.
    auto shifted = [&](int32_t e, int32_t j, const Legacy_Tr& v, bool anti) {
        g.sym_op(e).rot = g.sym_op(j).rot;
        const Legacy_Tr& t = g.sym_op(j).tr;
        g.sym_op(e).tr = Legacy_Reduce_Mod_Lattice(Legacy_Tr{t[0] + v[0], t[1] + v[1], t[2] + v[2]});
        g.msym_op(e) = g.msym_op(j);
        if (anti) {
            for (int a = 1; a <= 3; ++a)
                for (int b = 1; b <= 3; ++b) g.msym_op(e).rot(a, b) = -g.msym_op(j).rot(a, b);
            g.msym_op(e).phas = -g.msym_op(j).phas;
        }
        Texts(g, e);
    };
    // Column 1 is passed over: the first m entries already are the block of the null translation.
    for (int32_t c = 1; c <= nc; ++c) {
        const Legacy_Tr v{g.lattice_trans(1, c + 1), g.lattice_trans(2, c + 1), g.lattice_trans(3, c + 1)};
        for (int32_t j = 1; j <= m; ++j) shifted(m * c + j, j, v, false);
    }
    // These blocks follow the centring ones. With N 8, code 2, one centring and two
    // anti-centrings, m is 16: the centring fills 17..32 and the anti-centrings 33..48 and 49..64,
    // which is the multiplicity.
    for (int32_t a = 1; a <= na; ++a) {
        const Legacy_Tr v{g.anti_lattice_trans(1, a), g.anti_lattice_trans(2, a), g.anti_lattice_trans(3, a)};
        for (int32_t j = 1; j <= m; ++j) shifted(m * (nc + a) + j, j, v, true);
    }
}

}  // namespace

void Read_Magnetic_Group_Lines(const vtlo::Fixed_String_Array& lines, int32_t first_line, int32_t last_line,
                               MAGNETIC_SPACE_GROUP_TYPE& mag_group, std::string_view kind,
                               std::optional<std::string_view> moment_letters) {
    Legacy_Reset_Magnetic_SpaceGroup(mag_group);
    Legacy_Init_Magnetic_SpaceGroup(mag_group);
    const Range r{lines, io_formats_detail::Range_End(lines, last_line)};
    const int32_t first = std::max<int32_t>(first_line, 1);
    // Eight characters are just the length of "database", so a longer kind that begins with that
    // word is still recognised.
    std::string k(vtlo::Trim_Right(Legacy_Lower_Case(vtlo::Trim_Left(kind).substr(0, 8))));
    if (k != "database") {
        // The two marks may stand on different lines, so each is remembered until both have been
        // seen.
        bool t = false, nm = false;
        for (int32_t i = first; i <= r.last; ++i) {
            const std::string w = Legacy_Lower_Case(r.Work(i));
            t = t || w.find("transform to standard:") != std::string::npos;
            nm = nm || w.find("<--nonmagnetic") != std::string::npos;
            if (t && nm) {
                k = "database";
                break;
            }
        }
    }
    if (k == "mdx") Read_Mdx(r, first, mag_group, moment_letters);
    else if (k == "vtl") Read_Vtl(r, mag_group, moment_letters);
    else if (k == "database") Read_Database_Block(r, first, mag_group);
    else {
        Clear_Format_Error();
        Set_Format_Error(" Unknown kind of magnetic group lines: " + std::string(kind));
    }
}

}  // namespace vtlo_legacy
