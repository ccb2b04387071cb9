// Work storage of the numerical routines of vtlo_maths.h (used only by their
// sources). Small orders, up to N elements, live in the object itself, so the
// 2x2 and 3x3 problems that dominate the library take no heap storage; larger
// ones fall back to a vector. The results do not depend on which is used.
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <vector>

#include "runtime/vtlo_arrays.h"

namespace vtlo::maths_detail {

template <class T, std::size_t N>
class Work_Buf {
public:
    explicit Work_Buf(std::size_t size, T value = T{}) : size_(size) {
        if (size > N) {
            heap_.assign(size, value);
            p_ = heap_.data();
        } else {
            p_ = local_;
            std::fill(local_, local_ + size, value);
        }
    }
    Work_Buf(const Work_Buf&) = delete;
    Work_Buf& operator=(const Work_Buf&) = delete;

    T* data() { return p_; }
    std::size_t size() const { return size_; }
    // 1-based element
    T& operator()(int i) { return p_[i - 1]; }
    Vec_View<T> view() { return Vec_View<T>(p_, static_cast<int>(size_)); }

private:
    T local_[N];
    std::vector<T> heap_;
    T* p_ = nullptr;
    std::size_t size_ = 0;
};

// n x n row-major work matrix, 1-based.
template <class T, std::size_t N>
class Work_Mat {
public:
    explicit Work_Mat(int n, T value = T{}) : n_(n > 0 ? n : 0), buf_(static_cast<std::size_t>(n_) * n_, value) {}
    T& operator()(int i, int j) { return buf_.data()[static_cast<std::ptrdiff_t>(i - 1) * n_ + (j - 1)]; }
    int order() const { return n_; }
    Mat_View<T> view() { return Mat_View<T>(buf_.data(), n_, n_, n_, 1); }

private:
    int n_;
    Work_Buf<T, N * N> buf_;
};

// The fixed threshold of the elimination, factorisation and eigenvalue
// routines: 2^-23, the spacing of single-precision reals at 1.
inline constexpr float Eps_23 = 1.1920928955078125E-7f;

// Complex product in single precision, (p + qi)(r + si) = (pr - qs) + (ps + qr)i,
// without the library's NaN recovery.
inline std::complex<float> cmul(std::complex<float> a, std::complex<float> b) {
    return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

// Modulus in double precision from the single-precision parts.
inline double cabs_d(std::complex<float> z) {
    const double x = z.real(), y = z.imag();
    return std::sqrt(x * x + y * y);
}

}  // namespace vtlo::maths_detail
