// The list-directed reader (see vtlo_listread.h).
//
// A read walks the items in order. For each item it passes over separators
// (blanks, tabs, at most one comma; in stream mode line ends count as blanks
// and further lines are fetched), then takes one value: a null value, a
// repeat "r*c" / "r*", a quoted text or an unquoted token, and converts it
// to the item's kind. Repeats are spent on the following items before the
// next value is looked for.
#include "runtime/vtlo_listread.h"

#include <algorithm>
#include <cmath>
#include <charconv>
#include <cstring>
#include <limits>
#include <system_error>
#include <type_traits>

#include "runtime/vtlo_format.h"
#include "runtime/vtlo_text.h"

namespace vtlo {
namespace listread_detail {
namespace {

bool Is_Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
// Characters that end an unquoted text: blanks, tabs and commas.
bool Ends_Text(char c) { return Is_Blank(c) || c == ','; }
// Characters that end a numeric or logical value: also the slash.
bool Ends_Value(char c) { return Ends_Text(c) || c == '/'; }
bool Is_Digit(char c) { return c >= '0' && c <= '9'; }
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

const char* Kind_Name(Item_Kind k) {
    switch (k) {
        case Item_Kind::I32:
        case Item_Kind::I64: return "integer";
        case Item_Kind::F32:
        case Item_Kind::F64: return "real";
        case Item_Kind::Logical: return "logical";
        case Item_Kind::Text: return "text";
    }
    return "item";
}

// ---------------------------------------------------------------- numbers

template <class I>
bool Parse_Integer(std::string_view t, I& out) {
    if (t.empty()) return false;
    std::size_t b = 0;
    bool neg = false;
    if (t[0] == '+' || t[0] == '-') {
        neg = t[0] == '-';
        b = 1;
    }
    if (b == t.size()) return false;
    // Digits are read as a magnitude so that the most negative value reads.
    uint64_t mag = 0;
    if (t.size() - b <= 18) {
        // up to 18 digits cannot overflow the magnitude
        for (std::size_t i = b; i < t.size(); ++i) {
            if (!Is_Digit(t[i])) return false;
            mag = mag * 10 + static_cast<uint64_t>(t[i] - '0');
        }
    } else {
        for (std::size_t i = b; i < t.size(); ++i)
            if (!Is_Digit(t[i])) return false;
        auto r = std::from_chars(t.data() + b, t.data() + t.size(), mag);
        if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return false;
    }
    const uint64_t max_pos = static_cast<uint64_t>(std::numeric_limits<I>::max());
    if (!neg) {
        if (mag > max_pos) return false;
        out = static_cast<I>(mag);
    } else {
        if (mag > max_pos + 1) return false;
        out = (mag == max_pos + 1) ? std::numeric_limits<I>::min() : static_cast<I>(-static_cast<int64_t>(mag));
    }
    return true;
}

bool Equal_No_Case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

// Reads a real in one of Fortran's input forms into F (float or double).
// False when the text is not a real or lies beyond F's range; a value too
// small for F becomes a zero of its sign.
template <class F>
bool Parse_Real(std::string_view t, F& out) {
    if (t.empty()) return false;
    std::size_t i = 0;
    bool neg = false;
    if (t[0] == '+' || t[0] == '-') {
        neg = t[0] == '-';
        i = 1;
    }
    std::string_view rest = t.substr(i);
    if (Equal_No_Case(rest, "inf") || Equal_No_Case(rest, "infinity")) {
        out = neg ? -std::numeric_limits<F>::infinity() : std::numeric_limits<F>::infinity();
        return true;
    }
    if (Equal_No_Case(rest.substr(0, 3), "nan")) {
        // "NaN" or "NaN(...)" as Fortran allows
        std::string_view tail = rest.substr(3);
        if (!tail.empty() && !(tail.front() == '(' && tail.back() == ')')) return false;
        out = std::numeric_limits<F>::quiet_NaN();
        return true;
    }
    // The plain forms ("12", "-1.5", "2.5e-3") go straight to from_chars;
    // Fortran's own (exponent letters D and Q, a sign without a letter) and
    // out-of-range values take the general road below.
    {
        // from_chars takes no "+"; after a dropped "+" no second sign may follow.
        const bool plus = t[0] == '+';
        std::string_view body = t.substr(plus ? 1 : 0);
        F v{};
        auto r = std::from_chars(body.data(), body.data() + body.size(), v, std::chars_format::general);
        if (r.ec == std::errc() && r.ptr == body.data() + body.size() && !body.empty() &&
            (Is_Digit(body[0]) || (body[0] == '-' && !plus) || body[0] == '.')) {
            out = v;
            return true;
        }
    }
    // mantissa
    std::string norm;
    norm.reserve(t.size() + 2);
    if (neg) norm.push_back('-');
    std::size_t int_digits = 0, frac_digits = 0;
    std::size_t mant_begin = norm.size();
    while (i < t.size() && Is_Digit(t[i])) {
        norm.push_back(t[i++]);
        ++int_digits;
    }
    if (i < t.size() && t[i] == '.') {
        norm.push_back('.');
        ++i;
        while (i < t.size() && Is_Digit(t[i])) {
            norm.push_back(t[i++]);
            ++frac_digits;
        }
    }
    if (int_digits + frac_digits == 0) return false;
    std::string_view mant(norm.data() + mant_begin, norm.size() - mant_begin);
    // exponent: a letter E, D or Q with an optional sign, or a sign alone
    int64_t exp_value = 0;
    if (i < t.size()) {
        char c = Lower(t[i]);
        if (c == 'e' || c == 'd' || c == 'q') {
            ++i;
        } else if (c != '+' && c != '-') {
            return false;
        }
        bool eneg = false;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
            eneg = t[i] == '-';
            ++i;
        }
        if (i == t.size()) return false;
        std::size_t e0 = i;
        for (; i < t.size(); ++i)
            if (!Is_Digit(t[i])) return false;
        // saturating exponent: far beyond it every real overflows or underflows
        for (std::size_t k = e0; k < t.size(); ++k) {
            if (exp_value < 100000000000000) exp_value = exp_value * 10 + (t[k] - '0');
        }
        if (eneg) exp_value = -exp_value;
        norm.push_back('e');
        norm += std::to_string(exp_value);
    }
    F v{};
    auto r = std::from_chars(norm.data(), norm.data() + norm.size(), v);
    if (r.ptr != norm.data() + norm.size()) return false;
    if (r.ec == std::errc::result_out_of_range) {
        // Overflow or underflow: the decimal magnitude of the value tells.
        int64_t mag = 0;
        bool nonzero = false;
        std::size_t lead_int = 0;
        for (char c : mant) {
            if (c == '.') break;
            if (c != '0' || nonzero) {
                nonzero = true;
                ++lead_int;
            }
        }
        if (nonzero) {
            mag = static_cast<int64_t>(lead_int);
        } else {
            std::size_t p = mant.find('.');
            int64_t zeros = 0;
            if (p != std::string_view::npos) {
                for (std::size_t k = p + 1; k < mant.size() && mant[k] == '0'; ++k) ++zeros;
                nonzero = p + 1 + static_cast<std::size_t>(zeros) < mant.size();
            }
            mag = -zeros;
        }
        if (!nonzero) {
            v = F(0);
        } else if (mag + exp_value > 0) {
            return false;  // overflow
        } else {
            v = F(0);  // underflow
        }
        if (neg) v = -v;
    } else if (r.ec != std::errc()) {
        return false;
    }
    out = v;
    return true;
}

bool Parse_Logical(std::string_view t, bool& out) {
    std::size_t i = 0;
    if (i < t.size() && t[i] == '.') ++i;
    if (i >= t.size()) return false;
    char c = Lower(t[i]);
    if (c == 't') {
        out = true;
        return true;
    }
    if (c == 'f') {
        out = false;
        return true;
    }
    return false;
}

// One value as found in the input.
struct Value {
    bool null = false;
    bool quoted = false;
    std::string text;
};

// Stores a value in the item; false when it does not read as the item's kind.
bool Store_Text(const Item_Ref& item, std::string_view text, bool quoted) {
    if (item.kind == Item_Kind::Text) {
        static_cast<std::string*>(item.p)->assign(text);
        return true;
    }
    if (quoted) return false;
    switch (item.kind) {
        case Item_Kind::I32: return Parse_Integer(text, *static_cast<int32_t*>(item.p));
        case Item_Kind::I64: return Parse_Integer(text, *static_cast<int64_t*>(item.p));
        case Item_Kind::F32: return Parse_Real(text, *static_cast<float*>(item.p));
        case Item_Kind::F64: return Parse_Real(text, *static_cast<double*>(item.p));
        case Item_Kind::Logical: return Parse_Logical(text, *static_cast<bool*>(item.p));
        case Item_Kind::Text: break;
    }
    return false;
}

bool Store(const Item_Ref& item, const Value& v) {
    if (v.null) return true;
    return Store_Text(item, v.text, v.quoted);
}

// ---------------------------------------------------------------- scanning

class Reader {
public:
    Reader(Line_Source& src, std::string_view first) : src_(src), stream_(src.Is_Stream()), line_(first) {}

