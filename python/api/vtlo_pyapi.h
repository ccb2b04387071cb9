// The Python API layer: how every Python-visible function of the suite takes
// its positional arguments and answers with a tuple (error code, message,
// results).
//
// A method runs through `Run_Method`: Lib_Error is cleared, the argument
// count checked (exactly: too few and too many are refused), the arguments
// read in order by the getters of METHOD_ARGS, each of its type, then of its
// value (shape, element type, range; the first failure stops the parsing and
// writes "<routine>: ..." into Lib_Error, or "<routine>: error parsing
// arguments" when a conversion failed after its type test), the library
// routine called only after all passed, and the result tuple
// built: element 0 Lib_Error.ierr, element 1 its message (cut back to its
// last whole UTF-8 character, bytes that are not UTF-8 replaced), then the
// results, or the failure values when the code is not 0. An element that
// cannot be made is None; a tuple that cannot be made gives NULL with
// MemoryError. The Python error indicator is always clear when a tuple
// leaves. No C++ exception leaves a method (std::bad_alloc gives code -1 and
// "<routine>: out of memory").
#pragma once

#include <array>
#include <cmath>
#include <functional>
#include <new>
#include <span>
#include <variant>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/vtlo_globals.h"
#include "python/api/vtlo_atoms.h"
#include "python/vtlopy/vtlopy_mod.h"
#include "reflections/vtlo_reflections.h"
#include "runtime/vtlo_arrays.h"
#include "runtime/vtlo_fixed_string.h"
#include "symmetry/vtlo_rational.h"

