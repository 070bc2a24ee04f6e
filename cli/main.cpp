#include <csignal>

#include "cli/run.h"

int main(int argc, char** argv) {
#ifdef SIGXFSZ
    // A write past a file size limit then fails with an error, reported as
    // " Output error!", instead of ending the whole run.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    return ploxen::runPloxen(argc, argv);
}