    List_Result Run(const Item_List& items) {
        List_Result res;
        std::size_t n = 0;  // items, counting every element of a run
        for (const Item_Ref& r : items) n += r.count;
        ref_ = 0;
        elem_ = 0;
        Skip_Empty(items);
        std::size_t i = 0;
        bool record_start = true;  // nothing seen yet in this record
        bool after_comma = true;   // the last separator was a comma (or none yet)
        long long repeat = 0;      // values still to hand out from an r*c / r*
        Value rep_value;
        bool slash_follows = false;  // a '/' stands right after the last value
        while (i < n) {
            if (repeat > 0) {
                if (!Store(At(items), rep_value)) return Bad(res, i, At(items), rep_value);
                if (!rep_value.null) ++res.values;
                --repeat;
                Step(items, i);
                continue;
            }
            if (slash_follows) break;  // "14/": the slash ends the list
            if (Is_Number(At(items).kind)) {
                Plain_Numbers(items, i, res, record_start, after_comma, slash_follows);
                if (i >= n || slash_follows) continue;
            }
            // pass over blanks (and line ends in stream mode)
            while (true) {
                while (pos_ < line_.size() && Is_Blank(line_[pos_])) ++pos_;
                if (pos_ < line_.size()) break;
                if (!stream_) break;
                if (!src_.Next_Line(line_)) break;
                pos_ = 0;
            }
            if (pos_ >= line_.size()) {
                if (!stream_ && after_comma && !record_start) {
                    // a comma ending the line: one null value
                    after_comma = false;
                    Step(items, i);
                    continue;
                }
                res.status = src_.Is_Stream() ? Read_Status::End_Of_File : Read_Status::End_Of_Record;
                res.items = static_cast<int>(i);
                res.message = src_.Is_Stream() ? "List-directed read: end of file after " + std::to_string(i) + " of " + std::to_string(n) + " items"
                                               : "List-directed read: end of record after " + std::to_string(i) + " of " + std::to_string(n) + " items";
                return res;
            }
            char c = line_[pos_];
            if (c == ',') {
                ++pos_;
                if (after_comma) Step(items, i);  // nothing since the previous comma: a null value
                after_comma = true;
                record_start = false;
                continue;
            }
            const Item_Kind kind = At(items).kind;
            // A lone slash ends the list (one right after a value was seen
            // above). A word that begins with a slash is a path: the text
            // where a text is due, and no number or logical where one is.
            if (c == '/') {
                std::size_t e = pos_ + 1;
                while (e < line_.size() && !Ends_Text(line_[e])) ++e;
                if (e == pos_ + 1) {
                    res.items = static_cast<int>(i);
                    return res;
                }
                if (kind != Item_Kind::Text) {
                    Value bad;
                    bad.text = std::string(line_.substr(pos_, e - pos_));
                    return Bad(res, i, At(items), bad);
                }
            }
            record_start = false;
            after_comma = false;
            // repeat count: digits followed by '*'
            std::size_t j = pos_;
            while (j < line_.size() && Is_Digit(line_[j])) ++j;
            long long r = 1;
            if (j > pos_ && j < line_.size() && line_[j] == '*') {
                std::string_view digits = line_.substr(pos_, j - pos_);
                auto rr = std::from_chars(digits.data(), digits.data() + digits.size(), r);
                if (rr.ec != std::errc() || r <= 0) {
                    Value bad;
                    bad.text = std::string(line_.substr(pos_, j + 1 - pos_));
                    return Bad(res, i, At(items), bad, "bad repeat count");
                }
                pos_ = j + 1;
                const bool lone_slash = pos_ < line_.size() && line_[pos_] == '/' &&
                                        (pos_ + 1 >= line_.size() || Ends_Text(line_[pos_ + 1]));
                if (pos_ >= line_.size() || Ends_Text(line_[pos_]) || lone_slash ||
                    (line_[pos_] == '/' && kind != Item_Kind::Text)) {
                    // r* : r null values
                    Value null;
                    null.null = true;
                    rep_value = null;
                    repeat = r;
                    continue;
                }
            }
            Value v;
            if (line_[pos_] == '"' || line_[pos_] == '\'') {
                std::string err;
                if (!Quoted(v.text, err)) {
                    Value bad;
                    bad.text = v.text;
                    return Bad(res, i, At(items), bad, err);
                }
                v.quoted = true;
            } else {
                std::size_t e = pos_;
                if (kind == Item_Kind::Text) {
                    while (e < line_.size() && !Ends_Text(line_[e])) ++e;
                } else {
                    while (e < line_.size() && !Ends_Value(line_[e])) ++e;
                }
                const std::string_view token = line_.substr(pos_, e - pos_);
                pos_ = e;
                if (r == 1) {
                    // A single unquoted value, the usual case: stored straight
                    // from the line, without a copy of its text.
                    slash_follows = pos_ < line_.size() && line_[pos_] == '/';
                    if (!Store_Text(At(items), token, false)) {
                        Value bad;
                        bad.text = std::string(token);
                        return Bad(res, i, At(items), bad);
                    }
                    ++res.values;
                    Step(items, i);
                    continue;
                }
                v.text = std::string(token);
            }
            slash_follows = pos_ < line_.size() && line_[pos_] == '/';
            rep_value = std::move(v);
            repeat = r;
        }
        res.items = static_cast<int>(i);
        return res;
    }