namespace vtlo {

// Argument checks; status 0 or -1 with Lib_Error set (no Python exception),
// or the cast's status with its Python exception and Lib_Error untouched.
// The count must lie between `required` and `maximum`: else -1 and
// "<routine>: takes <N> arguments, got <M>" (N "10", "8 or 9", "1 argument").
int32_t Check_Number_Of_Arguments(std::string_view routine, const SEQUENCE& args, int32_t required, int32_t maximum,
                                  int32_t& count);
int32_t Get_Dict_Argument(std::string_view routine, std::string_view name, const OBJECT& obj, DICT& value);
int32_t Get_Integer_Argument(std::string_view routine, std::string_view name, const OBJECT& obj, int32_t& value);
int32_t Get_Logical_Argument(std::string_view routine, std::string_view name, const OBJECT& obj, bool& value);
int32_t Get_Ndarray_Argument(std::string_view routine, std::string_view name, const OBJECT& obj, NDARRAY& value);
int32_t Get_Real_Argument(std::string_view routine, std::string_view name, const OBJECT& obj, float& value);
int32_t Get_String_Argument(std::string_view routine, std::string_view name, const OBJECT& obj, std::string& value);

// The Python error indicator put aside for the life of the record (cleared
// meanwhile), and put back as it was: messages about an argument are built
// without touching an exception a caller is to see.
class PYTHON_ERROR_ASIDE {
public:
    PYTHON_ERROR_ASIDE() { PyErr_Fetch(&type_, &value_, &trace_); }
    ~PYTHON_ERROR_ASIDE() {
        PyErr_Clear();
        PyErr_Restore(type_, value_, trace_);
    }
    PYTHON_ERROR_ASIDE(const PYTHON_ERROR_ASIDE&) = delete;
    PYTHON_ERROR_ASIDE& operator=(const PYTHON_ERROR_ASIDE&) = delete;

private:
    PyObject *type_ = nullptr, *value_ = nullptr, *trace_ = nullptr;
};

// The shape of an array as Python writes it ("(0, 3)"), "?" when it cannot
// be had; the Python error indicator is left as it was found.
std::string Shape_Text(const OBJECT& array);
// The Python shape of a view: its extents, reversed for a row-major one.
template <class T, int K>
std::string Shape_Text(const ARRAY_VIEW<T, K>& view) {
    std::string s = "(";
    for (int d = 1; d <= K; ++d) {
        if (d > 1) s += ", ";
        s += std::to_string(view.extent(view.layout() == 'C' ? K + 1 - d : d));
    }
    return s + (K == 1 ? ",)" : ")");
}

// Why an array cannot be viewed with elements of numpy type `dtype` and
// `rank` dimensions (for writing when `access` says so), in the words that
// follow its name: "must be a float32 array, got float64", "must be a
// 2-dimensional array, got shape (6,)", "must be contiguous ...", "must be
// writable, got a read-only array"; empty when none of these is the reason.
// The Python error indicator is left as it was found.
std::string Array_Refusal(const NDARRAY& a, std::string_view dtype, int rank, Access access);
// The message of an array argument that cannot be viewed: "<routine>: <name>
// <Array_Refusal>", or "<routine>: Error getting data from <name>" when the
// reason is none of those.
template <class T, int K>
std::string Array_Refusal_Message(std::string_view routine, std::string_view name, const NDARRAY& a,
                                  Access access) {
    std::string why = Array_Refusal(a, vtlopy_detail::dtype_name_of<T>(), K, access);
    if (why.empty()) return std::string(routine) + ": Error getting data from " + std::string(name);
    return std::string(routine) + ": " + std::string(name) + " " + why;
}

// Read views of array arguments (no element copied; the view holds the
// array's buffer, and so the array, until it is dropped). Rank 1 is taken in
// column-major order; ranks 2 and 3 in column-major order, then, after the
// Python error is cleared, in row-major order with the shape reversed; the
// order letter ('F' or 'C') tells which. An array contiguous in both orders
// is taken as 'F'. Failure: the status of the last try, the view empty,
// Array_Refusal_Message with flag set, the Python exception of the last try
// pending.
template <class T, int K>
int32_t Ndarray_To_Pointer(std::string_view routine, std::string_view name, const NDARRAY& a,
                           ARRAY_VIEW<T, K>& view, char& order, Access access = Access::Read) {
    order = 'F';
    int32_t st = a.get_data(view, 'F', access);
    if (st != 0 && K >= 2) {
        err_clear();
        st = a.get_data(view, 'C', access);
    }
    if (st != 0) {
        Set_Error_Flag(-1, Array_Refusal_Message<T, K>(routine, name, a, access));
        return st;
    }
    order = view.layout();
    return 0;
}
template <class T, int K>
int32_t Get_Array_View(std::string_view routine, std::string_view name, const NDARRAY& a, ARRAY_VIEW<T, K>& view) {
    char order = 'F';
    return Ndarray_To_Pointer(routine, name, a, view, order);
}
inline int32_t Ndarray_To_Pointer_I1(std::string_view routine, std::string_view name, const NDARRAY& a,
                                     ARRAY_VIEW<int32_t, 1>& view) {
    return Get_Array_View(routine, name, a, view);
}
inline int32_t Ndarray_To_Pointer_R1(std::string_view routine, std::string_view name, const NDARRAY& a,
                                     ARRAY_VIEW<float, 1>& view) {
    return Get_Array_View(routine, name, a, view);
}
inline int32_t Ndarray_To_Pointer_I2(std::string_view routine, std::string_view name, const NDARRAY& a,
                                     ARRAY_VIEW<int32_t, 2>& view, char& order) {
    return Ndarray_To_Pointer(routine, name, a, view, order);
}
inline int32_t Ndarray_To_Pointer_L2(std::string_view routine, std::string_view name, const NDARRAY& a,
                                     ARRAY_VIEW<int64_t, 2>& view, char& order) {
    return Ndarray_To_Pointer(routine, name, a, view, order);
}
inline int32_t Ndarray_To_Pointer_I3(std::string_view routine, std::string_view name, const NDARRAY& a,
                                     ARRAY_VIEW<int32_t, 3>& view, char& order) {
    return Ndarray_To_Pointer(routine, name, a, view, order);
}
inline int32_t Ndarray_To_Pointer_R2(std::string_view routine, std::string_view name, const NDARRAY& a,
                                     ARRAY_VIEW<float, 2>& view, char& order) {
    return Ndarray_To_Pointer(routine, name, a, view, order);
}
inline int32_t Ndarray_To_Pointer_R3(std::string_view routine, std::string_view name, const NDARRAY& a,
                                     ARRAY_VIEW<float, 3>& view, char& order) {
    return Ndarray_To_Pointer(routine, name, a, view, order);
}

// An output array argument viewed in place for writing: a write request, so
// a read-only array is refused. Column-major tried first, then (rank 2 and
// more) row-major with the shape reversed; an array contiguous in both orders
// is taken in the orientation whose first extent is `rows` when that one has
// it. Failure: -1 and Array_Refusal_Message, the Python error cleared.
template <class T, int K>
int32_t Get_Output_View(std::string_view routine, std::string_view name, const NDARRAY& a, ARRAY_VIEW<T, K>& view,
                        int64_t rows = 0) {
    int32_t st = a.get_data(view, 'F', Access::Write);
    if (st == 0 && K >= 2 && rows > 0 && view.extent(1) != rows) {
        ARRAY_VIEW<T, K> c;
        if (a.get_data(c, 'C', Access::Write) == 0 && c.extent(1) == rows) view = std::move(c);
        err_clear();
    }
    if (st != 0 && K >= 2) {
        err_clear();
        st = a.get_data(view, 'C', Access::Write);
    }
    if (st != 0) {
        err_clear();
        Set_Error_Msg(-1, Array_Refusal_Message<T, K>(routine, name, a, Access::Write));
        err_clear();
        return -1;
    }
    return 0;
}

// A rank-2 view of exactly `rows` rows and at least `columns` columns (the
// length of the array named `of`). Else: -1 and "<routine>: <name> must be of
// shape (n, <rows>), or (<rows>, n) in column-major order, with n at least
// <columns> (the length of <of>), got <shape>".
template <class T>
int32_t Check_Output_Extents(std::string_view routine, std::string_view name, const ARRAY_VIEW<T, 2>& view,
                             int64_t rows, int64_t columns, std::string_view of) {
    if (view.extent(1) != rows || view.extent(2) < columns) {
        const std::string r = std::to_string(rows);
        Set_Error_Msg(-1, std::string(routine) + ": " + std::string(name) + " must be of shape (n, " + r + "), or (" +
                              r + ", n) in column-major order, with n at least " + std::to_string(columns) +
                              " (the length of " + std::string(of) + "), got " + Shape_Text(view));
        return -1;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Copies of array views into library arrays.
//
// Element (i, j, k) of the destination is always element [i-1, j-1, k-1] of
// the Python array: with the order letter 'C' (exactly that letter) the view's
// reversed extents are undone, any other letter copies position by position.
// Kind I copies 32-bit integers, kind R 32-bit reals, kind Q turns each real
// into a rational (Rational_From_Real).
//
// Fixed-size destinations (library views over storage whose shape is
// declared): every extent is compared first; one difference gives -1 and
// "<routine>: Error in dimension of <name>" (flag true, ierr -1) with the
// destination unchanged.
//
// Resizable destinations: the storage held is released first; a view with an
// extent of 0 leaves the destination without storage (status 0, no
// message); storage that cannot be obtained gives -1 and "<routine>: Error
// allocating <name>" (flag true, ierr -1), the destination without storage.

namespace pyapi_detail {
// The destination's extents as the view gives them (reversed for 'C').
template <class T, int K>
std::array<int64_t, K> paired_extents(const ARRAY_VIEW<T, K>& v, char order) {
    std::array<int64_t, K> e{};
    for (int d = 0; d < K; ++d) e[static_cast<size_t>(d)] = order == 'C' ? v.extent(K - d) : v.extent(d + 1);
    return e;
}
// Calls put(i, j, k, value) for every destination element, 1-based (unused
// indices are 1).
template <class T, int K, class F>
void for_each_element(const ARRAY_VIEW<T, K>& v, char order, F&& put) {
    const auto e = paired_extents(v, order);
    for (auto x : e)
        if (x <= 0) return;
    const T* data = v.data();
    std::array<int64_t, 3> ix{1, 1, 1};
    std::array<int64_t, 3> ext{1, 1, 1};
    for (int d = 0; d < K; ++d) ext[static_cast<size_t>(d)] = e[static_cast<size_t>(d)];
    for (ix[2] = 1; ix[2] <= ext[2]; ++ix[2])
        for (ix[1] = 1; ix[1] <= ext[1]; ++ix[1])
            for (ix[0] = 1; ix[0] <= ext[0]; ++ix[0]) {
                // view index of this destination element
                int64_t off = 0, mult = 1;
                for (int d = 0; d < K; ++d) {
                    int64_t vi = order == 'C' ? ix[static_cast<size_t>(K - 1 - d)] : ix[static_cast<size_t>(d)];
                    off += (vi - 1) * mult;
                    mult *= v.extent(d + 1);
                }
                put(static_cast<int>(ix[0]), static_cast<int>(ix[1]), static_cast<int>(ix[2]), data[off]);
            }
}
int32_t dimension_error(std::string_view routine, std::string_view name);
int32_t allocation_error(std::string_view routine, std::string_view name);
// Extents a library array can hold (int-sized, a count that fits in memory).
bool extents_fit(std::span<const int64_t> e);

template <class D, class S>
D convert(S v) {
    return static_cast<D>(v);
}
template <>
RATIONAL convert<RATIONAL, float>(float v);
}  // namespace pyapi_detail

template <class D, class S>
int32_t Pointer_To_Array(std::string_view routine, std::string_view name, const ARRAY_VIEW<S, 1>& v,
                         Vec_View<D> dest) {
    if (v.extent(1) != dest.size()) return pyapi_detail::dimension_error(routine, name);
    pyapi_detail::for_each_element(v, 'F', [&](int i, int, int, S x) { dest(i) = pyapi_detail::convert<D>(x); });
    return 0;
}
template <class D, class S>
int32_t Pointer_To_Array(std::string_view routine, std::string_view name, const ARRAY_VIEW<S, 2>& v,
                         Mat_View<D> dest, char order) {
    const auto e = pyapi_detail::paired_extents(v, order);
    if (e[0] != dest.rows() || e[1] != dest.cols()) return pyapi_detail::dimension_error(routine, name);
    pyapi_detail::for_each_element(v, order,
                                   [&](int i, int j, int, S x) { dest(i, j) = pyapi_detail::convert<D>(x); });
    return 0;
}
template <class D, class S>
int32_t Pointer_To_Array(std::string_view routine, std::string_view name, const ARRAY_VIEW<S, 3>& v,
                         Array3_View<D> dest, char order) {
    const auto e = pyapi_detail::paired_extents(v, order);
    if (e[0] != dest.extent(1) || e[1] != dest.extent(2) || e[2] != dest.extent(3))
        return pyapi_detail::dimension_error(routine, name);
    pyapi_detail::for_each_element(v, order,
                                   [&](int i, int j, int k, S x) { dest(i, j, k) = pyapi_detail::convert<D>(x); });
    return 0;
}

template <class D, class S>
int32_t Pointer_To_Alloc_Array(std::string_view routine, std::string_view name, const ARRAY_VIEW<S, 1>& v,
                               std::vector<D>& dest) {
    std::vector<D>().swap(dest);
    const auto e = pyapi_detail::paired_extents(v, 'F');
    if (e[0] <= 0) return 0;
    try {
        if (!pyapi_detail::extents_fit(e)) throw std::bad_alloc();
        dest.resize(static_cast<size_t>(e[0]));
    } catch (const std::bad_alloc&) {
        std::vector<D>().swap(dest);
        return pyapi_detail::allocation_error(routine, name);
    }
    pyapi_detail::for_each_element(v, 'F', [&](int i, int, int, S x) { dest[static_cast<size_t>(i - 1)] = pyapi_detail::convert<D>(x); });
    return 0;
}
// Rank 2 into an owning matrix (Matrix or Rational_Matrix).
template <class M, class S>
int32_t Pointer_To_Alloc_Array(std::string_view routine, std::string_view name, const ARRAY_VIEW<S, 2>& v,
                               M& dest, char order) {
    dest = M();
    const auto e = pyapi_detail::paired_extents(v, order);
    if (e[0] <= 0 || e[1] <= 0) return 0;
    try {
        if (!pyapi_detail::extents_fit(e)) throw std::bad_alloc();
        dest = M(static_cast<int>(e[0]), static_cast<int>(e[1]));
    } catch (const std::bad_alloc&) {
        dest = M();
        return pyapi_detail::allocation_error(routine, name);
    }
    using D = std::remove_reference_t<decltype(dest(1, 1))>;
    pyapi_detail::for_each_element(v, order,
                                   [&](int i, int j, int, S x) { dest(i, j) = pyapi_detail::convert<D>(x); });
    return 0;
}
template <class D, class S>
int32_t Pointer_To_Alloc_Array(std::string_view routine, std::string_view name, const ARRAY_VIEW<S, 3>& v,
                               Rank3_Array<D>& dest, char order) {
    dest = Rank3_Array<D>();
    const auto e = pyapi_detail::paired_extents(v, order);
    if (e[0] <= 0 || e[1] <= 0 || e[2] <= 0) return 0;
    try {
        if (!pyapi_detail::extents_fit(e)) throw std::bad_alloc();
        dest.resize(static_cast<int>(e[0]), static_cast<int>(e[1]), static_cast<int>(e[2]));
    } catch (const std::bad_alloc&) {
        dest = Rank3_Array<D>();
        return pyapi_detail::allocation_error(routine, name);
    }
    pyapi_detail::for_each_element(v, order,
                                   [&](int i, int j, int k, S x) { dest(i, j, k) = pyapi_detail::convert<D>(x); });
    return 0;
}

// The eighteen named members.
#define VTLO_PYAPI_COPIES(KIND, D, S)                                                                            \
    inline int32_t Pointer_To_Array_##KIND##1(std::string_view r, std::string_view n, const ARRAY_VIEW<S, 1>& v, \
                                              Vec_View<D> d) {                                                   \
        return Pointer_To_Array<D, S>(r, n, v, d);                                                               \
    }                                                                                                            \
    inline int32_t Pointer_To_Array_##KIND##2(std::string_view r, std::string_view n, const ARRAY_VIEW<S, 2>& v, \
                                              Mat_View<D> d, char order) {                                       \
        return Pointer_To_Array<D, S>(r, n, v, d, order);                                                        \
    }                                                                                                            \
    inline int32_t Pointer_To_Array_##KIND##3(std::string_view r, std::string_view n, const ARRAY_VIEW<S, 3>& v, \
                                              Array3_View<D> d, char order) {                                    \
        return Pointer_To_Array<D, S>(r, n, v, d, order);                                                        \
    }                                                                                                            \
    inline int32_t Pointer_To_Alloc_Array_##KIND##1(std::string_view r, std::string_view n,                      \
                                                    const ARRAY_VIEW<S, 1>& v, std::vector<D>& d) {              \
        return Pointer_To_Alloc_Array<D, S>(r, n, v, d);                                                         \
    }                                                                                                            \
    inline int32_t Pointer_To_Alloc_Array_##KIND##3(std::string_view r, std::string_view n,                      \
                                                    const ARRAY_VIEW<S, 3>& v, Rank3_Array<D>& d, char order) { \
        return Pointer_To_Alloc_Array<D, S>(r, n, v, d, order);                                                  \
    }
