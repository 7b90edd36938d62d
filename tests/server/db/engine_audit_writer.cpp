// Writes audit rows through the engine's own writer, as the engine daemon does.
//   engine_audit_writer DB COUNT            writes COUNT rows
//   engine_audit_writer DB 0 STOPFILE       writes rows until STOPFILE exists
// Prints the number of rows it asked to write.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "register_audit_event.h"

namespace {

const int kCodes[] = {1, 49, 3, 10, 12, 13, 48, 11};
const char* const kObjects[] = {"Система", "a;b", "%1 and %4", "it's", "Защищённая сеть"};
const char* const kArguments[] = {"", "netfilter", "%2", "ёлка;", "x"};

template <typename T, size_t N>
const T& Pick(const T (&values)[N], long i) {
    return values[i % N];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || (std::atol(argv[2]) == 0 && argc < 4)) {
        fprintf(stderr, "usage: %s DB COUNT | DB 0 STOPFILE\n", argv[0]);
        return 2;
    }
    const std::string db = argv[1];
    const long count = std::atol(argv[2]);
    long written = 0;
    for (; count == 0 ? access(argv[3], F_OK) != 0 : written < count; ++written) {
        RegisterAuditEvent::RegEvent(db, static_cast<EventType>(Pick(kCodes, written)),
                                     Pick(kObjects, written), Pick(kArguments, written));
    }
    printf("%ld\n", written);
    return 0;
}
