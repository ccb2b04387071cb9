// The embedded interpreter of the binding-layer tests: started once per
// process with numpy, fixtures made by running Python snippets in __main__.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "python/vtlopy/vtlopy_mod.h"

#if defined(__SANITIZE_ADDRESS__)
#define VTLO_TEST_ASAN 1
// The interpreter is built without frame pointers: the slow unwinder finds
// the callers of each allocation, so that the suppressions below can tell the
// interpreter's own objects (kept until exit) from those the tests made.
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }
extern "C" const char* __lsan_default_suppressions() {
    return "leak:Py_InitializeFromConfig\n"
           "leak:_PyImport_\n"
           "leak:PyImport_Import\n"
           "leak:PyRun_StringFlags\n"
           "leak:_PyRun_SimpleStringFlag\n"
           "leak:PyModule_ExecDef\n"
           "leak:numpy/random/\n";
}
#else
#define VTLO_TEST_ASAN 0
#endif

namespace vtlo_test {

using namespace vtlo;

inline PyObject* main_dict() {
    PyObject* m = PyImport_AddModule("__main__");  // borrowed
    return PyModule_GetDict(m);                    // borrowed
}

// Starts the interpreter with numpy (status 0 expected) once per process.
inline void ensure_python() {
    static bool started = [] {
#if VTLO_TEST_ASAN
        // Every object its own allocation, so the sanitizer sees each one.
        setenv("PYTHONMALLOC", "malloc", 1);
#endif
        int32_t st = vtlopy_initialize();
        if (st != 0) {
            std::fprintf(stderr, "vtlopy_initialize gave %d\n", st);
            std::abort();
        }
        return true;
    }();
    (void)started;
}

// Runs statements in __main__; a raising snippet fails the test.
inline void exec(const std::string& code) {
    PyObject* r = PyRun_String(code.c_str(), Py_file_input, main_dict(), main_dict());
    if (!r) {
        PyErr_Print();
        ADD_FAILURE() << "snippet raised: " << code;
        return;
    }
    Py_DECREF(r);
}

// Evaluates an expression in __main__ into a handle of kind H.
template <class H = OBJECT>
inline H eval(const std::string& expr) {
    H h;
    PyObject* r = PyRun_String(expr.c_str(), Py_eval_input, main_dict(), main_dict());
    if (!r) {
        PyErr_Print();
        ADD_FAILURE() << "expression raised: " << expr;
    }
    h.adopt(r);
    return h;
}

inline Py_ssize_t rc(PyObject* o) { return Py_REFCNT(o); }
inline Py_ssize_t rc(const OBJECT& h) { return Py_REFCNT(h.get()); }

// The pending exception, taken and cleared.
struct Pending {
    PyObject* type = nullptr;  // borrowed class (a builtin) or null
    std::string text;
    bool is(PyObject* cls) const { return type && PyErr_GivenExceptionMatches(type, cls); }
};
inline Pending take_error() {
    Pending p;
    PyObject *t, *v, *tb;
    PyErr_Fetch(&t, &v, &tb);
    if (!t) return p;
    PyErr_NormalizeException(&t, &v, &tb);
    p.type = t;
    if (v) {
        PyObject* s = PyObject_Str(v);
        if (s) {
            Py_ssize_t n = 0;
            const char* c = PyUnicode_AsUTF8AndSize(s, &n);
            if (c) p.text.assign(c, static_cast<size_t>(n));
            Py_DECREF(s);
        }
        PyErr_Clear();
    }
    Py_XDECREF(v);
    Py_XDECREF(tb);
    Py_DECREF(t);  // builtin classes outlive this
    return p;
}

// Resident set size in bytes.
inline long resident_bytes() {
    std::ifstream f("/proc/self/statm");
    long pages = 0, res = 0;
    f >> pages >> res;
    return res * 4096L;
}

// Runs round(2000) to settle the interpreter, then round(100000): its
// allocated blocks, and in the normal build the resident size, stay flat (a
// leak of one object a call would show as 10^5 blocks or more). The sanitizer
// keeps freed memory in quarantine, so only the normal build measures the
// resident size.
inline void expect_flat_memory(const std::function<void(int)>& round) {
    exec("import gc, sys");
    auto blocks = [] {
        exec("gc.collect()\n_blocks = sys.getallocatedblocks()");
        OBJECT b = eval("_blocks");
        return PyLong_AsLong(b.get());
    };
    // Under the sanitizers every allocation is unwound, and the leak checker
    // reports each lost object at exit on its own: a quarter of the rounds
    // still shows a leak of one block in 25 rounds.
    const int rounds = VTLO_TEST_ASAN ? 25000 : 100000;
    round(2000);
    long b0 = blocks();
    long r0 = resident_bytes();
    round(rounds);
    long b1 = blocks();
    long r1 = resident_bytes();
    EXPECT_LT(b1 - b0, 1000) << "allocated blocks grew";
#if !VTLO_TEST_ASAN
    EXPECT_LT(r1 - r0, 1L << 20) << "resident size grew";
#else
    (void)r0;
    (void)r1;
#endif
}

class Py : public ::testing::Test {
protected:
    void SetUp() override {
        ensure_python();
        PyErr_Clear();
    }
    void TearDown() override {
        if (PyErr_Occurred()) {
            PyErr_Print();
            ADD_FAILURE() << "an exception was left pending";
        }
    }
};

}  // namespace vtlo_test
