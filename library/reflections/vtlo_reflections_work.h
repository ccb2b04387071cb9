// Work forms shared by the reflection routines: the operators of a group
// converted once into integer rotations and single-precision translations
// (with exactly the rounding of Rational_Nint and Rational_To_Real), and the
// tests written on them.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "reflections/vtlo_reflections.h"

namespace vtlo::refl_detail {

struct Op_Table {
    int n = 0;                  // space dimension the tests use
    int multip = 0;
    int numops = 0;
    int centred = 1;
    std::vector<int32_t> R;     // multip blocks of n x n, R[k*n*n + i*n + j] = R(i+1, j+1)
    std::vector<float> t;       // multip blocks of n
    // Operators grouped by equal rotation: rot_first[g] is the first operator
    // of group g, ops_of[rot_begin[g] .. rot_begin[g+1]) all its operators.
    std::vector<int> rot_first, rot_begin, ops_of;
    const int32_t* rot(int k) const { return R.data() + static_cast<std::size_t>(k) * n * n; }
    const float* tr(int k) const { return t.data() + static_cast<std::size_t>(k) * n; }
};

// n = min(nvec, d - 1) of the group (at least 0). group_rotations false
// leaves every operator in a group of its own (cheap to make, for one test).
Op_Table Make_Op_Table(const SPG_TYPE& spg, int nvec, bool group_rotations = true);

// MH_ABSENT on a table made from spg.
bool Mh_Absent(const Op_Table& T, const SPG_TYPE& spg, const int32_t* h, int nvec);

// (h.R)(j) for operator k into out (n entries).
inline void Apply(const Op_Table& T, int k, const int32_t* h, int32_t* out) {
    const int n = T.n;
    const int32_t* R = T.rot(k);
    for (int j = 0; j < n; ++j) {
        int32_t v = 0;
        for (int i = 0; i < n; ++i) v += h[i] * R[i * n + j];
        out[j] = v;
    }
}

bool Absent(const Op_Table& T, const int32_t* h);
// work: scratch storage of the caller, resized as needed.
int32_t Multiplicity(const Op_Table& T, const int32_t* h, bool friedel, std::vector<int32_t>& work);
bool Equivalent(const Op_Table& T, const int32_t* h, const int32_t* k, bool friedel);
// sin(theta)/lambda of a real vector (the one formula of Get_S_Of_Indices).
inline float S_Of_Real(float r1, float r2, float r3, const CELL_G_TYPE& cell) {
    const auto& G = cell.GR;
    const float q = r1 * r1 * G[0][0] + r2 * r2 * G[1][1] + r3 * r3 * G[2][2] +
                    2.0f * (r1 * r2 * G[0][1] + r1 * r3 * G[0][2] + r2 * r3 * G[1][2]);
    return 0.5f * std::sqrt(q);
}

bool Centring_Absent(const int32_t* h, int n, const std::vector<float>& t1);

}  // namespace vtlo::refl_detail