VTLO_PYAPI_COPIES(I, int32_t, int32_t)
VTLO_PYAPI_COPIES(R, float, float)
VTLO_PYAPI_COPIES(Q, RATIONAL, float)
#undef VTLO_PYAPI_COPIES
inline int32_t Pointer_To_Alloc_Array_I2(std::string_view r, std::string_view n, const ARRAY_VIEW<int32_t, 2>& v,
                                         Matrix<int32_t>& d, char order) {
    return Pointer_To_Alloc_Array(r, n, v, d, order);
}
inline int32_t Pointer_To_Alloc_Array_R2(std::string_view r, std::string_view n, const ARRAY_VIEW<float, 2>& v,
                                         Matrix<float>& d, char order) {
    return Pointer_To_Alloc_Array(r, n, v, d, order);
}
inline int32_t Pointer_To_Alloc_Array_Q2(std::string_view r, std::string_view n, const ARRAY_VIEW<float, 2>& v,
                                         Rational_Matrix& d, char order) {
    return Pointer_To_Alloc_Array(r, n, v, d, order);
}

// The view's values into fixed storage of exactly N elements. Another
// length: -1 and "<routine>: <name> must hold <N> values, got <n>" (flag
// true, ierr -1), the storage unchanged.
template <class T, size_t N>
int32_t Copy_Fixed(std::string_view routine, std::string_view name, const ARRAY_VIEW<T, 1>& view,
                   std::array<T, N>& out) {
    if (view.extent(1) != static_cast<int64_t>(N)) {
        Set_Error_Flag(-1, std::string(routine) + ": " + std::string(name) + " must hold " + std::to_string(N) +
                               " values, got " + std::to_string(view.extent(1)));
        return -1;
    }
    return Pointer_To_Array<T, T>(routine, name, view, Vec_View<T>(out));
}

