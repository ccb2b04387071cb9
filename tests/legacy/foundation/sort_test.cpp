// The older maths module's index sorts, string sorts, counting sort and
// exchanges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <numeric>
#include <random>
#include <vector>

#include "legacy/foundation/vtlo_math_general.h"
#include "legacy/runtime/vtlo_colmajor.h"

using namespace vtlo_legacy;
using IV = std::vector<int32_t>;
using RV = std::vector<float>;

namespace {

template <class T>
void Expect_Sorted_Permutation(const std::vector<T>& keys, const IV& indx) {
    IV seen(indx);
    std::sort(seen.begin(), seen.end());
    IV want(keys.size());
    std::iota(want.begin(), want.end(), 1);
    ASSERT_EQ(seen, want);
    for (std::size_t k = 1; k < indx.size(); ++k) {
        const T a = keys[static_cast<std::size_t>(indx[k - 1] - 1)], b = keys[static_cast<std::size_t>(indx[k] - 1)];
        if constexpr (std::is_floating_point_v<T>) {
            ASSERT_TRUE(std::isnan(b) || (!std::isnan(a) && a <= b)) << k;
        } else {
            ASSERT_LE(a, b) << k;
        }
    }
}

}  // namespace

TEST(LegacySort, PinnedOrders) {
    struct Case {
        IV keys, indx;
    };
    IV twenty(20), rev(20);
    for (int i = 0; i < 20; ++i) twenty[i] = 20 - i, rev[i] = 20 - i;
    const Case cases[] = {
        {{5, 5, 5}, {1, 2, 3}},
        {{7, 7, 7, 7, 7, 7, 7}, {1, 2, 3, 4, 5, 6, 7}},
        {{1, 1, 1, 1, 1, 1, 1, 1}, {6, 4, 7, 1, 5, 2, 3, 8}},
        {twenty, rev},
        {{4}, {1}},
    };
    for (const Case& c : cases) {
        IV indx(c.keys.size(), 0);
        Legacy_Math_Error = true;
        SORT(c.keys, static_cast<int32_t>(c.keys.size()), indx);
        EXPECT_EQ(indx, c.indx);
        EXPECT_FALSE(Legacy_Math_Error);
    }
    const RV r{3, 1, 2};
    IV indx(3);
    Legacy_SORT_R(r, 3, indx);
    EXPECT_EQ(indx, (IV{2, 3, 1}));
    EXPECT_EQ(r, (RV{3, 1, 2}));
    IV untouched{9, 9};
    SORT(IV{1, 2}, 0, untouched);
    EXPECT_EQ(untouched, (IV{9, 9}));
    // NaN keys come last, and no scan leaves its range
    const float nan = std::numeric_limits<float>::quiet_NaN();
    RV withnan(1000);
    std::mt19937 rng(47);
    for (auto& x : withnan) x = (rng() % 5 == 0) ? nan : static_cast<float>(rng() % 100);
    IV ni(withnan.size());
    Legacy_SORT_R(withnan, static_cast<int32_t>(withnan.size()), ni);
    Expect_Sorted_Permutation(withnan, ni);
    RV allnan(50, nan);
    IV ai(50);
    Legacy_SORT_R(allnan, 50, ai);
    Expect_Sorted_Permutation(allnan, ai);
}

TEST(LegacySort, LargeInputsOfEveryShape) {
    const int sample = std::getenv("VTLO_SWEEP_SAMPLE") ? 100000 : 1000000;
    std::mt19937 rng(4711);
    for (const int n : {100000, sample}) {
        std::vector<std::pair<const char*, RV>> inputs;
        RV random(static_cast<std::size_t>(n)), sorted(random.size()), reversed(random.size()), equal(random.size(), 2.5f),
            organ(random.size());
        for (auto& x : random) x = std::uniform_real_distribution<float>(-1e6f, 1e6f)(rng);
        for (int i = 0; i < n; ++i) {
            sorted[i] = static_cast<float>(i);
            reversed[i] = static_cast<float>(n - i);
            organ[i] = static_cast<float>(std::min(i, n - i));
        }
        inputs = {{"random", random}, {"sorted", sorted}, {"reversed", reversed}, {"equal", equal}, {"organ", organ}};
        for (const auto& [name, keys] : inputs) {
            SCOPED_TRACE(name);
            IV indx(keys.size());
            Legacy_SORT_R(keys, n, indx);
            EXPECT_FALSE(Legacy_Math_Error);
            Expect_Sorted_Permutation(keys, indx);
            IV ikeys(keys.begin(), keys.end());
            SORT(ikeys, n, indx);
            EXPECT_FALSE(Legacy_Math_Error);
            Expect_Sorted_Permutation(ikeys, indx);
        }
    }
}

