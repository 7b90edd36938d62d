/*
 * Verifies installed product files against checksum lists before start-up. The pairs are checked
 * in order through the integrity library. The list is verified against its own checksum file
 * first, so each later file is checked against a list already found intact. A file missing both on
 * disk and from a list that loads cleanly is skipped with a warning.
 */
#include "integrity_check.h"

#include "crg_check.h"
#include "crg_file.h"
#include "engine_log.h"
#include "zeltrak_file.h"

namespace fw {

namespace {

const std::string kProductDir = "/opt/ve_zorid/";
const std::string kList = kProductDir + "List";

std::string BaseName(const std::string& path) {
    // rfind gives npos when there is no '/', and npos + 1 wraps to 0, so the whole string is kept;
    // "/opt/ve_zorid/deskpanel" gives "deskpanel".
    return path.substr(path.rfind('/') + 1);
}

// Not installed, and a list that loads cleanly has no entry for it: a deliverable that this
// installation does not ship. A listed file that is missing still fails its check.
bool NeitherInstalledNorListed(const IntegrityPair& pair) {
    if (!ZeltrakPathAbsent(pair.first.c_str())) return false;
    const zorv::crg::CrgFile list(pair.second.c_str(), "");
    zorv::crg::CheckSum unused;
    // Any other outcome of the list, including a list that fails to load, leads to the full check,
    // which then reports the failure.
    return list.Status() == kZeltrakOk &&
           list.GetCheckSum(BaseName(pair.first).c_str(), unused) == kZeltrakCheckSumNotFound;
}

}  // namespace

std::vector<IntegrityPair> get_files_for_integrity_with_check_file() {
    return {
        {kList, kList + ".CRG"},
        {kProductDir + "RequestBroker", kList},
        {kProductDir + "deskpanel", kList},
        {kProductDir + "pktwarden", kList},
        {kProductDir + "libsqlite3.so.0.8.6", kList},
    };
}

int IntegrityCheck() {
    return IntegrityCheck(get_files_for_integrity_with_check_file());
}

// An empty vector passes with kZeltrakOk.
int IntegrityCheck(const std::vector<IntegrityPair>& pairs) {
    for (const IntegrityPair& pair : pairs) {
        if (NeitherInstalledNorListed(pair)) {
            EngineLog::Warning("Integrity check skipped for %s: not installed and not listed in %s\n",
                               pair.first.c_str(), pair.second.c_str());
            continue;
        }
        const ZeltrakStatus status =
            zorv::crg::CheckFileWithExternalCrgInCustomFile(pair.first.c_str(), pair.second.c_str(), nullptr);
        if (status != kZeltrakOk) {
            EngineLog::Error("Integrity error: %s for %s\n", zorv::crg::DecodeStatus(status).c_str(),
                             pair.first.c_str());
            return status;
        }
    }
    return kZeltrakOk;
}

}  // namespace fw
