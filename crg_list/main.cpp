// crglist: writes a checksum list for files and the list's own checksum file, in the formats the
// engine's integrity gate verifies.
//
//   crglist [--alg GOSTv2|GOSTv1|FIPS] LIST FILE...

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "crg_alg.h"
#include "crg_check.h"
#include "list_writer.h"

namespace {

int Usage() {
    fprintf(stderr, "usage: crglist [--alg GOSTv2|GOSTv1|FIPS] LIST FILE...\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    zorv::crg::Initialize();
    const zorv::crg::CrgAlg* alg = &zorv::crg::DefaultAlg();
    int next = 1;
    if (next < argc && std::strcmp(argv[next], "--alg") == 0) {
        if (next + 1 >= argc || zorv::crg::GetAlgByName(argv[next + 1], &alg) != kZeltrakOk) return Usage();
        next += 2;
    }
    if (argc - next < 2) return Usage();
    const std::string list = argv[next];
    const std::vector<std::string> files(argv + next + 1, argv + argc);
    std::string error;
    if (zorv::crg::WriteChecksumList(list, files, alg->algId, error) != kZeltrakOk) {
        fprintf(stderr, "crglist: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
