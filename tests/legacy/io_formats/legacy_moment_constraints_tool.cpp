// Drives the moment-constraint derivation of a site. Standard input: the
// operator count N; N lines of a rotation (9 integers, row by row), a
// translation (3 reals) and a moment matrix (9 integers, row by row); the
// group type; the position; the moment; the parameter counter. Standard
// output: the constrained moment, the codes and the counter on one line.
#include <cstdint>
#include <cstdio>
#include <iostream>

#include "legacy/io_formats/vtlo_io_formats.h"

using namespace vtlo_legacy;

int main() {
    int32_t n = 0;
    if (!(std::cin >> n) || n < 1 || n > 1000) return 2;
    MAGNETIC_SPACE_GROUP_TYPE g;
    g.multiplicity = n;
    g.sym_op.Allocate(n);
    g.msym_op.Allocate(n);
    for (int32_t k = 1; k <= n; ++k) {
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) std::cin >> g.sym_op(k).rot(i, j);
        for (int i = 0; i < 3; ++i) std::cin >> g.sym_op(k).tr[static_cast<std::size_t>(i)];
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) std::cin >> g.msym_op(k).rot(i, j);
        g.msym_op(k).phas = 1.0f;
    }
    Legacy_Tr x{}, m{}, codes{1, 1, 1};
    int32_t counter = 0;
    std::cin >> g.magnetic_type >> x[0] >> x[1] >> x[2] >> m[0] >> m[1] >> m[2] >> counter;
    if (!std::cin) return 2;
    Derive_Moment_Constraints(x, m, g, counter, codes);
    std::printf("%.7g %.7g %.7g %.7g %.7g %.7g %d\n", m[0], m[1], m[2], codes[0], codes[1], codes[2], counter);
    return 0;
}