TEST(LegacySort, StringsCountingAndSwaps) {
    vtlo::Fixed_String_Array s(3, 4);
    s(1) = "pear", s(2) = "fig", s(3) = "kiwi";
    Legacy_Sort_Strings(s);
    EXPECT_EQ(s(1).Str(), "fig ");
    EXPECT_EQ(s(2).Str(), "kiwi");
    EXPECT_EQ(s(3).Str(), "pear");
    vtlo::Fixed_String_Array empty;
    Legacy_Sort_Strings(empty);
    struct P {
        std::vector<std::string> in, out;
        int32_t m;
    };
    for (const P& c : {P{{"b", "a", "c"}, {"a", "b", "c"}, 2}, P{{"z"}, {"z"}, 2}, P{{"q", "q", "q", "q"}, {"q", "q", "q", "q"}, 3}}) {
        vtlo::Fixed_String_Array a(c.in.size(), 1);
        for (std::size_t i = 0; i < c.in.size(); ++i) a(i + 1) = c.in[i];
        int32_t m = 0;
        Legacy_Partition_Strings(a, m);
        EXPECT_EQ(m, c.m);
        for (std::size_t i = 0; i < c.out.size(); ++i) EXPECT_EQ(a(i + 1).Str(), c.out[i]);
    }
    const IV key{3, 1, 3, 2};
    IV q(4, 0);
    Legacy_Counting_Sort(key, 4, IV{1, 2, 3, 4}, q);
    EXPECT_EQ(q, (IV{2, 4, 1, 3}));
    Legacy_Counting_Sort(key, 4, IV{3, 2, 1, 4}, q);
    EXPECT_EQ(q, (IV{2, 4, 3, 1}));
    IV q0{7, 7};
    Legacy_Counting_Sort(key, 0, IV{1, 2}, q0);
    EXPECT_EQ(q0, (IV{7, 7}));
    Legacy_Counting_Sort(key, 2, IV{1, 9}, q0);  // a position outside key
    EXPECT_EQ(q0, (IV{7, 7}));
    // keys two thousand million apart: the same stable order, no huge allocation
    const IV wide{2000000000, -2000000000, 5, 2000000000, -2000000000};
    IV qw(5);
    Legacy_Counting_Sort(wide, 5, IV{1, 2, 3, 4, 5}, qw);
    EXPECT_EQ(qw, (IV{2, 5, 3, 1, 4}));

    double a = 0.1, b = 0.2;
    Legacy_Swap(a, b);
    EXPECT_EQ(a, 0.2);
    EXPECT_EQ(b, 0.1);
    std::complex<float> ca(1, 2), cb(3, 4);
    Legacy_Swap(ca, cb);
    EXPECT_EQ(ca, std::complex<float>(3, 4));
    float fa = std::numeric_limits<float>::quiet_NaN(), fb = -0.0f;
    uint32_t bits_a, bits_b;
    std::memcpy(&bits_a, &fa, 4);
    Legacy_Swap(fa, fb, true);
    std::memcpy(&bits_b, &fb, 4);
    EXPECT_EQ(bits_a, bits_b);  // bit for bit
    EXPECT_TRUE(std::signbit(fa));
    int32_t ia = 1, ib = 2;
    Legacy_Swap(ia, ib, false);
    EXPECT_EQ(ia, 1);
    IV va{1, 2, 3}, vb{4, 5, 6};
    const bool mask[3] = {true, false, true};
    Legacy_Swap(vtlo::Vec_View<int32_t>(va), vtlo::Vec_View<int32_t>(vb), vtlo::Vec_View<const bool>(mask));
    EXPECT_EQ(va, (IV{4, 2, 6}));
    EXPECT_EQ(vb, (IV{1, 5, 3}));
    RV ra{1, 2}, rb{3, 4};
    Legacy_Swap(vtlo::Vec_View<float>(ra), vtlo::Vec_View<float>(rb));
    EXPECT_EQ(ra, (RV{3, 4}));
    vtlo::Col_Matrix<float> ma(2, 2, 1.0f), mb(2, 2, 2.0f);
    bool mm[4] = {false, true, false, false};  // column by column: only (2, 1)
    Legacy_Swap(ma.view(), mb.view(), vtlo::Mat_View<const bool>(vtlo::Col_View(mm, 2, 2)));
    EXPECT_EQ(ma(2, 1), 2.0f);
    EXPECT_EQ(ma(1, 1), 1.0f);
    vtlo::Col_Matrix<double> da(1, 2, 1.0), db(1, 2, 2.0);
    Legacy_Swap(da.view(), db.view());
    EXPECT_EQ(da(1, 2), 2.0);
}
