/*
 * Builds one FileWithExtCrg per entry of a self-checked list, resolving each name in the list's
 * folder, and checks the list before its files.
 */
#include "file_with_ext_crg_list.h"

#include "alloc_guard.h"
#include "crg_file.h"
#include "file_with_ext_crg.h"
#include "path_utils.h"

namespace zorv::crg {

FileWithExtCrgList::FileWithExtCrgList(const std::string& crgPath, Calculator& calculator)
    : crgPath_(crgPath) {
    status_ = GuardAlloc([&] { return Build(calculator); });
}

ZeltrakStatus FileWithExtCrgList::Build(Calculator& calculator) {
    std::string folder;
    if (const ZeltrakStatus status = ExtractFolderFromPath(crgPath_, folder)) return status;
    const CrgFile list(crgPath_.c_str(), &calculator, "");
    // These are copied before the status test so that the callback can report both checksums even
    // when the list failed its self-check.
    expected_ = list.Expected();
    actual_ = list.Actual();
    if (const ZeltrakStatus status = list.Status()) return status;
    for (const CrgEntry& entry : list.AllCheckSum()) {
        std::string path;
        if (const ZeltrakStatus status = CompletePath(folder, entry.first, path)) return status;
        // Each child carries its checksum directly, so it does not read a checksum file again.
        subTree_.push_back(std::make_unique<FileWithExtCrg>(path, entry.first, entry.second));
    }
    return kZeltrakOk;
}

ZeltrakStatus FileWithExtCrgList::CheckImpl(Calculator& calculator, CheckOwnerCallback callback) const {
    const ZeltrakStatus report =
        CallClientCallbackWithCheckSumVal(callback, crgPath_, nullptr, status_, expected_, actual_);
    // Stops here when the list failed or when the callback returned a failure.
    if (report != kZeltrakOk || status_ != kZeltrakOk) return report;
    return CheckSubTree(subTree_, calculator, callback);
}

}  // namespace zorv::crg
