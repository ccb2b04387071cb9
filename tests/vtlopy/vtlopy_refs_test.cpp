// Reference ownership of every family of the binding layer, and a loop of
// mixed calls that must leave the interpreter's memory flat.
#include <gtest/gtest.h>

#include <functional>

#include "tests/vtlopy/py_embed.h"

using namespace vtlo;
using namespace vtlo_test;

namespace {

// Runs `op` once and then 100 times more; after each round the counts of the
// watched objects must have moved by exactly `delta` from where they started
// (the operation's handles released in between).
void expect_counts(const char* what, const std::vector<const OBJECT*>& watched, const std::vector<int>& delta,
                   const std::function<void()>& op) {
    // Failures inside the helper carry the label of the calling case, since the line they report
    // is shared by all the callers.
    SCOPED_TRACE(what);
    std::vector<Py_ssize_t> before;
    for (auto* w : watched) before.push_back(rc(*w));
    // The expected move is absolute, not per call: with a delta of 1 the count must stand at
    // before + 1 after the first call and still at before + 1 after 101 calls. An operation that
    // leaked one reference per call would show before + 101.
    for (int round = 0; round < 2; ++round) {
        for (int k = 0; k < (round == 0 ? 1 : 100); ++k) op();
        for (size_t i = 0; i < watched.size(); ++i) EXPECT_EQ(rc(*watched[i]), before[i] + delta[i]) << "object " << i;
    }
    // Some operations, such as the failing getitem, leave their exception pending, so it is
    // dropped here before the caller goes on to evaluate more Python.
    PyErr_Clear();
}

}  // namespace

class Refs : public Py {
protected:
    // The test bodies evaluate expressions such as np.zeros((3, 4)), so np has to be bound before
    // they start.
    void SetUp() override {
        Py::SetUp();
        exec("import numpy as np");
    }
};

