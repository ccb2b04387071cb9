// 1-based vector and matrix views and an owning matrix, the one array form of
// the library's numerical routines.
//
// Element (i, j) is row i, column j, both counted from 1. A view does not own
// its elements and may be strided (a row, a column or a block of a larger
// matrix). Views of const elements are made from const containers, and a view
// of T converts to a view of const T.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <vector>

namespace vtlo {

template <class T>
class Vec_View {
public:
    Vec_View() = default;
    Vec_View(T* data, int n, std::ptrdiff_t stride = 1) : p_(data), n_(n), s_(stride) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Vec_View(std::vector<U>& v) : p_(v.data()), n_(static_cast<int>(v.size())) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<const U*, T*>>>
    Vec_View(const std::vector<U>& v) : p_(v.data()), n_(static_cast<int>(v.size())) {}
    template <class U, std::size_t N, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Vec_View(std::array<U, N>& a) : p_(a.data()), n_(static_cast<int>(N)) {}
    template <class U, std::size_t N, class = std::enable_if_t<std::is_convertible_v<const U*, T*>>>
    Vec_View(const std::array<U, N>& a) : p_(a.data()), n_(static_cast<int>(N)) {}
    template <class U, std::size_t N, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Vec_View(U (&a)[N]) : p_(a), n_(static_cast<int>(N)) {}
    // view of T -> view of const T
    template <class U, class = std::enable_if_t<!std::is_same_v<U, T> && std::is_convertible_v<U*, T*>>>
    Vec_View(const Vec_View<U>& v) : p_(v.data()), n_(v.size()), s_(v.stride()) {}

    int size() const { return n_; }
    bool empty() const { return n_ <= 0; }
    std::ptrdiff_t stride() const { return s_; }
    T* data() const { return p_; }
    T& operator()(int i) const { return p_[static_cast<std::ptrdiff_t>(i - 1) * s_]; }
    // elements lo..hi (1-based, inclusive)
    Vec_View slice(int lo, int hi) const { return Vec_View(p_ + (lo - 1) * s_, hi - lo + 1, s_); }
    std::vector<std::remove_const_t<T>> to_vector() const {
        std::vector<std::remove_const_t<T>> v(n_ > 0 ? n_ : 0);
        for (int i = 1; i <= n_; ++i) v[i - 1] = (*this)(i);
        return v;
    }

private:
    T* p_ = nullptr;
    int n_ = 0;
    std::ptrdiff_t s_ = 1;
};

template <class T>
class Matrix;

// A 1-based three-dimensional view: element (i, j, k) lies at
// data + (i-1)*s1 + (j-1)*s2 + (k-1)*s3. Contiguous with the first index
// fastest when the strides are (1, n1, n1*n2).
template <class T>
class Array3_View {
public:
    Array3_View() = default;
    Array3_View(T* data, int n1, int n2, int n3, std::ptrdiff_t s1, std::ptrdiff_t s2, std::ptrdiff_t s3)
        : p_(data), n_{n1, n2, n3}, s_{s1, s2, s3} {}
    // a contiguous array of n1 x n2 x n3 elements, first index fastest
    Array3_View(T* data, int n1, int n2, int n3)
        : Array3_View(data, n1, n2, n3, 1, static_cast<std::ptrdiff_t>(n1), static_cast<std::ptrdiff_t>(n1) * n2) {}
    template <class U, class = std::enable_if_t<!std::is_same_v<U, T> && std::is_convertible_v<U*, T*>>>
    Array3_View(const Array3_View<U>& v)
        : p_(v.data()), n_{v.extent(1), v.extent(2), v.extent(3)}, s_{v.stride(1), v.stride(2), v.stride(3)} {}

