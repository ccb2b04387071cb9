// Values through sequences and dicts, texts, imports and calls of the binding
// layer, checked against the embedded interpreter itself.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "tests/vtlopy/py_embed.h"

using namespace vtlo;
using namespace vtlo_test;

namespace {

// Reads a value of the named kind, through a sequence or a dict, and gives
// its printed form.
struct Read_Result {
    // The value is printed even after a failed read, so it means something only when status is 0.
    int32_t status;
    std::string value;
};

// The reader is a generic callable that receives a variable of the C++ type matching the kind. One
// table row can thus go through any container, with overload resolution choosing the conversion.
template <class Reader>
Read_Result read_kind(const std::string& kind, Reader&& rd) {
    std::ostringstream os;
    // An unknown kind leaves -9, which is neither success nor failure, so a misspelt row fails in
    // check_case instead of passing unnoticed.
    int32_t st = -9;
    if (kind == "int32") {
        int32_t v = 0;
        st = rd(v);
        os << v;
    } else if (kind == "int64") {
        int64_t v = 0;
        st = rd(v);
        os << v;
    } else if (kind == "real32") {
        float v = 0;
        st = rd(v);
        os << v;
    } else if (kind == "real64") {
        double v = 0;
        st = rd(v);
        os << v;
    } else if (kind == "complex32") {
        std::complex<float> v;
        st = rd(v);
        os << v;
    } else if (kind == "complex64") {
        std::complex<double> v;
        st = rd(v);
        os << v;
    } else if (kind == "logical") {
        // Starting from true makes the expected 0 for an empty list prove that the read wrote its
        // answer.
        bool v = true;
        st = rd(v);
        os << v;
    } else if (kind == "chars") {
        CHARS_VIEW v;
        st = rd(v);
        os << v.extent() << ":" << v.view();
    } else if (kind == "string") {
        std::string v;
        st = rd(v);
        os << v.size() << ":" << v;
    }
    return {st, os.str()};
}

struct Conversion_Case {
    const char* value;   // Python expression
    const char* kind;
    std::string expect;  // printed value when it succeeds
    const char* error;   // exception class name when it fails
    const char* text;    // vtlopy's own message, or null for the interpreter's
};

const char* const too_large = "int too large for Fortran integer(kind=int32)";
// The two overflow messages tell two stages apart. 2**63-1 read as int32 still fits 64 bits and
// fails the narrower range check with too_large, while 2**70 fails earlier with the interpreter's
// own too_big.
const char* const too_big = "int too big to convert";
const char* const no_chars = "vtlopy: Cannot cast to character array";

// Integer rows sit on both sides of the limits, and the -1 rows check that a true -1 is not taken
// for an error return. The rows with a NUL byte give the length 6 explicitly, two for "4:" and
// four for the data, because a plain literal would end at the NUL.
const Conversion_Case conversion_cases[] = {
    {"2147483647", "int32", "2147483647", nullptr, nullptr},
    {"2147483648", "int32", "", "OverflowError", too_large},
    {"-2147483648", "int32", "-2147483648", nullptr, nullptr},
    {"-2147483649", "int32", "", "OverflowError", too_large},
    {"2**63-1", "int64", "9223372036854775807", nullptr, nullptr},
    {"2**63-1", "int32", "", "OverflowError", too_large},
    {"2**63", "int64", "", "OverflowError", too_big},
    {"2**70", "int32", "", "OverflowError", too_big},
    {"-1", "int32", "-1", nullptr, nullptr},
    {"-1", "int64", "-1", nullptr, nullptr},
    {"True", "int32", "1", nullptr, nullptr},
    {"1.5", "int32", "", "TypeError", nullptr},
    {"-1.0", "real64", "-1", nullptr, nullptr},
    {"-1.0", "real32", "-1", nullptr, nullptr},
    {"'a'", "real64", "", "TypeError", nullptr},
    {"3", "real32", "3", nullptr, nullptr},
    {"2.5", "complex64", "(2.5,0)", nullptr, nullptr},
    {"1+2j", "complex32", "(1,2)", nullptr, nullptr},
    {"[]", "logical", "0", nullptr, nullptr},
    {"5", "logical", "1", nullptr, nullptr},
    {"'h\\u00e9llo'", "string", "6:h\xc3\xa9llo", nullptr, nullptr},
    {"'\\u00e9'", "chars", "2:\xc3\xa9", nullptr, nullptr},
    {"b'ab\\x00c'", "string", std::string("4:ab\0c", 6), nullptr, nullptr},
    {"b'ab\\x00c'", "chars", std::string("4:ab\0c", 6), nullptr, nullptr},
    {"1", "chars", "", "TypeError", no_chars},
    {"1", "string", "", "TypeError", no_chars},
    {"'\\ud800'", "string", "", "UnicodeEncodeError", nullptr},
};

void check_case(const Conversion_Case& c, const Read_Result& r, const char* road) {
    SCOPED_TRACE(std::string(road) + " " + c.value + " as " + c.kind);
    // Taking the error at once leaves nothing pending for the next read, whatever the checks below
    // find.
    Pending p = take_error();
    if (!c.error) {
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.value, c.expect);
        EXPECT_EQ(p.type, nullptr) << p.text;
        return;
    }
    EXPECT_EQ(r.status, -1);
    ASSERT_NE(p.type, nullptr);
    EXPECT_TRUE(p.is(exception_class(c.error))) << p.text;
    // Without a text in the row just the exception class is compared, as the interpreter's own
    // wording may differ between its versions.
    if (c.text) {
        EXPECT_EQ(p.text, c.text);
    }
}

}  // namespace