    // Where the read stands in its current line.
    std::size_t Position() const { return pos_; }

private:
    static bool Is_Number(Item_Kind k) {
        return k == Item_Kind::I32 || k == Item_Kind::I64 || k == Item_Kind::F32 || k == Item_Kind::F64;
    }

    // Passes over blanks, and in stream mode over line ends; false at the end
    // of the record's text.
    bool Skip_Blanks() {
        while (true) {
            while (pos_ < line_.size() && Is_Blank(line_[pos_])) ++pos_;
            if (pos_ < line_.size()) return true;
            if (!stream_ || !src_.Next_Line(line_)) return false;
            pos_ = 0;
        }
    }

    static std::size_t Kind_Size(Item_Kind k) {
        switch (k) {
            case Item_Kind::I32: return sizeof(int32_t);
            case Item_Kind::I64: return sizeof(int64_t);
            case Item_Kind::F32: return sizeof(float);
            case Item_Kind::F64: return sizeof(double);
            case Item_Kind::Logical: return sizeof(bool);
            case Item_Kind::Text: return sizeof(std::string);
        }
        return 0;
    }

    // Item i of the read: element elem_ of reference ref_.
    Item_Ref At(const Item_List& items) const {
        const Item_Ref& r = items[ref_];
        return {r.kind, static_cast<char*>(r.p) + elem_ * Kind_Size(r.kind)};
    }
    void Skip_Empty(const Item_List& items) {
        while (ref_ < items.size() && items[ref_].count == 0) ++ref_;
    }
    void Step(const Item_List& items, std::size_t& i) {
        ++i;
        if (++elem_ >= items[ref_].count) {
            ++ref_;
            elem_ = 0;
            Skip_Empty(items);
        }
    }

