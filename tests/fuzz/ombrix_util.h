// Shared by the Ombrix fuzz targets: each input is read in a fresh folder
// that the process works in while the reading lasts.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

#include "programs/ombrix/ombrix_types.h"
#include "tests/fuzz/fuzz_util.h"

namespace vtlo_fuzz {

class In_Fresh_Dir {
public:
    In_Fresh_Dir() : old_(std::filesystem::current_path()), dir_(Fresh_Dir()) { std::filesystem::current_path(dir_); }
    ~In_Fresh_Dir() {
        std::error_code ec;
        std::filesystem::current_path(old_, ec);
        Remove_Dir(dir_);
        vtlo::Ombrix_Program_Error.clear();
    }

private:
    std::filesystem::path old_;
    std::string dir_;
};

}  // namespace vtlo_fuzz
