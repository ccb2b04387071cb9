// Numpy arrays: typed views of their data, creation from library arrays and by
// numpy's factories, and the questions asked of an array's attributes.
#include "python/vtlopy/vtlopy_mod.h"

#include <vector>

namespace vtlo {

using vtlopy_detail::make_str;

namespace vtlopy_detail {

namespace {
constexpr const char* non_contiguous =
    "vtlopy: ndarray with non-contiguous data. Fortran or C-order needed: try to copy array";

// The texts of the layout and rank tests go out in a 60-character field.
void raise_padded(PyObject* cls, std::string text) {
    // Shorter texts are filled with blanks up to 60 characters; a longer one goes out whole.
    if (text.size() < 60) text.resize(60, ' ');
    raise_exception(cls, text);
}
// One character a rank, so a rank of 10 or more shows as '*' in the message.
char rank_char(int r) { return (r >= 0 && r <= 9) ? static_cast<char>('0' + r) : '*'; }
}  // namespace

// On 0 the view in b is held and the caller must release it once done with the data; on -1 nothing
// is held and a Python exception is set. The shape array needs room for rank extents, and neither
// it nor layout is written before every test has passed.
int32_t get_data_core(PyObject* self, Py_buffer& b, int64_t* shape, int rank, bool (*accepts)(const char*),
                      Py_ssize_t itemsize, char order, Access access, char& layout) {
    if (order != 'C' && order != 'F' && order != 'A') {
        raise_exception(ValueError, "ndarray%get_data: order parameter must be 'F', 'C' or 'A'");
        return -1;
    }
    // A read-only array is looked for first, with a request that any layout can meet. Asked for
    // only through PyBUF_WRITABLE below, it would fail with an error that is then reworded as
    // non-contiguous data.
    if (access == Access::Write) {
        Py_buffer probe{};
        if (PyObject_GetBuffer(self, &probe, PyBUF_RECORDS_RO) == 0) {
            bool ro = probe.readonly != 0;
            PyBuffer_Release(&probe);
            if (ro) {
                raise_exception(BufferError, "vtlopy: ndarray is read-only, a writable array is needed");
                return -1;
            }
        } else {
            // The probe's own error is dropped because the request below meets the same object and
            // raises its error again.
            PyErr_Clear();
        }
    }
    int flags = PyBUF_FORMAT | PyBUF_ANY_CONTIGUOUS | (access == Access::Write ? PyBUF_WRITABLE : 0);
    if (PyObject_GetBuffer(self, &b, flags) != 0) {
        // Only BufferError and ValueError are reworded as a layout problem. Others, such as the
        // TypeError of an object without a buffer, reach the caller unchanged. The null tests
        // cover exception classes that have not been loaded.
        PyObject* cur = PyErr_Occurred();
        if (cur && ((BufferError && PyErr_GivenExceptionMatches(cur, BufferError)) ||
                    (ValueError && PyErr_GivenExceptionMatches(cur, ValueError)))) {
            PyErr_Clear();
            raise_exception(BufferError, non_contiguous);
        }
        return -1;
    }
    // From here on the view is held, so each refusal has to leave through fail, or the array would
    // stay locked by an export that nobody releases.
    auto fail = [&]() {
        PyBuffer_Release(&b);
        return -1;
    };
    char lay = 'N';
    // Fortran order is asked first, so an array that is contiguous both ways, as any packed one of
    // rank 1 is, counts as 'F'.
    if (PyBuffer_IsContiguous(&b, 'F')) lay = 'F';
    else if (PyBuffer_IsContiguous(&b, 'C')) lay = 'C';
    bool ok = lay != 'N';
    // Below rank 2 the two orders are the same, so the order asked for is not compared.
    if (ok && rank >= 2) {
        if (order == 'F') ok = lay == 'F';
        else if (order == 'C') {
            // An array of shape (1, 5) is contiguous both ways and was marked 'F' above; when C
            // order is wanted it is taken as 'C' rather than refused.
            if (lay == 'F' && PyBuffer_IsContiguous(&b, 'C')) lay = 'C';
            ok = lay == 'C';
        }
    }
    if (!ok) {
        raise_padded(BufferError, order == 'F'   ? "vtlopy: expected Fortran-ordered array"
                                  : order == 'C' ? "vtlopy: expected C-ordered array"
                                                 : "vtlopy: expected contiguous array");
        return fail();
    }
    // This test must come before the shape loop, which reads and writes exactly rank extents.
    if (b.ndim != rank) {
        std::string t = "vtlopy: expected array of rank ";
        t += rank_char(rank);
        t += ", got array of rank ";
        t += rank_char(b.ndim);
        raise_padded(TypeError, t);
        return fail();
    }
    // The format code alone does not settle the type: 'l' is 4 bytes on some platforms and 8 on
    // others, so the item size has to agree too.
    if (!accepts(b.format) || b.itemsize != itemsize) {
        raise_exception(TypeError, "vtlopy: ndarray%get_data - datatype of data pointer is incompatible with ndarray");
        return fail();
    }
    if (!b.shape) {
        raise_exception(RuntimeError, "vtlopy: Could not determine shape of ndarray");
        return fail();
    }
    // Extents go out with the fastest varying one first. A C-ordered array of numpy shape (2, 3,
    // 4) gives 4, 3, 2, and a Fortran-ordered one gives 2, 3, 4, so in both cases the data can be
    // walked without moving it.
    for (int d = 0; d < rank; ++d) shape[d] = lay == 'C' ? b.shape[rank - 1 - d] : b.shape[d];
    layout = lay == 'C' ? 'C' : 'F';
    return 0;
}

// Calls the numpy function of the given name with the shape tuple as its one positional argument
// and dtype and order as keywords. An empty dtype is not passed at all, which leaves the choice to
// numpy. The handle is emptied first, so a failure leaves no older array in it.
int32_t create_by_name(OBJECT& out, std::string_view name, std::span<const int64_t> shape, std::string_view dtype,
                       std::string_view order) {
    out.destroy();
    if (!numpy_module) return numpy_missing();
    DICT kwargs;
    if (dict_create(kwargs) != 0) return -1;
    int32_t st;
    if (!dtype.empty() && (st = kwargs.setitem("dtype", dtype)) != 0) return st;
    if ((st = kwargs.setitem("order", order)) != 0) return st;
    TUPLE shp;
    if (tuple_create_i64(shp, static_cast<int64_t>(shape.size())) != 0) return -1;
    for (size_t i = 0; i < shape.size(); ++i)
        if ((st = shp.setitem(static_cast<int64_t>(i), shape[i])) != 0) return st;
    TUPLE args;
    if (tuple_create(args, 1) != 0) return -1;
    if ((st = args.setitem(0, shp)) != 0) return st;
    MODULE_PY np;
    object_from_c_ptr(np, numpy_module);
    OBJECT r;
    if ((st = call_method(r, np, name, &args, &kwargs)) != 0) return st;
    // The result stays in r until it is known to be an array; only then does the reference move to
    // out.
    if (!r.is_ndarray()) {
        raise_exception(TypeError, "vtlopy: Could not cast to ndarray.");
        return -1;
    }
    out.adopt(r.release());
    return 0;
}

// Wraps the caller's memory in a memoryview and has numpy make an array over it. Nothing in that
// chain owns the data, so the memory must outlive the array and all views of it, and a write on
// either side shows on the other.
int32_t create_nocopy(OBJECT& out, void* data, const int64_t* extents, int rank, const char* code,
                      Py_ssize_t itemsize, const int64_t* byte_strides) {
    out.destroy();
    if (!numpy_asarray) return numpy_missing();
    // Rank can be at most 4, the size of these two arrays.
    Py_ssize_t shape[4], strides[4];
    Py_ssize_t total = 1;
    bool contiguous = true;
    int64_t expect = itemsize;
    for (int d = 0; d < rank; ++d) {
        shape[d] = static_cast<Py_ssize_t>(std::max<int64_t>(extents[d], 0));
        total *= shape[d];
        // For packed Fortran order each stride equals the item size times the extents before it:
        // with 4-byte items and extents 3 x 5 the strides must be 4 and 12. A section of every
        // second row has 8 as its first stride and is refused.
        if (byte_strides[d] != expect) contiguous = false;
        expect *= shape[d];
    }
    // With no element there is nothing to step over, so an empty source passes whatever its
    // strides are.
    if (!contiguous && total > 0) {
        raise_exception(ValueError, "vtlopy: ndarray_create_nocopy needs a contiguous source");
        return -1;
    }
    PyBuffer_FillContiguousStrides(rank, shape, strides, static_cast<int>(itemsize), 'F');
    Py_buffer rec{};
    rec.buf = data;
    rec.obj = nullptr;
    rec.len = total * itemsize;
    rec.itemsize = itemsize;
    rec.readonly = 0;
    rec.ndim = rank;
    rec.format = const_cast<char*>(code);
    rec.shape = shape;
    rec.strides = strides;
    rec.suboffsets = nullptr;
    rec.internal = nullptr;
    // The memoryview copies the shape and strides, which are locals here, but keeps the pointers
    // to the data and to the format text, so code must stay valid as long as the data.
    PyObject* mv = PyMemoryView_FromBuffer(&rec);
    if (!mv) return -1;
    PyObject* args = PyTuple_New(1);
    if (!args) {
        Py_DECREF(mv);
        return -1;
    }
    // The tuple takes over the reference to mv, so releasing args below releases it as well; a
    // separate release would be one too many.
    PyTuple_SET_ITEM(args, 0, mv);
    PyObject* r = PyObject_Call(numpy_asarray, args, nullptr);
    Py_DECREF(args);
    out.adopt(r);
    return r ? 0 : -1;
}

}  // namespace vtlopy_detail

int32_t ndarray_create_by_name(NDARRAY& result, std::string_view name, std::span<const int64_t> shape,
                               std::string_view dtype, std::string_view order) {
    return vtlopy_detail::create_by_name(result, name, shape, dtype, order);
}
int32_t ndarray_create_by_name(NDARRAY& result, std::string_view name, std::span<const int32_t> shape,
                               std::string_view dtype, std::string_view order) {
    std::vector<int64_t> s(shape.begin(), shape.end());
    return vtlopy_detail::create_by_name(result, name, s, dtype, order);
}

// Makes four overloads for each factory: a shape or a single length, in 32 or 64 bits. A length is
// passed as a span of one over the parameter itself, which lives until the call returns.
#define VTLOPY_FACTORY(FN, NAME)                                                                        \
    int32_t FN(NDARRAY& r, std::span<const int32_t> shape, std::string_view dtype, std::string_view order) { \
        return ndarray_create_by_name(r, NAME, shape, dtype, order);                                    \
    }                                                                                                   \
    int32_t FN(NDARRAY& r, std::span<const int64_t> shape, std::string_view dtype, std::string_view order) { \
        return ndarray_create_by_name(r, NAME, shape, dtype, order);                                    \
    }                                                                                                   \
    int32_t FN(NDARRAY& r, int32_t length, std::string_view dtype, std::string_view order) {            \
        return ndarray_create_by_name(r, NAME, std::span<const int32_t>(&length, 1), dtype, order);     \
    }                                                                                                   \
    int32_t FN(NDARRAY& r, int64_t length, std::string_view dtype, std::string_view order) {            \
        return ndarray_create_by_name(r, NAME, std::span<const int64_t>(&length, 1), dtype, order);     \
    }
VTLOPY_FACTORY(ndarray_create_empty, "empty")
VTLOPY_FACTORY(ndarray_create_zeros, "zeros")
VTLOPY_FACTORY(ndarray_create_ones, "ones")
#undef VTLOPY_FACTORY

// ---------------------------------------------------------------------------
// Questions asked of an array

namespace {
int32_t as_ndarray(NDARRAY& result, OBJECT& answer) {
    if (!answer.is_ndarray()) {
        raise_exception(TypeError, "vtlopy: Could not cast to ndarray.");
        return -1;
    }
    result.adopt(answer.release());
    return 0;
}
}  // namespace

// Numpy's transpose does not copy: the result is a view, so writing to it changes this array too.
int32_t NDARRAY::transpose(NDARRAY& result) const {
    result.destroy();
    OBJECT r;
    int32_t st = call_method(r, *this, "transpose");
    if (st != 0) return st;
    return as_ndarray(result, r);
}

int32_t NDARRAY::copy(NDARRAY& result, char order) const {
    result.destroy();
    if (!py_pointer_) return empty_handle_error();
    TUPLE args;
    if (tuple_create(args, 1) != 0) return -1;
    int32_t st = args.setitem(0, std::string_view(&order, 1));
    if (st != 0) return st;
    OBJECT r;
    if ((st = call_method(r, *this, "copy", &args)) != 0) return st;
    return as_ndarray(result, r);
}

// False stands for failure as well as for "no". A failed look at the flags is cleared and leaves
// no exception behind, whereas an exception already pending on entry is kept.
bool NDARRAY::is_contiguous(char order) const {
    if (PyErr_Occurred()) return false;
    if (!py_pointer_) {
        empty_handle_error();
        return false;
    }
    OBJECT flags;
    if (getattribute(flags, "flags") != 0) {
        PyErr_Clear();
        return false;
    }
    // -1: failure (cleared), else the flag's value
    auto read = [&](std::string_view name) -> int {
        PyObject* n = make_str(name);
        if (!n) return -1;
        PyObject* v = PyObject_GetAttr(flags.get(), n);
        Py_DECREF(n);
        if (!v) return -1;
        // Anything but a real Python bool counts as a failure, so a truthy object of another type
        // is not taken as a yes.
        int r = ref_is_bool(v) ? PyObject_IsTrue(v) : -1;
        Py_DECREF(v);
        return r;
    };
    int answer;
    if (order == 'F') answer = read("f_contiguous");
    else if (order == 'C') answer = read("c_contiguous");
    else if (order == 'A') {
        answer = read("f_contiguous");
        // The second flag is read only after a plain no; a failure of the first, -1, goes straight
        // to the clearing below.
        if (answer == 0) answer = read("c_contiguous");
    } else answer = 0;
    if (answer == -1) {
        if (PyErr_Occurred()) PyErr_Clear();
        return false;
    }
    return answer == 1;
}

int32_t NDARRAY::dtype_name(std::string& name) const {
    // Swapping with an empty string also gives up the old storage, and no earlier name is left if
    // the lookup fails.
    std::string().swap(name);
    OBJECT dtype;
    int32_t st = getattribute(dtype, "dtype");
    if (st != 0) return st;
    PyObject* n = make_str("name");
    if (!n) return -1;
    OBJECT value;
    value.adopt(PyObject_GetAttr(dtype.get(), n));
    Py_DECREF(n);
    // A null here comes from PyObject_GetAttr, which has already set the exception, so none is
    // raised.
    if (value.is_null()) return -1;
    if (!value.is_str() && !value.is_bytes()) {
        raise_exception(TypeError, "vtlopy: Could not cast to character(kind=C_CHAR, len=:).");
        return -1;
    }
    return string_from_ref(name, value.get());
}

int32_t NDARRAY::ndim(int32_t& n) const {
    OBJECT v;
    int32_t st = getattribute(v, "ndim");
    if (st != 0) return st;
    if (!v.is_int()) {
        raise_exception(TypeError, "vtlopy: Could not cast to integer(kind=int32).");
        return -1;
    }
    return int32_from_ref(n, v.get());
}

int32_t NDARRAY::ndim_i64(int64_t& n) const {
    OBJECT v;
    int32_t st = getattribute(v, "ndim");
    if (st != 0) return st;
    if (!v.is_int()) {
        raise_exception(TypeError, "vtlopy: Could not cast to integer(kind=int64).");
        return -1;
    }
    return int64_from_ref(n, v.get());
}

int32_t ndarray_ndim(const NDARRAY& a, int32_t& n) { return a.ndim(n); }
int32_t ndarray_ndim_i64(const NDARRAY& a, int64_t& n) { return a.ndim_i64(n); }

}  // namespace vtlo