TEST_F(Refs, EveryFamily) {
    OBJECT v = eval("[1, 2, 3]");  // a fresh heap object used as a value
    OBJECT big = eval("2**40 + 12345");
    LIST l = eval<LIST>("[None]");
    // From here on v has two owners, the handle and l, and the absolute counts asserted below (3
    // or 4) build on that base of 2.
    l.setitem(int32_t{0}, v);  // l[0] is v
    // reads
    expect_counts("getitem object", {&v, &l}, {0, 0}, [&] {
        OBJECT o;
        EXPECT_EQ(l.getitem(o, int32_t{0}), 0);
        EXPECT_EQ(rc(v), 3);  // our v, the list, o
    });
    expect_counts("getitem failing", {&v, &l}, {0, 0}, [&] {
        OBJECT o;
        EXPECT_EQ(l.getitem(o, int32_t{5}), -1);
    });
    LIST lb = eval<LIST>("[2**40 + 12345]");
    OBJECT item;
    lb.getitem(item, int32_t{0});
    // The int is read through a list while item also holds it. A successful int64 read and a
    // refused character view must both give back whatever reference they took on the way.
    expect_counts("getitem int64 and string views", {&item}, {0}, [&] {
        int64_t x;
        EXPECT_EQ(lb.getitem(x, int32_t{0}), 0);
        CHARS_VIEW cv;
        EXPECT_EQ(lb.getitem(cv, int32_t{0}), -1);
    });
    // writes
    LIST w = eval<LIST>("[None, None]");
    // The first call puts v in place of None and later calls replace v by itself, so the net move
    // stays 1 however often it runs. The write to index 9 of a two-element list fails and must not
    // keep a reference.
    expect_counts("setitem object, replaced, failing", {&v}, {1}, [&] {
        EXPECT_EQ(w.setitem(int32_t{0}, v), 0);
        EXPECT_EQ(w.setitem(int32_t{9}, v), -1);
        PyErr_Clear();
    });
    // Writing a number over w[0] drops the reference the case above left behind. Without this the
    // count of 3 expected in the next cases would be 4.
    EXPECT_EQ(w.setitem(int32_t{0}, int32_t{0}), 0);
    expect_counts("tuple setitem, failing", {&v}, {0}, [&] {
        TUPLE t;
        ASSERT_EQ(tuple_create(t, 1), 0);
        EXPECT_EQ(t.setitem(int32_t{0}, v), 0);
        // The owners are the handle v, the list l and the tuple t. The last reference goes when t
        // is destroyed at the end of the lambda, which brings the delta back to 0.
        EXPECT_EQ(rc(v), 3);
        EXPECT_EQ(t.setitem(int32_t{4}, v), -1);
        PyErr_Clear();
    });
    expect_counts("append", {&v}, {0}, [&] {
        LIST a;
        ASSERT_EQ(list_create(a), 0);
        EXPECT_EQ(a.append(v), 0);
        EXPECT_EQ(a.append(big), 0);
        EXPECT_EQ(rc(v), 3);
    });
    // dicts
    DICT d = eval<DICT>("{'x': [4, 5]}");
    OBJECT x;
    d.getitem(x, "x");
    OBJECT def = eval("[6, 7]");
    expect_counts("get and setdefault", {&x, &def}, {0, 0}, [&] {
        OBJECT o;
        EXPECT_EQ(d.get(o, "x", def), 0);
        // The key "y" is absent, so o lets go of the list stored under "x" and takes the default,
        // whose count of 2 is def and o.
        EXPECT_EQ(d.get(o, "y", def), 0);
        EXPECT_EQ(rc(def), 2);
        OBJECT key = eval("'z'");
        // Here the default is also stored in the dict, giving three owners: def, the dict and o.
        // The delitem below takes the dict's share away again, otherwise the second call would
        // find 'z' present.
        EXPECT_EQ(d.setdefault(o, key, def), 0);
        EXPECT_EQ(rc(def), 3);
        EXPECT_EQ(d.delitem(key), 0);
        OBJECT unhashable = eval("[0]");
        EXPECT_EQ(d.get(o, unhashable, def), -1);
        PyErr_Clear();
        EXPECT_EQ(d.setitem("w", v), 0);
        EXPECT_EQ(d.delitem("w"), 0);
    });
    // attributes
    OBJECT ns = eval("__import__('types').SimpleNamespace()");
    expect_counts("getattribute / setattr / delattr", {&v, &ns}, {0, 0}, [&] {
        EXPECT_EQ(ns.setattr("a", v), 0);
        OBJECT o;
        EXPECT_EQ(ns.getattribute(o, "a"), 0);
        // Four owners: the handle v, the list l, the attribute of ns and o.
        EXPECT_EQ(rc(v), 4);
        EXPECT_EQ(ns.delattr("a"), 0);
        EXPECT_EQ(ns.getattribute(o, "a"), -1);
        PyErr_Clear();
    });
    // calls
    OBJECT ident = eval("lambda *a, **k: a[0] if a else k");
    expect_counts("calls", {&v, &ident}, {0, 0}, [&] {
        TUPLE args;
        ASSERT_EQ(tuple_create(args, 1), 0);
        ASSERT_EQ(args.setitem(int32_t{0}, v), 0);
        OBJECT r;
        // ident returns its first positional argument, so the result must be v itself with a new
        // reference, not a copy.
        EXPECT_EQ(call_object(r, ident, args), 0);
        EXPECT_EQ(r.get(), v.get());
        EXPECT_EQ(call_method_no_result(v, "copy"), 0);
        EXPECT_EQ(call_method_no_result(v, "nothing"), -1);
        PyErr_Clear();
        // This asks v.index(v). The list does not contain itself, so the call raises, and r must
        // have let go of the v it received from call_object.
        EXPECT_EQ(call_method(r, v, "index", &args), -1);
        PyErr_Clear();
    });
    // casts
    expect_counts("casts", {&v, &big}, {0, 0}, [&] {
        LIST cl;
        EXPECT_EQ(cast_list(cl, v), 0);
        EXPECT_EQ(rc(v), 3);
        DICT cd;
        EXPECT_EQ(cast_dict(cd, v), -1);
        PyErr_Clear();
        NDARRAY ca;
        EXPECT_EQ(cast_ndarray(ca, big), -1);
        PyErr_Clear();
        int32_t i32;
        // 2**40 + 12345 is 1099511640121, above the int32 limit of 2147483647 but well inside
        // int64, so the first conversion fails and the second succeeds.
        EXPECT_EQ(int32_from_ref(i32, big.get()), -1);
        PyErr_Clear();
        int64_t i64;
        EXPECT_EQ(int64_from_ref(i64, big.get()), 0);
        std::string s;
        EXPECT_EQ(string_from_ref(s, big.get()), -1);
        PyErr_Clear();
    });
    // arrays
    NDARRAY a = eval<NDARRAY>("np.zeros((3, 4))");
    expect_counts("get_data and the 17.109 operations", {&a}, {0}, [&] {
        ARRAY_VIEW<double, 2> view;
        EXPECT_EQ(a.get_data(view, 'C'), 0);
        EXPECT_EQ(rc(a), 2);  // ours and the view's buffer
        ARRAY_VIEW<double, 2> bad;
        // A 3 by 4 array laid out in C order cannot also be contiguous in Fortran order, so this
        // request is refused and must not leave a buffer holding a.
        EXPECT_EQ(a.get_data(bad, 'F'), -1);
        PyErr_Clear();
        NDARRAY t;
        EXPECT_EQ(a.transpose(t), 0);
        EXPECT_EQ(rc(t), 1);
        NDARRAY c;
        EXPECT_EQ(a.copy(c), 0);
        EXPECT_EQ(rc(c), 1);
        EXPECT_TRUE(a.is_contiguous('C'));
        std::string name;
        EXPECT_EQ(a.dtype_name(name), 0);
        int32_t n;
        EXPECT_EQ(a.ndim(n), 0);
    });
    expect_counts("the creators", {&a}, {0}, [&] {
        double data[6] = {1, 2, 3, 4, 5, 6};
        NDARRAY c;
        EXPECT_EQ(ndarray_create(c, LIBRARY_ARRAY<double, 2>::contiguous(data, {2, 3})), 0);
        EXPECT_EQ(rc(c), 1);
        NDARRAY n;
        // The array refers to data without copying it, so it has to go first; n is declared after
        // data and is therefore destroyed before it. The extra parentheses keep the comma in the
        // template arguments from splitting the macro's arguments.
        EXPECT_EQ((ndarray_create_nocopy<double, 2>(n, data, {2, 3})), 0);
        EXPECT_EQ(rc(n), 1);
        const int64_t shape[] = {2};
        NDARRAY z;
        EXPECT_EQ(ndarray_create_by_name(z, "zeros", std::span<const int64_t>(shape), "", "F"), 0);
        EXPECT_EQ(rc(z), 1);
        EXPECT_EQ(ndarray_create_by_name(z, "zeros", std::span<const int64_t>(shape), "nodtype", "F"), -1);
        PyErr_Clear();
    });
}

