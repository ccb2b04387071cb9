// Tarvo: the start of a run, from the command line to the opened output
// files (contract in tarvo_setup.h).
#include "programs/tarvo/tarvo_setup.h"

#include <algorithm>
#include <iostream>

#include "programs/tarvo/tarvo_adapter.h"
#include "programs/tarvo/tarvo_checks.h"
#include "programs/tarvo/tarvo_config.h"
#include "programs/tarvo/tarvo_efficiency.h"
#include "programs/tarvo/tarvo_files.h"
#include "programs/tarvo/tarvo_listing.h"
#include "programs/tarvo/tarvo_numor.h"
#include "programs/tarvo/tarvo_run.h"
#include "programs/tarvo/tarvo_vtlo_mod.h"
#include "runtime/vtlo_platform.h"
#include "runtime/vtlo_result_file.h"
#include "runtime/vtlo_text.h"

namespace vtlo {

std::string Config_File_Code(const std::string& argument) {
    std::string code = Tarvo_File_Name(argument);
    const std::size_t dot = code.find('.');
    if (dot != std::string::npos) code.resize(dot);
    return code;
}

std::string Config_File_Name(const std::string& argument) {
    if (argument.find(".usr") != std::string::npos) return argument;
    return std::string(Trim_Right(argument)) + ".usr";
}

void Tarvo_Setup(const std::vector<std::string>& args) {
    Set_Config_Defaults(default_config);
    config = default_config;
    err_prog = false;
    err_prog_mess.clear();

    // TarvoLegacy ends the three errors of the first steps with the stop
    // line and the prompt.
    const bool stop = Tarvo_Legacy_Build();
    const std::string arg = args.empty() ? std::string() : args[0];
    if (Trim_Right(arg).empty()) {
        Fatal_Error_Stop("No Configuration File", nullptr, "Tarvo_Setup", stop);
        throw Tarvo_Exit{1};
    }
    config_file = Config_File_Name(arg);
    file_code = Config_File_Code(arg);

    // A name that is no readable file is said to be what it is (the older
    // generation's reader would call a missing file empty).
    const std::string problem = Input_File_Problem(config_file, "does not exist");
    if (!problem.empty()) {
        Fatal_Error_Stop("The file: " + std::string(Trim_Right(config_file)) + " " + problem, nullptr, "Tarvo_Setup",
                         stop);
        throw Tarvo_Exit{1};
    }
    std::vector<std::string> lines;
    std::string message;
    if (!Tarvo_Read_Config_File(config_file, lines, message)) {
        Fatal_Error_Stop(message, nullptr, "Tarvo_Setup", stop);
        throw Tarvo_Exit{1};
    }
    if (Is_Keyword_Config(lines))
        Read_Config_Keywords(lines, config);
    else
        Read_Config_Fixed(lines, config);

    det_rows = config.npix_1;
    det_cols = config.npix_2;
    row_pixel_size = config.pix_size_1;
    col_pixel_size = config.pix_size_2;
    // The checks refuse a detector the arrays cannot be made for; then none
    // is made.
    if (!err_prog) Allocate_Pixel_Arrays();

    Print_Banner();
    // (also before a refusal: a value passed over may be why the run cannot go on)
    for (const std::string& w : config_warnings) std::cout << " => Warning: " << w << '\n';
    if (err_prog) {
        if (!numor_search_note.empty()) Fatal_Error_Stop(numor_search_note, nullptr, std::nullopt, false);
        Fatal_Error_Stop(err_prog_mess, nullptr, std::nullopt, stop);
        throw Tarvo_Exit{1};
    }
    Open_Output_Set();

    Read_Detector_Efficiency_Matrix("alphas.dat");
    if (err_eff) {
        // The file is optional: without one the run says which efficiency
        // it takes, in one line; a file there that cannot be opened or read
        // is an error of the run's inputs, reported as such.
        if (Input_File_Problem("alphas.dat") == "not found")
            std::cout << " => No alphas.dat in the working folder: every detector efficiency is 1" << '\n';
        else
            Fatal_Error_Stop(err_eff_mess, nullptr, "Read_Detector_Efficiency_Matrix");
        err_eff = false;
        err_eff_mess.clear();
    }
    Print_Summary();
}

int Tarvo_Main(const std::vector<std::string>& args) {
    int status = 0;
    bool finished = false;
    output_failed = false;
    // The run's results wait in one set, made before anything is read, from
    // which they go in place together; it is handed down to what closes them.
    Result_Set results;
    try {
        // a folder holding results of a run cut short that this run cannot
        // finish is not written
        if (!results.ok()) {
            Fatal_Error_Stop(results.problem(), nullptr, "Tarvo_Setup", true);
            throw Tarvo_Exit{1};
        }
        Tarvo_Setup(args);
        status = Tarvo_Run(Load_Tarvo_Numor, Program_Hooks(), Numors_Found, &results);
        finished = true;
    } catch (const Tarvo_Exit& e) {
        status = e.status;
    }
    // Results are put in place only by a run that completes; one that stops
    // or fails (a file, or standard output, not written whole) leaves those
    // of the last good run.
    if (output_failed) status = 1;
    status = Tarvo_Finish_Output_Files(status);
    // TarvoLegacy's end of a run: the prompt, before the results go in place,
    // so that a prompt that cannot be written fails the run as a lost line
    // does; the wait for the line once they are.
    const bool prompt = finished && Tarvo_Legacy_Build();
    if (prompt) End_Program_Prompt();
    if (Standard_Output_Failed()) status = 1;
    status = Tarvo_Place_Output_Files(status, results);
    std::cout.flush();
    if (prompt) End_Program_Wait();
    return status;
}

}  // namespace vtlo
