// dosmake's command line: the switches and names it takes, and the usage
// text it answers `?` with.
#pragma once

namespace dos {
class Messages;
}

namespace engine {

struct RunSettings;

// Scans the arguments into `settings`.  False when the run must end at once
// (the message has been written).
bool scan_arguments(int argc, char** argv, RunSettings& settings, dos::Messages& messages);

// Whether `arg`, given alone, asks for the usage text: '?' and whatever
// follows it, as DOS had it; "/?" as Windows programs have it; the switches
// -? and -h (only the second character of a switch counts); and --help.
bool asks_for_help(const char* arg);

// Reports the usage text.
void usage(dos::Messages& messages);

}  // namespace engine
