#include "cli/output_files.h"
#include "stream/run.h"

int main(int argc, char** argv) {
    // A file size limit or a closed pipe then makes a write fail, which the
    // run reports with status 2, instead of a signal that ends it.
    ploxen::output::ignoreFileSizeSignal();
    ploxen::output::ignoreBrokenPipeSignal();
    return ploxen::stream::runStream(argc, argv);
}
