/*
 * Runs the program after turning file-size signals into ordinary write errors.
 */
#include "cli/output_files.h"
#include "cli/run.h"

int main(int argc, char** argv) {
    ploxen::output::ignoreFileSizeSignal();
    return ploxen::output::exitStatus(ploxen::runPloxen(argc, argv));
}
