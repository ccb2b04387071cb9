// Molecules for the tests of the molecular-crystal module: filled records and
// a field-by-field comparison.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "legacy/molecular_crystals/vtlo_molecular_crystals.h"

namespace molecule_test {

using namespace vtlo_legacy;

// Every per-atom entry of atom i (except conn_refs) from one seed, so that a
// moved atom can be told by its values.
inline void Fill_Atom(MOLECULE_TYPE& m, int32_t i, int32_t seed) {
    // The factors 0.25, 0.5 and 0.125 are powers of two, so for small seeds these values are exact
    // in float and Expect_Atom can compare with EXPECT_EQ instead of a tolerance.
    const float s = static_cast<float>(seed);
    m.lab(i) = "Atom" + std::to_string(seed);
    m.species(i) = "S" + std::to_string(seed);
    m.z(i) = 10 + seed;
    // The step of 20 per seed is wider than the two rows, so no two atoms share a tag: seed 1
    // gives 21 and 22, seed 2 gives 41 and 42.
    for (int r = 1; r <= 2; ++r) m.tags(r, i) = 20 * seed + r;
    for (int r = 1; r <= 3; ++r) {
        m.coord(r, i) = s + 0.25f * static_cast<float>(r);
        m.m_coord(r, i) = 100.0f * s + static_cast<float>(r);
        m.l_coord(r, i) = 30 * seed + r;
    }
    m.biso(i) = 0.5f * s;
    m.m_biso(i) = 2.0f * s;
    m.l_biso(i) = 40 + seed;
    m.occ(i) = 0.125f * s;
    m.m_occ(i) = 3.0f * s;
    m.l_occ(i) = 50 + seed;
    m.aux_count(i) = 60 + seed;
    // List b is list a negated, so a mix-up of the two shows at once. Seed 2 gives 141 to 150 in a
    // and -141 to -150 in b.
    for (int r = 1; r <= 10; ++r) {
        m.aux_list_a(r, i) = 70 * seed + r;
        m.aux_list_b(r, i) = -70 * seed - r;
    }
}

// Atom p carries the values Fill_Atom gave with seed.
inline void Expect_Atom(const MOLECULE_TYPE& m, int32_t p, int32_t seed) {
    // Failures below name the place and the seed. The checks are EXPECT, not ASSERT, so one run
    // shows all the entries that differ. The formulas must be kept in step with Fill_Atom.
    SCOPED_TRACE("place " + std::to_string(p) + ", seed " + std::to_string(seed));
    const float s = static_cast<float>(seed);
    EXPECT_EQ(m.lab(p), "Atom" + std::to_string(seed));
    EXPECT_EQ(m.species(p), "S" + std::to_string(seed));
    EXPECT_EQ(m.z(p), 10 + seed);
    for (int r = 1; r <= 2; ++r) EXPECT_EQ(m.tags(r, p), 20 * seed + r);
    for (int r = 1; r <= 3; ++r) {
        EXPECT_EQ(m.coord(r, p), s + 0.25f * static_cast<float>(r));
        EXPECT_EQ(m.m_coord(r, p), 100.0f * s + static_cast<float>(r));
        EXPECT_EQ(m.l_coord(r, p), 30 * seed + r);
    }
    EXPECT_EQ(m.biso(p), 0.5f * s);
    EXPECT_EQ(m.m_biso(p), 2.0f * s);
    EXPECT_EQ(m.l_biso(p), 40 + seed);
    EXPECT_EQ(m.occ(p), 0.125f * s);
    EXPECT_EQ(m.m_occ(p), 3.0f * s);
    EXPECT_EQ(m.l_occ(p), 50 + seed);
    EXPECT_EQ(m.aux_count(p), 60 + seed);
    for (int r = 1; r <= 10; ++r) {
        EXPECT_EQ(m.aux_list_a(r, p), 70 * seed + r);
        EXPECT_EQ(m.aux_list_b(r, p), -70 * seed - r);
    }
}

// A molecule of n atoms with every field set (atom i filled with seed i).
inline MOLECULE_TYPE Filled_Molecule(int32_t n) {
    MOLECULE_TYPE m;
    // The reset to n atoms has to come first, because the loops below write the per-atom entries 1
    // to n by index.
    Legacy_Reset_Molecule(m, n);
    m.name = "benzene ring";
    m.in_crystal = true;
    m.euler_set = true;
    m.conn_set = true;
    m.angle_kind = "E";
    m.coord_kind = "C";
    m.tls_kind = "TLS";
    // The deviations and the integer codes take separate ranges so that a swapped pair of fields
    // cannot compare equal: m_centre runs 11 to 13, m_angles 21 to 23, m_tls_t 31 to 36, while the
    // l_ fields count on from 1 (centre 1 to 3, angles 4 to 6, tls_t 7 to 12).
    for (std::size_t k = 0; k < 3; ++k) {
        m.centre[k] = 0.1f * static_cast<float>(k + 1);
        m.m_centre[k] = 11.0f + static_cast<float>(k);
        m.l_centre[k] = 1 + static_cast<int32_t>(k);
        m.angles[k] = 10.0f * static_cast<float>(k + 1);
        m.m_angles[k] = 21.0f + static_cast<float>(k);
        m.l_angles[k] = 4 + static_cast<int32_t>(k);
    }
    for (std::size_t k = 0; k < 6; ++k) {
        m.tls_t[k] = 0.01f * static_cast<float>(k + 1);
        m.m_tls_t[k] = 31.0f + static_cast<float>(k);
        m.l_tls_t[k] = 7 + static_cast<int32_t>(k);
        m.tls_l[k] = 0.02f * static_cast<float>(k + 1);
        m.m_tls_l[k] = 41.0f + static_cast<float>(k);
        m.l_tls_l[k] = 13 + static_cast<int32_t>(k);
    }
    for (std::size_t k = 0; k < 9; ++k) {
        m.tls_s.e[k] = 0.03f * static_cast<float>(k + 1);
        m.m_tls_s.e[k] = 51.0f + static_cast<float>(k);
        m.l_tls_s.e[k] = 19 + static_cast<int32_t>(k);
        // The entries fall from 0.5 to -0.3, which is no rotation. They serve to compare records,
        // not to turn coordinates.
        m.euler_matrix.e[k] = 0.5f - 0.1f * static_cast<float>(k);
    }
    for (int32_t i = 1; i <= n; ++i) {
        Fill_Atom(m, i, i);
        // Fill_Atom leaves the references out, so they are set here as a chain to the atoms just
        // before: atom 1 gets 0, 0, 0, atom 2 gets 1, 0, 0, atom 3 gets 2, 1, 0 and atom 4 gets 3,
        // 2, 1.
        for (int r = 1; r <= 3; ++r) m.conn_refs(r, i) = i > r ? i - r : 0;
    }
    return m;
}

// An array that is not allocated differs from an allocated one even when both have size 0. The
// sizes are compared before the loop, so one index is valid in both.
template <class T>
bool Same_Array(const Legacy_Alloc_Array<T>& a, const Legacy_Alloc_Array<T>& b) {
    if (a.Allocated() != b.Allocated() || a.Size() != b.Size()) return false;
    for (int32_t i = 1; i <= a.Size(); ++i)
        if (!(a(i) == b(i))) return false;
    return true;
}
template <class T>
bool Same_Matrix(const Legacy_Alloc_Matrix<T>& a, const Legacy_Alloc_Matrix<T>& b) {
    // Both extents must agree, not just the number of elements: a 2 by 3 matrix differs from a 3
    // by 2 one.
    if (a.Allocated() != b.Allocated() || a.Rows() != b.Rows() || a.Cols() != b.Cols()) return false;
    for (int32_t j = 1; j <= a.Cols(); ++j)
        for (int32_t i = 1; i <= a.Rows(); ++i)
            if (!(a(i, j) == b(i, j))) return false;
    return true;
}
// The text array is a type of its own and no instance of the template, so it needs its own
// comparison with the same rules.
inline bool Same_Texts(const Legacy_Alloc_Texts& a, const Legacy_Alloc_Texts& b) {
    if (a.Allocated() != b.Allocated() || a.Size() != b.Size()) return false;
    for (int32_t i = 1; i <= a.Size(); ++i)
        if (!(a(i) == b(i))) return false;
    return true;
}

// Every field of the two records equal (reals compared exactly).
inline bool Same_Molecule(const MOLECULE_TYPE& a, const MOLECULE_TYPE& b) {
    // A field added to MOLECULE_TYPE has to be added to this chain too. Otherwise Is_Empty and the
    // checks for an unchanged input would pass over it. A NaN in a real makes a record differ even
    // from its own copy.
    return a.name == b.name && a.natoms == b.natoms && a.in_crystal == b.in_crystal &&
           a.euler_set == b.euler_set && a.conn_set == b.conn_set && a.angle_kind == b.angle_kind &&
           a.coord_kind == b.coord_kind && a.tls_kind == b.tls_kind && a.centre == b.centre &&
           a.m_centre == b.m_centre && a.l_centre == b.l_centre && a.angles == b.angles &&
           a.m_angles == b.m_angles && a.l_angles == b.l_angles && a.tls_t == b.tls_t && a.m_tls_t == b.m_tls_t &&
           a.l_tls_t == b.l_tls_t && a.tls_l == b.tls_l && a.m_tls_l == b.m_tls_l && a.l_tls_l == b.l_tls_l &&
           a.tls_s == b.tls_s && a.m_tls_s == b.m_tls_s && a.l_tls_s == b.l_tls_s &&
           a.euler_matrix == b.euler_matrix && Same_Texts(a.lab, b.lab) && Same_Texts(a.species, b.species) &&
           Same_Array(a.z, b.z) && Same_Matrix(a.tags, b.tags) && Same_Matrix(a.coord, b.coord) &&
           Same_Matrix(a.m_coord, b.m_coord) && Same_Matrix(a.l_coord, b.l_coord) && Same_Array(a.biso, b.biso) &&
           Same_Array(a.m_biso, b.m_biso) && Same_Array(a.l_biso, b.l_biso) && Same_Array(a.occ, b.occ) &&
           Same_Array(a.m_occ, b.m_occ) && Same_Array(a.l_occ, b.l_occ) && Same_Array(a.aux_count, b.aux_count) &&
           Same_Matrix(a.aux_list_a, b.aux_list_a) && Same_Matrix(a.aux_list_b, b.aux_list_b) &&
           Same_Matrix(a.conn_refs, b.conn_refs);
}

// The record as a reset without a count leaves it.
inline bool Is_Empty(const MOLECULE_TYPE& m) { return Same_Molecule(m, MOLECULE_TYPE{}); }

// The error state's message without its padding.
inline std::string Message() { return std::string(mol_error_msg.Trimmed()); }

}  // namespace molecule_test