class Values : public Py {};

// One table over the value kinds, read from a list, a tuple and a dict.
TEST_F(Values, ConversionTable) {
    for (const auto& c : conversion_cases) {
        LIST l = eval<LIST>(std::string("[") + c.value + "]");
        check_case(c, read_kind(c.kind, [&](auto& v) { return l.getitem(v, int32_t{0}); }), "list");
        TUPLE t = eval<TUPLE>(std::string("(") + c.value + ",)");
        // The comma above makes a one-element tuple, so index -1 names the same element as 0 and
        // also covers negative and int64 indices.
        check_case(c, read_kind(c.kind, [&](auto& v) { return t.getitem(v, int64_t{-1}); }), "tuple");
        DICT d = eval<DICT>(std::string("{'k': ") + c.value + "}");
        check_case(c, read_kind(c.kind, [&](auto& v) { return d.getitem(v, "k"); }), "dict");
        check_case(c, read_kind(c.kind, [&](auto& v) {
                       using V = std::remove_cvref_t<decltype(v)>;
                       // The text kinds take their default as a string view, the others as a value
                       // of their own type. The key is present, so the default must never show up,
                       // and a value that cannot be converted must still give -1.
                       if constexpr (std::is_same_v<V, CHARS_VIEW> || std::is_same_v<V, std::string>)
                           return d.get(v, "k", std::string_view("default"));
                       else
                           return d.get(v, "k", V{});
                   }),
                   "dict get");
    }
}

// With an exception already pending, a true -1 reads as a failure and the
// exception stays.
TEST_F(Values, MinusOneWithExceptionPending) {
    // The C API returns -1 both for the value -1 and for an error, and a pending exception is what
    // tells them apart. The rows therefore all read -1, the complex one included.
    OBJECT m1 = eval("-1"), m1f = eval("-1.0");
    struct {
        const char* name;
        std::function<int32_t()> f;
    } rows[] = {
        {"int32", [&] { int32_t v; return int32_from_ref(v, m1.get()); }},
        {"int64", [&] { int64_t v; return int64_from_ref(v, m1.get()); }},
        {"real32", [&] { float v; return real32_from_ref(v, m1f.get()); }},
        {"real64", [&] { double v; return real64_from_ref(v, m1f.get()); }},
        {"complex64", [&] { std::complex<double> v; return complex64_from_ref(v, m1f.get()); }},
    };
    for (auto& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.f(), 0);
        EXPECT_FALSE(error_pending());
        // The exception is planted by hand between two identical reads, so the change from 0 to -1
        // can come from nothing else. Taking it afterwards clears the way for the next row.
        PyErr_SetString(PyExc_ValueError, "earlier");
        EXPECT_EQ(r.f(), -1);
        Pending p = take_error();
        EXPECT_TRUE(p.is(PyExc_ValueError));
        EXPECT_EQ(p.text, "earlier");
    }
}

