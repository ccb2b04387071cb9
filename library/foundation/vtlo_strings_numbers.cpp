// Number parsing and number texts: Get_Num and Get_NumStd read the numbers of
// a line, Read_Whole_Integer a text that is one integer, Vector_From_String a
// three-component vector; Real_To_String,
// Value_Sigma_String and Format_Width write or measure number texts.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>

#include "foundation/vtlo_globals.h"
#include "foundation/vtlo_strings.h"
#include "runtime/vtlo_convert.h"
#include "runtime/vtlo_format.h"
#include "runtime/vtlo_listread.h"

namespace vtlo {

namespace {

constexpr std::string_view Digit_Set = "0123456789.-";

const char* const Msg_Not_A_Number = "The variable cannot be computed as a number in GET_NUM ";
const char* const Msg_Bad_Digit = "Limits of digit variable exceeded in GET_NUM";

// 10 raised to an integer power in single precision, by repeated squaring as
// a real raised to an integer power is computed (the reciprocal for negative
// powers), so the digit sums keep the bits of that arithmetic.
float pow10_f(int64_t m) {
    float x = 10.0f;
    uint64_t n = m < 0 ? uint64_t(0) - static_cast<uint64_t>(m) : static_cast<uint64_t>(m);
    float y = (n % 2) ? x : 1.0f;
    while (n >>= 1) {
        x = x * x;
        if (n % 2) y = y * x;
    }
    return m < 0 ? 1.0f / y : y;
}

// Digit value of a character, its index in the digit set minus 1 (0..9 for
// digits, 10 for ".", 11 for "-"), or -1 when it is not in the set.
int digit_index(char c) {
    const auto p = Digit_Set.find(c);
    return p == std::string_view::npos ? -1 : static_cast<int>(p);
}

enum class Word_Status { Ok, Not_A_Number, Bad_Digit };

// One word of Get_Num (upper case, no blanks) into a real and an integer.
Word_Status read_word(std::string_view w, float& real, int32_t& integer) {
    // characters: the digit set, "E", and "+" right after an "E"
    for (std::size_t i = 0; i < w.size(); ++i) {
        const char c = w[i];
        if (c == 'E' || digit_index(c) >= 0) continue;
        if (c == '+' && i > 0 && w[i - 1] == 'E') continue;
        return Word_Status::Not_A_Number;
    }
    const bool negative = w[0] == '-';
    const int s = negative ? 1 : 0;
    const std::size_t e_pos = w.find('E');
    const std::string_view mantissa = w.substr(0, e_pos);
    const std::size_t point = w.find('.');
    // power of ten of the first digit
    int64_t power = point != std::string_view::npos ? int64_t(point + 1) - 2 - s
                                                    : int64_t(mantissa.size()) - 1 - s;
    float sum = 0.0f;
    int64_t ipart = 0;
    bool point_seen = false;
    for (std::size_t i = static_cast<std::size_t>(s); i < mantissa.size(); ++i) {
        const int d = digit_index(mantissa[i]);
        if (d < 0 || d > 10) return Word_Status::Bad_Digit;
        if (d == 10) {
            // a second decimal point makes no number
            if (point_seen) return Word_Status::Bad_Digit;
            point_seen = true;
            continue;
        }
        const float term = static_cast<float>(d) * pow10_f(power);
        sum = sum + term;
        if (power >= 0) {
            ipart = 10 * ipart + d;
            if (ipart > int64_t(INT32_MAX) + 1) ipart = int64_t(INT32_MAX) + 1;  // saturated below
        }
        --power;
    }
    int64_t exponent = 0;
    bool negative_exponent = false;
    if (e_pos != std::string_view::npos) {
        std::size_t i = e_pos + 1;
        if (i < w.size() && (w[i] == '-' || w[i] == '+')) {
            negative_exponent = w[i] == '-';
            ++i;
        }
        for (; i < w.size(); ++i) {
            const int d = digit_index(w[i]);
            if (d < 0 || d > 9) return Word_Status::Bad_Digit;
            exponent = 10 * exponent + d;
            if (exponent > INT32_MAX) exponent = INT32_MAX;  // 10^that is infinite in float anyway
        }
    }
    if (negative) {
        ipart = -ipart;
        sum = -sum;
    }
    if (ipart > INT32_MAX) ipart = INT32_MAX;
    if (ipart < INT32_MIN) ipart = INT32_MIN;
    integer = static_cast<int32_t>(ipart);
    if (e_pos != std::string_view::npos) sum = negative_exponent ? sum / pow10_f(exponent) : sum * pow10_f(exponent);
    real = sum;
    return Word_Status::Ok;
}

int32_t capacity(int a, int b) { return a < b ? (a > 0 ? a : 0) : (b > 0 ? b : 0); }

// Reads one free-form integer; false when the text holds none.
bool read_int(std::string_view s, int32_t& k) {
    k = 0;
    const List_Result r = List_Read(s, k);
    return r.ok() && r.values >= 1;
}

// Shortest text that reads back as the same float.
std::string free_form(float v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string();
}

template <class I>
bool whole_integer(std::string_view text, I& value) {
    // Blanks and tabs at the ends; nothing else of the free-format reader
    // ("14,", "1*17", "14 '", an exponent) is part of one integer.
    std::string_view t;
    bool negative = false;
    if (!Whole_Integer_Digits(text, " \t", t, negative)) return false;
    // The value, with its sign, must fit the type.
    std::string digits = negative ? "-" : "";
    digits += t;
    I v{};
    const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    if (r.ec != std::errc() || r.ptr != digits.data() + digits.size()) return false;
    value = v;
    return true;
}

}  // namespace

bool Read_Whole_Integer(std::string_view text, int32_t& value) { return whole_integer(text, value); }
bool Read_Whole_Integer(std::string_view text, int64_t& value) { return whole_integer(text, value); }

void Get_Num(std::string_view line, Vec_View<float> vet, Vec_View<int32_t> ivet, int32_t& iv) {
    for (int i = 1; i <= vet.size(); ++i) vet(i) = 0.0f;
    for (int i = 1; i <= ivet.size(); ++i) ivet(i) = 0;
    iv = 0;
    Clear_Error();
    const int32_t room = capacity(vet.size(), ivet.size());
    std::string rest = Upper_Case(line);
    for (;;) {
        std::string word;
        int32_t wlen = 0;
        Cut_Word(rest, nullptr, &word, &wlen);
        if (wlen <= 0) break;
        float real = 0.0f;
        int32_t integer = 0;
        const Word_Status st = read_word(std::string_view(word).substr(0, static_cast<std::size_t>(wlen)), real, integer);
        if (st == Word_Status::Not_A_Number) {
            Set_Error_Msg(1, Msg_Not_A_Number);
            return;
        }
        if (st == Word_Status::Bad_Digit) {
            Set_Error_Msg(1, Msg_Bad_Digit);
            return;
        }
        if (iv >= room) {
            Set_Error_Msg(1, "Get_Num@STRINGS: More numbers in the line than room in the arrays");
            return;
        }
        ++iv;
        vet(iv) = real;
        ivet(iv) = integer;
    }
}

void Get_NumStd(std::string_view line, Vec_View<float> value, Vec_View<float> std, int32_t& ic) {
    for (int i = 1; i <= value.size(); ++i) value(i) = 0.0f;
    for (int i = 1; i <= std.size(); ++i) std(i) = 0.0f;
    ic = 0;
    Clear_Error();
    const std::string_view whole = Trim_Right(line);
    if (whole.empty()) {
        Set_Error_Msg(1, "Blank line into Get_NumStd procedure");
        return;
    }
    std::string_view text = whole;
    if (const auto p = text.find('!'); p != std::string_view::npos)
        text = text.substr(0, p);
    else if (const auto q = text.find('#'); q != std::string_view::npos)
        text = text.substr(0, q);
    std::string rest = Adjust_Left(text);
    const int32_t room = capacity(value.size(), std.size());
    // work arrays of Get_Num, of the size of the value array (one word holds
    // one number at most)
    const std::size_t nwork = static_cast<std::size_t>(value.size() > 1 ? value.size() : 1);
    std::vector<float> wr(nwork);
    std::vector<int32_t> wi(nwork);
    auto one_number = [&](std::string_view s, float& x) {
        int32_t n = 0;
        Get_Num(s, wr, wi, n);
        if (n != 1 || Lib_Error.ierr != 0) return false;
        x = wr[0];
        return true;
    };
    auto bad = [&](const char* what, std::string_view part) {
        Set_Error_Msg(1, std::string("Bad format in Get_NumStd procedure, ") + what + " -> " +
                             std::string(Trim_Right(part)) + "  Input string:" + std::string(whole));
    };
    auto full = [&]() {
        if (ic < room) return false;
        Set_Error_Msg(1, "Get_NumStd@STRINGS: More numbers in the line than room in the arrays");
        return true;
    };
    while (Len_Trim(rest) > 0) {
        std::string word;
        Cut_Word(rest, nullptr, &word);
        const std::string_view w = Trim_Right(word);
        const auto hp = w.find('('), kp = w.find(')');
        const std::size_t h = hp == std::string_view::npos ? 0 : hp + 1;
        const std::size_t k = kp == std::string_view::npos ? 0 : kp + 1;
        if (k < h || (k > 0 && h == 0) || (h > 0 && k == 0)) {
            Set_Error_Msg(1, "Wrong format using Standard values");
            return;
        }
        float x = 0.0f;
        if (h == 0) {
            if (!one_number(w, x)) {
                bad("directive", w);
                return;
            }
            if (full()) return;
            ++ic;
            value(ic) = x;
            continue;
        }
        const std::string_view num_part = w.substr(0, h - 1);
        const std::string_view unc_part = w.substr(h, k - h - 1);
        const auto point = num_part.find('.');
        const bool has_point = point != std::string_view::npos;
        if (!one_number(num_part, x)) {
            bad(has_point ? "numm3" : "numm1", num_part);
            return;
        }
        if (full()) return;
        ++ic;
        value(ic) = x;
        float u = 0.0f;
        if (!one_number(unc_part, u)) {
            bad(has_point ? "numm4" : "numm2", unc_part);
            return;
        }
        // the uncertainty counts in units of the last decimal written
        if (has_point) u = u / pow10_f(static_cast<int64_t>(num_part.size() - point - 1));
        std(ic) = u;
    }
}

std::array<float, 3> Vector_From_String(std::string_view text) {
    std::array<float, 3> v{0.0f, 0.0f, 0.0f};
    std::vector<int32_t> pos;
    int32_t n = 0;
    Get_Separator_Pos(text, ',', pos, n);
    if (n != 2) {
        Set_Error(1, "The string don't have a correct format to define a vector: " + std::string(Trim_Right(text)));
        return v;
    }
    const std::size_t c1 = static_cast<std::size_t>(pos[0]), c2 = static_cast<std::size_t>(pos[1]);
    v[0] = Real_From_Fraction_String(text.substr(0, c1 - 1));
    v[1] = Real_From_Fraction_String(text.substr(c1, c2 - c1 - 1));
    v[2] = Real_From_Fraction_String(text.substr(c2));
    return v;
}

std::string Real_To_String(float x, int32_t w) {
    if (w <= 0) return {};
    if (w < 3) return std::string(static_cast<std::size_t>(w), '*');
    if (std::isnan(x)) return std::string(static_cast<std::size_t>(w - 3), ' ') + "NaN";
    if (std::isinf(x)) return std::string(static_cast<std::size_t>(w - 3), ' ') + "INF";
    float d = x + 0.001f;
    int sign_place = 0;
    if (!(d > 0.0f)) {
        sign_place = 1;
        d = std::fabs(d);
    }
    // 10^(w - 1 - sign place) - 1 in 64-bit integers, compared as a real
    const int p = w - 1 - sign_place;
    int64_t limit = INT64_MAX;
    if (p < 19) {
        limit = 1;
        for (int i = 0; i < p; ++i) limit *= 10;
        limit -= 1;
    }
    if (d > static_cast<float>(limit)) {
        int e = w - 6 - sign_place;
        if (e < 0) e = 1;
        return Fmt_E(x, w, e);
    }
    int k = 2;
    do {
        d = d / 10.0f;
        ++k;
    } while (d > 1.0f);
    const int decimals = w - sign_place - k > 0 ? w - sign_place - k : 0;
    return Fmt_F(x, w, decimals);
}

std::string Value_Sigma_String(float value, float sigma) {
    constexpr std::size_t Max_Len = 40;
    float s = std::fabs(sigma);
    if (!std::isfinite(s)) s = 0.0f;
    std::string t;
    if (s < std::numeric_limits<float>::min()) {
        t = std::fabs(value) <= 999999.0f ? Fmt_F(value, 16, 5) : free_form(value);
        t = std::string(Trim_Both(t));
        if (t.empty() || t[0] != '-') t = " " + t;
        return t.substr(0, Max_Len);
    }
    // Scale the uncertainty to 2 or more; g multiplications = decimals shown.
    // From the smallest normal float up, 39 multiplications always suffice.
    int g = 0;
    while (s < 2.0f && g < 60) {
        s = s * 10.0f;
        ++g;
    }
    std::string digits;
    int32_t k = 0;
    if (Checked_Nint(double(s), k)) {
        digits = Fmt_I(k, 10);
    } else {
        // an uncertainty beyond the 32-bit integers: its rounded value whole
        std::string f = Fmt_F(std::round(double(s)), 40, 0);
        if (!f.empty() && f.back() == '.') f.pop_back();
        digits = f;
    }
    digits = Without_Blanks(digits);
    int W = static_cast<int>(Trim_Both(free_form(value)).size());
    if (W - g < 6) W = g + 6;
    std::string v(Trim_Both(Fmt_F(value, W, g)));
    if (!v.empty() && v.back() == '.') v.pop_back();
    v = Without_Blanks(v);
    const bool lead_blank = v.empty() || v[0] != '-';
    std::string paren = "(" + digits + ")";
    if ((lead_blank ? 1 : 0) + v.size() + paren.size() > Max_Len) {
        // too long: the value loses its last two characters and the whole is
        // cut to 39 characters
        v = v.size() > 2 ? v.substr(0, v.size() - 2) : std::string();
        t = (v + paren).substr(0, Max_Len - 1);
    } else {
        t = v + paren;
    }
    if (t.empty() || t[0] != '-') t = " " + t;
    return t.substr(0, Max_Len);
}

int32_t Format_Width(std::string_view format) {
    std::string f = Without_Blanks(Upper_Case(Adjust_Left(format)));
    f = f.size() >= 2 ? f.substr(1, f.size() - 2) : std::string();
    int64_t total = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = f.find(',', start);
        std::string item = f.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        item = item.substr(0, 10);
        if (const auto dot = item.find('.'); dot != std::string::npos) item = item.substr(0, dot);
        const auto letter = item.find_first_of("FIGEX");
        if (letter == std::string::npos) return 0;
        const char c = item[letter];
        item[letter] = ' ';
        int64_t add = 0;
        if (letter == 0 || c == 'X') {
            int32_t w = 0;
            if (read_int(item, w)) add = w;
        } else {
            int32_t r = 0, w = 0;
            const List_Result res = List_Read(item, r, w);
            if (res.ok() && res.values >= 2) add = int64_t(r) * int64_t(w);
        }
        total += add;
        if (total > INT32_MAX) total = INT32_MAX;
        if (total < INT32_MIN) total = INT32_MIN;
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return static_cast<int32_t>(total);
}

}  // namespace vtlo
