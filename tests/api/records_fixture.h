// The fixture of the record-toolkit tests: the interpreter with the dict forms
// of records_schema.h loaded, and the checks the tests share.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "foundation/vtlo_strings.h"
#include "python/api/vtlo_pyapi.h"
#include "tests/api/records_schema.h"
#include "tests/vtlopy/py_embed.h"

namespace vtlo_test {

// Lib_Error's message without its padding.
inline std::string message() { return std::string(Trim_Right(Lib_Error.msg)); }

// The truth of a Python expression in __main__.
inline bool py_true(const std::string& expr) {
    OBJECT r = eval("bool(" + expr + ")");
    return r.get() == Py_True;
}

// A new empty dict, bound to `name` in __main__.
inline DICT new_dict(const char* name) {
    DICT d;
    EXPECT_EQ(dict_create(d), 0);
    PyDict_SetItemString(main_dict(), name, d.get());
    return d;
}

class Records_Py : public Py {
protected:
    void SetUp() override {
        Py::SetUp();
        exec(records_schema_py);
        Clear_Error();
    }
    // A failure: status, message, flag and code; the pending exception dropped.
    // ("must be a ndarray" leaves the flag as it was.)
    void expect_failure(int32_t st, const std::string& msg) {
        EXPECT_NE(st, 0);
        EXPECT_EQ(message(), msg);
        EXPECT_EQ(Lib_Error.flag, msg.find("must be a ndarray") == std::string::npos);
        EXPECT_EQ(Lib_Error.ierr, -1);
        PyErr_Clear();
        Clear_Error();
    }
};

}  // namespace vtlo_test