TEST_F(Values, WritesOfTextsAndCharacterArrays) {
    LIST l = eval<LIST>("[]");
    // Trailing blanks are part of the text and must survive, unlike in blank-padded character
    // variables.
    ASSERT_EQ(l.append(std::string_view("ab  ")), 0);
    const char ea[] = {'\xc3', '\xa9'};
    ASSERT_EQ(l.append(CHARS_IN(ea, 2)), 0);
    const char ff[] = {'\xff'};
    EXPECT_EQ(l.append(CHARS_IN(ff, 1)), -1);
    EXPECT_TRUE(take_error().is(PyExc_UnicodeDecodeError));
    const char abcd[] = "abcd";
    // An extent of 2 with a stride of 2 picks bytes 0 and 2 of "abcd", which gives "ac".
    ASSERT_EQ(l.append(CHARS_IN(abcd, 2, 2)), 0);
    ASSERT_EQ(l.setitem(int32_t{0}, std::string_view("xy ")), 0);
    EXPECT_EQ(l.setitem(int32_t{1}, CHARS_IN(ff, 1)), -1);
    EXPECT_TRUE(take_error().is(PyExc_UnicodeDecodeError));
    PyDict_SetItemString(main_dict(), "written", l.get());
    EXPECT_EQ(eval("written == ['xy ', '\\u00e9', 'ac']").get(), Py_True);
    // every other value kind written and read back
    LIST m = eval<LIST>("[]");
    ASSERT_EQ(m.append(int32_t{-7}), 0);
    ASSERT_EQ(m.append(int64_t{1} << 40), 0);
    // 0.1f widened to double is not equal to 0.1, so the expected list has float32(0.1) in this
    // place. The other fractions used in the complex values are exact in both precisions.
    ASSERT_EQ(m.append(0.1f), 0);
    ASSERT_EQ(m.append(0.1), 0);
    ASSERT_EQ(m.append(std::complex<float>(1.5f, -2.0f)), 0);
    ASSERT_EQ(m.append(std::complex<double>(0.25, 4.0)), 0);
    ASSERT_EQ(m.append(true), 0);
    ASSERT_EQ(m.append(std::string("s")), 0);
    PyDict_SetItemString(main_dict(), "m", m.get());
    EXPECT_EQ(eval("m == [-7, 2**40, float(__import__('numpy').float32(0.1)), 0.1, 1.5-2j, 0.25+4j, True, 's']").get(),
              Py_True);
}

TEST_F(Values, LengthsBeyondInt32) {
    // A range stores no elements, so it gives a length of 2**40 at no cost in memory. That length
    // passes through int64 but not through int32.
    SEQUENCE r = eval<SEQUENCE>("range(2**40)");
    int32_t n32 = 0;
    EXPECT_EQ(r.len(n32), -1);
    Pending p = take_error();
    EXPECT_TRUE(p.is(PyExc_OverflowError));
    EXPECT_EQ(p.text, too_large);
    int64_t n64 = 0;
    EXPECT_EQ(r.len_i64(n64), 0);
    EXPECT_EQ(n64, int64_t{1} << 40);
    // index and count walk the sequence, so they are shown on a value near
    // its start; their int32 answers go through the same range check as len.
    OBJECT v = eval("5");
    EXPECT_EQ(r.index(n32, v), 0);
    EXPECT_EQ(n32, 5);
    EXPECT_EQ(r.index_i64(n64, v), 0);
    EXPECT_EQ(n64, 5);
    LIST l = eval<LIST>("[5, 1, 5]");
    EXPECT_EQ(l.count(n32, v), 0);
    EXPECT_EQ(n32, 2);
    EXPECT_EQ(l.count_i64(n64, v), 0);
    EXPECT_EQ(n64, 2);
}