    T* data() const { return p_; }
    int extent(int d) const { return d >= 1 && d <= 3 ? n_[d - 1] : 0; }
    std::ptrdiff_t stride(int d) const { return d >= 1 && d <= 3 ? s_[d - 1] : 0; }
    T& operator()(int i, int j, int k) const {
        return p_[static_cast<std::ptrdiff_t>(i - 1) * s_[0] + static_cast<std::ptrdiff_t>(j - 1) * s_[1] +
                  static_cast<std::ptrdiff_t>(k - 1) * s_[2]];
    }

private:
    T* p_ = nullptr;
    int n_[3] = {0, 0, 0};
    std::ptrdiff_t s_[3] = {1, 0, 0};
};

template <class T>
class Mat_View {
public:
    Mat_View() = default;
    // rs: distance between rows, cs: distance between columns (row-major: rs = cols, cs = 1)
    Mat_View(T* data, int rows, int cols, std::ptrdiff_t rs, std::ptrdiff_t cs = 1)
        : p_(data), r_(rows), c_(cols), rs_(rs), cs_(cs) {}
    template <class U, std::size_t R, std::size_t C, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Mat_View(U (&a)[R][C]) : p_(&a[0][0]), r_(int(R)), c_(int(C)), rs_(C), cs_(1) {}
    template <class U, std::size_t R, std::size_t C, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Mat_View(std::array<std::array<U, C>, R>& a) : p_(a[0].data()), r_(int(R)), c_(int(C)), rs_(C), cs_(1) {}
    template <class U, std::size_t R, std::size_t C, class = std::enable_if_t<std::is_convertible_v<const U*, T*>>>
    Mat_View(const std::array<std::array<U, C>, R>& a) : p_(a[0].data()), r_(int(R)), c_(int(C)), rs_(C), cs_(1) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Mat_View(Matrix<U>& m);
    template <class U, class = std::enable_if_t<std::is_convertible_v<const U*, T*>>>
    Mat_View(const Matrix<U>& m);
    template <class U, class = std::enable_if_t<!std::is_same_v<U, T> && std::is_convertible_v<U*, T*>>>
    Mat_View(const Mat_View<U>& m) : p_(m.data()), r_(m.rows()), c_(m.cols()), rs_(m.row_stride()), cs_(m.col_stride()) {}

