// TARVO_VTLO_MOD: the state every routine of a Tarvo run shares (contract in
// tarvo_vtlo_mod.h).
#include "programs/tarvo/tarvo_vtlo_mod.h"

#include <cerrno>
#include <iostream>
#include <optional>

#include "programs/tarvo/tarvo_adapter.h"
#include "runtime/vtlo_platform.h"
#include "runtime/vtlo_result_file.h"

namespace vtlo {

TARVO_CONFIG_TYPE default_config;
TARVO_CONFIG_TYPE config;
bool err_prog = false;
std::string err_prog_mess;
std::vector<int32_t> numor_list;
std::map<std::string, std::string> config_written;
std::vector<Config_Not_Held> config_not_held;
std::vector<std::string> config_twice;
std::string config_file;
std::string file_code;

int32_t det_rows = 0, det_cols = 0;
float row_pixel_size = 0.0f, col_pixel_size = 0.0f;

Matrix<int32_t> pixel_mask;
Matrix<float> det_efficiency;
bool err_eff = false;
bool output_failed = false;
std::string err_eff_mess;
Tarvo_Stack<float> frame_counts;
Tarvo_Stack<float> oriented_counts;
Tarvo_Stack<float> work_counts;
Tarvo_Stack<int32_t> voxel_class;
Matrix<float> pixel_background;
Matrix<float> pixel_background_sigma;
Matrix<double> pixel_sum;

// Owns the open files. Iteration follows the extension's text order, so messages and placing come
// in that order and not in the order of opening. Erasing an entry destroys its Tarvo_File, which
// closes the stream and removes a result still held.
std::map<std::string, std::unique_ptr<Tarvo_File>> output_files;

void Set_Config_Defaults(TARVO_CONFIG_TYPE& c) { c = TARVO_CONFIG_TYPE{}; }

Tarvo_File::Tarvo_File(std::string name, std::FILE* fp) : name_(std::move(name)), fp_(fp) {}

// name_ is declared before result_, so target() is read before the pointer is moved from; swapping
// the two members would dereference a null pointer here.
Tarvo_File::Tarvo_File(std::unique_ptr<Result_File> result, std::FILE* fp)
    : name_(result->target()), result_(std::move(result)), fp_(fp) {}

Tarvo_File::~Tarvo_File() { Discard(); }

const std::string& Tarvo_File::path() const { return result_ && !result_->path().empty() ? result_->path() : name_; }

void Tarvo_File::Write_Line(std::string_view text) {
    if (!fp_) return;
    // A failed text write short-circuits the line end. failed_ is never cleared, so one bad line
    // makes every later Finish return false, even when the close succeeds.
    if (std::fwrite(text.data(), 1, text.size(), fp_) != text.size() || std::fputc('\n', fp_) == EOF) {
        if (!failed_ && reason_.empty()) reason_ = System_Reason(errno);
        failed_ = true;
    }
}

bool Tarvo_File::Finish() {
    if (fp_) {
        // errno is zeroed before each call so that a stale value from earlier work is not taken
        // for the cause of this failure.
        errno = 0;
        bool ok = std::fflush(fp_) == 0 && !std::ferror(fp_);
        if (!ok && reason_.empty() && errno != 0) reason_ = System_Reason(errno);
        errno = 0;
        // The close is its own statement, outside the flush test, so the stream is released even
        // when the flush failed.
        const bool closed = std::fclose(fp_) == 0;
        if (!closed && reason_.empty() && errno != 0) reason_ = System_Reason(errno);
        ok = closed && ok;
        // Runs only when neither call left a reason. For a result, path() still gives the
        // temporary name at this point, as result_ is held until the placing.
        if (!ok && reason_.empty()) reason_ = Write_Failure_Probe(path());
        fp_ = nullptr;
        closed_ok_ = ok;
    }
    // With the stream gone, a repeated call skips the block and returns the stored outcome, which
    // lets the end-of-run routines call Finish again freely.
    return closed_ok_ && !failed_;
}

bool Tarvo_File::Placeable() const { return !result_ || result_->Target_Replaceable(); }

bool Tarvo_File::Put_In_Place(Result_Set* set) {
    const bool whole = Finish();
    if (!result_) return whole;
    // The outcome of Finish is passed on rather than tested here, so a result not written whole
    // still goes through Add or Commit. With a set, the object is moved into it and the set
    // decides when it appears under its name.
    const bool placed = set ? set->Add(std::move(*result_), whole) : result_->Commit(whole);
    if (!placed && reason_.empty()) reason_ = set ? set->failed_reason() : result_->reason();
    // From here result() is false and path() gives the plain name; a second call returns just the
    // outcome of Finish, and the destructor has nothing left to remove.
    result_.reset();
    return placed;
}

void Tarvo_File::Discard() {
    // The stream is closed before the temporary file is discarded; the outcome is of no interest,
    // since the content is being dropped.
    Finish();
    if (result_) result_->Discard();
    result_.reset();
}

bool Tarvo_File::Close(Result_Set* set) { return Put_In_Place(set); }

bool Tarvo_Result_Ext(std::string_view ext) {
    for (std::string_view e : {".flg", ".fly", ".ubm", ".ell", ".msk", ".lib", ".col", ".qev", ".twn"})
        if (ext == e) return true;
    return false;
}

Tarvo_File* Output_File(std::string_view ext) {
    auto it = output_files.find(std::string(ext));
    return it == output_files.end() ? nullptr : it->second.get();
}

bool Close_Output_File(std::string_view ext, Result_Set* set) {
    auto it = output_files.find(std::string(ext));
    if (it == output_files.end()) return true;
    bool ok = it->second->Close(set);
    output_files.erase(it);
    return ok;
}

bool Tarvo_Result_Failure_Said() {
    for (const auto& [ext, f] : output_files)
        if (f->result() && f->finished() && !f->Finish()) return true;
    return false;
}

std::string Tarvo_Record_Not_Written(const Tarvo_File& f) {
    return " => Error writing " + f.name() + (f.reason().empty() ? "" : ": " + f.reason());
}

int Tarvo_Finish_Output_Files(int status) {
    // Every file is finished and checked before any result is put in
    // place, so that a run puts all its results in place or none. A record
    // not written whole is said each; of the results, the first, once.
    // a result that failed before (the mask, the library) was said then
    bool result_said = Tarvo_Result_Failure_Said();
    for (auto& [ext, f] : output_files) {
        // A file finished before was reported then when it failed.
        const bool reported = f->finished();
        const bool whole = f->Finish();
        if (!whole || !f->Placeable()) {
            if (f->result()) {
                if (!result_said && !reported)
                    std::cout << " => Error writing " << f->name()
                              << Result_Not_Written(whole ? "it is not a regular file" : f->reason()) << '\n';
                // Set even when nothing was printed, so later failing results stay silent while
                // the status still becomes 1.
                result_said = true;
            } else if (!reported || whole) {
                std::cout << Tarvo_Record_Not_Written(*f) << '\n';
            }
            status = 1;
        }
    }
    return status;
}

int Tarvo_Place_Output_Files(int status, Result_Set& set) {
    // The first failure changes the status in mid-loop, so the remaining files are discarded.
    // Results already taken into the set are dropped by its Discard below, as Commit is then
    // skipped.
    for (auto& [ext, f] : output_files) {
        if (status != 0) {
            f->Discard();
        } else if (!f->Put_In_Place(&set)) {
            std::cout << " => Error writing " << f->name() << Result_Not_Written(f->reason()) << '\n';
            status = 1;
        }
    }
    output_files.clear();
    // One whole: every result of the run in place, or none.
    if (status == 0 && !set.Commit()) {
        // a folder a run cut short blocked meanwhile is said as at the start
        if (!set.ok())
            std::cout << " => Message Error: " << set.problem() << Result_Not_Written("") << '\n';
        else if (!set.failed_target().empty())
            std::cout << " => Error writing " << set.failed_target() << Result_Not_Written(set.failed_reason())
                      << '\n';
        status = 1;
    }
    set.Discard();
    return status;
}

int Tarvo_End_Output_Files(int status) {
    Result_Set own;
    return Tarvo_Place_Output_Files(Tarvo_Finish_Output_Files(status), own);
}

std::array<int32_t, 2> configured_frames{1, 30};

// The legacy build reads the pair held here, the other build the saved fields of config; k_first
// and k_last themselves are not used, as they may have been changed for a numor.
int32_t Configured_First_Frame() { return Tarvo_Legacy_Build() ? configured_frames[0] : config.k_first_saved; }
int32_t Configured_Last_Frame() { return Tarvo_Legacy_Build() ? configured_frames[1] : config.k_last_saved; }

void Allocate_Pixel_Arrays() {
    const int r = det_rows, c = det_cols, f = Tarvo_Max_Frames;
    // Zero means masked, so every pixel is masked until a mask is filled in, whereas an efficiency
    // of 1 leaves counts unscaled. Each stack has rows * columns * 128 elements: 32 x 32 pixels
    // give 131072, or 524288 bytes of 4-byte values.
    pixel_mask = Matrix<int32_t>(r, c, 0);
    det_efficiency = Matrix<float>(r, c, 1.0f);
    frame_counts = Tarvo_Stack<float>(r, c, f, 0.0f);
    // TarvoLegacy integrates frame_counts itself and has no 8-byte array.
    const bool legacy = Tarvo_Legacy_Build();
    if (!legacy) oriented_counts = Tarvo_Stack<float>(r, c, f, 0.0f);
    work_counts = Tarvo_Stack<float>(r, c, f, 0.0f);
    voxel_class = Tarvo_Stack<int32_t>(r, c, f, 0);
    pixel_background = Matrix<float>(r, c, 0.0f);
    pixel_background_sigma = Matrix<float>(r, c, 0.0f);
    if (!legacy) pixel_sum = Matrix<double>(r, c, 0.0);
}

void Reset_Tarvo_State() {
    // Close without a set commits each result by itself, so one may be placed while another fails.
    // It must come before clear(), whose destructors would remove the results instead.
    for (auto& [ext, f] : output_files) f->Close();
    output_files.clear();
    Set_Config_Defaults(default_config);
    Set_Config_Defaults(config);
    err_prog = false;
    err_prog_mess.clear();
    err_eff = false;
    output_failed = false;
    err_eff_mess.clear();
    numor_list.clear();
    config_written.clear();
    config_not_held.clear();
    config_twice.clear();
    config_file.clear();
    file_code.clear();
    det_rows = det_cols = 0;
    row_pixel_size = col_pixel_size = 0.0f;
    pixel_mask = {};
    det_efficiency = {};
    frame_counts = {};
    oriented_counts = {};
    work_counts = {};
    voxel_class = {};
    pixel_background = {};
    pixel_background_sigma = {};
    pixel_sum = {};
    // Read after default_config was reset above, which gives frames 1 to 30 again.
    configured_frames = {default_config.k_first_saved, default_config.k_last_saved};
}

}  // namespace vtlo
