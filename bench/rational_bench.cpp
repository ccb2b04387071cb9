// Products of symmetry operators, the inner step of group closure: 10^6
// products of 4 x 4 operators of P6_122 and of 6 x 6 superspace operators,
// against the same products of plain double matrices, as ratios (exact
// operator product time / double matrix product time).
#include <chrono>
#include <cstdio>
#include <vector>

#include "symmetry/vtlo_gspacegroups.h"

using namespace vtlo;

namespace {

using clk = std::chrono::steady_clock;

double ns_per(clk::time_point a, clk::time_point b, int n) {
    return std::chrono::duration<double, std::nano>(b - a).count() / n;
}

// The same products on double matrices, translations brought into [0, 1).
double double_products(const std::vector<SYMM_OPER_TYPE>& ops, int n, double& sink) {
    const int d = ops[0].mat.rows();
    std::vector<std::vector<double>> m;
    for (const auto& o : ops) {
        std::vector<double> a(static_cast<std::size_t>(d * d));
        // The operator matrix is indexed from 1 and the flat copy from 0, row by row: for d = 4
        // the translation of the first row, mat(1, 4), lands at index 3.
        for (int i = 1; i <= d; ++i)
            for (int j = 1; j <= d; ++j) a[(i - 1) * d + (j - 1)] = Rational_To_Real(o.mat(i, j));
        m.push_back(a);
    }
    std::vector<double> acc = m[0], tmp(acc.size());
    const auto t0 = clk::now();
    for (int k = 0; k < n; ++k) {
        const std::vector<double>& a = m[k % m.size()];
        for (int i = 0; i < d; ++i)
            for (int j = 0; j < d; ++j) {
                double s = 0.0;
                // The next operator multiplies from the left, and an element of the product needs
                // a whole column of acc, so the result is built in tmp and swapped in afterwards.
                for (int l = 0; l < d; ++l) s += a[i * d + l] * acc[l * d + j];
                tmp[i * d + j] = s;
            }
        // The cast drops the whole part towards zero, so 1.25 becomes 0.25, while -0.25 is left as
        // it is and the added 1 makes it 0.75. Without this the translations could grow over the
        // run.
        for (int i = 0; i < d - 1; ++i) {
            double& t = tmp[i * d + d - 1];
            t -= static_cast<double>(static_cast<long long>(t));
            if (t < 0.0) t += 1.0;
        }
        acc.swap(tmp);
        // The sum is handed back and printed, which keeps the compiler from dropping the products
        // as unused.
        sink += acc[d - 1];
    }
    return ns_per(t0, clk::now(), n);
}

void run(const char* name, const std::vector<const char*>& symbols, int n) {
    std::vector<SYMM_OPER_TYPE> ops;
    for (const char* s : symbols) ops.push_back(Get_Op_From_Symb(s));
    long long sink = 0;
    // Both sides start from the first operator and take the list in the same cyclic order, so step
    // k is the same product in each. In the first step x-y,x,z+1/6 meets itself and its z+1/6
    // becomes z+1/3.
    SYMM_OPER_TYPE acc = ops[0];
    const auto t0 = clk::now();
    for (int k = 0; k < n; ++k) {
        acc = Multiply_Symm_Oper(ops[k % ops.size()], acc);
        sink += acc.mat(1, acc.mat.cols()).denominator;
    }
    const double exact = ns_per(t0, clk::now(), n);
    double dsink = 0.0;
    const double real = double_products(ops, n, dsink);
    std::printf("%-28s exact %8.1f ns/product   double %6.1f ns/product   ratio %6.1f   (%lld %.0f)\n", name, exact,
                real, exact / real, sink, dsink);
}

}  // namespace

int main() {
    const int n = 1000000;
    run("P6_122 operators (4 x 4)", {"x-y,x,z+1/6", "-y,x-y,z+1/3", "y,x,-z+1/3", "-x,-y,z+1/2", "x,x-y,-z+5/6"}, n);
    run("superspace operators (6 x 6)",
        {"x1,x2,x3,-x4+x5,x4+1/3,+1", "-x1,-x2,x3+1/2,x4,-x5+1/2,+1", "x2,-x1+x2,x3,x5,-x4+x5+1/6,+1"}, n);
    if (Rational_Overflow_Raised()) std::printf("overflow raised\n");
    return 0;
}
