// Transformation strings: linear expressions in three letters, three of them
// as a matrix, and whole setting transformations with their origin shift.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/vtlo_globals.h"
#include "foundation/vtlo_strings.h"

namespace vtlo {

namespace {

void illegal(std::string_view part) {
    Set_Error_Msg(1, std::string(" The provided symbol is illegal: ") + std::string(Trim_Right(part)));
}

// The message of the record, without trailing blanks, behind a prefix; ierr
// stays what it is.
void wrap_message(std::string_view prefix, std::string_view suffix = {}) {
    Set_Error_Msg(Lib_Error.ierr, std::string(prefix) + std::string(Trim_Right(Lib_Error.msg)) + std::string(suffix));
}

// The expression cut into terms at every sign outside double quotes: a "+"
// is dropped from its term, a "-" stays in front of it.
std::vector<std::string> split_terms(std::string_view e) {
    std::vector<int32_t> plus, minus;
    int32_t np = 0, nm = 0;
    Get_Separator_Pos(e, '+', plus, np);
    Get_Separator_Pos(e, '-', minus, nm);
    std::vector<std::size_t> signs;  // 0-based positions
    for (int32_t i = 0; i < np; ++i) signs.push_back(static_cast<std::size_t>(plus[static_cast<std::size_t>(i)] - 1));
    for (int32_t i = 0; i < nm; ++i) signs.push_back(static_cast<std::size_t>(minus[static_cast<std::size_t>(i)] - 1));
    std::sort(signs.begin(), signs.end());
    std::vector<std::string> terms;
    if (signs.empty()) {
        terms.emplace_back(e);
        return terms;
    }
    if (signs[0] > 0) terms.emplace_back(e.substr(0, signs[0]));
    for (std::size_t k = 0; k < signs.size(); ++k) {
        const std::size_t q = signs[k];
        const std::size_t end = k + 1 < signs.size() ? signs[k + 1] : e.size();
        const std::size_t start = e[q] == '+' ? q + 1 : q;
        terms.emplace_back(e.substr(start, end - start));
    }
    return terms;
}

// Writes m into the part of the view that exists.
void store(Mat_View<float> mat, const Matrix<float>& m) {
    for (int i = 1; i <= mat.rows() && i <= 3; ++i)
        for (int j = 1; j <= mat.cols() && j <= 3; ++j) mat(i, j) = m(i, j);
}

}  // namespace

std::array<float, 3> Coefficients_From_Expression(std::string_view expression, std::string_view letters) {
    std::array<float, 3> c{0.0f, 0.0f, 0.0f};
    const std::string_view e = Trim_Right(expression);
    if (e.empty()) return c;
    const std::string abc = Fixed_Text(letters, 3);
    bool used[3] = {false, false, false};
    for (const std::string& raw : split_terms(e)) {
        std::string term = Without_Blanks(raw);
        std::size_t p = std::string::npos;
        int j = 0;
        for (; j < 3; ++j) {
            p = term.find(abc[static_cast<std::size_t>(j)]);
            if (p != std::string::npos) break;
        }
        if (j == 3) continue;  // a constant term contributes nothing
        if (used[j]) {
            illegal(e);
            return c;
        }
        used[j] = true;
        const bool slash_after = p + 1 < term.size() && term[p + 1] == '/';
        bool one;
        if (p == 0)
            one = term.size() == 1 || slash_after;
        else
            one = term[p - 1] == '-' && slash_after;
        term[p] = one ? '1' : ' ';
        c[static_cast<std::size_t>(j)] = Real_From_Fraction_String(Without_Blanks(term));
    }
    return c;
}

Matrix<float> Matrix_From_Linear_Symbol(std::string_view symbol, std::string_view letters) {
    Matrix<float> m(3, 3, 0.0f);
    const std::string_view s = Trim_Right(symbol);
    if (std::count(s.begin(), s.end(), ',') > 2) {
        illegal(s);
        return m;
    }
    const std::size_t c1 = s.find(','), c2 = s.rfind(',');
    std::string_view e[3];
    if (c1 == std::string_view::npos) {
        e[2] = s;
    } else {
        e[0] = s.substr(0, c1);
        if (c2 > c1) e[1] = s.substr(c1 + 1, c2 - c1 - 1);
        e[2] = s.substr(c2 + 1);
    }
    for (int i = 1; i <= 3; ++i) {
        const std::array<float, 3> row = Coefficients_From_Expression(Without_Blanks(e[i - 1]), letters);
        for (int j = 1; j <= 3; ++j) m(i, j) = row[static_cast<std::size_t>(j - 1)];
    }
    return m;
}

void Parse_Transformation(std::string_view symbol, Mat_View<float> mat, std::optional<Vec_View<float>> origin,
                          std::optional<std::string_view> letters) {
    for (int i = 1; i <= mat.rows(); ++i)
        for (int j = 1; j <= mat.cols(); ++j) mat(i, j) = 0.0f;
    // The text is read in lower case, so the letters are taken in lower case too.
    const std::string given = letters ? Lower_Case(Fixed_Text(*letters, 4)) : std::string("abc;");
    const std::string abc = given.substr(0, 3);
    const char sep = given[3];

    std::string work(symbol);
    if (const auto p = work.find('('); p != std::string::npos) work[p] = ' ';
    if (const auto p = work.find(')'); p != std::string::npos) work[p] = ' ';
    work = Adjust_Left(Lower_Case(work));
    const std::string_view w = Trim_Right(work);
    const std::size_t at = w.find(sep);
    if (at == std::string_view::npos) {
        Set_Error_Msg(1, std::string(" No appropriate separator (") + sep + ") is present in the input string:" +
                             std::string(Trim_Right(symbol)));
        return;
    }
    std::string_view basis = w.substr(0, at), shift = w.substr(at + 1);
    if (basis.find(abc[0]) == std::string_view::npos) std::swap(basis, shift);

    store(mat, Matrix_From_Linear_Symbol(basis, abc));
    if (Lib_Error.ierr != 0) wrap_message(" Bad matrix setting...: ");

    if (!origin) return;
    Vec_View<float> o = *origin;
    for (int i = 1; i <= o.size(); ++i) o(i) = 0.0f;
    std::vector<int32_t> pos;
    int32_t n = 0;
    Get_Separator_Pos(shift, ',', pos, n);
    if (n != 2) {
        Set_Error_Msg(1, std::string(" Bad origin setting...: ") + std::string(Trim_Right(shift)));
        return;
    }
    const std::size_t c1 = static_cast<std::size_t>(pos[0]), c2 = static_cast<std::size_t>(pos[1]);
    const std::string_view piece[3] = {shift.substr(0, c1 - 1), shift.substr(c1, c2 - c1 - 1), shift.substr(c2)};
    for (int i = 1; i <= 3; ++i) {
        const float x = Real_From_Fraction_String(piece[i - 1]);
        if (i <= o.size()) o(i) = x;
    }
    if (Lib_Error.ierr != 0) wrap_message(" Bad origing setting...: ", " :: " + std::string(Trim_Right(shift)));
}

}  // namespace vtlo
