// Transformation strings: linear expressions in three letters, three of them
// as a matrix, and whole setting transformations with their origin shift.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/vtlo_globals.h"
#include "foundation/vtlo_strings.h"
#include "runtime/vtlo_setting_terms.h"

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

// Writes m into the part of the view that exists.
void store(Mat_View<float> mat, const Matrix<float>& m) {
    for (int i = 1; i <= mat.rows() && i <= 3; ++i)
        for (int j = 1; j <= mat.cols() && j <= 3; ++j) mat(i, j) = m(i, j);
}

}  // namespace

std::array<float, 3> Coefficients_From_Expression(std::string_view expression, std::string_view letters) {
    std::array<float, 3> c{0.0f, 0.0f, 0.0f};
    const std::string_view e = Trim_Both(expression);
    if (e.empty()) return c;
    const std::string abc = Fixed_Text(letters, 3);
    bool used[3] = {false, false, false};
    // cut at every sign outside double quotes but an exponent's (1e-3a is
    // one term)
    std::vector<std::string_view> terms;
    Setting_Vector_Terms(e, abc, terms);
    for (const std::string_view raw : terms) {
        // two numbers apart are no number: packed, "1 2a" read as 12a
        if (Digits_Across_Blank(raw)) {
            illegal(Trim_Both(raw));
            return c;
        }
        const std::string term = Without_Blanks(raw);
        std::size_t p = std::string::npos;
        const int k = Setting_Term_Letter(term, abc, p);
        if (k == 0) continue;  // a constant term contributes nothing
        const int j = k - 1;
        if (used[j]) {
            illegal(e);
            return c;
        }
        used[j] = true;
        // digits after the letter are no part of its coefficient: with the
        // letter blanked, "2a1" read as 21a
        if (Digits_After_Letter(term, p)) {
            illegal(term);
            return c;
        }
        c[static_cast<std::size_t>(j)] = Real_From_Fraction_String(Without_Blanks(Setting_Term_Coefficient(term, p)));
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
    std::string_view e[3];
    Setting_Basis_Vectors(s, e);
    for (int i = 1; i <= 3; ++i) {
        const std::array<float, 3> row = Coefficients_From_Expression(e[i - 1], letters);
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
    const bool exchanged = basis.find(abc[0]) == std::string_view::npos;
    if (exchanged) std::swap(basis, shift);

    // A basis term is one number read whole times one letter: a term the
    // expressions would pass over or take in part is refused first, naming
    // it, the origin left as it was. (A basis without the first letter
    // written first is taken for the origin, whose reading refuses its
    // letters.)
    if (const std::string refusal = Setting_Basis_Refusal(symbol, basis, shift, exchanged, abc, sep);
        !refusal.empty()) {
        Set_Error_Msg(1, refusal);
        return;
    }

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
