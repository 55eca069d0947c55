// Usage: platform_registry_writer <registry file> <writer number> <rounds>
// Runs the given number of write transactions against the registry file; exits non-zero on the
// first failure.
#include <cstdio>
#include <cstdlib>

#include "platform/registry_writes.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <registry file> <writer> <rounds>\n", argv[0]);
        return 2;
    }
    platform::Registry registry(argv[1]);
    const int writer = std::atoi(argv[2]);
    const int rounds = std::atoi(argv[3]);
    for (int round = 0; round < rounds; ++round) {
        if (platform_test::WriteRound(registry, writer, round) != platform::RegistryStatus::Ok) {
            std::fprintf(stderr, "writer %d round %d: %s\n", writer, round,
                         registry.LastErrorText().c_str());
            return 1;
        }
    }
    return 0;
}
