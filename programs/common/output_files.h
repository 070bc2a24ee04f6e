// SPDX-FileCopyrightText: 2026 The ploxen authors
// SPDX-License-Identifier: MIT
// The output file a program is writing, guarded against interrupts: Ctrl-C,
// SIGTERM and SIGHUP (Ctrl-C, Ctrl-Break and a closed console on Windows)
// first remove the file the run made or emptied, then end the process as
// the signal would have. The files themselves are the platform module's;
// this adds the one thing a library must not have, a handler for the
// process's signals.
#pragma once

#include "platform_outputs.h"

namespace ploxen::output {

using platform::OpenRules;
using platform::OutputFile;
using platform::Reached;
using platform::Refusal;

// Installs the handlers. A signal that was ignored when the program started
// stays ignored, as under nohup.
void removeOutputOnInterrupt();

// platform::openOutput, and a file the run made is guarded from then on.
Refusal openOutput(const char* name, const OpenRules& rules, OutputFile& file);

// Empties an existing regular file before the run's first byte: from then
// on it is the run's own, and guarded. Anything else is left as it is.
bool takeOver(OutputFile& file);

// The output is finished: no longer guarded, then closed (a failed close
// removes a file the run made or emptied).
bool finishOutput(OutputFile& file);

// The output failed: a file the run made or emptied is removed, then no
// longer guarded.
void discardOutput(OutputFile& file);

}  // namespace ploxen::output
