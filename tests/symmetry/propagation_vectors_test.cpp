// Equivalence tests of propagation vectors for each centring letter.
#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <string>

#include "foundation/vtlo_maths.h"
#include "symmetry/vtlo_propagation_vectors.h"

using namespace vtlo;

namespace {
using K = std::array<float, 3>;
const char* const kLetters = "PABCIFR";
}  // namespace

TEST(KvecEquivMinus, TableOfVectorsAndLetters) {
    struct Case {
        K k;
        const char* true_for;  // letters of the table giving true; the others false
    };
    const Case cases[] = {
        {{0, 0, 0}, "PABCIFR"},
        {{0.5f, 0, 0}, "PA"},
        {{0.5f, 0.5f, 0}, "PCIR"},
        {{0, 0, 1.5f}, "PCR"},         // 2k = (0,0,3): R holds since -0+0+3 = 3
        {{0, 0, 0.5f}, "PC"},          // 2k = (0,0,1): not R
        {{0.5f, 0.5f, 0.5f}, "PABCF"}, // 2k = (1,1,1)
        {{0.3f, 0, 0}, ""},            // 2k not integral: false even for P
        {{0.499996f, 0, 0}, "PA"},     // within Lib_Epsilon of 1/2
        {{-0.5f, 0.5f, 0}, "PCI"},     // -h+k+l = 2: not R; sums of either sign
        {{1.0f / 3, 1.0f / 3, 0}, ""},
        {{1, 1, 1}, "PABCIF"},         // 2k = (2,2,2): -2+2+2 = 2 not divisible by 3
    };
    for (const Case& c : cases) {
        for (const char* p = kLetters; *p; ++p) {
            const bool expected = std::string(c.true_for).find(*p) != std::string::npos;
            const std::string upper(1, *p);
            const std::string lower(1, static_cast<char>(*p - 'A' + 'a'));
            EXPECT_EQ(Is_Kvec_Equiv_Minus(c.k, upper), expected)
                << upper << " k=" << c.k[0] << "," << c.k[1] << "," << c.k[2];
            EXPECT_EQ(Is_Kvec_Equiv_Minus(c.k, lower), expected) << lower;
        }
    }
}

TEST(KvecEquivMinus, LatticeText) {
    const K half_c{0.5f, 0.5f, 0};  // true for C, false for A and B
    EXPECT_TRUE(Is_Kvec_Equiv_Minus(half_c, " c"));
    EXPECT_TRUE(Is_Kvec_Equiv_Minus(half_c, "C 2/c"));  // only the first character counts
    EXPECT_FALSE(Is_Kvec_Equiv_Minus(half_c, " a"));
    // Unknown letters and blank texts: false, even for k = 0.
    for (const char* lat : {"X", "S", "H", "", " ", "    ", "2"}) {
        EXPECT_FALSE(Is_Kvec_Equiv_Minus(K{0, 0, 0}, lat)) << '"' << lat << '"';
        EXPECT_FALSE(Is_Kvec_Equiv_Pair(K{0, 0, 0}, K{0, 0, 0}, lat)) << '"' << lat << '"';
    }
}

TEST(KvecEquivMinus, NonFiniteAndHugeComponentsAreNotEquivalent) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const K& k : {K{nan, 0, 0}, K{0, inf, 0}, K{0, 0, 3.0e9f}})
        EXPECT_FALSE(Is_Kvec_Equiv_Minus(k, "P"));
}

TEST(KvecEquivPair, DifferenceOfTwoVectors) {
    struct Case {
        K k1, k2;
        const char* true_for;
    };
    const Case cases[] = {
        {{0.25f, 0.1f, 0.3f}, {0.25f, 0.1f, 0.3f}, "PABCIFR"},  // a vector with itself
        {{0.5f, 0.5f, 0.5f}, {-0.5f, -0.5f, -0.5f}, "PABCF"},   // difference (1,1,1): not I, not R
        {{0.5f, 0, 0}, {-0.5f, 0, 0}, "PA"},                    // difference (1,0,0)
        {{0.1f, 0.2f, 0.3f}, {1.1f, 1.2f, 0.3f}, "PCIR"},       // difference (-1,-1,0)
        {{0.1f, 0, 0}, {0.2f, 0, 0}, ""},
        {{1.0f / 3, 1.0f / 3, 1.0f / 3}, {-1.0f / 3, -1.0f / 3, -1.0f / 3}, ""},
        {{2.0f / 3, 1.0f / 3, 1.0f / 3}, {0, 0, 0}, ""},        // not integral
        {{0, 0, 1}, {0, 0, -2}, "PCR"}  ,                        // difference (0,0,3)
    };
    for (const Case& c : cases)
        for (const char* p = kLetters; *p; ++p) {
            const bool expected = std::string(c.true_for).find(*p) != std::string::npos;
            EXPECT_EQ(Is_Kvec_Equiv_Pair(c.k1, c.k2, std::string(1, *p)), expected)
                << *p << " k1=" << c.k1[0] << "," << c.k1[1] << "," << c.k1[2];
        }
}

TEST(KvecEquivMinus, FollowsTheLibraryTolerance) {
    const float saved = Lib_Epsilon;
    const K k{0.4999f, 0, 0};  // 2k off an integer by 2e-4
    EXPECT_FALSE(Is_Kvec_Equiv_Minus(k, "P"));
    Set_Epsilon(1.0e-3f);
    EXPECT_TRUE(Is_Kvec_Equiv_Minus(k, "P"));
    Set_Epsilon(saved);
}
