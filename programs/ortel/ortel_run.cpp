// Ortel: the program frame, from the job file to the listing and the exit
// status (contract in ortel_run.h).
#include "programs/ortel/ortel_run.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>

#include "foundation/vtlo_strings.h"
#include "programs/ortel/ortel_final.h"
#include "programs/ortel/ortel_job.h"
#include "programs/ortel/ortel_refine.h"
#include "runtime/vtlo_format.h"
#include "runtime/vtlo_platform.h"

namespace vtlo {

namespace {

struct Run_Files {
    std::ofstream scratch;
    std::ofstream listing;
};

// True when name is an existing file that is the job file itself.
bool Same_File(const std::string& name, const std::string& job) {
    std::error_code ec;
    bool same = std::filesystem::equivalent(name, job, ec);
    return !ec && same;
}

void Say(const std::string& text) {
    std::cout << text << '\n';
    std::cout.flush();
}

}  // namespace

std::string Ortel_Banner() {
    return Fmt("(A,A,A,A,A,I7,A)", " *** ", Ortel_Tag, " *** Ortel: UB matrix, wavelength, cell and zero offsets",
               " *** version 1.0", " (data max. no :", Ortel_Capacity, ") ***");
}

int Ortel_Main(const std::vector<std::string>& args) {
    auto s = std::make_unique<Ortel_Job>();
    Run_Files files;
    s->ch.screen = &std::cout;
    s->job_file = args.empty() ? std::string(Ortel_Tag) + ".dat" : args[0];
    const std::string& job = s->job_file;
    s->ch.listing_name = Ortel_Sibling_Name(job, "lpt");
    for (const std::string& out : {s->ch.listing_name, s->ch.scratch_name, s->ch.ubfrom_name}) {
        if (Same_File(out, job)) {
            Say(" !!! Output file " + out + " would overwrite the input file !!!");
            return 1;
        }
    }
    // The job is read before any file is made: a run that cannot start
    // leaves no scratch file behind.
    s->ch.job.name = job;
    std::string problem = Input_File_Problem(job);
    // the job keeps its tabs: one in the first ten characters of the
    // reflection-source line makes that line a file name
    if (problem.empty() && !Read_Text_Lines(job, s->ch.job.lines, Text_Tabs::Kept)) problem = "cannot be read";
    if (!problem.empty()) {
        Say(Ortel_Banner());
        Say(" !!! Error opening input file: " + std::string(Trim_Right(job)) + " " + problem + " !!!");
        return 1;
    }
    int status = 1;
    try {
        errno = 0;
        (void)Open_Shared_Stream(files.scratch, s->ch.scratch_name);
        if (!files.scratch) {
            Ortel_Write_Failed(s->ch, s->ch.scratch_name, errno);
            return 1;
        }
        s->ch.scratch = &files.scratch;
        Say(Ortel_Banner());
        s->ch.job.open = true;
        errno = 0;
        (void)Open_Shared_Stream(files.listing, s->ch.listing_name);
        if (!files.listing) {
            // the scratch file, still empty, goes with the run's end below
            Ortel_Write_Failed(s->ch, s->ch.listing_name, errno);
            throw Ortel_Stop{1};
        }
        s->ch.listing = &files.listing;
        const std::string stars = " " + std::string(126, '*');
        Ortel_Put(*s, 7, stars);
        Ortel_Put(*s, 7, Ortel_Banner());
        Ortel_Put(*s, 7, stars);
        Ortel_Put(*s, 7, "  " + Current_Date_Time() + "     " + " Parameter file : \"" +
                             std::string(Trim_Right(job)) + "\"");
        Say("=== REFINEMENT STARTED ===");
        Say("");
        int32_t reject = 0;
        Read_Job(*s, reject);
        if (reject) {
            status = 1;
        } else {
            Fit_UB_Offsets(*s);
            const int32_t g = s->job.GeometryCode;
            if (g == 3 || g == 4 || g == 8)
                Write_Final_Listing_Point(*s);
            else
                Write_Final_Listing_2D(*s);
            status = 0;
        }
    } catch (const Ortel_Stop& stop) {
        status = stop.status;
    }
    // A run that stopped before it wrote a line of scratch (a job that ends
    // early or is rejected) leaves no empty scratch file behind.
    const bool scratch_unused = status != 0 && files.scratch.is_open() && files.scratch.tellp() == 0;
    for (auto [stream, name] : {std::pair<std::ofstream*, const std::string*>{&files.listing, &s->ch.listing_name},
                                {&files.scratch, &s->ch.scratch_name}}) {
        if (!stream->is_open()) continue;
        errno = 0;
        stream->close();
        if (!*stream) {
            Ortel_Write_Failed(s->ch, *name, errno);
            status = 1;
        }
    }
    if (scratch_unused) {
        std::error_code ec;
        std::filesystem::remove(s->ch.scratch_name, ec);
    }
    // ubfrom.qev: the temporary file replaces it only after a complete run,
    // its listing and its console output written whole
    if (s->ch.ubfrom_file) {
        s->ch.ubfrom = nullptr;
        if (status != 0 || Standard_Output_Failed()) {
            s->ch.ubfrom_file->Discard();
            status = 1;
        } else if (!s->ch.ubfrom_file->Commit()) {
            Ortel_Write_Failed(s->ch, s->ch.ubfrom_name, 0, s->ch.ubfrom_file->reason());
            status = 1;
        }
    }
    return status;
}

}  // namespace vtlo