// Dict items by key, looked up through the mapping protocol (any mapping
// serves). Failures set Lib_Error (flag true, ierr -1) with
// "<routine>: Error getting item <key>" (missing key or an item the typed read
// cannot convert, its Python exception pending) or "<routine>: Error casting
// <key>" (the item is not a dict / list); the status is that of the failed
// operation. After a failure the value is not to be used.
int32_t Get_Dict_Item_Dict(std::string_view routine, std::string_view key, const DICT& d, DICT& value);
int32_t Get_Dict_Item_List(std::string_view routine, std::string_view key, const DICT& d, LIST& value);
// Any object usable as an index (int, bool, numpy integers), 32-bit range.
int32_t Get_Dict_Item_Int(std::string_view routine, std::string_view key, const DICT& d, int32_t& value);
// The item's truth value, whatever its type.
int32_t Get_Dict_Item_Logical(std::string_view routine, std::string_view key, const DICT& d, bool& value);
// Any object with a float value, rounded to the nearest float.
int32_t Get_Dict_Item_Real(std::string_view routine, std::string_view key, const DICT& d, float& value);
// A str (its UTF-8 bytes) or bytes into text of the destination's own length,
// blank-padded or cut; on failure the destination keeps its former content.
int32_t Get_Dict_Item_String(std::string_view routine, std::string_view key, const DICT& d, Fixed_String& value);
// The same, exactly as long as the item's text; empty after a failure.
int32_t Get_Dict_Item_Alloc_String(std::string_view routine, std::string_view key, const DICT& d,
                                   std::string& value);

