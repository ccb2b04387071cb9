// The owning matrix's storage: small matrices (up to 64 bytes) take their
// blocks from a per-thread store that the freed ones fill, the others from
// the system allocator. Whatever the order of taking and freeing, on one
// thread or several, no two live matrices share storage and every matrix
// keeps its elements through copies and moves.
#include "runtime/vtlo_arrays.h"

#include <gtest/gtest.h>

#include <complex>
#include <cstdint>
#include <random>
#include <thread>
#include <utility>
#include <vector>

using namespace vtlo;

namespace {

template <class T>
T value_of(int m, int k) {
    return static_cast<T>(1000 * m + k);
}

template <class T>
void fill(Matrix<T>& a, int m) {
    for (int k = 0; k < a.rows() * a.cols(); ++k) a.data()[k] = value_of<T>(m, k);
}

template <class T>
bool holds(const Matrix<T>& a, int m) {
    for (int k = 0; k < a.rows() * a.cols(); ++k)
        if (!(a.data()[k] == value_of<T>(m, k))) return false;
    return true;
}

// Live matrices of many shapes across the 64-byte limit, taken and freed in
// a shuffled order many times over, each checked after all the others were
// written.
template <class T>
void shuffled_lives(unsigned seed) {
    std::mt19937 rng(seed);
    const int most = static_cast<int>(2 * 64 / sizeof(T)) + 3;
    std::vector<std::pair<Matrix<T>, int>> live;
    int next = 1;
    for (int turn = 0; turn < 4000; ++turn) {
        if (!live.empty() && rng() % 3 == 0) {
            const std::size_t k = rng() % live.size();
            ASSERT_TRUE(holds(live[k].first, live[k].second)) << "matrix " << live[k].second;
            live.erase(live.begin() + static_cast<std::ptrdiff_t>(k));
            continue;
        }
        const int n = 1 + static_cast<int>(rng() % static_cast<unsigned>(most));
        Matrix<T> a(1, n);
        fill(a, next);
        switch (rng() % 3) {
            case 0: live.emplace_back(a, next); break;               // a copy
            case 1: live.emplace_back(std::move(a), next); break;    // moved
            default: live.emplace_back(Matrix<T>(a), next); break;   // copy, then moved
        }
        ++next;
    }
    for (const auto& [a, m] : live) EXPECT_TRUE(holds(a, m)) << "matrix " << m;
}

TEST(MatrixStorage, LiveMatricesNeverShareStorage) {
    shuffled_lives<float>(1);
    shuffled_lives<double>(2);
    shuffled_lives<int32_t>(3);
    shuffled_lives<std::complex<float>>(4);
    shuffled_lives<std::complex<double>>(5);
}

TEST(MatrixStorage, FreedOnAnotherThreadAndTakenAgain) {
    // Small matrices made on one thread and freed on others, more than a
    // store keeps; then taken again on every thread.
    std::vector<Matrix<float>> made;
    for (int m = 0; m < 2000; ++m) {
        made.emplace_back(3, 3);
        fill(made.back(), m);
    }
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&made, t] {
            for (std::size_t k = static_cast<std::size_t>(t); k < made.size(); k += 4) made[k] = Matrix<float>();
            std::vector<Matrix<float>> mine;
            for (int m = 0; m < 600; ++m) {
                mine.emplace_back(4, 4);
                fill(mine.back(), m);
            }
            for (int m = 0; m < 600; ++m) EXPECT_TRUE(holds(mine[static_cast<std::size_t>(m)], m));
        });
    for (std::thread& t : threads) t.join();
    Matrix<float> again(2, 2, 1.5f);
    EXPECT_EQ(again(2, 2), 1.5f);
    for (const Matrix<float>& a : made) EXPECT_EQ(a.rows(), 0);
}

TEST(MatrixStorage, ValuesShapesAndComparison) {
    // New elements are the given value; equal shape and elements compare
    // equal whatever storage each took.
    const Matrix<double> a(3, 3, 2.5), b(3, 3, 2.5), c(3, 2, 2.5), big(20, 20, 2.5);
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == c);
    EXPECT_EQ(big(20, 20), 2.5);
    Matrix<double> d = big;
    d(1, 1) = 0;
    EXPECT_FALSE(d == big);
    d = a;
    EXPECT_TRUE(d == a);
    const Matrix<float> empty(0, 5);
    EXPECT_EQ(empty.rows(), 0);
}

}  // namespace