    int rows() const { return r_; }
    int cols() const { return c_; }
    std::ptrdiff_t row_stride() const { return rs_; }
    std::ptrdiff_t col_stride() const { return cs_; }
    T* data() const { return p_; }
    T& operator()(int i, int j) const {
        return p_[static_cast<std::ptrdiff_t>(i - 1) * rs_ + static_cast<std::ptrdiff_t>(j - 1) * cs_];
    }
    Vec_View<T> row(int i) const { return Vec_View<T>(&(*this)(i, 1), c_, cs_); }
    Vec_View<T> col(int j) const { return Vec_View<T>(&(*this)(1, j), r_, rs_); }
    // block of nr x nc elements whose first element is (i, j)
    Mat_View block(int i, int j, int nr, int nc) const { return Mat_View(&(*this)(i, j), nr, nc, rs_, cs_); }
    Mat_View transposed() const { return Mat_View(p_, c_, r_, cs_, rs_); }

private:
    T* p_ = nullptr;
    int r_ = 0, c_ = 0;
    std::ptrdiff_t rs_ = 0, cs_ = 1;
};

namespace arrays_detail {

// The storage of small matrices (up to 64 bytes: 3 x 3 and 4 x 4 of float,
// 3 x 3 of double) comes from a per-thread store of such blocks, filled by
// the matrices that thread frees: a routine that returns a small Matrix (an
// inverse, a product) costs no trip to the system allocator. The store keeps
// at most Small_Blocks_Kept blocks and frees them when its thread ends; a
// block may be freed on another thread than the one that took it. Under
// AddressSanitizer every block is the system allocator's, so that a use
// after free is still seen.
inline constexpr std::size_t Small_Block_Bytes = 64;
inline constexpr int Small_Blocks_Kept = 256;

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool Keep_Small_Blocks = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool Keep_Small_Blocks = false;
#else
inline constexpr bool Keep_Small_Blocks = true;
#endif
#else
inline constexpr bool Keep_Small_Blocks = true;
#endif

struct Small_Blocks {
    void* head = nullptr;
    int count = 0;
    Small_Blocks() = default;
    Small_Blocks(const Small_Blocks&) = delete;
    Small_Blocks& operator=(const Small_Blocks&) = delete;
    // Frees the blocks kept; a matrix freed on the thread after this (one
    // held by a longer-lived object) goes back to the system allocator.
    ~Small_Blocks() {
        while (head) {
            void* next = *static_cast<void**>(head);
            ::operator delete(head);
            head = next;
        }
        count = Small_Blocks_Kept;
    }
};

inline thread_local Small_Blocks small_blocks;

// The allocator of Matrix: small blocks from the store, the rest from the
// system allocator.
template <class T>
struct Matrix_Allocator {
    using value_type = T;
    Matrix_Allocator() = default;
    template <class U>
    Matrix_Allocator(const Matrix_Allocator<U>&) {}
    static constexpr bool Small(std::size_t n) {
        return Keep_Small_Blocks && alignof(T) <= alignof(std::max_align_t) && n <= Small_Block_Bytes / sizeof(T);
    }
    T* allocate(std::size_t n) {
        if (Small(n)) {
            Small_Blocks& s = small_blocks;
            if (s.head) {
                void* b = s.head;
                s.head = *static_cast<void**>(b);
                --s.count;
                return static_cast<T*>(b);
            }
            return static_cast<T*>(::operator new(Small_Block_Bytes));
        }
        return static_cast<T*>(::operator new(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) {
        if (Small(n)) {
            Small_Blocks& s = small_blocks;
            if (s.count < Small_Blocks_Kept) {
                *reinterpret_cast<void**>(p) = s.head;
                s.head = p;
                ++s.count;
                return;
            }
        }
        ::operator delete(p);
    }
    template <class U>
    bool operator==(const Matrix_Allocator<U>&) const {
        return true;
    }
};

}  // namespace arrays_detail

// Owning row-major matrix with 1-based (i, j) access.
template <class T>
class Matrix {
public:
    Matrix() = default;
    Matrix(int rows, int cols, T value = T{})
        : r_(rows), c_(cols), a_(static_cast<std::size_t>(rows > 0 && cols > 0 ? rows * cols : 0), value) {}
    // copy of a view
    template <class U>
    explicit Matrix(const Mat_View<U>& v) : Matrix(v.rows(), v.cols()) {
        for (int i = 1; i <= r_; ++i)
            for (int j = 1; j <= c_; ++j) (*this)(i, j) = v(i, j);
    }
    static Matrix identity(int n) {
        Matrix m(n, n);
        for (int i = 1; i <= n; ++i) m(i, i) = T(1);
        return m;
    }

    int rows() const { return r_; }
    int cols() const { return c_; }
    T* data() { return a_.data(); }
    const T* data() const { return a_.data(); }
    T& operator()(int i, int j) { return a_[static_cast<std::size_t>((i - 1) * c_ + (j - 1))]; }
    const T& operator()(int i, int j) const { return a_[static_cast<std::size_t>((i - 1) * c_ + (j - 1))]; }
    Mat_View<T> view() { return Mat_View<T>(a_.data(), r_, c_, c_, 1); }
    Mat_View<const T> view() const { return Mat_View<const T>(a_.data(), r_, c_, c_, 1); }
    bool operator==(const Matrix& o) const { return r_ == o.r_ && c_ == o.c_ && a_ == o.a_; }

private:
    int r_ = 0, c_ = 0;
    std::vector<T, arrays_detail::Matrix_Allocator<T>> a_;
};

template <class T>
template <class U, class>
Mat_View<T>::Mat_View(Matrix<U>& m) : p_(m.data()), r_(m.rows()), c_(m.cols()), rs_(m.cols()), cs_(1) {}
template <class T>
template <class U, class>
Mat_View<T>::Mat_View(const Matrix<U>& m) : p_(m.data()), r_(m.rows()), c_(m.cols()), rs_(m.cols()), cs_(1) {}

}  // namespace vtlo
