// Reads operator symbols, one per line on standard input, and prints for each
// what the library makes of it, for the comparisons with gemmi:
//   <ierr> | r11 r12 ... r33 | t1 t2 t3 | <symbol and round trip> x4
// The rotation is printed as integers ("NI" for a non-integral element), the
// translation in 24ths (numerator of t*24, "NI" when t*24 is not integral).
// Then, for the notations "xyz" and "x1x2x3" and time reversal +1 and -1, the
// symbol the writer gives and 1 when it parses back to the same operator
// (matrix and time reversal), else 0.
// A line "setting <text>" reads a setting ("a-b,a+b,c;1/2,0,0") into a 4 x 4
// matrix and prints
//   <ierr> | <message> | p11 p12 ... p33 | o1 o2 o3
// the rows p the new basis vectors and o the origin, each entry n/d.
#include <cstdio>
#include <iostream>
#include <string>

#include "foundation/vtlo_globals.h"
#include "runtime/vtlo_text.h"
#include "symmetry/vtlo_gspacegroups.h"

using namespace vtlo;

int main() {
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line.empty()) continue;
        Clear_Error();
        if (line.rfind("setting ", 0) == 0) {
            Rational_Matrix m(4, 4);
            Get_Mat_From_Symb(line.substr(8), m);
            auto q = [](const RATIONAL& e) { return std::to_string(e.numerator) + "/" + std::to_string(e.denominator); };
            std::string out = std::to_string(Lib_Error.ierr) + " | " + std::string(Trim_Right(Lib_Error.msg)) + " |";
            for (int i = 1; i <= 3; ++i)
                for (int j = 1; j <= 3; ++j) out += " " + q(m(j, i));
            out += " |";
            for (int i = 1; i <= 3; ++i) out += " " + q(m(i, 4));
            std::cout << out << "\n";
            continue;
        }
        SYMM_OPER_TYPE op = Get_Op_From_Symb(line);
        std::string out = std::to_string(Lib_Error.ierr) + " |";
        const int d = op.mat.rows();
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) {
                const RATIONAL& e = (i <= d && j <= d) ? op.mat(i, j) : RATIONAL{};
                out += " " + (e.denominator == 1 ? std::to_string(e.numerator) : std::string("NI"));
            }
        out += " |";
        for (int i = 1; i <= 3; ++i) {
            const RATIONAL t = d >= 4 ? Rational_Multiply_Int(op.mat(i, d), 24) : RATIONAL{};
            out += " " + (t.denominator == 1 ? std::to_string(t.numerator) : std::string("NI"));
        }
        for (const char* code : {"xyz", "x1x2x3"})
            for (int tr : {1, -1}) {
                op.time_inv = tr;
                const std::string s = Get_Symb_From_Op(op, code);
                Clear_Error();
                const SYMM_OPER_TYPE back = Get_Op_From_Symb(s);
                const bool same = Lib_Error.ierr == 0 && Equal_Symm_Oper(op, back) && back.dt == op.dt;
                out += " | " + s + " " + (same ? "1" : "0");
            }
        std::cout << out << "\n";
    }
    return Rational_Overflow_Raised() ? 2 : 0;
}
