#include "cli/run.h"

int main(int argc, char** argv) { return ploxen::runPloxen(argc, argv); }