// A numpy array item viewed in place as the array-argument views take it. The
// view keeps the item's array (its buffer) until it is dropped, so a mapping
// that makes a new array on each lookup is read correctly. Failures:
// "<routine>: Error getting item from <key>" (flag true), "<routine>: <key>
// must be a ndarray" (flag untouched, no Python exception), "<routine>: Error
// getting data from <key>" (flag true); the view is empty.
template <class T, int K>
int32_t Get_Dict_Item_Ndarray(std::string_view routine, std::string_view key, const DICT& d,
                              ARRAY_VIEW<T, K>& view, char& order) {
    view.clear();
    order = 'F';
    OBJECT item;
    int32_t st = dict_getitem_str_object(d, item, key);
    if (st != 0) {
        Set_Error_Flag(-1, std::string(routine) + ": Error getting item from " + std::string(key));
        return st;
    }
    if (!item.is_ndarray()) {
        Set_Error_Msg(-1, std::string(routine) + ": " + std::string(key) + " must be a ndarray");
        return -1;
    }
    NDARRAY a;
    st = cast_ndarray(a, item);
    if (st != 0) return st;
    return Ndarray_To_Pointer(routine, key, a, view, order);
}
inline int32_t Get_Dict_Item_Ndarray_I1(std::string_view routine, std::string_view key, const DICT& d,
                                        ARRAY_VIEW<int32_t, 1>& view) {
    char order;
    return Get_Dict_Item_Ndarray(routine, key, d, view, order);
}
inline int32_t Get_Dict_Item_Ndarray_R1(std::string_view routine, std::string_view key, const DICT& d,
                                        ARRAY_VIEW<float, 1>& view) {
    char order;
    return Get_Dict_Item_Ndarray(routine, key, d, view, order);
}
inline int32_t Get_Dict_Item_Ndarray_I2(std::string_view routine, std::string_view key, const DICT& d,
                                        ARRAY_VIEW<int32_t, 2>& view, char& order) {
    return Get_Dict_Item_Ndarray(routine, key, d, view, order);
}
inline int32_t Get_Dict_Item_Ndarray_I3(std::string_view routine, std::string_view key, const DICT& d,
                                        ARRAY_VIEW<int32_t, 3>& view, char& order) {
    return Get_Dict_Item_Ndarray(routine, key, d, view, order);
}
inline int32_t Get_Dict_Item_Ndarray_R2(std::string_view routine, std::string_view key, const DICT& d,
                                        ARRAY_VIEW<float, 2>& view, char& order) {
    return Get_Dict_Item_Ndarray(routine, key, d, view, order);
}
inline int32_t Get_Dict_Item_Ndarray_R3(std::string_view routine, std::string_view key, const DICT& d,
                                        ARRAY_VIEW<float, 3>& view, char& order) {
    return Get_Dict_Item_Ndarray(routine, key, d, view, order);
}

