// The Python API layer: how every Python-visible function of the suite takes
// its positional arguments and answers with a tuple (error code, message,
// results).
//
// A method runs through `Run_Method`: Lib_Error is cleared, the argument
// count checked, the arguments read in order by the getters of METHOD_ARGS
// (the first failure stops the parsing and writes "<routine>: ..." into
// Lib_Error, or "<routine>: error parsing arguments" when a conversion failed
// after its type test), the library routine called, and the result tuple
// built: element 0 Lib_Error.ierr, element 1 its message (cut back to its
// last whole UTF-8 character, bytes that are not UTF-8 replaced), then the
// results, or the failure values when the code is not 0. An element that
// cannot be made is None; a tuple that cannot be made gives NULL with
// MemoryError. The Python error indicator is always clear when a tuple
// leaves. No C++ exception leaves a method (std::bad_alloc gives code -1 and
// "<routine>: out of memory").
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "vtlo_globals.h"
#include "vtlopy_mod.h"

namespace vtlo {

// Argument checks; status 0 or -1 with Lib_Error set (no Python exception),
// or the cast's status with its Python exception and Lib_Error untouched.
int32_t Check_Number_Of_Arguments(std::string_view routine, const SEQUENCE& args, int32_t required, int32_t& count);
int32_t Get_Dict_Argument(std::string_view routine, std::string_view name, const OBJECT& obj, DICT& value);
int32_t Get_Integer_Argument(std::string_view routine, std::string_view name, const OBJECT& obj, int32_t& value);
int32_t Get_Logical_Argument(std::string_view routine, std::string_view name, const OBJECT& obj, bool& value);
int32_t Get_Ndarray_Argument(std::string_view routine, std::string_view name, const OBJECT& obj, NDARRAY& value);
int32_t Get_Real_Argument(std::string_view routine, std::string_view name, const OBJECT& obj, float& value);
int32_t Get_String_Argument(std::string_view routine, std::string_view name, const OBJECT& obj, std::string& value);

// A read view of an array argument: column-major tried first, then (rank 2
// and more) row-major with the shape reversed. Failure: -1 and
// "<routine>: Error getting data from <name>", the Python error cleared.
template <class T, int K>
int32_t Get_Array_View(std::string_view routine, std::string_view name, const NDARRAY& a, ARRAY_VIEW<T, K>& view) {
    int32_t st = a.get_data(view, 'F');
    if (st != 0 && K >= 2) {
        err_clear();
        st = a.get_data(view, 'C');
    }
    if (st != 0) {
        err_clear();
        Set_Error_Msg(-1, std::string(routine) + ": Error getting data from " + std::string(name));
        return -1;
    }
    return 0;
}

// The view's values into fixed storage of exactly N elements. Another length:
// -1 and "<routine>: Error in dimension of <name>", the storage unchanged.
template <class T, size_t N>
int32_t Copy_Fixed(std::string_view routine, std::string_view name, const ARRAY_VIEW<T, 1>& view,
                   std::array<T, N>& out) {
    if (view.extent(1) != static_cast<int64_t>(N)) {
        Set_Error_Msg(-1, std::string(routine) + ": Error in dimension of " + std::string(name));
        return -1;
    }
    for (size_t i = 0; i < N; ++i) out[i] = view(static_cast<int64_t>(i) + 1);
    return 0;
}

// Item `key` of a dict argument as text (str or bytes). Missing key or another
// kind: -1 with the Python exception pending (the caller decides).
int32_t Get_Dict_Item_Alloc_String(std::string_view routine, std::string_view name, const DICT& d,
                                   std::string_view key, std::string& value);

// The message of Lib_Error as it goes into the result tuple: without its
// trailing blanks and cut back to its last complete UTF-8 character.
std::string Result_Message();

// The arguments of one call, read in order; after the first failure every
// getter does nothing and returns that status.
class METHOD_ARGS {
public:
    METHOD_ARGS(std::string_view routine, PyObject* args) : routine_(routine) { object_from_c_ptr(args_, args); }
    int32_t status() const { return status_; }
    bool ok() const { return status_ == 0; }
    int32_t count() const { return count_; }
    const std::string& routine() const { return routine_; }

    int32_t check_count(int32_t required);
    int32_t real(int32_t i, std::string_view name, float& v);
    int32_t integer(int32_t i, std::string_view name, int32_t& v);
    int32_t string(int32_t i, std::string_view name, std::string& v);
    int32_t dict(int32_t i, std::string_view name, DICT& v);
    int32_t ndarray(int32_t i, std::string_view name, NDARRAY& v);
    // An array argument viewed in place; the array is held until the call ends.
    template <class T, int K>
    int32_t view(int32_t i, std::string_view name, ARRAY_VIEW<T, K>& v) {
        NDARRAY a;
        if (ndarray(i, name, a) != 0) return status_;
        status_ = Get_Array_View(routine_, name, a, v);
        if (status_ == 0) held_.push_back(std::move(a));
        return status_;
    }
    template <class T, size_t N>
    int32_t fixed(int32_t i, std::string_view name, std::array<T, N>& out) {
        ARRAY_VIEW<T, 1> v;
        if (view(i, name, v) != 0) return status_;
        status_ = Copy_Fixed(routine_, name, v, out);
        return status_;
    }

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

// The method-call convention. `run` reads the arguments through METHOD_ARGS
// and, when they all passed, calls the library and adds the results; `fail`
// adds the failure values. Gives the result tuple (a new reference).
PyObject* Run_Method(std::string_view routine, PyObject* args, int32_t required,
                     const std::function<void(METHOD_ARGS&, METHOD_RESULTS&)>& run,
                     const std::function<void(METHOD_RESULTS&)>& fail) noexcept;

}  // namespace vtlo
