// Reads NeXus scans through the module's entries and prints each record as one
// JSON line, for the Python tests that compare it with what h5py reads.
//
//   nexus_tool [--state FILE.h5]   < jobs
//
// One job per line, fields separated by tabs:
//   entry (READ_NEXUS or read_nexus), file name, source ("-" for none),
//   raw ("-" for none, else 0 or 1), counts output file ("-" for none).
// The counts output receives counts(z, x, f) as native 32-bit integers, looped
// f slowest and z fastest through the record's (z, x, f) accessor.
//
// With --state the tool first opens an HDF5 file of its own (created anew,
// holding one dataset), keeps the file and dataset open and installs its own
// automatic error handler; after every read it reports whether that dataset
// is still valid and readable, whether the handler is still its own and never
// called, and whether the count of open HDF5 objects is what it was before.
#include <hdf5.h>

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "HDF5/nexus_mod.h"
#include "tests/support/nexus_json.h"

namespace {

using namespace vtlo_test;

std::vector<std::string> Split_Tabs(const std::string& line) {
    std::vector<std::string> f;
    std::string cur;
    for (char c : line) {
        if (c == '\t') {
            f.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    f.push_back(cur);
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    State state;
    bool with_state = false;
    if (argc == 3 && std::string(argv[1]) == "--state") {
        if (!state.setup(argv[2])) {
            std::cerr << "cannot set up the HDF5 state file\n";
            return 2;
        }
        with_state = true;
    }
    std::string line;
    vtlo::NEXUS_TYPE n;
    while (std::getline(std::cin, line)) {
        if (line.empty()) continue;
        std::vector<std::string> f = Split_Tabs(line);
        if (f.size() != 5) {
            std::cerr << "bad job line: " << line << "\n";
            return 2;
        }
        std::optional<std::string_view> source;
        if (f[2] != "-") source = f[2];
        std::optional<bool> raw;
        if (f[3] != "-") raw = f[3] == "1";
        if (f[0] == "READ_NEXUS")
            vtlo::READ_NEXUS(f[1], n, source, raw);
        else
            vtlo::read_nexus(f[1], n, source, raw);

        std::ostringstream o;
        o << "{\"err_nexus\":" << (vtlo::err_nexus ? "true" : "false");
        o << ",\"ERR_NEXUS_MESS\":\"" << Hex(vtlo::ERR_NEXUS_MESS) << "\"";
        o << ",\"table_note\":\"" << Hex(vtlo::Nexus_Table_Note) << "\"";
        o << ",\"unclassified\":\"" << Hex(vtlo::Nexus_Unclassified_Reason(n)) << "\"";
        o << Record_Fields(n);
        if (with_state) o << ",\"state\":" << state.check();
        o << "}";

        if (f[4] != "-" && n.counts.allocated()) {
            std::FILE* out = std::fopen(f[4].c_str(), "wb");
            if (out == nullptr) {
                std::cerr << "cannot write " << f[4] << "\n";
                return 2;
            }
            std::vector<int32_t> frame;
            for (int64_t fr = 1; fr <= n.counts.extent(3); ++fr)
                for (int64_t x = 1; x <= n.counts.extent(2); ++x) {
                    frame.clear();
                    for (int64_t z = 1; z <= n.counts.extent(1); ++z) frame.push_back(n.counts(z, x, fr));
                    std::fwrite(frame.data(), sizeof(int32_t), frame.size(), out);
                }
            std::fclose(out);
        }
        std::cout << o.str() << std::endl;
    }
    return 0;
}
