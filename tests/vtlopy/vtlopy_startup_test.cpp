// Start-up of the binding layer: the cache is the interpreter's own objects;
// without numpy the array operations fail cleanly; the end empties the cache.
#include <gtest/gtest.h>

#include "tests/vtlopy/py_embed.h"

using namespace vtlo;
using namespace vtlo_test;

class Startup : public Py {};

// Comparisons are by address: a cached pointer must be the very object the interpreter uses, since
// identity tests against an equal copy would fail.
TEST_F(Startup, CacheHoldsTheInterpretersObjects) {
    EXPECT_EQ(none_object, Py_None);
    EXPECT_EQ(true_object, Py_True);
    EXPECT_EQ(false_object, Py_False);
    EXPECT_EQ(float_type, &PyFloat_Type);
    EXPECT_EQ(complex_type, &PyComplex_Type);
    EXPECT_EQ(bool_type, &PyBool_Type);
    EXPECT_EQ(str_type, &PyUnicode_Type);
    int set = 0;
    for (int i = 0; i < vtlopy_num_exceptions; ++i) {
        // A name without a class in the running interpreter leaves a null entry, as StandardError
        // does below. Such a name is skipped because evaluating it would raise.
        if (!vtlopy_exception_cache[i]) continue;
        ++set;
        OBJECT named = eval(std::string("__builtins__.") + vtlopy_exception_names[i]);
        EXPECT_EQ(vtlopy_exception_cache[i], named.get()) << vtlopy_exception_names[i];
    }
    EXPECT_EQ(set, 47);
    EXPECT_EQ(StandardError, nullptr);
    EXPECT_EQ(TypeError, PyExc_TypeError);
    EXPECT_FALSE(error_pending());
    EXPECT_NE(numpy_module, nullptr);
    EXPECT_NE(numpy_asarray, nullptr);
    EXPECT_NE(numpy_ndarray_type, nullptr);
    // a second start inside the running interpreter leaves it running
    EXPECT_EQ(vtlopy_initialize_in_interpreter(), 0);
    EXPECT_TRUE(Py_IsInitialized());
    EXPECT_EQ(none_object, Py_None);
}

// In a child process: numpy made unimportable before the start.
TEST_F(Startup, WithoutNumpy) {
    // The lambda runs in the child that EXPECT_EXIT creates, so the changes to sys.modules and the
    // cache do not reach the other tests. The outcome travels back through the exit code.
    auto child = [&] {
            // A None entry in sys.modules makes the import of that name raise, even where numpy is
            // installed. The start must answer 2 and leave no exception pending.
            exec("import sys\nsys.modules['numpy'] = None\n");
            int32_t st = vtlopy_initialize_in_interpreter();
            bool ok = st == 2 && !error_pending() && !numpy_module && !numpy_asarray && !numpy_ndarray_type;
            // The object offers an array interface without being an ndarray, so is_ndarray must
            // answer false without raising although there is no numpy type to compare with.
            exec("class ArrayLike:\n    __array_interface__ = {'shape': (1,), 'typestr': '<f8', 'version': 3}\n");
            OBJECT like = eval("ArrayLike()");
            ok = ok && !like.is_ndarray() && !error_pending();
            NDARRAY r;
            double data[2] = {1, 2};
            const int64_t shape[] = {2};
            int fails = 0;
            // Taking the error after each creator lets the next one start with nothing pending. A
            // creator counts only if status, exception class and message all match, and the exit
            // below wants three.
            auto check = [&](int32_t status) {
                Pending p = take_error();
                if (status == -1 && p.is(PyExc_ImportError) && p.text == "vtlopy: numpy is not available") ++fails;
            };
            check(ndarray_create(r, LIBRARY_ARRAY<double, 1>::contiguous(data, {2})));
            check(ndarray_create_nocopy<double, 1>(r, data, {2}));
            check(ndarray_create_by_name(r, "zeros", std::span<const int64_t>(shape), "", "F"));
            std::exit(ok && fails == 3 ? 0 : 1);
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
}

// In a child process: the end of the interpreter empties every cache.
TEST_F(Startup, FinalizeEmptiesTheCache) {
    auto child = [&] {
            vtlopy_finalize();
            // The interpreter has ended by now, so the check just compares pointers with null and
            // makes no call that needs live Python objects.
            bool ok = !none_object && !true_object && !false_object && !float_type && !complex_type &&
                      !bool_type && !str_type && !numpy_module && !numpy_asarray && !numpy_ndarray_type;
            for (auto* c : vtlopy_exception_cache) ok = ok && !c;
            ok = ok && !Py_IsInitialized();
            std::exit(ok ? 0 : 1);
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
}

TEST_F(Startup, WithoutNumpyRequested) {
    auto child = [&] {
            // The names are collected in a list first because a dict must not change size while it
            // is iterated. With numpy gone from sys.modules, finding it there later would mean
            // that the start imported it.
            exec("import sys\nsys.modules.pop('numpy', None)\n"
                 "for k in [k for k in sys.modules if k.startswith('numpy.')]: del sys.modules[k]\n");
            vtlopy_reset_cache();
            // Leaving numpy out on request is a normal start with status 0, unlike the 2 given
            // when numpy was wanted but could not be imported.
            int32_t st = vtlopy_initialize_in_interpreter(false);
            OBJECT has = eval("'numpy' in sys.modules");
            std::exit(st == 0 && has.get() == Py_False && !numpy_module ? 0 : 1);
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
}
