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
#include <string>
#include <utility>
#include <vector>

#include "legacy/foundation/vtlo_math_general.h"
#include "legacy/runtime/vtlo_colmajor.h"

using namespace vtlo_legacy;
using IV = std::vector<int32_t>;
using RV = std::vector<float>;

namespace {

// Checks sorts that leave the keys in place and return 1-based positions, then sorts and exchanges
// that change their arguments. Two yardsticks serve the index sorts: Expect_Sorted_Permutation
// accepts any order among equal keys, while Reference_Index_Sort gives the one exact order, ties
// included. The large inputs use the first and the degenerate ones the second. Small cases with
// results written out cover the rest, such as empty input, masks and positions out of range.
template <class T>
void Expect_Sorted_Permutation(const std::vector<T>& keys, const IV& indx) {
    // Sorted, the positions must be exactly 1 to n, with none missing or repeated. The assertion
    // also ends the function before a wrong position could be used to index keys.
    IV seen(indx);
    std::sort(seen.begin(), seen.end());
    IV want(keys.size());
    std::iota(want.begin(), want.end(), 1);
    ASSERT_EQ(seen, want);
    for (std::size_t k = 1; k < indx.size(); ++k) {
        const T a = keys[static_cast<std::size_t>(indx[k - 1] - 1)], b = keys[static_cast<std::size_t>(indx[k] - 1)];
        if constexpr (std::is_floating_point_v<T>) {
            // A NaN may follow anything, but only another NaN may follow a NaN. A plain a <= b
            // would fail on both.
            ASSERT_TRUE(std::isnan(b) || (!std::isnan(a) && a <= b)) << k;
        } else {
            ASSERT_LE(a, b) << k;
        }
    }
}

// The index sort as its steps are written: median-of-three quicksort on a
// 50-entry stack, parts of up to seven keys by insertion, and a part of
// more than 4096 keys deeper than 2 log2(n) + 16 partition levels finished
// by a stable sort on the same keys; NaN keys last. The order it gives,
// ties included, is the one the library's sort must give.
template <class T>
IV Reference_Index_Sort(const std::vector<T>& keys) {
    const int n = static_cast<int>(keys.size());
    // NaN ranks after every number and two NaNs rank as equal. This keeps the order consistent,
    // which std::stable_sort requires and the unguarded scans below rely on.
    auto less = [](T a, T b) {
        if constexpr (std::is_floating_point_v<T>) return !std::isnan(a) && (std::isnan(b) || a < b);
        else return a < b;
    };
    // Slot 0 stays unused so that l, r and the positions count from 1 as in the sort's steps.
    IV ix(static_cast<std::size_t>(n) + 1);
    for (int j = 1; j <= n; ++j) ix[j] = j;
    auto K = [&](int j) { return keys[static_cast<std::size_t>(ix[j] - 1)]; };
    // Adds 2 for each halving of n: 5000 is halved 12 times before it reaches 1, so the limit is
    // 16 + 24 = 40 levels.
    int max_depth = 16;
    for (int m = n; m > 1; m >>= 1) max_depth += 2;
    // A waiting part takes two entries, its left end at s - 1 and its right end at s, with its
    // partition depth in level[s].
    int stack[51] = {}, level[51] = {};
    int s = 0, l = 1, r = n, depth = 0;
    for (;;) {
        if (r - l >= 7 && r - l + 1 > 4096 && depth > max_depth) {
            // Equal keys keep the order in which the earlier partitions left them in ix, not their
            // order in the input. The part includes r, hence the + 1.
            std::stable_sort(ix.begin() + l, ix.begin() + r + 1, [&](int32_t x, int32_t y) {
                return less(keys[static_cast<std::size_t>(x - 1)], keys[static_cast<std::size_t>(y - 1)]);
            });
        } else if (r - l < 7) {
            for (int j = l + 1; j <= r; ++j) {
                const int32_t t = ix[j];
                const T v = keys[static_cast<std::size_t>(t - 1)];
                int i = j - 1;
                // The strict comparison keeps equal keys from passing each other. The scan needs
                // no test against l, because the keys left of the part are not greater than v; i
                // >= 1 guards the leftmost part.
                for (; i >= 1 && less(v, K(i)); --i) ix[i + 1] = ix[i];
                ix[i + 1] = t;
            }
        } else {
            // Median of three: the middle entry goes to l + 1, and after the three tests K(l + 1)
            // <= K(l) <= K(r). The pivot is then at l, and the keys at l + 1 and r stop the two
            // scans, which have no range test of their own.
            std::swap(ix[(l + r) / 2], ix[l + 1]);
            if (less(K(r), K(l + 1))) std::swap(ix[l + 1], ix[r]);
            if (less(K(r), K(l))) std::swap(ix[l], ix[r]);
            if (less(K(l), K(l + 1))) std::swap(ix[l], ix[l + 1]);
            const int32_t t = ix[l];
            const T v = keys[static_cast<std::size_t>(t - 1)];
            int i = l + 1, j = r;
            for (;;) {
                // Both scans also stop at keys equal to the pivot, so equal keys are exchanged.
                // This is why the sort is not stable from eight keys on.
                do ++i;
                while (less(K(i), v));
                do --j;
                while (less(v, K(j)));
                if (j < i) break;
                std::swap(ix[i], ix[j]);
            }
            // The pivot takes its final place j and belongs to neither of the two remaining parts.
            ix[l] = ix[j];
            ix[j] = t;
            s += 2;
            if (s > 50) ADD_FAILURE() << "stack overflow";
            level[s] = ++depth;
            // The larger part waits on the stack and the smaller one is done first. Each waiting
            // part is thus at least as large as the one being worked on, which keeps the stack
            // short, about log2(n) parts.
            if (r - i + 1 >= j - l) {
                stack[s - 1] = i, stack[s] = r, r = j - 1;
            } else {
                stack[s - 1] = l, stack[s] = j - 1, l = i;
            }
            continue;
        }
        if (s == 0) break;
        r = stack[s], l = stack[s - 1], depth = level[s], s -= 2;
    }
    return IV(ix.begin() + 1, ix.end());
}

}  // namespace

