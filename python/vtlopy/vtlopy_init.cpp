// Start-up of the binding layer: the cache of None, True, False, the builtin
// types, the builtin exception classes and numpy; the error indicator.
#include "python/vtlopy/vtlopy_mod.h"

namespace vtlo {

// These stay null until start-up has run. OBJECT::is_none compares with none_object, so before
// that it answers false even for None.
PyObject* none_object = nullptr;
PyObject* false_object = nullptr;
PyObject* true_object = nullptr;
PyTypeObject* float_type = nullptr;
PyTypeObject* complex_type = nullptr;
PyTypeObject* bool_type = nullptr;
PyTypeObject* str_type = nullptr;
PyObject* numpy_module = nullptr;
PyObject* numpy_asarray = nullptr;
PyObject* numpy_ndarray_type = nullptr;

// The position of a name is its slot number, and the references below use those numbers literally.
// Inserting a name before "KeyError" would move it from slot 18 and leave the reference on its
// neighbour.
const char* const vtlopy_exception_names[vtlopy_num_exceptions] = {
    "ArithmeticError", "AssertionError", "AttributeError", "BaseException", "BufferError",
    "BytesWarning", "DeprecationWarning", "EOFError", "EnvironmentError", "Exception",
    "FloatingPointError", "FutureWarning", "GeneratorExit", "IOError", "ImportError",
    "ImportWarning", "IndentationError", "IndexError", "KeyError", "KeyboardInterrupt",
    "LookupError", "MemoryError", "NameError", "NotImplementedError", "OSError",
    "OverflowError", "PendingDeprecationWarning", "ReferenceError", "RuntimeError", "RuntimeWarning",
    "StandardError", "StopIteration", "SyntaxError", "SyntaxWarning", "SystemError",
    "SystemExit", "TabError", "TypeError", "UnboundLocalError", "UnicodeDecodeError",
    "UnicodeEncodeError", "UnicodeError", "UnicodeTranslateError", "UnicodeWarning", "UserWarning",
    "ValueError", "Warning", "ZeroDivisionError"};

PyObject* vtlopy_exception_cache[vtlopy_num_exceptions] = {};

// Each name is bound to a slot, not to a class, so it follows the cache when that is filled or
// emptied. It reads as null before start-up.
PyObject*& ArithmeticError = vtlopy_exception_cache[0];
PyObject*& AssertionError = vtlopy_exception_cache[1];
PyObject*& AttributeError = vtlopy_exception_cache[2];
PyObject*& BufferError = vtlopy_exception_cache[4];
PyObject*& ImportError = vtlopy_exception_cache[14];
PyObject*& IndexError = vtlopy_exception_cache[17];
PyObject*& KeyError = vtlopy_exception_cache[18];
PyObject*& MemoryError = vtlopy_exception_cache[21];
PyObject*& OverflowError = vtlopy_exception_cache[25];
PyObject*& RuntimeError = vtlopy_exception_cache[28];
PyObject*& StandardError = vtlopy_exception_cache[30];
PyObject*& SystemError = vtlopy_exception_cache[34];
PyObject*& TypeError = vtlopy_exception_cache[37];
PyObject*& UnicodeDecodeError = vtlopy_exception_cache[39];
PyObject*& ValueError = vtlopy_exception_cache[45];

// The match is exact, including case. Null stands both for a name outside the table and for a
// class this Python does not have.
PyObject* exception_class(std::string_view name) {
    for (int i = 0; i < vtlopy_num_exceptions; ++i)
        if (name == vtlopy_exception_names[i]) return vtlopy_exception_cache[i];
    return nullptr;
}

int32_t vtlopy_init_none() {
    none_object = Py_None;
    return 0;
}

int32_t vtlopy_init_float() {
    PyObject* f = PyFloat_FromDouble(1.0);
    if (!f) return -1;
    // The type is read from a throwaway object. Builtin types outlive their instances, so the
    // pointer stays good after the release.
    float_type = Py_TYPE(f);
    Py_DECREF(f);
    return 0;
}

int32_t vtlopy_init_complex() {
    PyObject* c = PyComplex_FromDoubles(1.0, 1.0);
    if (!c) return -1;
    complex_type = Py_TYPE(c);
    Py_DECREF(c);
    return 0;
}

int32_t vtlopy_init_bool() {
    PyObject* f = PyBool_FromLong(0);
    if (!f) return -1;
    false_object = f;
    bool_type = Py_TYPE(f);
    // False and True are singletons the interpreter keeps alive, so the cached pointers remain
    // usable once this reference is given back.
    Py_DECREF(f);
    PyObject* t = PyBool_FromLong(1);
    if (!t) return -1;
    true_object = t;
    Py_DECREF(t);
    return 0;
}

int32_t vtlopy_init_str() {
    PyObject* s = PyUnicode_DecodeUTF8("", 0, "strict");
    if (!s) return -1;
    str_type = Py_TYPE(s);
    Py_DECREF(s);
    return 0;
}

int32_t vtlopy_init_exceptions() {
    PyObject* builtins = PyEval_GetBuiltins();
    if (!builtins) return 1;
    for (int i = 0; i < vtlopy_num_exceptions; ++i) {
        // The class is borrowed from the builtins dictionary. A name Python 3 lacks, such as
        // "StandardError", leaves its slot null and the loop goes on.
        PyObject* cls = PyDict_GetItemString(builtins, vtlopy_exception_names[i]);
        vtlopy_exception_cache[i] = cls;
        if (!cls && PyErr_Occurred()) PyErr_Clear();
    }
    return 0;
}

int32_t vtlopy_init_numpy() {
    // The old entries go first, so a repeated start-up leaks nothing and a failed import cannot
    // leave an earlier numpy in the cache.
    Py_CLEAR(numpy_asarray);
    Py_CLEAR(numpy_ndarray_type);
    Py_CLEAR(numpy_module);
    numpy_module = PyImport_ImportModule("numpy");
    if (!numpy_module) {
        PyErr_Clear();
        return 2;
    }
    numpy_asarray = PyObject_GetAttrString(numpy_module, "asarray");
    if (!numpy_asarray) {
        // The module itself stays cached here although the status is 2, so a filled numpy_module
        // alone does not prove that numpy is usable.
        PyErr_Clear();
        return 2;
    }
    numpy_ndarray_type = PyObject_GetAttrString(numpy_module, "ndarray");
    if (!numpy_ndarray_type) {
        PyErr_Clear();
        return 2;
    }
    return 0;
}

int32_t vtlopy_initialize_flags(bool interpreter_running, bool use_numpy) {
    // The interpreter must be up before any of the steps below creates an object.
    if (!interpreter_running) Py_Initialize();
    int32_t st;
    if ((st = vtlopy_init_none()) != 0) return st;
    if ((st = vtlopy_init_float()) != 0) return st;
    if ((st = vtlopy_init_complex()) != 0) return st;
    if ((st = vtlopy_init_bool()) != 0) return st;
    if ((st = vtlopy_init_str()) != 0) return st;
    if ((st = vtlopy_init_exceptions()) != 0) return st;
    // numpy comes last, so when it is missing (status 2) all the other caches are already filled
    // and the caller may carry on.
    if (use_numpy) return vtlopy_init_numpy();
    return 0;
}

int32_t vtlopy_initialize(bool use_numpy) { return vtlopy_initialize_flags(false, use_numpy); }

int32_t vtlopy_initialize_in_interpreter(bool use_numpy) { return vtlopy_initialize_flags(true, use_numpy); }

// The numpy entries are owned, so this has to run while the interpreter is still alive, as
// vtlopy_finalize does before Py_Finalize. The other entries are borrowed and are only set to
// null.
void vtlopy_reset_cache() {
    Py_CLEAR(numpy_asarray);
    Py_CLEAR(numpy_module);
    Py_CLEAR(numpy_ndarray_type);
    none_object = false_object = true_object = nullptr;
    float_type = complex_type = bool_type = str_type = nullptr;
    for (auto& c : vtlopy_exception_cache) c = nullptr;
}

// ---------------------------------------------------------------------------

void raise_exception(PyObject* cls, std::string_view text) {
    // The copy supplies the terminating zero PyErr_SetString needs, since a string_view may end in
    // the middle of a longer text.
    std::string copy(text);
    PyErr_SetString(cls ? cls : PyExc_SystemError, copy.c_str());
}

void err_clear() { PyErr_Clear(); }

void err_print() {
    // PyErr_Print must not be called without a pending exception, hence the test. It also clears
    // the indicator.
    if (PyErr_Occurred()) PyErr_Print();
}

bool error_pending() { return PyErr_Occurred() != nullptr; }

// Subclasses match too: a pending IndexError matches LookupError. The exception stays pending, and
// a null class gives false.
bool error_matches(PyObject* cls) {
    PyObject* cur = PyErr_Occurred();
    return cur && cls && PyErr_GivenExceptionMatches(cur, cls) == 1;
}

int32_t empty_handle_error() {
    // Before start-up the cached class is null, and raise_exception then falls back on the
    // interpreter's own SystemError, so the outcome is the same.
    raise_exception(SystemError, "vtlopy: empty handle");
    return -1;
}

namespace vtlopy_detail {
bool keyerror_pending_cleared() {
    PyObject* cur = PyErr_Occurred();
    // Other errors stay pending for the caller to report. With the cache unfilled KeyError is
    // null, and even a real KeyError is then left in place.
    if (cur && KeyError && PyErr_GivenExceptionMatches(cur, KeyError) == 1) {
        PyErr_Clear();
        return true;
    }
    return false;
}
int32_t numpy_missing() {
    // vtlopy_init_numpy cleared the original import error, so a new one is raised at the point of
    // use.
    raise_exception(ImportError, "vtlopy: numpy is not available");
    return -1;
}
}  // namespace vtlopy_detail

}  // namespace vtlo
