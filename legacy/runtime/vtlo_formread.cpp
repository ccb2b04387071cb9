// The formatted reader (see vtlo_formread.h).
#include "legacy/runtime/vtlo_formread.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

namespace vtlo {

namespace {

// For 'S' the width is the number of columns to pass over; decimals carries meaning for 'F' alone
// and stays 0 otherwise.
struct Descriptor {
    char kind = 0;  // 'I', 'F', 'A' or 'S' (columns skipped)
    long long width = 0;
    long long decimals = 0;
};

// Bounds each count in a format, so that n * 10 + 9 in Read_Count and pos + width in the reader
// stay far inside long long.
constexpr long long Width_Limit = 1LL << 40;

// Reads digits at s[i] and moves i past them. Without a digit, i and n are left alone, so a
// caller's default survives. A count above the limit fails with i still on a digit, which
// Parse_Format then refuses as a descriptor letter.
bool Read_Count(std::string_view s, std::size_t& i, long long& n) {
    if (i >= s.size() || !std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    n = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
        n = n * 10 + (s[i] - '0');
        if (n > Width_Limit) return false;
        ++i;
    }
    return true;
}

// The descriptors of the format, one entry per repeated field.
bool Parse_Format(std::string_view format, std::vector<Descriptor>& out, std::string& bad) {
    // Blanks go everywhere, even inside a descriptor: "3 I 4" becomes "3I4".
    std::string f;
    for (const char c : format)
        if (c != ' ' && c != '\t') f += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (!f.empty() && f.front() == '(') f.erase(0, 1);
    if (!f.empty() && f.back() == ')') f.pop_back();
    std::size_t start = 0;
    // The <= lets a trailing comma or an empty format reach the empty-descriptor branch, which
    // ends the loop. An empty format thus parses to no descriptors.
    while (start <= f.size()) {
        std::size_t end = f.find(',', start);
        if (end == std::string::npos) end = f.size();
        const std::string_view d = std::string_view(f).substr(start, end - start);
        start = end + 1;
        if (d.empty()) {
            if (end == f.size()) break;
            continue;
        }
        std::size_t i = 0;
        long long repeat = 1;
        const bool counted = Read_Count(d, i, repeat);
        // Set before the checks so that each failure below can name its descriptor; cleared once
        // all have parsed.
        bad = std::string(d);
        if (i >= d.size()) return false;
        Descriptor one;
        // X needs its count in front, TR behind. A bare "X" falls through to the letter check and
        // is refused.
        if (d[i] == 'X' && counted && i + 1 == d.size()) {
            out.push_back({'S', repeat, 0});
            continue;
        }
        if (d.substr(i, 2) == "TR" && !counted) {
            i += 2;
            if (!Read_Count(d, i, one.width) || i != d.size()) return false;
            one.kind = 'S';
            out.push_back(one);
            continue;
        }
        one.kind = d[i++];
        if (one.kind != 'I' && one.kind != 'F' && one.kind != 'A') return false;
        if (!Read_Count(d, i, one.width) || one.width < 1) return false;
        if (one.kind == 'F') {
            if (i >= d.size() || d[i] != '.') return false;
            ++i;
            if (!Read_Count(d, i, one.decimals)) return false;
        }
        // Leftover characters, as in "I4Z", are refused. The cap on repeat bounds how many entries
        // one descriptor can add.
        if (i != d.size() || repeat < 1 || repeat > 100000) return false;
        for (long long r = 0; r < repeat; ++r) out.push_back(one);
    }
    bad.clear();
    return true;
}

// The non-blank characters of a number field.
std::string Packed_Field(std::string_view field) {
    // Blanks between digits vanish too, so "1 2" reads as 12.
    std::string s;
    for (const char c : field)
        if (c != ' ' && c != '\t') s += c;
    return s;
}

bool Parse_Integer(const std::string& s, long long lo, long long hi, long long& v) {
    if (s.empty()) {
        v = 0;
        return true;
    }
    std::size_t i = 0;
    bool neg = false;
    if (s[0] == '+' || s[0] == '-') {
        neg = s[0] == '-';
        i = 1;
    }
    // A sign without digits is not a number, unlike an empty field.
    if (i >= s.size()) return false;
    long long n = 0;
    for (; i < s.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
        // Tested before the multiplication, so n * 10 + 9 cannot overflow and -n is always
        // representable.
        if (n > (std::numeric_limits<long long>::max() - 9) / 10) return false;
        n = n * 10 + (s[i] - '0');
    }
    v = neg ? -n : n;
    return v >= lo && v <= hi;
}

// A real field in the normal form "[-]digits.digits" "e[-]digits" for
// strtod/strtof; false when the field is not a number.
bool Normal_Real(const std::string& s, long long decimals, std::string& out) {
    // Example: "125" with 2 decimals gives "125.e-2", which is 1.25; "1.0-2" has its own point and
    // gives "1.0e-2".
    out.clear();
    if (s.empty()) {
        out = "0";
        return true;
    }
    std::string up;
    for (const char c : s) up += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::size_t i = 0;
    std::string sign;
    if (up[0] == '+' || up[0] == '-') {
        if (up[0] == '-') sign = "-";
        i = 1;
    }
    // Only the whole words count, and they skip the scaling by decimals. The upper-case spelling
    // matters: the reader later looks for "INF" in this text.
    const std::string_view rest = std::string_view(up).substr(i);
    if (rest == "INF" || rest == "INFINITY" || rest == "NAN") {
        out = sign + std::string(rest);
        return true;
    }
    std::string int_digits, frac_digits;
    bool point = false;
    for (; i < up.size(); ++i) {
        const char c = up[i];
        if (std::isdigit(static_cast<unsigned char>(c))) {
            (point ? frac_digits : int_digits) += c;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            // A second point also stops here and is then refused, being neither an exponent letter
            // nor a sign.
            break;
        }
    }
    if (int_digits.empty() && frac_digits.empty()) return false;
    long long exponent = 0;
    if (i < up.size()) {
        // The letter may be missing if a sign follows the digits, as in "1.0-2". D and Q are
        // accepted here because the output always writes e.
        if (up[i] == 'E' || up[i] == 'D' || up[i] == 'Q') ++i;
        else if (up[i] != '+' && up[i] != '-') return false;
        std::size_t j = i;
        bool neg = false;
        if (j < up.size() && (up[j] == '+' || up[j] == '-')) {
            neg = up[j] == '-';
            ++j;
        }
        if (j >= up.size()) return false;
        for (; j < up.size(); ++j) {
            if (!std::isdigit(static_cast<unsigned char>(up[j]))) return false;
            // Stops growing once it reaches 100000, so it never exceeds 999999; later digits are
            // still checked.
            if (exponent < 100000) exponent = exponent * 10 + (up[j] - '0');
        }
        if (neg) exponent = -exponent;
    }
    // Applies with a written exponent as well: "15E1" with 1 decimal becomes "15.e0", which is 15.
    if (!point) {
        // The last d digits are decimals.
        const long long d = decimals < 100000 ? decimals : 100000;
        exponent -= d;
    }
    out = sign + (int_digits.empty() ? "0" : int_digits) + "." + frac_digits + "e" + std::to_string(exponent);
    return true;
}

std::string Item_Name(std::size_t k) { return "item " + std::to_string(k + 1); }

}  // namespace

List_Result Format_Read_Items(std::string_view line, std::string_view format, const Format_Item* items, std::size_t n) {
    List_Result r;
    std::vector<Descriptor> ds;
    std::string bad;
    // The whole format is parsed before the first item is written, so a bad descriptor anywhere
    // leaves every item untouched.
    if (!Parse_Format(format, ds, bad)) {
        r.status = Read_Status::Bad_Value;
        r.message = "bad edit descriptor \"" + bad + "\" in format " + std::string(format);
        return r;
    }
    const Format_Item* item = items;
    const Format_Item* items_end = items + n;
    std::size_t k = 0;
    long long pos = 0;  // columns consumed
    const auto len = static_cast<long long>(line.size());
    // Takes the next w columns, fewer at the line's end and none beyond it. With 6 columns and
    // "2I4", the second field gets 2 columns and pos becomes 7.
    auto field_at = [&](long long w) {
        std::string_view f;
        if (pos < len) f = line.substr(static_cast<std::size_t>(pos), static_cast<std::size_t>(std::min(w, len - pos)));
        pos = pos + w > len ? len + 1 : pos + w;  // past the end stays past it
        return f;
    };
    for (const Descriptor& d : ds) {
        // Skips use up no item, so they come before the test for remaining items.
        if (d.kind == 'S') {
            pos = pos + d.width > len ? len + 1 : pos + d.width;
            continue;
        }
        if (item == items_end) return r;
        const std::string_view field = field_at(d.width);
        bool ok = true;
        // A return inside the visitor leaves only the visitor, so failure travels out through ok.
        // Each failing branch returns before it assigns, which keeps the item's old value.
        std::visit(
            [&](auto* p) {
                using T = std::remove_pointer_t<decltype(p)>;
                if constexpr (std::is_same_v<T, std::string>) {
                    if (d.kind != 'A') { ok = false; return; }
                    *p = std::string(field) + std::string(static_cast<std::size_t>(d.width) - field.size(), ' ');
                } else if constexpr (std::is_same_v<T, Fixed_String>) {
                    if (d.kind != 'A') { ok = false; return; }
                    // Padded to the descriptor's width before the cut, so the last characters are
                    // counted from the full field: "ABCDE" under A5 into length 3 gives "CDE", but
                    // a line ending after "AB" gives three blanks.
                    const std::string full = std::string(field) + std::string(static_cast<std::size_t>(d.width) - field.size(), ' ');
                    const std::size_t n = p->Length();
                    *p = full.size() > n ? std::string_view(full).substr(full.size() - n) : std::string_view(full);
                } else if constexpr (std::is_integral_v<T>) {
                    long long v = 0;
                    if (d.kind != 'I' ||
                        !Parse_Integer(Packed_Field(field), std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), v)) {
                        ok = false;
                        return;
                    }
                    *p = static_cast<T>(v);
                } else {
                    std::string norm;
                    // A real item also accepts I, read with no implied decimals.
                    if (d.kind == 'A') { ok = false; return; }
                    if (!Normal_Real(Packed_Field(field), d.kind == 'F' ? d.decimals : 0, norm)) { ok = false; return; }
                    errno = 0;
                    // A float is converted by strtof directly, since going through double could
                    // round twice.
                    const T v = std::is_same_v<T, float> ? static_cast<T>(std::strtof(norm.c_str(), nullptr))
                                                         : static_cast<T>(std::strtod(norm.c_str(), nullptr));
                    // An infinity that was not written as one means the number overflowed the
                    // type, such as "1E99" into a float.
                    if (std::isinf(v) && norm.find("INF") == std::string::npos) { ok = false; return; }
                    *p = v;
                }
            },
            *item);
        if (!ok) {
            r.status = Read_Status::Bad_Value;
            r.message = "bad value for " + Item_Name(k) + ": \"" + std::string(field) + "\"";
            return r;
        }
        ++item;
        ++k;
        ++r.items;
        ++r.values;
    }
    // Reached only when the descriptors run out; items may still be waiting.
    if (item != items_end) r.status = Read_Status::End_Of_Record;
    return r;
}

}  // namespace vtlo