// Library arrays appended to an existing list, element by element. A logical
// element is True or False by the lowest bit of its stored value. A text
// element loses its trailing blanks and has its leading blanks moved behind
// it (so "  abc  " gives "abc  ", an all-blank element ""); it is decoded
// strictly as UTF-8. At the first failed append: its status, flag true, ierr
// -1, "<routine>: Error building list <name>", the earlier elements kept.
int32_t Array_To_List_Logical(std::string_view routine, std::string_view name, std::span<const bool> array,
                              const LIST& list);
int32_t Array_To_List_Logical(std::string_view routine, std::string_view name, std::span<const int32_t> array,
                              const LIST& list);
int32_t Array_To_List_String(std::string_view routine, std::string_view name, std::span<const std::string> array,
                             const LIST& list);

// The message of Lib_Error as it goes into the result tuple: without its
// trailing blanks and cut back to its last complete UTF-8 character.
std::string Result_Message();

// ---------------------------------------------------------------------------
// What an argument or a dict item must hold besides its type: a test of the
// value and the words that say what it wants ("<name> must be <wanted>").
// Every real is first to be finite ("<name> must be finite").
struct NUMBER_CHECK {
    bool (*accepts)(double) = nullptr;  // null: any value
    const char* wanted = "";
};
// A text, tested lower-cased; at most `max_length` bytes when that is not 0.
struct TEXT_CHECK {
    bool (*accepts)(std::string_view) = nullptr;  // null: any text
    size_t max_length = 0;
    const char* wanted = "";
};
namespace checks {
inline constexpr NUMBER_CHECK Any{};
inline constexpr NUMBER_CHECK Positive{[](double v) { return v > 0.0; }, "positive"};
inline constexpr NUMBER_CHECK Not_Negative{[](double v) { return v >= 0.0; }, "0 or more"};
}  // namespace checks

// Replaces a dict (of any subclass) by a plain dict of its items, so that
// what is checked is what is read (a subclass's lookup may make items, as
// defaultdict does, or give others). Status 0, or -1 with the Python error.
int32_t Plain_Dict_Copy(DICT& d);

// The text of a value in a message: its repr, cut to 60 characters ("...").
std::string Value_Text(const OBJECT& value);

// The items a dict argument may hold: each key with the kind of its value
// (an int: Python or numpy integers, not bool, in the 32-bit range; a real:
// any number but a bool, finite; a text: str or bytes) and its check.
struct DICT_RULE {
    enum class KIND { Integer, Real, Text };
    const char* key;
    KIND kind;
    NUMBER_CHECK number{};
    TEXT_CHECK text{};
};
// One item the rules refuse: the key as a text, the value's text and the
// reason, in the words that follow "<argument> item <key> " ("must be an
// int", "must be positive", "is not one of its keys (a, b)").
struct DICT_REFUSAL {
    std::string key, value, reason;
};
// Every item of the dict that the rules refuse, in the dict's own order: a
// key no rule names, a value of another kind or one its check refuses.
// Nothing is stored; no Python error and no change of Lib_Error is left.
std::vector<DICT_REFUSAL> Check_Dict_Items(const DICT& d, std::span<const DICT_RULE> rules);
// "<argument> item <key> <reason>, got <value>"
std::string Refusal_Text(std::string_view argument, const DICT_REFUSAL& r);

// The arguments of one call, read in order; after the first failure every
// getter does nothing and returns that status. Each getter checks the type
// (the getters above), then the value: a refused one gives -1 and
// "<routine>: <name> must be ..." in Lib_Error.
class METHOD_ARGS {
public:
    METHOD_ARGS(std::string_view routine, PyObject* args) : routine_(routine) { object_from_c_ptr(args_, args); }
    int32_t status() const { return status_; }
    bool ok() const { return status_ == 0; }
    int32_t count() const { return count_; }
    const std::string& routine() const { return routine_; }