    template <class X>
    static bool Parse_Number(std::string_view t, X& out) {
        if constexpr (std::is_integral_v<X>) {
            return Parse_Integer(t, out);
        } else {
            return Parse_Real(t, out);
        }
    }

    enum class Stop { Line_End, Slash, Full, Other };

    // The common case of Plain_Run for integers, in one pass over the current
    // line with the state in locals: optional commas (one between values),
    // a sign and at most 18 digits, each followed by a separator, a slash or
    // the line end. Stops at the line end (Line_End), after a value with a
    // slash right after it (Slash), when every element is filled (Full), or
    // at anything else (Other: pos_ stands on it, after any comma and
    // blanks passed, for the general form to take or refuse).
    template <class X>
    Stop Plain_Integers(X* p, std::size_t count, std::size_t& i, List_Result& res, bool& record_start, bool& after_comma) {
        const char* s = line_.data();
        const std::size_t n = line_.size();
        std::size_t pos = pos_, e = elem_;
        bool ac = after_comma, touched = false;
        constexpr uint64_t max_pos = static_cast<uint64_t>(std::numeric_limits<X>::max());
        Stop why = Stop::Full;
        while (e < count) {
            while (pos < n && Is_Blank(s[pos])) ++pos;
            if (pos == n) {
                why = Stop::Line_End;
                break;
            }
            char c = s[pos];
            if (c == ',') {
                if (ac) {  // a null value
                    why = Stop::Other;
                    break;
                }
                ac = true;
                touched = true;
                ++pos;
                while (pos < n && Is_Blank(s[pos])) ++pos;
                if (pos == n) {
                    why = Stop::Line_End;
                    break;
                }
                c = s[pos];
            }
            const bool neg = c == '-';
            const std::size_t sgn = (neg || c == '+') ? 1 : 0;
            std::size_t k = pos + sgn;
            const std::size_t d0 = k, dmax = std::min(n, d0 + 18);
            uint64_t mag = 0;
            while (k < dmax && Is_Digit(s[k])) mag = mag * 10 + static_cast<uint64_t>(s[k++] - '0');
            if (k == d0 || (k < n && !Ends_Value(s[k])) || mag > max_pos + (neg ? 1 : 0)) {
                why = Stop::Other;
                break;
            }
            p[e++] = !neg ? static_cast<X>(mag)
                     : (mag == max_pos + 1) ? std::numeric_limits<X>::min()
                                            : static_cast<X>(-static_cast<int64_t>(mag));
            ac = false;
            touched = true;
            pos = k;
            if (k < n && s[k] == '/') {
                why = Stop::Slash;
                break;
            }
        }
        const std::size_t stored = e - elem_;
        pos_ = pos;
        elem_ = e;
        i += stored;
        res.values += static_cast<int>(stored);
        after_comma = ac;
        if (touched) record_start = false;
        return why;
    }

