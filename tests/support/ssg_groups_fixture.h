// A small superspace-group database written by the tests into a temporary
// folder (the writer of ssg_fixture.h): groups 1 to 5 of classes 1 to 5,
//   1  "2.1.1.1"  P-1(abg)0            (3+1), -1 at (0,0,0,1/2)
//   2  "3.9.2.4"  P2(00g)s             (3+1), class centred by (1/2,1/2,0,1/2)
//   3  "2.2.5.7"  P-1(a1b1g1)(a2b2g2)  (3+2), -1 at the origin
//   4  "3.3.8.9"  P2(3d)000            (3+3), parent 0
//   5  "1.5.5.5"  P1                   class of 0 modulation dimensions
// and 25 filler classes that pad the class section to its fixed length.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/ssg_fixture.h"

namespace ssg_groups_detail {

namespace fs = std::filesystem;
namespace sf = ssg_fixture;

using Int_Matrix = std::vector<std::vector<int32_t>>;

// An augmented d x d operator, its last element the common denominator,
// written column by column as the data file holds it.
inline std::vector<int32_t> Column_Major(const Int_Matrix& m) {
    std::vector<int32_t> v;
    // The outer loop runs over columns and the inner one over rows, so {{1,2},{3,4}} becomes
    // 1,3,2,4. The row count serves as the column count too, so the matrix must be square.
    for (std::size_t l = 0; l < m.size(); ++l)
        for (std::size_t i = 0; i < m.size(); ++i) v.push_back(m[i][l]);
    return v;
}

// diag(r) with translation t, all over den.
inline Int_Matrix Op(const std::vector<int32_t>& diag, const std::vector<int32_t>& t, int32_t den) {
    // One row and column more than the diagonal: nmod + 3 diagonal entries give the nmod + 4 size
    // that the group's class calls for.
    const std::size_t d = diag.size() + 1;
    Int_Matrix m(d, std::vector<int32_t>(d, 0));
    for (std::size_t i = 0; i + 1 < d; ++i) {
        // The diagonal is scaled by den, but t already holds numerators over den. A diagonal of -1
        // with t = {0,0,0,1} and den = 2 stores -2 on the diagonal and 1 in the last column, which
        // reads as -1 and 1/2.
        m[i][i] = diag[i] * den;
        m[i][d - 1] = t[i];
    }
    m[d - 1][d - 1] = den;
    return m;
}

inline sf::Group_Entry Group(int32_t g, int32_t cls, int32_t nmod, const std::string& label, const std::string& symbol,
                             int32_t parent, const std::vector<Int_Matrix>& ops) {
    // Asking for no operators and no pairs keeps only the generated number and value1, so the
    // record written later has a pair count of 0 and no G6.
    sf::Group_Entry e = sf::Make_Group(g, cls, nmod, 0, 0);
    e.label = label;
    e.symbol = symbol;
    e.parent = parent;
    e.nops = static_cast<int32_t>(ops.size());
    e.ops.clear();
    for (const Int_Matrix& m : ops) {
        const std::vector<int32_t> v = Column_Major(m);
        e.ops.insert(e.ops.end(), v.begin(), v.end());
    }
    return e;
}

class Ssg_Folder {
public:
    Ssg_Folder() {
        dir_ = fs::temp_directory_path() / ("vtlo_s2_ssg_" + std::to_string(getpid()));
        // A process id can recur, so a folder left by an earlier run is cleared first.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        std::vector<sf::Class_Entry> classes;
        auto cls = [&](int32_t c, int32_t nmod, const std::string& symbol,
                       const std::vector<std::vector<int32_t>>& centring) {
            sf::Class_Entry e = sf::Make_Class(c, nmod, static_cast<int32_t>(centring.size()), 0);
            e.symbol = symbol;
            // Replaces the generated vectors. Each needs nmod + 4 values, the last being the
            // denominator: {1,1,0,1,2} is (1/2,1/2,0,1/2).
            e.centring = centring;
            classes.push_back(e);
        };
        cls(1, 1, "P-1(abg)", {{0, 0, 0, 0, 1}});
        cls(2, 1, "P2(00g)X", {{0, 0, 0, 0, 1}, {1, 1, 0, 1, 2}});
        cls(3, 2, "P-1(a1b1g1)(a2b2g2)", {{0, 0, 0, 0, 0, 1}});
        cls(4, 3, "P2(3d)", {{0, 0, 0, 0, 0, 0, 1}});
        // With nmod 0 the matrix is empty, and its C3 record is still written as one blank line.
        cls(5, 0, "P(none)", {{0, 0, 0, 1}});
        // The fillers must hold enough values to spread out. Unpadded, 30 classes of five lines
        // plus the header take 154 lines, leaving 2371 to add; these 25 can take 2775 more, so
        // classes 1 to 5 stay unpadded.
        for (int32_t c = 6; c <= 30; ++c) classes.push_back(sf::Make_Class(c, 1 + c % 3, 16, c % 4));
        sf::Pad_Classes(classes);

        // Groups are pushed in order of their numbers, because the lookup below finds group g at
        // index g - 1.
        groups_.push_back(Group(1, 1, 1, "2.1.1.1", "P-1(abg)0", 2,
                                {Op({1, 1, 1, 1}, {0, 0, 0, 0}, 1), Op({-1, -1, -1, -1}, {0, 0, 0, 1}, 2)}));
        groups_.push_back(Group(2, 2, 1, "3.9.2.4", "P2(00g)s", 3,
                                {Op({1, 1, 1, 1}, {0, 0, 0, 0}, 1), Op({-1, -1, 1, 1}, {0, 0, 0, 0}, 1)}));
        groups_.push_back(Group(3, 3, 2, "2.2.5.7", "P-1(a1b1g1)(a2b2g2)", 2,
                                {Op({1, 1, 1, 1, 1}, {0, 0, 0, 0, 0}, 1), Op({-1, -1, -1, -1, -1}, {0, 0, 0, 0, 0}, 1)}));
        groups_.push_back(Group(4, 4, 3, "3.3.8.9", "P2(3d)000", 0,
                                {Op({1, 1, 1, 1, 1, 1}, {0, 0, 0, 0, 0, 0}, 1),
                                 Op({-1, -1, 1, -1, -1, 1}, {0, 0, 1, 0, 1, 0}, 2)}));
        groups_.push_back(Group(5, 5, 0, "1.5.5.5", "P1", 1, {Op({1, 1, 1}, {0, 0, 0}, 1)}));
        auto group = [this](int32_t g) { return groups_[static_cast<std::size_t>(g - 1)]; };
        const int32_t ng = static_cast<int32_t>(groups_.size());
        std::vector<std::string> data, index, labels;
        // The data comes first, since the index is built from the record lines that this call
        // returns.
        const sf::Layout lay = sf::Write_Data(classes, ng, group, sf::Into(data));
        sf::Write_Index(lay, sf::Into(index));
        sf::Write_Labels(ng, group, sf::Into(labels));
        sf::Save((dir_ / "ssg_datafile.txt").string(), data);
        sf::Save((dir_ / "class+group_pos.txt").string(), index);
        sf::Save((dir_ / "SSG_Labels.txt").string(), labels);
    }
    ~Ssg_Folder() { fs::remove_all(dir_); }
    std::string Dir() const { return dir_.string(); }

private:
    fs::path dir_;
    std::vector<sf::Group_Entry> groups_;
};

}  // namespace ssg_groups_detail

// The folder, made once per process.
inline const ssg_groups_detail::Ssg_Folder& Ssg_Groups_Folder() {
    // Built on the first call and destroyed at normal program exit, so the files outlast the
    // single tests that read them.
    static ssg_groups_detail::Ssg_Folder f;
    return f;
}
