// kfx: the headless host that stands in for 3ds Max; see command_line.h.
#include "command_line.h"

#include <iostream>
#include <new>

int main(int argc, char** argv) {
    int status = 0;
    try {
        status = kfx::host::runKfx(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
    } catch (const std::bad_alloc&) {
        // The host's own copies (a frame's meshes for the writer, the preview's picture) ran out of memory;
        // what was handed to the writer before is written whole as the run unwinds.
        std::cerr
            << "kfx: the computer's memory ran out - the run stopped; the files written before are whole\n";
        status = 1;
    }
    return status;
}