    // Numeric items filled from plain numbers (a sign, digits, a point, an
    // exponent: no repeat, quote or null value), straight from the line, the
    // elements of one reference in a tight loop. It stops, leaving the state
    // as the general loop in Run would have it, at the first thing it does
    // not take: a non-numeric item, a null value, a repeat, a slash at the
    // start, a value that does not read (Run then reads it again and reports
    // it), or the end of the line in one-line mode / of the lines in stream
    // mode. False when it stopped so.
    template <class X>
    bool Plain_Run(X* p, std::size_t count, std::size_t& i, List_Result& res, bool& record_start, bool& after_comma,
                   bool& slash_follows) {
        // Bookkeeping after a value was stored in p[elem_] from the line up to
        // `end`; false when a slash follows, which ends the list.
        auto stored = [&](std::size_t end) {
            pos_ = end;
            record_start = false;
            after_comma = false;
            ++res.values;
            ++i;
            ++elem_;
            if (pos_ < line_.size() && line_[pos_] == '/') {
                slash_follows = true;
                return false;
            }
            return true;
        };
        while (elem_ < count) {
            if (!Skip_Blanks()) return false;
            if constexpr (std::is_integral_v<X>) {
                switch (Plain_Integers(p, count, i, res, record_start, after_comma)) {
                    case Stop::Line_End: continue;  // the next line, or the end
                    case Stop::Slash: slash_follows = true; return false;
                    case Stop::Full: return true;
                    case Stop::Other: break;  // the general form below takes it
                }
            }
            char c = line_[pos_];
            if (c == ',') {
                if (after_comma) return false;  // a null value
                ++pos_;
                after_comma = true;
                record_start = false;
                if (!Skip_Blanks()) return false;
                c = line_[pos_];
            }
            if (!(Is_Digit(c) || c == '-' || c == '+' || c == '.')) return false;
            std::size_t e = pos_;
            while (e < line_.size() && !Ends_Value(line_[e])) {
                if (line_[e] == '*') return false;  // a repeat
                ++e;
            }
            if (!Parse_Number(line_.substr(pos_, e - pos_), p[elem_])) return false;
            if (!stored(e)) return false;
        }
        return true;
    }

    void Plain_Numbers(const Item_List& items, std::size_t& i, List_Result& res, bool& record_start, bool& after_comma,
                       bool& slash_follows) {
        while (ref_ < items.size()) {
            const Item_Ref& r = items[ref_];
            bool whole = false;
            switch (r.kind) {
                case Item_Kind::I32:
                    whole = Plain_Run(static_cast<int32_t*>(r.p), r.count, i, res, record_start, after_comma, slash_follows);
                    break;
                case Item_Kind::I64:
                    whole = Plain_Run(static_cast<int64_t*>(r.p), r.count, i, res, record_start, after_comma, slash_follows);
                    break;
                case Item_Kind::F32:
                    whole = Plain_Run(static_cast<float*>(r.p), r.count, i, res, record_start, after_comma, slash_follows);
                    break;
                case Item_Kind::F64:
                    whole = Plain_Run(static_cast<double*>(r.p), r.count, i, res, record_start, after_comma, slash_follows);
                    break;
                default: return;
            }
            if (elem_ >= r.count) {
                ++ref_;
                elem_ = 0;
                Skip_Empty(items);
            }
            if (!whole) return;
        }
    }

    // A quoted text starting at pos_; the quote doubled stands for one. In
    // stream mode the text may go on over line ends, which add nothing.
    bool Quoted(std::string& out, std::string& err) {
        const char q = line_[pos_++];
        while (true) {
            if (pos_ >= line_.size()) {
                if (src_.Is_Stream() && src_.Next_Line(line_)) {
                    pos_ = 0;
                    continue;
                }
                err = "quoted text not closed";
                return false;
            }
            char c = line_[pos_++];
            if (c != q) {
                out.push_back(c);
                continue;
            }
            if (pos_ < line_.size() && line_[pos_] == q) {
                out.push_back(q);
                ++pos_;
                continue;
            }
            break;
        }
        if (pos_ < line_.size() && !Ends_Value(line_[pos_])) {
            err = "text after the closing quote";
            return false;
        }
        return true;
    }

    List_Result& Bad(List_Result& res, std::size_t i, const Item_Ref& item, const Value& v, std::string_view why = {}) {
        res.status = Read_Status::Bad_Value;
        res.items = static_cast<int>(i);
        res.message = "List-directed read: bad " + std::string(Kind_Name(item.kind)) + " value \"" + v.text + "\" for item " +
                      std::to_string(i + 1);
        if (!why.empty()) res.message += " (" + std::string(why) + ")";
        return res;
    }

    Line_Source& src_;
    const bool stream_;  // src_.Is_Stream(), asked once
    std::string_view line_;
    std::size_t pos_ = 0;
    std::size_t ref_ = 0;   // reference of the item due
    std::size_t elem_ = 0;  // its element
};

class One_Line : public Line_Source {
public:
    bool Next_Line(std::string_view&) override { return false; }
    bool Is_Stream() const override { return false; }
};

class Stream_Lines : public Line_Source {
public:
    explicit Stream_Lines(List_Stream& st) : st_(st) {}
    bool Next_Line(std::string_view& line) override { return st_.Read_Line_View(line); }
    bool Is_Stream() const override { return true; }

private:
    List_Stream& st_;
};

}  // namespace

List_Result Read_Items(Line_Source& src, std::string_view first_line, const Item_List& items) {
    Reader r(src, first_line);
    List_Result res = r.Run(items);
    res.end = r.Position();
    return res;
}

List_Result Read_One_Line(std::string_view line, const Item_List& items) {
    One_Line src;
    return Read_Items(src, line, items);
}

}  // namespace listread_detail

namespace {

// A real in one of the reader's digit forms, whatever its range ("1e999").
bool Real_Form(std::string_view t) {
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < t.size() && listread_detail::Is_Digit(t[i])) ++i, ++digits;
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && listread_detail::Is_Digit(t[i])) ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i == t.size()) return true;
    const char c = listread_detail::Lower(t[i]);
    if (c == 'e' || c == 'd' || c == 'q') ++i;
    else if (c != '+' && c != '-') return false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    if (i == t.size()) return false;
    for (; i < t.size(); ++i)
        if (!listread_detail::Is_Digit(t[i])) return false;
    return true;
}

}  // namespace

