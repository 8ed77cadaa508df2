// The kfx command line: arguments to a command and its options, the usage text, the exit code.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace kfx::host {

// Runs one command line (without the program name); 0 success, 1 failure, 2 a usage error.
int runKfx(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace kfx::host
