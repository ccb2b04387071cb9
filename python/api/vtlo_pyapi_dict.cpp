// The dict-item getters and the list builders of the Python API layer.
#include "python/api/vtlo_pyapi.h"

#include "foundation/vtlo_strings.h"

#include <cmath>
#include <cstdint>

namespace vtlo {

namespace {
// Puts the routine, the text and the key into one message for the error flag. A zero status would
// come back as -1, so the result always reads as a failure.
int32_t item_failed(std::string_view routine, const char* text, std::string_view key, int32_t st) {
    Set_Error_Flag(-1, std::string(routine) + text + std::string(key));
    return st != 0 ? st : -1;
}
}  // namespace

int32_t Get_Dict_Item_Dict(std::string_view routine, std::string_view key, const DICT& d, DICT& value) {
    // The earlier dict is let go before the lookup, so a failed call does not leave it in value.
    value.destroy();
    OBJECT item;
    int32_t st = dict_getitem_str_object(d, item, key);
    if (st != 0) return item_failed(routine, ": Error getting item ", key, st);
    // Lookup and cast fail with different texts, which tells a missing item from an item that is
    // there but is not a dict.
    st = cast_dict(value, item);
    if (st != 0) return item_failed(routine, ": Error casting ", key, st);
    return 0;
}

int32_t Get_Dict_Item_List(std::string_view routine, std::string_view key, const DICT& d, LIST& value) {
    value.destroy();
    OBJECT item;
    int32_t st = dict_getitem_str_object(d, item, key);
    if (st != 0) return item_failed(routine, ": Error getting item ", key, st);
    st = cast_list(value, item);
    if (st != 0) return item_failed(routine, ": Error casting ", key, st);
    return 0;
}

int32_t Get_Dict_Item_Int(std::string_view routine, std::string_view key, const DICT& d, int32_t& value) {
    int32_t st = dict_getitem_str_int32(d, value, key);
    return st == 0 ? 0 : item_failed(routine, ": Error getting item ", key, st);
}

int32_t Get_Dict_Item_Logical(std::string_view routine, std::string_view key, const DICT& d, bool& value) {
    int32_t st = dict_getitem_str_logical(d, value, key);
    return st == 0 ? 0 : item_failed(routine, ": Error getting item ", key, st);
}

int32_t Get_Dict_Item_Real(std::string_view routine, std::string_view key, const DICT& d, float& value) {
    int32_t st = dict_getitem_str_real32(d, value, key);
    return st == 0 ? 0 : item_failed(routine, ": Error getting item ", key, st);
}

int32_t Get_Dict_Item_String(std::string_view routine, std::string_view key, const DICT& d, Fixed_String& value) {
    std::string text;
    int32_t st = dict_getitem_str_string(d, text, key);
    if (st != 0) return item_failed(routine, ": Error getting item ", key, st);
    // Assigned only after a good read, so a failure leaves value as it was.
    value = text;
    return 0;
}

int32_t Get_Dict_Item_Alloc_String(std::string_view routine, std::string_view key, const DICT& d,
                                   std::string& value) {
    int32_t st = dict_getitem_str_string(d, value, key);
    if (st != 0) {
        // The swap with a temporary gives back the storage too; clear() alone could keep the
        // capacity.
        std::string().swap(value);
        return item_failed(routine, ": Error getting item ", key, st);
    }
    return 0;
}

// ---------------------------------------------------------------------------

namespace {
// The reason a value of the rule's kind is refused, "" when it is usable.
std::string Item_Refusal(const DICT_RULE& rule, PyObject* v) {
    using KIND = DICT_RULE::KIND;
    // In Python a bool is a subclass of int, so True would pass PyIndex_Check and convert to 1; it
    // is singled out here for both number kinds.
    const bool is_bool = PyBool_Check(v) != 0;
    if (rule.kind == KIND::Integer) {
        if (is_bool || !PyIndex_Check(v)) return "must be an int";
        OBJECT n;
        // PyNumber_Index returns a new reference, or null with a Python error set when __index__
        // fails. The error is cleared because the refusal travels as text.
        n.adopt(PyNumber_Index(v));
        if (n.is_null()) {
            PyErr_Clear();
            return "must be an int";
        }
        int overflow = 0;
        const long long x = PyLong_AsLongLongAndOverflow(n.get(), &overflow);
        if (PyErr_Occurred()) PyErr_Clear();
        // Both tests are needed. 2**31 fits a long long and fails the range test, but 2**70 gives
        // x = -1 with overflow set, and -1 alone would look like a good int32.
        if (overflow != 0 || x < INT32_MIN || x > INT32_MAX)
            return "must be an int between -2147483648 and 2147483647";
        if (rule.number.accepts && !rule.number.accepts(static_cast<double>(x)))
            return std::string("must be ") + rule.number.wanted;
        return "";
    }
    if (rule.kind == KIND::Real) {
        if (is_bool || PyUnicode_Check(v) || PyBytes_Check(v) || ref_is_ndarray(v)) return "must be a number";
        const double d = PyFloat_AsDouble(v);
        // -1.0 is also a legitimate value, so only a pending Python error makes it a failure.
        if (d == -1.0 && PyErr_Occurred()) {
            PyErr_Clear();
            return "must be a number";
        }
        // Narrowed before the test: 1e39 is finite as a double but beyond the float range of about
        // 3.4e38, so it is refused.
        const float x = static_cast<float>(d);
        if (!std::isfinite(x)) return "must be finite";
        if (rule.number.accepts && !rule.number.accepts(x)) return std::string("must be ") + rule.number.wanted;
        return "";
    }
    std::string text;
    if (PyUnicode_Check(v)) {
        Py_ssize_t n = 0;
        // Null when the str cannot be encoded, for example when it holds a lone surrogate.
        const char* u = PyUnicode_AsUTF8AndSize(v, &n);
        if (!u) {
            PyErr_Clear();
            return "must be a str of UTF-8 text";
        }
        text.assign(u, static_cast<size_t>(n));
    } else if (PyBytes_Check(v)) {
        text.assign(PyBytes_AS_STRING(v), static_cast<size_t>(PyBytes_GET_SIZE(v)));
    } else {
        return "must be a str";
    }
    // A max_length of 0 means no limit. The size counts bytes, so "é" given as a str counts as 2.
    if (rule.text.max_length > 0 && text.size() > rule.text.max_length)
        return "must be at most " + std::to_string(rule.text.max_length) + " characters";
    // The predicate sees the text in lower case, so a rule has to compare against lower-case
    // words.
    if (rule.text.accepts && !rule.text.accepts(Lower_Case(text))) return std::string("must be ") + rule.text.wanted;
    return "";
}
}  // namespace

// Returns one refusal for each unknown key or unusable value, in the order of the dict's items; an
// empty result means nothing was refused. A null dict has nothing to refuse.
std::vector<DICT_REFUSAL> Check_Dict_Items(const DICT& d, std::span<const DICT_RULE> rules) {
    std::vector<DICT_REFUSAL> out;
    if (d.is_null()) return out;
    // The checks below read and clear Python's error indicator, so an error pending from before
    // must not be mistaken for one of theirs.
    PYTHON_ERROR_ASIDE keep;
    // A list of the items, so that the values' own code (repr, __index__)
    // cannot change what is walked.
    OBJECT items;
    items.adopt(PyDict_Items(d.get()));
    if (items.is_null()) {
        PyErr_Clear();
        // An unreadable dict gives this single entry; n is then 0 and the loop does not run.
        out.push_back({"?", "?", "cannot be read"});
    }
    const Py_ssize_t n = items.is_null() ? 0 : PyList_GET_SIZE(items.get());
    for (Py_ssize_t k = 0; k < n; ++k) {
        PyObject* pair = PyList_GET_ITEM(items.get(), k);
        OBJECT key, val;
        // The tuple's entries are borrowed. Owning references keep key and value alive while the
        // value's own code runs.
        key.adopt(Py_NewRef(PyTuple_GET_ITEM(pair, 0)));
        val.adopt(Py_NewRef(PyTuple_GET_ITEM(pair, 1)));
        std::string name;
        const DICT_RULE* rule = nullptr;
        if (PyUnicode_Check(key.get())) {
            Py_ssize_t len = 0;
            const char* u = PyUnicode_AsUTF8AndSize(key.get(), &len);
            if (u) {
                name.assign(u, static_cast<size_t>(len));
                for (const DICT_RULE& r : rules)
                    if (name == r.key) rule = &r;
            } else {
                PyErr_Clear();
            }
        }
        if (!rule) {
            // The name is still empty when the key is not a str, cannot be encoded or is the empty
            // str; the key's printed form then stands in for it.
            if (name.empty()) name = Value_Text(key);
            std::string keys;
            for (const DICT_RULE& r : rules) keys += (keys.empty() ? "" : ", ") + std::string(r.key);
            out.push_back({name, Value_Text(val), "is not one of its keys (" + keys + ")"});
            continue;
        }
        std::string why = Item_Refusal(*rule, val.get());
        if (!why.empty()) out.push_back({name, Value_Text(val), std::move(why)});
    }
    return out;
}

// For argument "cond", key "job", value "3.5" and reason "must be an int" the text is "cond item
// job must be an int, got 3.5".
std::string Refusal_Text(std::string_view argument, const DICT_REFUSAL& r) {
    return std::string(argument) + " item " + r.key + " " + r.reason + ", got " + r.value;
}

// ---------------------------------------------------------------------------

namespace {
int32_t list_failed(std::string_view routine, std::string_view name, int32_t st) {
    Set_Error_Flag(-1, std::string(routine) + ": Error building list " + std::string(name));
    return st;
}
}  // namespace

// Appends to a list the caller has already created. After a failure the elements appended so far
// stay in it.
int32_t Array_To_List_Logical(std::string_view routine, std::string_view name, std::span<const bool> array,
                              const LIST& list) {
    for (bool v : array) {
        int32_t st = list_append_logical(list, v);
        if (st != 0) return list_failed(routine, name, st);
    }
    return 0;
}

int32_t Array_To_List_Logical(std::string_view routine, std::string_view name, std::span<const int32_t> array,
                              const LIST& list) {
    for (int32_t v : array) {
        // Only the lowest bit decides: 1, 3 and -1 give True, 0 and 2 give False.
        int32_t st = list_append_logical(list, (v & 1) != 0);
        if (st != 0) return list_failed(routine, name, st);
    }
    return 0;
}

int32_t Array_To_List_String(std::string_view routine, std::string_view name, std::span<const std::string> array,
                             const LIST& list) {
    for (const std::string& e : array) {
        // Left-adjusted: the leading blanks go after the text.
        const std::string text = Adjust_Left(Trim_Right(e));
        int32_t st = list_append_string(list, text);
        if (st != 0) return list_failed(routine, name, st);
    }
    return 0;
}

}  // namespace vtlo

namespace vtlo::pyapi_detail {

// Returns -1 itself, so that a caller can set the message and leave in one statement.
int32_t dimension_error(std::string_view routine, std::string_view name) {
    Set_Error_Flag(-1, std::string(routine) + ": Error in dimension of " + std::string(name));
    return -1;
}

int32_t allocation_error(std::string_view routine, std::string_view name) {
    Set_Error_Flag(-1, std::string(routine) + ": Error allocating " + std::string(name));
    return -1;
}

// Checks that each extent fits an int32 and that the product stays within 2^40. The division comes
// before the multiplication, so total cannot overflow: {2^20, 2^20} reaches exactly 2^40 and
// passes, while a further extent of 2 fails because 2^40 > 2^39.
bool extents_fit(std::span<const int64_t> e) {
    int64_t total = 1;
    for (int64_t x : e) {
        if (x > INT32_MAX) return false;
        if (total > (int64_t{1} << 40) / x) return false;
        total *= x;
    }
    return true;
}

}  // namespace vtlo::pyapi_detail