// Overwriting a result handle releases what it held.
TEST_F(Refs, ResultHandlesAreReleasedBeforeRefill) {
    OBJECT v = eval("[1000003]"), w = eval("[1000004]");
    LIST l = eval<LIST>("[]");
    l.append(v);
    l.append(w);
    Py_ssize_t bv = rc(v), bw = rc(w);
    OBJECT o;
    ASSERT_EQ(l.getitem(o, int32_t{0}), 0);
    EXPECT_EQ(rc(v), bv + 1);
    ASSERT_EQ(l.getitem(o, int32_t{1}), 0);
    EXPECT_EQ(rc(v), bv);
    EXPECT_EQ(rc(w), bw + 1);
    // A move hands the reference over without touching the count and leaves the source empty.
    OBJECT moved = std::move(o);
    EXPECT_TRUE(o.is_null());
    EXPECT_EQ(rc(w), bw + 1);
    // After release the handle no longer owns the reference, so the caller must drop it by hand,
    // as the Py_DECREF below does.
    PyObject* handed = moved.release();
    EXPECT_EQ(rc(w), bw + 1);
    Py_DECREF(handed);
    EXPECT_EQ(rc(w), bw);
}

// 1e5 mixed calls, succeeding and failing, leave the interpreter's blocks and
// the resident size flat.
TEST_F(Refs, MixedLoopLeavesMemoryFlat) {
    NDARRAY a = eval<NDARRAY>("np.arange(12.0).reshape(3, 4)");
    DICT d = eval<DICT>("{'k': 'value', 1: 2.5}");
    LIST l = eval<LIST>("[1, 'two', 3.0, b'four']");
    OBJECT unhashable = eval("[]");
    // Handles and views made in an iteration die with it, and the entry "n" is overwritten rather
    // than added, so the dict stops growing after the first pass.
    auto round = [&](int n) {
        for (int i = 0; i < n; ++i) {
            std::string s;
            int32_t k = 0;
            double x = 0;
            OBJECT o;
            CHARS_VIEW cv;
            l.getitem(s, int32_t{1});
            l.getitem(cv, int32_t{3});
            l.getitem(k, int32_t{1});  // fails
            PyErr_Clear();
            d.get(x, int32_t{1}, 0.0);
            d.get(o, unhashable, unhashable);  // fails
            PyErr_Clear();
            d.setitem("n", i);
            ARRAY_VIEW<double, 2> v;
            a.get_data(v, 'C');
            // The refused request reuses a view that already holds a buffer, so the loop also
            // covers a refill that fails.
            a.get_data(v, 'F');  // fails
            PyErr_Clear();
            double data[4] = {1, 2, 3, 4};
            NDARRAY c;
            ndarray_create(c, LIBRARY_ARRAY<double, 1>::contiguous(data, {4}));
            TUPLE t;
            tuple_create(t, 2);
            t.setitem(int32_t{0}, c);
            t.setitem(int32_t{1}, std::string_view("message"));
            call_method(o, l, "copy");
            str_create(o, std::string_view("\xff"));  // fails
            PyErr_Clear();
        }
    };
    expect_flat_memory(round);
}