TEST_F(Values, SequenceEdges) {
    LIST l = eval<LIST>("[10, 20, 30]");
    int32_t v = 0;
    EXPECT_EQ(l.getitem(v, int32_t{-1}), 0);
    EXPECT_EQ(v, 30);
    EXPECT_EQ(l.getitem(v, int32_t{3}), -1);
    EXPECT_TRUE(take_error().is(PyExc_IndexError));
    OBJECT o;
    EXPECT_EQ(l.getitem(o, int64_t{3}), -1);
    // A failed read leaves the handle empty, so a caller cannot go on with a stale object.
    EXPECT_TRUE(o.is_null());
    EXPECT_TRUE(take_error().is(PyExc_IndexError));

    // TUPLE setitem: no negative index, no shared tuple
    TUPLE t;
    ASSERT_EQ(tuple_create(t, 2), 0);
    EXPECT_EQ(t.setitem(int32_t{-1}, int32_t{5}), -1);
    EXPECT_TRUE(take_error().is(PyExc_IndexError));
    EXPECT_EQ(t.setitem(int32_t{0}, int32_t{5}), 0);
    // Slot 1 is still unset here. A new tuple starts with null slots, and it should not reach
    // Python code until they are filled.
    EXPECT_FALSE(t.all_set());
    EXPECT_EQ(t.setitem(int32_t{1}, int32_t{6}), 0);
    EXPECT_TRUE(t.all_set());
    TUPLE shared = eval<TUPLE>("(1000001, 1000002)");
    // The dict entry gives the tuple a second owner. Tuples are immutable to Python code, so a
    // write is accepted only while there is a single reference, and this one raises SystemError.
    PyDict_SetItemString(main_dict(), "shared", shared.get());
    EXPECT_EQ(shared.setitem(int32_t{0}, int32_t{1}), -1);
    EXPECT_TRUE(take_error().is(PyExc_SystemError));
    PyDict_DelItemString(main_dict(), "shared");

    // contains / index of an absent value
    OBJECT absent = eval("99");
    // Starting from true makes the false answer visible as something the call wrote.
    bool found = true;
    EXPECT_EQ(l.contains(found, absent), 0);
    EXPECT_FALSE(found);
    EXPECT_EQ(l.index(v, absent), -1);
    EXPECT_TRUE(take_error().is(PyExc_ValueError));

    TUPLE empty;
    ASSERT_EQ(tuple_create(empty, 0), 0);
    EXPECT_EQ(PyTuple_GET_SIZE(empty.get()), 0);
    LIST chars;
    OBJECT s = eval("'abc'");
    // A list made from an iterable takes its elements, so 'abc' becomes three one-character
    // strings.
    ASSERT_EQ(list_create(chars, s), 0);
    PyDict_SetItemString(main_dict(), "chars", chars.get());
    EXPECT_EQ(eval("chars == ['a', 'b', 'c']").get(), Py_True);

    // The handle type does not turn an int into a sequence; the mismatch shows at the first
    // operation that needs a length.
    SEQUENCE no_len = eval<SEQUENCE>("5");
    EXPECT_EQ(no_len.len(v), -1);
    EXPECT_TRUE(take_error().is(PyExc_TypeError));

    OBJECT x = eval("'x'"), y = eval("'y'");
    // An index past the end appends, giving [10, 20, 30, 'x']. An index of -1 then inserts before
    // the last element, giving [10, 20, 30, 'y', 'x'].
    ASSERT_EQ(l.insert(100, x), 0);
    ASSERT_EQ(l.insert_i64(-1, y), 0);
    PyDict_SetItemString(main_dict(), "l", l.get());
    EXPECT_EQ(eval("l == [10, 20, 30, 'y', 'x']").get(), Py_True);
    // This removes 'x' and leaves four elements, so the index 10 in the next call is out of range.
    ASSERT_EQ(l.delitem(-1), 0);
    EXPECT_EQ(l.delitem(10), -1);
    EXPECT_TRUE(take_error().is(PyExc_IndexError));
    EXPECT_EQ(l.sort(), -1);  // ints and a str do not order
    EXPECT_TRUE(take_error().is(PyExc_TypeError));
    EXPECT_EQ(l.reverse(), 0);

    LIST a = eval<LIST>("[1]");
    OBJECT b = eval("[2]"), i = eval("3"), sum;
    ASSERT_EQ(a.add(sum, b), 0);
    PyDict_SetItemString(main_dict(), "sum", sum.get());
    EXPECT_EQ(eval("sum == [1, 2]").get(), Py_True);
    // The handle still holds the earlier result when the addition fails, and it must come back
    // empty rather than keep [1, 2].
    EXPECT_EQ(a.add(sum, i), -1);
    EXPECT_TRUE(sum.is_null());
    EXPECT_TRUE(take_error().is(PyExc_TypeError));
    LIST c;
    ASSERT_EQ(a.copy(c), 0);
    EXPECT_NE(c.get(), a.get());
}

