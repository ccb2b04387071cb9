// A test-only module whose method table is one record too small: its import
// fails with the table's ImportError.
#include "python/vtlopy/vtlopy_mod.h"

using namespace vtlo;

namespace {

PYTHONMETHODTABLE table;
PYTHONMODULE module;

PyObject* nothing(PyObject*, PyObject*) { Py_RETURN_NONE; }

const METHOD_SPEC methods[] = {
    {"first", "first()", nothing},
    {"second", "second()", nothing},
};

}  // namespace

PyMODINIT_FUNC PyInit_vtlopy_badtable() {
    return vtlopy_module_create(module, table, "vtlopy_badtable", "A module with a table too small", 1, methods);
}
