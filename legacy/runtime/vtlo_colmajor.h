// Column-major matrices, the array form of the older generation.
//
// Col_Matrix<T> owns rows x cols elements stored column by column: element
// (i, j), both 1-based, is element (j - 1) * rows + i of the storage counted
// from 1. Its views are the Mat_View of vtlo_arrays.h with a row stride of 1
// and a column stride of the leading dimension, so sections (blocks, rows,
// columns) of a larger array keep their strides.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "runtime/vtlo_arrays.h"

namespace vtlo {

// A column-major view of rows x cols elements at data whose columns lie ld
// elements apart (ld >= rows; ld = rows for a whole array).
template <class T>
Mat_View<T> Col_View(T* data, int rows, int cols, std::ptrdiff_t ld) {
    return Mat_View<T>(data, rows, cols, 1, ld);
}
template <class T>
Mat_View<T> Col_View(T* data, int rows, int cols) {
    return Mat_View<T>(data, rows, cols, 1, rows);
}

template <class T>
class Col_Matrix {
public:
    Col_Matrix() = default;
    Col_Matrix(int rows, int cols, T value = T{})
        : r_(rows > 0 && cols > 0 ? rows : 0),
          c_(rows > 0 && cols > 0 ? cols : 0),
          a_(static_cast<std::size_t>(r_) * static_cast<std::size_t>(c_), value) {}
    // copy of any view
    template <class U>
    explicit Col_Matrix(const Mat_View<U>& v) : Col_Matrix(v.rows(), v.cols()) {
        for (int j = 1; j <= c_; ++j)
            for (int i = 1; i <= r_; ++i) (*this)(i, j) = v(i, j);
    }

    int rows() const { return r_; }
    int cols() const { return c_; }
    std::size_t size() const { return a_.size(); }
    T* data() { return a_.data(); }
    const T* data() const { return a_.data(); }

    T& operator()(int i, int j) { return a_[index(i, j)]; }
    const T& operator()(int i, int j) const { return a_[index(i, j)]; }

    Mat_View<T> view() { return Mat_View<T>(a_.data(), r_, c_, 1, r_); }
    Mat_View<const T> view() const { return Mat_View<const T>(a_.data(), r_, c_, 1, r_); }
    operator Mat_View<T>() { return view(); }
    operator Mat_View<const T>() const { return view(); }
    // column j as a contiguous vector view
    Vec_View<T> col(int j) { return view().col(j); }
    Vec_View<const T> col(int j) const { return view().col(j); }

    bool operator==(const Col_Matrix& o) const { return r_ == o.r_ && c_ == o.c_ && a_ == o.a_; }

private:
    std::size_t index(int i, int j) const {
        return static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(r_) + static_cast<std::size_t>(i - 1);
    }
    int r_ = 0, c_ = 0;
    std::vector<T> a_;
};

}  // namespace vtlo

namespace vtlo {

// A fixed 3 x 3 matrix held by value, column by column: element (i, j) is
// e[(j - 1) * 3 + i - 1]. It converts to the column-major views.
template <class T>
struct Col_Mat3 {
    std::array<T, 9> e{};

    T& operator()(int i, int j) { return e[static_cast<std::size_t>((j - 1) * 3 + (i - 1))]; }
    const T& operator()(int i, int j) const { return e[static_cast<std::size_t>((j - 1) * 3 + (i - 1))]; }
    T* data() { return e.data(); }
    const T* data() const { return e.data(); }
    Mat_View<T> view() { return Mat_View<T>(e.data(), 3, 3, 1, 3); }
    Mat_View<const T> view() const { return Mat_View<const T>(e.data(), 3, 3, 1, 3); }
    operator Mat_View<T>() { return view(); }
    operator Mat_View<const T>() const { return view(); }
    bool operator==(const Col_Mat3&) const = default;

    // from rows, as a matrix is written: Col_Mat3<float>::Rows({{a, b, c}, {...}, {...}})
    static Col_Mat3 Rows(const std::array<std::array<T, 3>, 3>& r) {
        Col_Mat3 m;
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) m(i, j) = r[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(j - 1)];
        return m;
    }
};

}  // namespace vtlo