TEST_F(Values, DictEdges) {
    DICT d = eval<DICT>("{1: 'one', 'k': 2, 'k ': 3}");
    // absent int32 key: the default, status 0, nothing pending
    int32_t v = 0;
    EXPECT_EQ(d.get(v, int32_t{7}, int32_t{42}), 0);
    EXPECT_EQ(v, 42);
    EXPECT_FALSE(error_pending());
    // unhashable key: TypeError pending, status -1, the handle holding the default
    OBJECT unhashable = eval("[1]"), def = eval("[123456789]"), out;
    Py_ssize_t before = rc(def);
    EXPECT_EQ(d.get(out, unhashable, def), -1);
    EXPECT_TRUE(take_error().is(PyExc_TypeError));
    // Even on failure the handle owns a reference to the default, so the count rises by one until
    // destroy gives it back.
    EXPECT_EQ(out.get(), def.get());
    EXPECT_EQ(rc(def), before + 1);
    out.destroy();
    EXPECT_EQ(rc(def), before);
    // a dict subclass with __missing__ supplies its entry
    exec("class D(dict):\n    def __missing__(self, k):\n        return 'supplied'\n");
    DICT sub = eval<DICT>("D()");
    std::string s;
    EXPECT_EQ(sub.get(s, "nothing", std::string_view("default")), 0);
    EXPECT_EQ(s, "supplied");
    // a trailing blank makes another key
    EXPECT_EQ(d.getitem(v, "k"), 0);
    EXPECT_EQ(v, 2);
    EXPECT_EQ(d.getitem(v, "k "), 0);
    EXPECT_EQ(v, 3);
    // a key that is not UTF-8
    EXPECT_EQ(d.setitem(std::string_view("\xff"), int32_t{1}), -1);
    EXPECT_TRUE(take_error().is(PyExc_UnicodeDecodeError));
    int32_t n = 0;
    // The count is still 3, so the key that could not be decoded added nothing.
    EXPECT_EQ(d.len(n), 0);
    EXPECT_EQ(n, 3);
    // a strided character array as value
    const char abcdef[] = "abcdef";
    // Three bytes at a stride of 2 are taken from "abcdef", which gives "ace". This becomes the
    // fourth entry.
    ASSERT_EQ(d.setitem("s", CHARS_IN(abcdef, 3, 2)), 0);
    EXPECT_EQ(d.getitem(s, "s"), 0);
    EXPECT_EQ(s, "ace");
    // contains of an unhashable key
    bool found = true;
    // Python's in operator would raise TypeError for this key; contains answers false with status
    // 0 and clears the exception.
    EXPECT_EQ(d.contains(found, unhashable), 0);
    EXPECT_FALSE(found);
    EXPECT_FALSE(error_pending());
    // delitem of a missing key
    EXPECT_EQ(d.delitem("missing"), -1);
    EXPECT_TRUE(take_error().is(PyExc_KeyError));
    EXPECT_EQ(d.len(n), 0);
    EXPECT_EQ(n, 4);
    // keys, items, values, copy, clear
    LIST keys, items, values;
    ASSERT_EQ(d.keys(keys), 0);
    ASSERT_EQ(d.items(items), 0);
    ASSERT_EQ(d.values(values), 0);
    PyDict_SetItemString(main_dict(), "ks", keys.get());
    PyDict_SetItemString(main_dict(), "its", items.get());
    PyDict_SetItemString(main_dict(), "vs", values.get());
    // Dicts keep insertion order, so the lists can be compared position by position and items must
    // pair up keys and values.
    EXPECT_EQ(eval("ks == [1, 'k', 'k ', 's'] and vs == ['one', 2, 3, 'ace'] and its == list(zip(ks, vs))").get(),
              Py_True);
    DICT c;
    ASSERT_EQ(d.copy(c), 0);
    // Clearing the original must not empty the copy, which still has its four entries below.
    d.clear();
    EXPECT_EQ(d.len(n), 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(c.len(n), 0);
    EXPECT_EQ(n, 4);
    // int64 keys
    ASSERT_EQ(d.setitem(int64_t{1} << 40, std::string_view("big")), 0);
    EXPECT_EQ(d.getitem(s, int64_t{1} << 40), 0);
    EXPECT_EQ(s, "big");
}

TEST_F(Values, DictSetdefault) {
    DICT d = eval<DICT>("{}");
    OBJECT key = eval("'key'"), def = eval("[7, 8, 9]"), out;
    Py_ssize_t before = rc(def);
    EXPECT_EQ(dict_setdefault(d, out, key, def), 0);
    EXPECT_FALSE(error_pending());
    EXPECT_EQ(out.get(), def.get());
    EXPECT_EQ(rc(def), before + 2);  // the dict and the handle
    // The second default is a different list, so comparing addresses shows which of the two
    // objects came back.
    OBJECT other = eval("[0]");
    EXPECT_EQ(d.setdefault(out, key, other), 0);
    EXPECT_EQ(out.get(), def.get());  // the stored entry, not the new default
    out.destroy();
    EXPECT_EQ(rc(def), before + 1);

    // An exception other than KeyError must not be read as an absent key. The ValueError stays
    // pending, the dict stays empty, and the handle still receives the default.
    exec("class Raising(dict):\n    def __getitem__(self, k):\n        raise ValueError('no lookup')\n");
    DICT r = eval<DICT>("Raising()");
    EXPECT_EQ(r.setdefault(out, key, def), -1);
    Pending p = take_error();
    EXPECT_TRUE(p.is(PyExc_ValueError));
    EXPECT_EQ(out.get(), def.get());
    int32_t n = 1;
    EXPECT_EQ(r.len(n), 0);
    EXPECT_EQ(n, 0);
}

// A character view keeps its object alive, even when the container makes a
// new str on every access.
TEST_F(Values, CharacterViewLifetime) {
    // The container drops each string right after returning it, so nothing but the view can keep
    // the text alive.
    exec("class Fresh:\n"
         "    def __getitem__(self, i):\n"
         "        return 'fresh-' * 20 + str(i)\n"
         "    def __len__(self):\n"
         "        return 10\n");
    SEQUENCE s = eval<SEQUENCE>("Fresh()");
    MAPPING m = eval<MAPPING>("Fresh()");
    CHARS_VIEW a, b;
    ASSERT_EQ(s.getitem(a, int32_t{3}), 0);
    ASSERT_EQ(m.getitem(b, int32_t{4}), 0);
    // The collection and the thousand new strings are there to reuse freed memory. At 126
    // characters against 121 they are close in size to the viewed text, so a view without a
    // reference would probably show other characters.
    exec("import gc\ngc.collect()\n_junk = ['x' * 126 for _ in range(1000)]\n");
    std::string expect;
    for (int i = 0; i < 20; ++i) expect += "fresh-";
    EXPECT_EQ(a.view(), expect + "3");
    EXPECT_EQ(b.view(), expect + "4");
    exec("del _junk");
}

TEST_F(Values, TextsModulesAndCalls) {
    OBJECT o;
    ASSERT_EQ(str_create(o, std::string_view("abc  ")), 0);
    PyDict_SetItemString(main_dict(), "o", o.get());
    EXPECT_EQ(eval("o == 'abc  '").get(), Py_True);
    ASSERT_EQ(bytes_create(o, std::string_view("abc  ")), 0);
    PyDict_SetItemString(main_dict(), "o", o.get());
    EXPECT_EQ(eval("o == b'abc  '").get(), Py_True);
    // A null pointer is accepted when the extent is 0 and gives an empty str.
    ASSERT_EQ(str_create(o, CHARS_IN(nullptr, 0)), 0);
    EXPECT_EQ(PyUnicode_GetLength(o.get()), 0);
    const char abcdef[] = "abcdef";
    ASSERT_EQ(text_create(o, CHARS_IN(abcdef, 3, 2)), 0);
    PyDict_SetItemString(main_dict(), "o", o.get());
    EXPECT_EQ(eval("o == 'ace'").get(), Py_True);
    ASSERT_EQ(bytes_create(o, CHARS_IN(abcdef, 3, 2)), 0);
    PyDict_SetItemString(main_dict(), "o", o.get());
    EXPECT_EQ(eval("o == b'ace'").get(), Py_True);
    // The handle holds bytes from the step before and must be emptied by the failure. The same
    // byte is accepted by bytes_create below, since bytes need no decoding.
    EXPECT_EQ(str_create(o, std::string_view("\xff")), -1);
    EXPECT_TRUE(o.is_null());
    EXPECT_TRUE(take_error().is(PyExc_UnicodeDecodeError));
    ASSERT_EQ(bytes_create(o, CHARS_IN("\xff", 1)), 0);
    EXPECT_EQ(PyBytes_GET_SIZE(o.get()), 1);

    MODULE_PY np;
    // Trailing blanks of a module name are cut off, as in a padded character variable, while a
    // leading blank stays part of the name and makes the import fail.
    EXPECT_EQ(import_module(np, "numpy           "), 0);
    EXPECT_EQ(np.get(), numpy_module);
    EXPECT_EQ(import_module(np, " numpy"), -1);
    EXPECT_TRUE(np.is_null());
    EXPECT_TRUE(take_error().is(PyExc_ModuleNotFoundError));

    LIST l = eval<LIST>("[3, 1, 2]");
    OBJECT r;
    // sort works in place and returns None, so the handle must hold None, which is not the same as
    // being empty.
    ASSERT_EQ(call_method(r, l, "sort"), 0);
    EXPECT_TRUE(r.is_none());
    PyDict_SetItemString(main_dict(), "l", l.get());
    EXPECT_EQ(eval("l == [1, 2, 3]").get(), Py_True);
    // Method names are taken exactly as given. Trailing blanks are not removed here, in contrast
    // to module names, and the same holds for attribute names further down.
    EXPECT_EQ(call_method(r, l, "sort  "), -1);
    EXPECT_TRUE(r.is_null());
    EXPECT_TRUE(take_error().is(PyExc_AttributeError));
    EXPECT_EQ(call_method(r, l, "nothing"), -1);
    EXPECT_TRUE(take_error().is(PyExc_AttributeError));

    OBJECT five = eval("5");
    EXPECT_EQ(call_object(r, five), -1);
    EXPECT_TRUE(take_error().is(PyExc_TypeError));
    exec("def boom(*a, **k):\n    raise KeyError('boom')\n");
    OBJECT boom = eval("boom");
    EXPECT_EQ(call_object(r, boom), -1);
    EXPECT_TRUE(take_error().is(PyExc_KeyError));

    // the four forms of call_object
    exec("def echo(*a, **k):\n    return (a, k)\n");
    OBJECT echo = eval("echo");
    TUPLE args;
    ASSERT_EQ(tuple_create(args, 1), 0);
    ASSERT_EQ(args.setitem(int32_t{0}, int32_t{1}), 0);
    DICT kw;
    ASSERT_EQ(dict_create(kw), 0);
    ASSERT_EQ(kw.setitem("x", int32_t{2}), 0);
    // The entries follow the order of the forms in the loop. echo returns what it received, so a
    // part left out must arrive as an empty tuple or an empty dict.
    const char* expect[] = {"r == ((1,), {'x': 2})", "r == ((1,), {})", "r == ((), {'x': 2})", "r == ((), {})"};
    for (int form = 0; form < 4; ++form) {
        int32_t st = form == 0   ? call_object(r, echo, args, kw)
                     : form == 1 ? call_object(r, echo, args)
                     : form == 2 ? call_object(r, echo, kw)
                                 : call_object(r, echo);
        ASSERT_EQ(st, 0);
        PyDict_SetItemString(main_dict(), "r", r.get());
        EXPECT_EQ(eval(expect[form]).get(), Py_True) << form;
    }
    // getattribute / setattr / delattr
    OBJECT f = eval("2.5");
    EXPECT_EQ(f.getattribute(r, "real   "), -1);
    EXPECT_TRUE(take_error().is(PyExc_AttributeError));
    EXPECT_EQ(f.getattribute(r, "real"), 0);
    EXPECT_EQ(PyFloat_AsDouble(r.get()), 2.5);
    // The name cannot be decoded, so the call fails before any lookup, and r must give up the 2.5
    // it held.
    EXPECT_EQ(f.getattribute(r, "\xff"), -1);
    EXPECT_TRUE(r.is_null());
    EXPECT_TRUE(take_error().is(PyExc_UnicodeDecodeError));
    OBJECT ns = eval("__import__('types').SimpleNamespace()");
    EXPECT_EQ(ns.delattr("absent"), -1);
    EXPECT_TRUE(take_error().is(PyExc_AttributeError));
}

TEST_F(Values, TypeTestsAndEmptyHandles) {
    OBJECT t = eval("True"), i = eval("3"), s = eval("'s'"), b = eval("b'b'"), n;
    // bool is a subclass of int in Python, so True counts as an int.
    EXPECT_TRUE(t.is_int());
    EXPECT_FALSE(i.is_float());
    EXPECT_FALSE(b.is_str());
    EXPECT_FALSE(s.is_bytes());
    // An empty handle holds no object at all, so it is null but not None, and the type tests
    // answer false instead of raising.
    EXPECT_FALSE(n.is_none());
    EXPECT_TRUE(n.is_null());
    EXPECT_FALSE(n.is_int());
    EXPECT_FALSE(n.is_ndarray());
    NONETYPE none;
    Py_ssize_t before = rc(Py_None);
    ASSERT_EQ(nonetype_create(none), 0);
    EXPECT_FALSE(none.is_null());
    EXPECT_TRUE(none.is_none());
    none.destroy();
    EXPECT_EQ(rc(Py_None), before);
    // is_ndarray on an object whose instance check raises
    exec("class Odd:\n    @property\n    def __class__(self):\n        raise RuntimeError('no class')\n");
    OBJECT odd = eval("Odd()");
    EXPECT_FALSE(odd.is_ndarray());
    EXPECT_FALSE(error_pending());

    // Operations on an empty handle report SystemError "vtlopy: empty handle".
    LIST el;
    DICT ed;
    NDARRAY ea;
    int32_t v = 0;
    OBJECT r, empty;
    // The closures share v and r by reference, and el, ed, ea and empty are never filled, so each
    // call meets an empty handle as its target or, in the last row, as the value to store.
    std::vector<std::function<int32_t()>> ops = {
        [&] { return el.len(v); },
        [&] { return el.getitem(v, int32_t{0}); },
        [&] { return el.append(v); },
        [&] { return ed.getitem(v, "k"); },
        [&] { return ed.setitem("k", v); },
        [&] { return ed.get(v, "k", 0); },
        [&] { return empty.getattribute(r, "x"); },
        [&] { return call_method(r, empty, "x"); },
        [&] { ARRAY_VIEW<double, 1> view; return ea.get_data(view); },
        [&] { return ea.ndim(v); },
        [&] { LIST l2 = eval<LIST>("[]"); return l2.append(empty); },  // an empty handle as value
    };
    for (size_t k = 0; k < ops.size(); ++k) {
        EXPECT_EQ(ops[k](), -1) << k;
        // The error is taken after each operation, so the exception checked belongs to that
        // operation and not to an earlier one.
        Pending p = take_error();
        EXPECT_TRUE(p.is(PyExc_SystemError)) << k;
        EXPECT_EQ(p.text, "vtlopy: empty handle") << k;
    }
    // The result is a bool without a status, so false alone does not reveal the failure; the
    // pending exception does.
    EXPECT_FALSE(ea.is_contiguous('F'));
    EXPECT_EQ(take_error().text, "vtlopy: empty handle");
    r.destroy();  // nothing on an empty handle
}