namespace {

bool Is_Separator(char c) { return c == ' ' || c == '\t' || c == ',' || c == '/' || c == '\r' || c == '\n'; }

// A text that reads as one number: a real in one of the reader's forms
// (also beyond the range of a double, "1e999"), or what the reader takes as
// one real ("inf", "nan", "2*1.5").
bool Number_Word(std::string_view t) {
    if (t.empty()) return false;
    if (Real_Form(t)) return true;
    double d = 0;
    const List_Result r = List_Read(t, d);
    return r.ok() && r.values == 1 && r.end == t.size();
}

// Whether the text writes a decimal with a comma: a comma with digits right
// before and after it, the number before it digits alone after an optional
// sign, the one after it digits alone ("1,1", "-2,0", "400,5").
bool Writes_Decimal_Comma(std::string_view t) {
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    for (std::size_t p = 1; p + 1 < t.size(); ++p) {
        if (t[p] != ',' || !digit(t[p - 1]) || !digit(t[p + 1])) continue;
        std::size_t b = p;
        while (b > 0 && digit(t[b - 1])) --b;
        if (b > 0 && (t[b - 1] == '-' || t[b - 1] == '+')) --b;
        if (b > 0 && !Is_Separator(t[b - 1]) && t[b - 1] != '=' && t[b - 1] != ':') continue;
        std::size_t e = p + 1;
        while (e < t.size() && digit(t[e])) ++e;
        if (e < t.size() && !Is_Separator(t[e])) continue;
        return true;
    }
    return false;
}

// The items of a value text as the reader splits them, as written.
std::vector<std::string> Items_Of(std::string_view t) {
    std::size_t words = 1;
    for (std::size_t i = 0; i < t.size(); ++i)
        if (Is_Separator(t[i])) ++words;
    std::vector<std::string> items(words);
    const List_Result r = List_Read(t, items);
    items.resize(static_cast<std::size_t>(std::clamp(r.items, 0, static_cast<int>(words))));
    return items;
}

}  // namespace

namespace listread_detail {

Keyword_Values Read_Keyword_Items(std::string_view values, const Item_List& items) {
    Keyword_Values v;
    for (const Item_Ref& r : items) v.wanted += static_cast<int>(r.count);
    v.read = Read_One_Line(values, items);
    if (!v.read.ok()) return v;
    v.null = v.read.values < v.wanted;
    v.slash = v.read.items < v.wanted;
    // what follows the values: past the blanks and at most one comma, or
    // the "/" that ended them, the next item
    const std::string_view rest = values.substr(std::min(v.read.end, values.size()));
    std::size_t at = 0;
    auto blanks = [&] {
        while (at < rest.size() && (rest[at] == ' ' || rest[at] == '\t')) ++at;
    };
    blanks();
    if (at < rest.size() && (rest[at] == ',' || rest[at] == '/')) {
        ++at;
        blanks();
    }
    std::size_t e = at;
    while (e < rest.size() && !Is_Separator(rest[e])) ++e;
    const std::string_view next = rest.substr(at, e - at);
    if (Number_Word(next)) {
        v.left_over = std::string(next);
        v.decimal_comma = Writes_Decimal_Comma(values);
    }
    return v;
}

}  // namespace listread_detail

std::string Keyword_Values_Note(std::string_view line, std::string_view keyword, const Keyword_Values& v,
                                std::size_t line_number, std::string_view file) {
    std::string note(Trim_Both(line));
    if (line_number > 0) note += " on line " + std::to_string(line_number);
    if (!file.empty()) note += (line_number > 0 ? " of " : " in ") + std::string(file);
    const std::string key(keyword);
    const std::string taken = v.wanted == 1 ? "the one value " + key + " takes"
                                            : "the " + std::to_string(v.wanted) + " values " + key + " takes";
    if (v.null) {
        note += v.wanted == 1 ? " leaves the value of " + key + " empty"
                              : " leaves one of " + taken + " empty";
        return note + (v.slash ? ": a \"/\" ends the values" : ": a comma with nothing before it gives no value");
    }
    note += " holds more numbers than " + taken;
    if (v.decimal_comma) note += ": a decimal is written with a point";
    return note;
}

bool List_Same_Values(std::string_view a, std::string_view b) {
    const std::vector<std::string> x = Items_Of(a), y = Items_Of(b);
    if (x.size() != y.size()) return false;
    for (std::size_t k = 0; k < x.size(); ++k) {
        if (x[k] == y[k]) continue;
        double p = 0, q = 0;
        const List_Result rp = List_Read(x[k], p), rq = List_Read(y[k], q);
        if (!(rp.ok() && rp.values == 1 && rq.ok() && rq.values == 1 && p == q)) return false;
    }
    return true;
}

