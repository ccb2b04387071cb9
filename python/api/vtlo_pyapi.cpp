// The argument getters and the method-call convention of the Python API layer.
#include "python/api/vtlo_pyapi.h"

#include "foundation/vtlo_strings.h"

#include <new>

namespace vtlo {

namespace {
// Records the message in Lib_Error and hands back the -1 that the getters below return as their
// own status. The text must bring its own leading space, since it is joined straight to the name.
int32_t refuse(std::string_view routine, std::string_view name, const char* text) {
    Set_Error_Msg(-1, std::string(routine) + ": " + std::string(name) + text);
    return -1;
}
}  // namespace

// count is written before the range test, so it holds the real number of arguments even when the
// call is refused. A failure of sequence_len is passed on with its own status and no message from
// here.
int32_t Check_Number_Of_Arguments(std::string_view routine, const SEQUENCE& args, int32_t required, int32_t maximum,
                                  int32_t& count) {
    int32_t st = sequence_len(args, count);
    if (st != 0) return st;
    if (count < required || count > maximum) {
        std::string n = std::to_string(required);
        // With required 2 and maximum 3 the text reads "takes 2 or 3 arguments"; with 1 and 4 it
        // reads "1 to 4 arguments"; with equal limits just the number. The plural follows maximum,
        // so 0 and 1 give "0 or 1 argument".
        if (maximum == required + 1) n += " or " + std::to_string(maximum);
        else if (maximum > required) n += " to " + std::to_string(maximum);
        n += maximum == 1 ? " argument" : " arguments";
        Set_Error_Msg(-1, std::string(routine) + ": takes " + n + ", got " + std::to_string(count));
        return -1;
    }
    return 0;
}

int32_t Get_Dict_Argument(std::string_view routine, std::string_view name, const OBJECT& obj, DICT& value) {
    if (!obj.is_dict()) return refuse(routine, name, " must be a dictionary");
    return cast_dict(value, obj);
}
int32_t Get_Integer_Argument(std::string_view routine, std::string_view name, const OBJECT& obj, int32_t& value) {
    if (!obj.is_int()) return refuse(routine, name, " must be a number");
    return cast_int32(value, obj);
}
int32_t Get_Logical_Argument(std::string_view routine, std::string_view name, const OBJECT& obj, bool& value) {
    if (!obj.is_bool()) return refuse(routine, name, " must be boolean");
    return cast_logical(value, obj);
}
int32_t Get_Ndarray_Argument(std::string_view routine, std::string_view name, const OBJECT& obj, NDARRAY& value) {
    if (!obj.is_ndarray()) return refuse(routine, name, " must be a ndarray");
    return cast_ndarray(value, obj);
}
int32_t Get_Real_Argument(std::string_view routine, std::string_view name, const OBJECT& obj, float& value) {
    // A Python int passes too, so a caller may write 1 where 1.0 is meant.
    if (!obj.is_float() && !obj.is_int()) return refuse(routine, name, " must be a number");
    return cast_real32_lenient(value, obj);
}
int32_t Get_String_Argument(std::string_view routine, std::string_view name, const OBJECT& obj, std::string& value) {
    // Emptied before the type test, so a refused argument leaves an empty string and not the text
    // of an earlier call.
    std::string().swap(value);
    if (!obj.is_str()) return refuse(routine, name, " must be a string");
    return cast_string(value, obj);
}

std::string Result_Message() {
    std::string m(Trim_Right(Lib_Error.msg));
    // cut back to the last complete UTF-8 character
    size_t n = m.size();
    // i walks back over continuation bytes (10xxxxxx) and stops one past the last lead byte, or at
    // 0 if there is none, in which case the text stays as it is.
    size_t i = n;
    while (i > 0 && (static_cast<unsigned char>(m[i - 1]) & 0xC0) == 0x80) --i;
    if (i > 0) {
        unsigned char lead = static_cast<unsigned char>(m[i - 1]);
        size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        // Example: three ASCII letters and then E2 82 give n = 5 and i = 4; the lead byte E2 needs
        // 3 bytes but only 2 are there, so the text is cut to 3.
        if (lead >= 0xC0 && n - (i - 1) < need) m.resize(i - 1);
    }
    return m;
}

namespace {
// str(o), or "?" when it cannot be made.
std::string Text_Of(PyObject* o) {
    // Null is accepted so that the result of a failed attribute lookup can be passed in directly.
    if (!o) return "?";
    OBJECT s;
    s.adopt(PyObject_Str(o));
    std::string t;
    if (s.is_null() || cast_string(t, s) != 0) {
        PyErr_Clear();
        return "?";
    }
    return t;
}

// The truth of attribute `name` of o: -1 when it cannot be had.
int Attribute_Truth(PyObject* o, const char* name) {
    // The three-way result matters to callers: they compare with 0, so a failed lookup (-1) is not
    // mistaken for a plain "no".
    OBJECT v;
    v.adopt(PyObject_GetAttrString(o, name));
    if (v.is_null()) {
        PyErr_Clear();
        return -1;
    }
    const int t = PyObject_IsTrue(v.get());
    if (t < 0) PyErr_Clear();
    return t;
}
}  // namespace

std::string Shape_Text(const OBJECT& array) {
    PYTHON_ERROR_ASIDE keep;
    if (array.is_null()) return "?";
    OBJECT shape;
    shape.adopt(PyObject_GetAttrString(array.get(), "shape"));
    if (shape.is_null()) {
        PyErr_Clear();
        return "?";
    }
    return Text_Of(shape.get());
}

// Tests type, byte order, rank, contiguity and, for Access::Write, writability; the first that
// fails gives the text, worded to follow the argument's name. An empty result means no objection
// was found, which includes a null handle and an array whose type name or rank could not be read.
std::string Array_Refusal(const NDARRAY& a, std::string_view dtype, int rank, Access access) {
    PYTHON_ERROR_ASIDE keep;
    if (a.is_null()) return "";
    std::string got;
    if (a.dtype_name(got) != 0) {
        PyErr_Clear();
        return "";
    }
    const std::string a_dtype = (dtype.starts_with("i") ? "an " : "a ") + std::string(dtype);
    if (got != dtype) return "must be " + a_dtype + " array, got " + got;
    // numpy's type name leaves out the byte order: a big-endian float32 is still called "float32"
    // and passes the comparison above on a little-endian machine, so the order needs its own test.
    OBJECT type;
    type.adopt(PyObject_GetAttrString(a.get(), "dtype"));
    if (type.is_null()) {
        PyErr_Clear();
    } else if (Attribute_Truth(type.get(), "isnative") == 0) {
        OBJECT code;
        // The "str" attribute does show the byte order, as in ">f4", which makes the message
        // useful.
        code.adopt(PyObject_GetAttrString(type.get(), "str"));
        if (code.is_null()) PyErr_Clear();
        return "must be " + a_dtype + " array in the machine's byte order, got " + Text_Of(code.get());
    }
    int32_t n = 0;
    if (a.ndim(n) != 0) {
        PyErr_Clear();
        return "";
    }
    if (n != rank) return "must be a " + std::to_string(rank) + "-dimensional array, got shape " + Shape_Text(a);
    // Either order will do, so the transpose of a contiguous matrix passes, while a slice such as
    // a[::2] of a longer array does not.
    if (!a.is_contiguous('C') && !a.is_contiguous('F')) {
        PyErr_Clear();
        return "must be contiguous in row-major or column-major order, got a strided array: pass a copy "
               "(numpy.ascontiguousarray)";
    }
    if (access == Access::Write) {
        OBJECT flags;
        flags.adopt(PyObject_GetAttrString(a.get(), "flags"));
        if (flags.is_null()) PyErr_Clear();
        else if (Attribute_Truth(flags.get(), "writeable") == 0) return "must be writable, got a read-only array";
    }
    return "";
}

// The copy is shallow: adding or replacing keys in d no longer reaches the caller's dictionary,
// but the values are still shared. If the copy fails, d keeps its old handle and Python's
// exception stays set.
int32_t Plain_Dict_Copy(DICT& d) {
    if (d.is_null()) return empty_handle_error();
    PyObject* copy = PyDict_Copy(d.get());
    if (!copy) return -1;
    d.adopt(copy);
    return 0;
}

// Uses repr, not str, so the text '5' shows its quotes and can be told from the number 5.
std::string Value_Text(const OBJECT& value) {
    PYTHON_ERROR_ASIDE keep;
    if (value.is_null()) return "?";
    OBJECT r;
    r.adopt(PyObject_Repr(value.get()));
    std::string t;
    if (r.is_null() || cast_string(t, r) != 0) {
        PyErr_Clear();
        return "?";
    }
    constexpr size_t most = 60;
    if (t.size() > most) {
        // The limit counts bytes. 80 ASCII characters are cut to 57 plus "...", 60 in all; if byte
        // 57 lies inside a longer character, the cut moves back to that character's start.
        size_t cut = most - 3;
        while (cut > 0 && (static_cast<unsigned char>(t[cut]) & 0xC0) == 0x80) --cut;
        t = t.substr(0, cut) + "...";
    }
    return t;
}

// ---------------------------------------------------------------------------

bool METHOD_ARGS::item(int32_t i, OBJECT& out) {
    // The status is sticky: after the first failure each later getter does nothing, so a method
    // can read its arguments in a row and test status() once, and the first error's message is
    // kept.
    if (status_ != 0) return false;
    status_ = sequence_getitem_object(args_, out, i);
    return status_ == 0;
}

int32_t METHOD_ARGS::refuse(std::string_view name, const std::string& why) {
    Set_Error_Msg(-1, routine_ + ": " + std::string(name) + " " + why);
    return status_ = -1;
}

// Also fills count_, which options() needs to tell whether a trailing argument was given, so it
// has to run before it.
int32_t METHOD_ARGS::check_count(int32_t required, int32_t maximum) {
    if (status_ == 0) status_ = Check_Number_Of_Arguments(routine_, args_, required, maximum, count_);
    return status_;
}
int32_t METHOD_ARGS::real(int32_t i, std::string_view name, float& v, NUMBER_CHECK check) {
    OBJECT o;
    // Read into a local first, so v keeps the caller's default unless every test passes.
    float x = 0.0f;
    if (!item(i, o) || (status_ = Get_Real_Argument(routine_, name, o, x)) != 0) return status_;
    // Tested before the range check, since a condition like x > 0 would let infinity through.
    if (!std::isfinite(x)) return status_ = refuse(name, "must be finite");
    if (check.accepts && !check.accepts(x)) return status_ = refuse(name, std::string("must be ") + check.wanted);
    v = x;
    return status_;
}
int32_t METHOD_ARGS::integer(int32_t i, std::string_view name, int32_t& v, NUMBER_CHECK check) {
    OBJECT o;
    int32_t x = 0;
    if (!item(i, o) || (status_ = Get_Integer_Argument(routine_, name, o, x)) != 0) return status_;
    if (check.accepts && !check.accepts(x)) return status_ = refuse(name, std::string("must be ") + check.wanted);
    v = x;
    return status_;
}
int32_t METHOD_ARGS::string(int32_t i, std::string_view name, std::string& v) {
    OBJECT o;
    if (item(i, o)) status_ = Get_String_Argument(routine_, name, o, v);
    return status_;
}
int32_t METHOD_ARGS::dict(int32_t i, std::string_view name, DICT& v) {
    OBJECT o;
    if (item(i, o)) status_ = Get_Dict_Argument(routine_, name, o, v);
    return status_;
}
int32_t METHOD_ARGS::ndarray(int32_t i, std::string_view name, NDARRAY& v) {
    OBJECT o;
    if (item(i, o)) status_ = Get_Ndarray_Argument(routine_, name, o, v);
    return status_;
}
int32_t METHOD_ARGS::options(int32_t i, std::string_view name, std::span<const DICT_RULE> rules, DICT& v,
                             bool& present) {
    present = false;
    // i counts from 0: with count_ = 2, argument 2 was left out, which is no error. None counts as
    // left out too; both return with present false.
    if (status_ != 0 || count_ <= i) return status_;
    OBJECT o;
    if (!item(i, o) || o.is_none()) return status_;
    if ((status_ = Get_Dict_Argument(routine_, name, o, v)) != 0) return status_;
    // From here v is a copy of its own. It may already be filled when a rule refuses an item, so
    // callers must go by present and not by v.
    if ((status_ = Plain_Dict_Copy(v)) != 0) return status_;
    const std::vector<DICT_REFUSAL> refused = Check_Dict_Items(v, rules);
    if (!refused.empty()) {
        Set_Error_Msg(-1, routine_ + ": " + Refusal_Text(name, refused.front()));
        return status_ = -1;
    }
    present = true;
    return status_;
}

void METHOD_RESULTS::add_real(float v) {
    OBJECT o;
    // The item is appended even if the conversion failed, so later results keep their positions;
    // build_tuple turns a null handle into None.
    if (object_from_real32(o, v) != 0) err_clear();
    items_.push_back(std::move(o));
}

void METHOD_RESULTS::add_zeros(int32_t length) {
    NDARRAY a;
    if (ndarray_create_zeros(a, length) != 0) err_clear();
    items_.push_back(std::move(a));
}

namespace {
// Builds (error code, message, results...), so result k lands at index k + 2. Null is returned
// only when the tuple itself cannot be made, with MemoryError set.
PyObject* build_tuple(METHOD_RESULTS& r) {
    auto& items = r.items();
    TUPLE t;
    if (tuple_create(t, static_cast<int32_t>(items.size() + 2)) != 0) {
        PyErr_Clear();
        PyErr_NoMemory();
        return nullptr;
    }
    // PyTuple_SET_ITEM takes over the reference, so o must be one the caller owns. A null becomes
    // None, because an empty slot must not reach Python code.
    auto put = [&](int32_t i, PyObject* o) {
        if (!o) {
            PyErr_Clear();
            Py_INCREF(Py_None);
            o = Py_None;
        }
        PyTuple_SET_ITEM(t.get(), i, o);
    };
    put(0, PyLong_FromLong(Lib_Error.ierr));
    std::string m = Result_Message();
    put(1, PyUnicode_DecodeUTF8(m.data(), static_cast<Py_ssize_t>(m.size()), "replace"));
    for (size_t k = 0; k < items.size(); ++k) {
        PyObject* o = items[k].get();
        // The handle in items keeps its own reference, so the tuple needs another.
        Py_XINCREF(o);
        put(static_cast<int32_t>(k + 2), o);
    }
    // Python raises SystemError if a function returns a value while an exception is still set.
    PyErr_Clear();
    return t.release();
}
}  // namespace

// Library errors reach Python as the first two tuple entries, not as exceptions. On an error fail
// supplies the stand-by results, so the tuple can keep the shape its caller expects.
PyObject* Run_Method(std::string_view routine, PyObject* args, int32_t required, int32_t maximum,
                     const std::function<void(METHOD_ARGS&, METHOD_RESULTS&)>& run,
                     const std::function<void(METHOD_RESULTS&)>& fail) noexcept {
    METHOD_RESULTS results;
    try {
        // Without this, an error left by an earlier call would be read below as a failure of this
        // one.
        Clear_Error();
        {
            METHOD_ARGS a(routine, args);
            if (a.check_count(required, maximum) == 0) run(a, results);
            if (a.status() != 0) {
                // A getter's own message is kept; the general one serves only a failure that
                // recorded none.
                if (Lib_Error.ierr == 0) Set_Error_Msg(a.status(), std::string(routine) + ": error parsing arguments");
                err_clear();
            }
        }
        // Catches errors that run recorded itself as well as refused arguments. Results added
        // before the error are dropped, so fail starts from an empty list.
        if (Lib_Error.ierr != 0) {
            err_clear();
            results.clear();
            fail(results);
        }
    } catch (const std::bad_alloc&) {
        PyErr_Clear();
        Set_Error_Msg(-1, std::string(routine) + ": out of memory");
        results.clear();
        try {
            fail(results);
        } catch (...) {
            // If fail throws as well, the tuple carries just the code and the message.
            results.clear();
        }
    } catch (...) {
        PyErr_Clear();
        Set_Error_Msg(-1, std::string(routine) + ": internal error");
        results.clear();
    }
    return build_tuple(results);
}

}  // namespace vtlo