TEST(LegacySort, PinnedOrders) {
    struct Case {
        IV keys, indx;
    };
    IV twenty(20), rev(20);
    for (int i = 0; i < 20; ++i) twenty[i] = 20 - i, rev[i] = 20 - i;
    // Seven equal keys go through insertion and keep their order. Eight are partitioned: the
    // middle exchange gives 1 4 3 2 5 6 7 8, the scans exchange places 3 and 7, then 4 and 6, and
    // the pivot 1 trades places with the 6 now at place 4, giving 6 4 7 1 5 2 3 8.
    const Case cases[] = {
        {{5, 5, 5}, {1, 2, 3}},
        {{7, 7, 7, 7, 7, 7, 7}, {1, 2, 3, 4, 5, 6, 7}},
        {{1, 1, 1, 1, 1, 1, 1, 1}, {6, 4, 7, 1, 5, 2, 3, 8}},
        {twenty, rev},
        {{4}, {1}},
    };
    for (const Case& c : cases) {
        IV indx(c.keys.size(), 0);
        // Set beforehand to show that a successful sort clears the flag.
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
    // With n = 0 the index array is not written.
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
    // With the variable set, both rounds use 100000 keys, but the random ones differ because the
    // generator runs on.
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
            // The conversion cuts the fractions, so the random integers hold more ties than the
            // floats they come from.
            IV ikeys(keys.begin(), keys.end());
            SORT(ikeys, n, indx);
            EXPECT_FALSE(Legacy_Math_Error);
            Expect_Sorted_Permutation(ikeys, indx);
        }
    }
}

