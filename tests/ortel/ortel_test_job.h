// A job state with in-memory channels for the tests of Ortel's modules.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "programs/ortel/ortel_state.h"

namespace vtlo {

// Wires an Ortel_Job to string streams, so a test can load job lines, run a routine and read back
// what it wrote. The job points at streams inside this same object, which must therefore stay
// where it was built.
struct Test_Job {
    Ortel_Job s;
    std::ostringstream listing, screen, scratch, ubfrom;
    Test_Job() {
        s.ch.listing = &listing;
        s.ch.screen = &screen;
        s.ch.scratch = &scratch;
        s.ch.ubfrom = &ubfrom;
        s.job_file = "job.dat";
    }
    // Rewinds too, so a reused object starts at the first line.
    void Lines(const std::vector<std::string>& lines) {
        s.ch.job.lines = lines;
        s.ch.job.next = 0;
        s.ch.job.open = true;
    }
    // A final newline adds no empty entry, and empty text gives none.
    static std::vector<std::string> Split(const std::string& text) {
        std::vector<std::string> out;
        std::istringstream in(text);
        std::string l;
        while (std::getline(in, l)) out.push_back(l);
        return out;
    }
    std::vector<std::string> Listing() const { return Split(listing.str()); }
    std::vector<std::string> Screen() const { return Split(screen.str()); }
};

}  // namespace vtlo
