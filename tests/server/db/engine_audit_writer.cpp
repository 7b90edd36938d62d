// Writes audit rows through the engine's own writer, as the engine daemon does.
//   engine_audit_writer DB COUNT            writes COUNT rows
//   engine_audit_writer DB 0 STOPFILE       writes rows until STOPFILE exists
//   engine_audit_writer DB hostile          writes one row for each text of HostileTexts(), as object
//                                           and as argument
// Prints the number of rows it asked to write.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "audit_writer.h"
#include "register_audit_event.h"

namespace {

const int kCodes[] = {1, 49, 3, 10, 12, 13, 48, 11};
const char* const kObjects[] = {"Система", "a;b", "%1 and %4", "it's", "Защищённая сеть"};
const char* const kArguments[] = {"", "netfilter", "%2", "ёлка;", "x"};

// Texts that are not valid UTF-8, or too long for a row, as bytes.
std::vector<std::string> HostileTexts() {
    return {std::string("x\xED\xA0\x80y"),    // a lone surrogate's bytes
            std::string("\xF0\x9F\x98"),      // a character cut short
            std::string("\xFF\xFE\xC0\xAF"),  // bytes never valid, an overlong slash
            std::string("a\0b", 3),           // NUL inside
            std::string(63, 'a') + "\xF0\x9F\x98\x80\xF0\x9F\x98\x80",
            std::string(10000, 'z')};
}

template <typename T, size_t N>
const T& Pick(const T (&values)[N], long i) {
    return values[i % N];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[2]) == "hostile") {
        const std::vector<std::string> texts = HostileTexts();
        for (const std::string& text : texts)
            RegisterAuditEvent::RegEvent(argv[1], kEventSelfTestFailed, text, text);
        printf("%zu\n", texts.size());
        return 0;
    }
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
    // As the engine does at its end: a record still waiting for the file is written now.
    if (!AuditWriter::For(db).Finish()) return 1;
    printf("%ld\n", written);
    return 0;
}
