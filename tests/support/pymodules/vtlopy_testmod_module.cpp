// A test-only extension module built like the suite's own: its functions
// drive the binding layer's interpreter services from Python.
#include "python/vtlopy/vtlopy_mod.h"

using namespace vtlo;

namespace {

// Lets Python code call the binding layer's wrappers and see their outcome. Functions with
// arguments fetch them through arg, and a wrapper's status comes back as an int or inside a tuple;
// a null return passes the pending exception on. PyInit_vtlopy_testmod hands these two static
// objects and the methods list to vtlopy_module_create.
PYTHONMETHODTABLE table;
PYTHONMODULE module;

// (0, "", number of arguments)
PyObject* pack(PyObject*, PyObject* args) {
    SEQUENCE a;
    object_from_c_ptr(a, args);
    TUPLE t;
    int32_t n = 0;
    if (sequence_len(a, n) != 0) return nullptr;
    if (tuple_create(t, 3) != 0) return nullptr;
    // The chain stops at the first failure. pack(7, 8) gives (0, "", 2).
    if (tuple_setitem_int32(t, 0, 0) != 0 || tuple_setitem_string(t, 1, "") != 0 || tuple_setitem_int32(t, 2, n) != 0)
        return nullptr;
    return t.release();
}

// Argument i of the arguments tuple.
bool arg(PyObject* args, int32_t i, OBJECT& out) {
    SEQUENCE s;
    object_from_c_ptr(s, args);
    return sequence_getitem_object(s, out, i) == 0;
}

// A pending exception wins over the number. A nonzero st without one still returns as a plain int,
// so the caller can tell the two apart.
PyObject* status(int32_t st) {
    if (PyErr_Occurred()) return nullptr;
    return PyLong_FromLong(st);
}

// print_object(obj, end): end None prints as print does by default.
PyObject* print_it(PyObject*, PyObject* args) {
    OBJECT obj, end;
    if (!arg(args, 0, obj) || !arg(args, 1, end)) return nullptr;
    if (end.is_none()) return status(print_object(obj));
    DICT kw;
    if (dict_create(kw) != 0 || kw.setitem("end", end) != 0) return nullptr;
    return status(print_object(obj, &kw));
}

// call_and_discard(f, args): args None calls f without arguments.
PyObject* discard(PyObject*, PyObject* args) {
    OBJECT f, a;
    if (!arg(args, 0, f) || !arg(args, 1, a)) return nullptr;
    // None passes no tuple pointer at all, whereas an empty tuple goes on to the cast and is
    // passed as a tuple without items.
    if (a.is_none()) return status(call_and_discard(f));
    TUPLE t;
    if (cast_tuple(t, a) != 0) return nullptr;
    return status(call_and_discard(f, &t));
}

PyObject* sys_path(PyObject*, PyObject*) {
    LIST l;
    if (get_sys_path(l) != 0) return nullptr;
    return l.release();
}

// run(source, nul_terminated): (status, exception pending afterwards)
PyObject* run(PyObject*, PyObject* args) {
    OBJECT src, nul;
    if (!arg(args, 0, src) || !arg(args, 1, nul)) return nullptr;
    std::string text;
    if (cast_string(text, src) != 0) return nullptr;
    bool terminated = false;
    if (cast_logical(terminated, nul) != 0) return nullptr;
    // With the flag true, "x = 1" is passed as six bytes, the last one NUL; otherwise as five.
    if (terminated) text.push_back('\0');
    int32_t st = run_python_string(text);
    // Read before PyErr_Clear, which would erase the answer. The clearing is needed too: the
    // interpreter raises SystemError when a function returns a value with an exception set.
    bool pending = error_pending();
    PyErr_Clear();
    return Py_BuildValue("(iO)", st, pending ? Py_True : Py_False);
}

PyObject* print_error(PyObject*, PyObject*) {
    err_print();
    Py_RETURN_NONE;
}

// raise_padded(text): ValueError with the text as given.
PyObject* raise_padded(PyObject*, PyObject* args) {
    OBJECT t;
    if (!arg(args, 0, t)) return nullptr;
    std::string text;
    if (cast_string(text, t) != 0) return nullptr;
    raise_exception(ValueError, text);
    return nullptr;
}

// start_again(): vtlopy_initialize inside the running interpreter.
PyObject* start_again(PyObject*, PyObject*) {
    // The interpreter is already up, since it is making this call; the second item returned tells
    // whether it still is afterwards.
    int32_t st = vtlopy_initialize();
    return Py_BuildValue("(iO)", st, Py_IsInitialized() ? Py_True : Py_False);
}

const METHOD_SPEC methods[] = {
    {"pack", "pack(*args): (0, '', number of arguments)", pack},
    {"print_object", "print_object(obj, end)", print_it},
    {"call_and_discard", "call_and_discard(f, args)", discard},
    {"sys_path", "sys_path(): the module search path", sys_path},
    {"run", "run(source, nul_terminated)", run},
    {"err_print", "err_print()", print_error},
    {"raise_padded", "raise_padded(text)", raise_padded},
    {"start_again", "start_again()", start_again},
};

}  // namespace

PyMODINIT_FUNC PyInit_vtlopy_testmod() {
    // The count comes from the array itself, 8 here, so a new row in methods is counted without
    // another edit.
    return vtlopy_module_create(module, table, "vtlopy_testmod", "Test module of the binding layer",
                                static_cast<int32_t>(std::size(methods)), methods);
}
