// kfx: the headless host that stands in for 3ds Max; see command_line.h.
#include "command_line.h"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <new>

int main(int argc, char** argv) {
    int status = 0;
    try {
        status = kfx::host::runKfx(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
    } catch (const std::bad_alloc&) {
        // The host's own copies (a frame's meshes for the writer, the preview's picture) ran out of memory;
        // what was handed to the writer before is written whole as the run unwinds.
        std::cerr << "kfx: the computer's memory ran out - the run stopped; the files written before are whole\n";
        status = 1;
    }
    // The report is what the run says: one that did not reach standard output (a full disk, a closed
    // stream) is a failure, whatever the run did.
    errno = 0;
    std::cout.flush();
    if (!std::cout) {
        std::cerr << "kfx: standard output could not be written"
                  << (errno != 0 ? std::string(": ") + std::strerror(errno) : std::string()) << "\n";
        return status == 0 ? 1 : status;
    }
    return status;
}