Keyword_Repeats::Given& Keyword_Repeats::add(std::string_view keyword, std::size_t line_number, std::string_view line,
                                             std::string_view values) {
    auto k = std::find_if(keywords_.begin(), keywords_.end(), [&](const Keyword& e) { return e.name == keyword; });
    if (k == keywords_.end()) k = keywords_.insert(keywords_.end(), Keyword{std::string(keyword), {}});
    return k->lines.emplace_back(Given{line_number, std::string(Trim_Both(line)), std::string(values)});
}

void Keyword_Repeats::Note(std::string_view keyword, std::size_t line_number, std::string_view line,
                           std::string_view values) {
    add(keyword, line_number, line, values);
}

void Keyword_Repeats::Note_Text(std::string_view keyword, std::size_t line_number, std::string_view line,
                                std::string_view text) {
    add(keyword, line_number, line, text).text = true;
}

std::string Keyword_Repeats::Note_Of(std::string_view keyword, std::string_view file, bool first_taken) const {
    const auto k = std::find_if(keywords_.begin(), keywords_.end(), [&](const Keyword& e) { return e.name == keyword; });
    if (k == keywords_.end() || k->lines.size() < 2) return {};
    const std::vector<Given>& g = k->lines;
    auto same = [&](const Given& l) {
        return l.text || g[0].text ? l.values == g[0].values : List_Same_Values(l.values, g[0].values);
    };
    if (std::all_of(g.begin() + 1, g.end(), same)) return {};
    std::string note = k->name + " is given " + (g.size() == 2 ? std::string("twice") : std::to_string(g.size()) + " times");
    if (!file.empty()) note += " in " + std::string(file);
    note += " with different values (";
    for (std::size_t i = 0; i < g.size(); ++i)
        note += (i ? "; line " : "line ") + std::to_string(g[i].line_number) + ": " + g[i].line;
    const Given& taken = first_taken ? g.front() : g.back();
    return note + "): line " + std::to_string(taken.line_number) + (first_taken ? ", the first," : ", the last,") +
           " is taken";
}

std::vector<std::string> Keyword_Repeats::Notes(std::string_view file, std::initializer_list<std::string_view> first) const {
    std::vector<std::string> notes;
    for (const Keyword& k : keywords_) {
        const bool first_taken = std::find(first.begin(), first.end(), k.name) != first.end();
        if (std::string note = Note_Of(k.name, file, first_taken); !note.empty()) notes.push_back(std::move(note));
    }
    return notes;
}

bool List_Line_Name(std::string_view line, std::string& name) {
    name.clear();
    if (List_Read(line, name).ok() && !name.empty()) return true;
    name.clear();
    return false;
}

std::string List_Name_Value(std::string_view text) {
    const std::string_view t = Trim_Both(text);
    std::string name;
    if (!t.empty() && (t[0] == '"' || t[0] == '\'') && t.find(t[0], 1) != std::string_view::npos &&
        List_Line_Name(t, name))
        return name;
    return std::string(t);
}

std::string List_Name_Comment_Note(std::string_view name) {
    for (std::size_t k = 1; k < name.size(); ++k)
        if ((name[k] == '!' || name[k] == '#') && (name[k - 1] == ' ' || name[k - 1] == '\t'))
            return " (a comment after a file name is part of it)";
    return std::string();
}

List_Number_Check List_Check_Numbers(std::string_view values, std::string_view kinds) {
    List_Number_Check out;
    std::vector<std::string> texts(kinds.size());
    const List_Result r = List_Read(values, texts);
    if (!r.ok() || r.values < static_cast<int>(kinds.size())) return out;
    std::vector<double> numbers(kinds.size());
    for (std::size_t k = 0; k < texts.size(); ++k) {
        const std::string_view t = Trim_Both(texts[k]);
        double d = 0;
        const List_Result n = List_Read(t, d);
        if (n.ok() && n.values == 1) {
            numbers[k] = d;
        } else if (Real_Form(t)) {
            // beyond the range of a double
            numbers[k] = t[0] == '-' ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
        } else {
            return out;
        }
    }
    out.kind = List_Number_Check::Kind::Fits;
    for (std::size_t k = 0; k < kinds.size() && out.reason.empty(); ++k) {
        const double d = numbers[k];
        const bool beyond_double = std::isinf(d) && Real_Form(Trim_Both(texts[k]));
        switch (kinds[k]) {
            case 'N':
                if (!std::isfinite(d) && !beyond_double) {
                    out.reason = " must be a whole number";
                } else if (d > 2147483647.0) {
                    out.reason = " is beyond the largest whole number, 2147483647";
                } else if (d < -2147483648.0) {
                    out.reason = " is beyond the smallest whole number, -2147483648";
                } else if (d != std::trunc(d)) {
                    out.reason = " must be a whole number";
                } else {
                    int32_t i = 0;
                    if (!List_Read(Trim_Both(texts[k]), i).ok()) out.reason = " must be written as a whole number";
                }
                break;
            case 'R':
                if ((std::isfinite(d) || beyond_double) && std::fabs(d) > std::numeric_limits<float>::max())
                    out.reason = " is beyond the largest real, 3.4E+38";
                break;
            default:
                if (beyond_double) out.reason = " is beyond the largest real, 1.8E+308";
                break;
        }
        if (!out.reason.empty()) {
            out.item = k;
            out.text = texts[k];
        }
    }
    if (!out.reason.empty()) out.kind = List_Number_Check::Kind::Unusable;
    return out;
}

