// Values with uncertainties as text, and the widths of number formats, of
// the older text module.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "legacy/foundation/vtlo_messages.h"
#include "legacy/foundation/vtlo_text_utilities.h"
#include "runtime/vtlo_format.h"
#include "runtime/vtlo_text.h"

namespace vtlo_legacy {

namespace {


// The shortest decimal text that reads back to the same float.
std::size_t Free_Format_Length(float v) {
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    return res.ec == std::errc() ? static_cast<std::size_t>(res.ptr - buf) : 8;
}

// The value alone in eight columns.
std::string Value_Alone(float v) {
    if (std::isnan(v)) return "     NaN";
    if (std::isinf(v)) return "     INF";
    // The shift and the halving of the range by sign affect only the choice of layout; v itself is
    // written, and zero counts as positive.
    float t = v + 0.001f;
    bool negative = false;
    float limit = 9999999.0f;
    if (t <= 0.0f) {
        negative = true;
        t = std::abs(t);
        limit = 999999.0f;
    }
    if (t > limit) return vtlo::Fmt_E(v, 8, negative ? 1 : 2);
    // Starts at 2 and adds one for each division, so 12.5 ends with k = 4 and gets 4 decimals;
    // -12.5 gets 3, as the sign takes a column.
    int k = 2;
    do {
        t /= 10.0f;
        ++k;
    } while (t > 1.0f);
    return vtlo::Fmt_F(v, 8, std::max(0, negative ? 8 - k - 1 : 8 - k));
}

}  // namespace

void SetNum_Std(const float& value, const float& sigma, vtlo::Fixed_String& text) {
    text.Clear();
    if (sigma < 0.0f) {
        Legacy_Set_String_Error("A negative standard deviation was passed on SetNum_Std procedure!");
        return;
    }
    std::string out;
    // The negated comparison also catches NaN, which passes the negative test above and fails
    // every ordering.
    if (!(sigma >= 1.0e-8f) || std::isinf(sigma)) {
        // no uncertainty (below 1e-8, or not a finite number)
        out = vtlo::Adjust_Left(Value_Alone(value));
        out = std::string(vtlo::Trim_Right(out));
    } else {
        float u = sigma;
        int n = 0;
        // Scales sigma until it is at least 2, which leaves one or two digits for a sigma that
        // started lower, and n becomes the number of decimals. 0.012 takes three steps to 12, so n
        // = 3.
        while (u < 2.0f) {
            u *= 10.0f;
            ++n;
        }
        char dbuf[64];
        std::snprintf(dbuf, sizeof dbuf, "%.0f", std::round(static_cast<double>(u)));
        const std::string d = dbuf;
        const int len = static_cast<int>(Free_Format_Length(value));
        const int w = len - n >= 6 ? len : n + 6;
        std::string num = vtlo::Fmt_F(value, w, n);
        // a value wider than w is written in the width it needs, never as asterisks
        if (num.find('*') != std::string::npos && std::isfinite(value)) num = vtlo::Fmt_F(value, 60 + n, n);
        num = std::string(vtlo::Trim_Right(vtlo::Adjust_Left(num)));
        // With no decimals the point is dropped: 1234 with 25 gives "1234(25)".
        if (n == 0 && !num.empty() && num.back() == '.') num.pop_back();
        std::string used = num + "(";
        const long room = static_cast<long>(text.Length()) - static_cast<long>(used.size()) - 1;
        const std::size_t r = room > 0 ? static_cast<std::size_t>(room) : 0;
        if (d.size() > r) {
            std::string head = used.substr(0, used.size() >= 2 ? used.size() - 2 : 0);
            out = head + "(" + d.substr(0, r) + ")";
        } else {
            out = used + d + ")";
        }
        out = std::string(vtlo::Trim_Right(Legacy_Pack_String(out)));
    }
    // A leading blank takes the place of the minus sign, so signed and unsigned values line up.
    if (out.empty() || out[0] != '-') out = " " + out;
    text = out;
}

// Adds up the columns a number format covers: "(2F8.4,I5,3X)" gives 16 + 5 + 3 = 24. A failure
// sets columns to 0 along with the error flag.
void NumCol_from_NumFmt(std::string_view format, int32_t& columns) {
    const std::string f = Legacy_Upper_Case(vtlo::Trim_Right(Legacy_Pack_String(format)));
    // The first and last characters are dropped without a look at what they are; a text shorter
    // than two leaves an empty body, which fails in the loop.
    const std::string body = f.size() >= 2 ? f.substr(1, f.size() - 2) : std::string();
    auto fail = [&columns] {
        columns = 0;
        Legacy_Set_String_Error("Illegal format string passed to subroutine:  NumCol_from_NumFmt");
    };
    auto number = [](std::string_view s) -> int64_t {
        int64_t v = 0;
        const auto res = std::from_chars(s.data(), s.data() + s.size(), v);
        // Anything but a whole, non-negative number counts as 0, so such a field adds no columns;
        // the total is refused only when it is 0.
        if (res.ec != std::errc() || res.ptr != s.data() + s.size() || v < 0) return 0;
        return v;
    };
    int64_t total = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = body.find(',', start);
        std::string field = body.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        // Ten characters leave at most nine digits beside the letter, so the product of repeat
        // count and width stays within 64 bits.
        field = field.substr(0, 10);
        const std::size_t dot = field.find('.');
        if (dot != std::string::npos) field.resize(dot);
        const std::size_t at = field.find_first_of("FIGEX");
        if (at == std::string::npos) {
            fail();
            return;
        }
        const std::string_view fv(field);
        int64_t cols;
        // A leading letter means a repeat count of one, so the rest is the width.
        if (at == 0) cols = number(fv.substr(1));
        else if (field[at] == 'X') cols = number(fv.substr(0, at));
        else cols = number(fv.substr(0, at)) * number(fv.substr(at + 1));
        // Both the field and the running total are capped, so the final cast to 32 bits loses
        // nothing.
        total = std::min<int64_t>(total + std::min<int64_t>(cols, INT32_MAX), INT32_MAX);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (total == 0) {
        fail();
        return;
    }
    columns = static_cast<int32_t>(total);
}

}  // namespace vtlo_legacy
