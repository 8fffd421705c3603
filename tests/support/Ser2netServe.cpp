// trevok-test-ser2net: Ser2net.h for tests that are no C++ (a playbook run, a shell script).
//   trevok-test-ser2net [--threads N] raw:DEVICE|rfc2217:DEVICE...
// Prints the port name of each line ("tcp://127.0.0.1:P", "rfc2217://127.0.0.1:P"), one a line
// in the order given, then serves until SIGTERM or SIGINT, and
// stops ser2net on the way out. Exit status 2 when ser2net cannot be started.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support/Ser2net.h"

using trevok::testing::Ser2netLine;
using trevok::testing::Ser2netMode;
using trevok::testing::Ser2netServer;

namespace {

volatile sig_atomic_t stopping = 0;

void OnSignal(int) { stopping = 1; }

int Usage() {
    std::fputs("usage: trevok-test-ser2net [--threads N] raw:DEVICE|rfc2217:DEVICE...\n", stderr);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<Ser2netLine> lines;
    int threads = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--threads" && i + 1 < argc) {
            threads = std::atoi(argv[++i]);
        } else if (a.rfind("raw:", 0) == 0) {
            lines.push_back({a.substr(4), Ser2netMode::Raw});
        } else if (a.rfind("rfc2217:", 0) == 0) {
            lines.push_back({a.substr(8), Ser2netMode::Rfc2217});
        } else {
            return Usage();
        }
    }
    if (lines.empty() || threads < 1) return Usage();

    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);

    Ser2netServer server(lines, threads);
    if (!server.Started()) {
        std::fprintf(stderr, "trevok-test-ser2net: %s\n", server.Error().c_str());
        return 2;
    }
    for (std::size_t i = 0; i < lines.size(); ++i) std::printf("%s\n", server.PortName(i).c_str());
    std::fflush(stdout);
    while (!stopping) usleep(100 * 1000);
    return 0;
}