    int32_t check_count(int32_t required, int32_t maximum);
    // A finite real that the check accepts.
    int32_t real(int32_t i, std::string_view name, float& v, NUMBER_CHECK check = checks::Any);
    int32_t integer(int32_t i, std::string_view name, int32_t& v, NUMBER_CHECK check = checks::Any);
    int32_t string(int32_t i, std::string_view name, std::string& v);
    int32_t dict(int32_t i, std::string_view name, DICT& v);
    int32_t ndarray(int32_t i, std::string_view name, NDARRAY& v);
    // An optional dict of options: absent (fewer arguments, or None) leaves
    // `present` false; a dict whose items the rules refuse gives -1 and
    // "<routine>: <Refusal_Text>" of the first one refused. `v` is a plain
    // copy of the dict given (Plain_Dict_Copy).
    int32_t options(int32_t i, std::string_view name, std::span<const DICT_RULE> rules, DICT& v, bool& present);
    // An array argument viewed in place; the array is held until the call
    // ends. `nonempty`: an array of no element gives -1 and "<routine>:
    // <name> must not be empty, got shape <shape>".
    template <class T, int K>
    int32_t view(int32_t i, std::string_view name, ARRAY_VIEW<T, K>& v, bool nonempty = false) {
        NDARRAY a;
        if (ndarray(i, name, a) != 0) return status_;
        status_ = Get_Array_View(routine_, name, a, v);
        if (status_ == 0 && nonempty && v.size() == 0) status_ = refuse(name, "must not be empty, got shape " + Shape_Text(v));
        if (status_ == 0) held_.push_back(std::move(a));
        return status_;
    }
    // An output array argument viewed in place for writing (Get_Output_View).
    template <class T, int K>
    int32_t output(int32_t i, std::string_view name, ARRAY_VIEW<T, K>& v, int64_t rows = 0) {
        NDARRAY a;
        if (ndarray(i, name, a) != 0) return status_;
        status_ = Get_Output_View(routine_, name, a, v, rows);
        if (status_ == 0) held_.push_back(std::move(a));
        return status_;
    }
    // An array of exactly N values copied into fixed storage, each value
    // accepted by the check (reals finite): else "<routine>: <name> must hold
    // <wanted> values" ("finite values" for a real that is not).
    template <class T, size_t N>
    int32_t fixed(int32_t i, std::string_view name, std::array<T, N>& out, NUMBER_CHECK check = checks::Any) {
        ARRAY_VIEW<T, 1> v;
        if (view(i, name, v) != 0) return status_;
        std::array<T, N> copy{};
        status_ = Copy_Fixed(routine_, name, v, copy);
        if (status_ != 0) return status_;
        for (const T& x : copy) {
            const double d = static_cast<double>(x);
            if (!std::isfinite(d)) return status_ = refuse(name, "must hold finite values");
            if (check.accepts && !check.accepts(d))
                return status_ = refuse(name, std::string("must hold ") + check.wanted + " values");
        }
        out = copy;
        return status_;
    }
    // Refuses argument `name`: the status -1 and "<routine>: <name> <why>"
    // (flag untouched).
    int32_t refuse(std::string_view name, const std::string& why);

private:
    bool item(int32_t i, OBJECT& out);
    std::string routine_;
    SEQUENCE args_;
    int32_t count_ = 0;
    int32_t status_ = 0;
    std::vector<NDARRAY> held_;
};

// The results of one call: each element a new object, or null (None in the
// tuple) when it could not be made.
class METHOD_RESULTS {
public:
    void add_real(float v);
    void add(OBJECT&& o) { items_.push_back(std::move(o)); }
    // A new float32 array copied from the library array (null on failure).
    template <int K>
    void add_array(const LIBRARY_ARRAY<float, K>& src) {
        NDARRAY a;
        if (ndarray_create(a, src) != 0) err_clear();
        items_.push_back(std::move(a));
    }
    void add_zeros(int32_t length);
    void clear() { items_.clear(); }
    std::vector<OBJECT>& items() { return items_; }

private:
    std::vector<OBJECT> items_;
};

// The method-call convention. The call takes `required` to `maximum`
// arguments (exactly `required` without a maximum); `run` reads them through
// METHOD_ARGS and, when they all passed, calls the library and adds the
// results; `fail` adds the failure values. Gives the result tuple (a new
// reference).
PyObject* Run_Method(std::string_view routine, PyObject* args, int32_t required, int32_t maximum,
                     const std::function<void(METHOD_ARGS&, METHOD_RESULTS&)>& run,
                     const std::function<void(METHOD_RESULTS&)>& fail) noexcept;
inline PyObject* Run_Method(std::string_view routine, PyObject* args, int32_t required,
                            const std::function<void(METHOD_ARGS&, METHOD_RESULTS&)>& run,
                            const std::function<void(METHOD_RESULTS&)>& fail) noexcept {
    return Run_Method(routine, args, required, required, run, fail);
}



