// kfx: the headless host that stands in for 3ds Max; see command_line.h.
#include "command_line.h"

#include <iostream>

int main(int argc, char** argv) {
    return kfx::host::runKfx(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