std::string List_Fault_Line(std::string_view keyword, std::string_view values, std::string_view kinds,
                            const List_Number_Check& check) {
    const std::size_t n = kinds.size();
    std::string line(keyword);
    const std::string written = Fmt_As_Written(values, n);
    if (!written.empty()) line += " " + written;
    if (check.unusable()) return line + (n > 1 ? " holds " + check.text + ", which" : std::string()) + check.reason;
    const bool whole = kinds.find_first_not_of('N') == std::string_view::npos;
    const bool real = kinds.find_first_not_of("RD") == std::string_view::npos;
    const char* what = whole ? (n > 1 ? " whole numbers" : "a whole number")
                             : real ? (n > 1 ? " reals" : "a real") : (n > 1 ? " numbers" : "a number");
    return line + " cannot be read as " + (n > 1 ? std::to_string(n) : std::string()) + what;
}

void List_Stream::Append_Line(std::string_view line) {
    spans_.push_back({text_.size(), line.size()});
    text_ += line;
    text_ += '\n';
}

List_Stream::List_Stream(const std::vector<std::string>& lines) {
    std::size_t bytes = 0;
    for (const std::string& l : lines) bytes += l.size() + 1;
    text_.reserve(bytes);
    spans_.reserve(lines.size());
    for (const std::string& l : lines) Append_Line(l);
}

void List_Stream::Split() {
    spans_.clear();
    const char* base = text_.data();
    const std::size_t size = text_.size();
    std::size_t b = 0;
    while (b < size) {
        const void* nl = std::memchr(base + b, '\n', size - b);
        const std::size_t next = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - base) + 1 : size;
        std::size_t e = nl ? next - 1 : size;
        if (e > b && base[e - 1] == '\r') --e;
        spans_.push_back({b, e - b});
        b = next;
    }
}

List_Stream List_Stream::From_Text(std::string text) {
    List_Stream s;
    s.text_ = std::move(text);
    s.Split();
    return s;
}

List_Stream List_Stream::Open(const std::string& path, bool& ok) {
    List_Stream s;
    ok = Read_Text(path, s.text_);
    Text_File_Rule(s.text_, false);  // the byte-order mark is gone already
    s.Split();
    return s;
}

List_Result List_Stream::Read_List(const listread_detail::Item_List& items) {
    List_Result res;
    std::string_view first;
    if (!Read_Line_View(first)) {
        res.status = Read_Status::End_Of_File;
        res.message = "List-directed read: end of file";
        return res;
    }
    if (items.empty()) return res;  // a read of no items passes over one line
    listread_detail::Stream_Lines src(*this);
    res = listread_detail::Read_Items(src, first, items);
    if (res.status == Read_Status::Bad_Value) res.message += " at line " + std::to_string(next_);
    return res;
}

bool List_Stream::Read_Line(std::string& line) {
    std::string_view v;
    if (!Read_Line_View(v)) return false;
    line.assign(v);
    return true;
}

bool List_Stream::Read_Line_View(std::string_view& line) {
    for (;;) {
        if (At_End()) return false;
        line = Line(++next_);
        if (!comments_ || !Is_Comment_Line(line)) return true;
    }
}

std::string List_Line_And_Rows(const List_Stream& in, std::size_t line_number, std::string_view values) {
    std::string text(values);
    for (int k = static_cast<int>(line_number) + 1; k <= in.Line_Number(); ++k)
        if (const std::string_view l = in.Line(k); !Is_Blank(l) && !Is_Comment_Line(l)) (text += ' ') += l;
    return text;
}

List_Result List_Block_Rows(const std::vector<std::string>& lines, std::size_t after, int rows, int values,
                            std::vector<std::vector<std::size_t>>& at) {
    at.clear();
    std::string text;
    for (const std::string& l : lines) {
        text += l;
        text += '\n';
    }
    List_Stream in = List_Stream::From_Text(std::move(text));
    std::string_view skipped;
    for (std::size_t k = 0; k < after && in.Read_Line_View(skipped); ++k) {
    }
    in.Pass_Over_Comments(true);
    std::vector<double> row(static_cast<std::size_t>(std::max(values, 0)));
    for (int r = 0; r < rows; ++r) {
        const int begin = in.Line_Number() + 1;
        const List_Result res = in.Read(row);
        if (!res.ok()) {
            at.clear();
            return res;
        }
        std::vector<std::size_t>& of_row = at.emplace_back();
        for (int k = begin; k <= in.Line_Number(); ++k) {
            const std::string_view l = in.Line(k);
            if (!Is_Comment_Line(l) && l.find_first_not_of(" \t") != std::string_view::npos)
                of_row.push_back(static_cast<std::size_t>(k));
        }
    }
    return {};
}

}  // namespace vtlo