// ===========================================================================
// The record toolkit: atoms, reflections, operators and groups as dicts and
// back. A Wrap_ routine writes a record into a dict its caller made, first
// the key "fortran_type" (the lower-case name of the record's concrete kind),
// then one key per field; arrays become new F-ordered int32 / float32 numpy
// arrays (an unset one of zero extents), texts str at their full length,
// logical arrays lists of bool, arrays of records lists of dicts. On a
// failure: the failing step's status, Lib_Error flag true, ierr -1 and
// "<Wrap_...>: Wrapping failed", the keys written before it kept, the Python
// exception pending. On success Lib_Error is not touched.
//
// An Unwrap_ routine resets its record, reads "fortran_type" ("Cannot
// determine fortran type" when missing or not text; a name compared exactly,
// trailing blanks ignored) and then every key of the kind, in order, through
// the dict-item getters and the copies above; the first failure stops it with
// that step's status and message, or "<routine>: Unwrapping failed" when the
// step left ierr at 0. Lib_Error is neither cleared on entry nor touched on
// success (a non-zero ierr left from before stops a list conversion: callers
// clear it). The record keeps what was read before a failure.
//
// The List_To_Array_ routines turn a Python list into a resizable array
// element by element; an empty list leaves no storage. The record instances
// take the element kind from the first dict's "fortran_type".

// Lists to arrays. Texts are blank-padded to `length` and cut to it unless
// `cut` is false (operator symbols are never cut).
int32_t List_To_Array_Logical(std::string_view routine, std::string_view key, const LIST& list,
                              std::vector<bool>& dest);
int32_t List_To_Array_String(std::string_view routine, std::string_view key, const LIST& list,
                             std::vector<std::string>& dest, size_t length, bool cut = true);
int32_t Array_To_List_Logical(std::string_view routine, std::string_view name, const std::vector<bool>& array,
                              const LIST& list);

// Atoms.
int32_t Wrap_Atm_Type(const ATM_TYPE& atom, const DICT& d);
int32_t Wrap_Atlist_Type(const ATLIST_TYPE& list, const DICT& d);
int32_t Wrap_Atm_Cell_Type(const ATM_CELL_TYPE& cell, const DICT& d);
// Resizable form: the holder gets a new atom of the kind the dict names.
int32_t Unwrap_Atm_Type(const DICT& d, std::unique_ptr<ATM_TYPE>& holder);
// Element form: the atom keeps its kind, which decides the keys read.
int32_t Unwrap_Atm_Type(const DICT& d, ATM_TYPE& atom);
int32_t Unwrap_Atlist_Type(const DICT& d, ATLIST_TYPE& list);
int32_t Unwrap_Atm_Cell_Type(const DICT& d, ATM_CELL_TYPE& cell);
int32_t List_To_Array_Atm_Type(std::string_view routine, std::string_view key, const LIST& list,
                               std::vector<std::unique_ptr<ATM_TYPE>>& dest);

// Reflections. Each record type has its own form; a list's elements go
// through the form of its element kind.
int32_t Wrap_Refl_Type(const REFL_TYPE& r, const DICT& d);
int32_t Wrap_Refl_Type(const SREFL_TYPE& r, const DICT& d);
int32_t Wrap_Refl_Type(const MREFL_TYPE& r, const DICT& d);
int32_t Wrap_Reflist_Type(const REFLIST_TYPE& list, const DICT& d);
// The holder of the resizable form: no reflection, or one of the kind named.
using REFL_HOLDER = std::variant<std::monostate, REFL_TYPE, SREFL_TYPE>;
int32_t Unwrap_Refl_Type(const DICT& d, REFL_HOLDER& holder);
int32_t Unwrap_Refl_Type(const DICT& d, REFL_TYPE& r);
int32_t Unwrap_Refl_Type(const DICT& d, SREFL_TYPE& r);
int32_t Unwrap_Reflist_Type(const DICT& d, REFLIST_TYPE& list);
// Sizes the list for the first dict's kind ("refl_type" or "srefl_type");
// nref becomes the number of dicts.
int32_t List_To_Array_Refl_Type(std::string_view routine, std::string_view key, const LIST& list,
                                REFLIST_TYPE& dest);

// Operators and groups. Rationals leave as float32 values (Rational_Real) and
// come back through Rational_From_Real.
int32_t Rational_Array_To_Ndarray(const std::vector<RATIONAL>& a, NDARRAY& out);
int32_t Rational_Array_To_Ndarray(const Rational_Matrix& a, NDARRAY& out);
int32_t Rational_Array_To_Ndarray(const Rank3_Array<RATIONAL>& a, NDARRAY& out);
int32_t Wrap_Symm_Oper_Type(const SYMM_OPER_TYPE& op, const DICT& d);
int32_t Unwrap_Symm_Oper_Type(const DICT& d, SYMM_OPER_TYPE& op);
int32_t List_To_Array_Symm_Oper_Type(std::string_view routine, std::string_view key, const LIST& list,
                                     std::vector<SYMM_OPER_TYPE>& dest);
int32_t Wrap_Group_Type(const GROUP_TYPE& g, const DICT& d);
// The holder gets a new SPG_TYPE ("spg_type") or SUPERSPACEGROUP_TYPE
// ("superspacegroup_type"); the superspace fields keep their initial values.
// Sizes are taken as given (multip, inv, op and symb_op are not compared).
int32_t Unwrap_Spg_Type(const DICT& d, std::unique_ptr<SPG_TYPE>& holder);

}  // namespace vtlo