// Inputs on which the pivots degenerate, with and without equal keys, and
// ordinary ones with many ties: the permutation is the one the sort's own
// steps give, to the last tie.
TEST(LegacySort, OrderOfTiesAsTheStepsGiveIt) {
    std::mt19937 rng(4712);
    // Both sizes exceed 4096, so the stable finish of deep parts can come into play.
    for (const int n : {5000, 70000}) {
        std::vector<std::pair<std::string, RV>> inputs;
        RV reversed(static_cast<std::size_t>(n)), reversed_pairs(reversed.size()), reversed_runs(reversed.size()),
            organ(reversed.size()), sorted_ties(reversed.size()), few(reversed.size()), reversed_nan(reversed.size()),
            plateau(reversed.size());
        for (int i = 0; i < n; ++i) {
            const std::size_t k = static_cast<std::size_t>(i);
            reversed[k] = static_cast<float>(n - i);
            // Integer division makes the ties: for n = 5000 the keys run 2500, 2499, 2499, 2498,
            // 2498 and so on.
            reversed_pairs[k] = static_cast<float>((n - i) / 2);
            reversed_runs[k] = static_cast<float>((n - i) / 97);
            organ[k] = static_cast<float>(std::min(i, n - i));
            sorted_ties[k] = static_cast<float>(i / 3);
            few[k] = static_cast<float>(std::uniform_int_distribution<int>(0, 5)(rng));
            reversed_nan[k] = i % 1000 == 7 ? std::numeric_limits<float>::quiet_NaN() : static_cast<float>(n - i);
            plateau[k] = i < n / 2 ? static_cast<float>(n - i) : 1.0f;
        }
        RV one_tie = reversed;
        // For n = 5000 element 1666 takes the value of element 3333, so 1667 occurs twice among
        // keys that otherwise fall steadily.
        one_tie[static_cast<std::size_t>(n / 3)] = one_tie[static_cast<std::size_t>(2 * n / 3)];
        inputs = {{"reversed", reversed}, {"reversed pairs", reversed_pairs}, {"reversed runs", reversed_runs},
                  {"organ", organ}, {"sorted ties", sorted_ties}, {"few values", few},
                  {"reversed with NaN", reversed_nan}, {"reversed then a plateau", plateau},
                  {"reversed with one tie", one_tie}};
        for (const auto& [name, keys] : inputs) {
            SCOPED_TRACE(name + " " + std::to_string(n));
            IV indx(keys.size());
            Legacy_SORT_R(keys, n, indx);
            EXPECT_FALSE(Legacy_Math_Error);
            EXPECT_EQ(indx, Reference_Index_Sort(keys));
            if (name.find("NaN") != std::string::npos) continue;  // no NaN among integers
            const std::vector<int32_t> ikeys(keys.begin(), keys.end());
            SORT(ikeys, n, indx);
            EXPECT_FALSE(Legacy_Math_Error);
            EXPECT_EQ(indx, Reference_Index_Sort(ikeys));
        }
    }
}

TEST(LegacySort, StringsCountingAndSwaps) {
    // Elements have a fixed length of 4, so "fig" reads back with a blank at its end.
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
    // A single string gives m = 2, one past its end, so a caller may not use m as a position
    // unchecked. Four equal strings give 3, the middle.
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
    // The third argument gives the order to start from, and ties follow it: positions 1 and 3 both
    // have key 3, and 3 now comes first because it is listed first.
    Legacy_Counting_Sort(key, 4, IV{3, 2, 1, 4}, q);
    EXPECT_EQ(q, (IV{2, 4, 3, 1}));
    IV q0{7, 7};
    Legacy_Counting_Sort(key, 0, IV{1, 2}, q0);
    EXPECT_EQ(q0, (IV{7, 7}));
    // Position 9 does not exist among four keys, and the output is left as it was.
    Legacy_Counting_Sort(key, 2, IV{1, 9}, q0);  // a position outside key
    EXPECT_EQ(q0, (IV{7, 7}));
    // keys two thousand million apart: the same stable order, no huge allocation
    const IV wide{2000000000, -2000000000, 5, 2000000000, -2000000000};
    IV qw(5);
    // The keys span 4000000000, more than an int32_t can hold, so a table with one counter per key
    // value is ruled out.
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
    // NaN is unequal even to itself, so the bits are compared. For the same kind of reason signbit
    // is used below: -0.0 == 0.0 holds.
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
    // Only the elements with a true mask change places, here 1 and 3.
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
