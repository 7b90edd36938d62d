/*
 * A check node for one file and the expected checksum it is compared with. The constructors record
 * where that checksum came from and keep the lookup outcome in inCrgStatus_. CheckImpl hashes the
 * file only when that lookup succeeded. AddEntryInCrg can fill in a missing entry and write the
 * checksum file back.
 */
#include "file_with_ext_crg.h"

#include "alloc_guard.h"
#include "calculator.h"
#include "check_crg.h"
#include "crg_file.h"
#include "path_utils.h"

namespace zorv::crg {

FileWithExtCrg::FileWithExtCrg(const std::string& path, FileType type, const std::string& option)
    : path_(path), option_(option), ft_(type) {
    inCrgStatus_ = GuardAlloc([&] {
        std::string crgPath;
        if (const ZeltrakStatus status = ExternalCrgInfo(path_, crgPath, inCrgName_)) return status;
        crgFile_ = std::make_unique<CrgFile>(crgPath.c_str(), option_.c_str());
        return crgFile_->GetCheckSum(inCrgName_.c_str(), expected_);
    });
}

FileWithExtCrg::FileWithExtCrg(const std::string& path, const std::string& entryName,
                               std::unique_ptr<CrgFile> crgFile, FileType type)
    : path_(path), crgFile_(std::move(crgFile)), inCrgName_(entryName), ft_(type) {
    // A null checksum file counts as a missing entry.
    inCrgStatus_ = crgFile_ ? crgFile_->GetCheckSum(inCrgName_.c_str(), expected_) : kZeltrakCheckSumNotFound;
}

FileWithExtCrg::FileWithExtCrg(const std::string& path, const std::string& entryName,
                               const CheckSum& expected)
    : path_(path), inCrgName_(entryName), ft_(Required), expected_(expected) {}

FileWithExtCrg::~FileWithExtCrg() = default;

ZeltrakStatus FileWithExtCrg::GetCrgPath(std::string& path) const {
    return GuardAlloc([&] {
        path = crgFile_ ? crgFile_->GetPath() : std::string();
        return path.empty() ? kZeltrakInvalidParameter : kZeltrakOk;
    });
}

ZeltrakStatus FileWithExtCrg::AddEntryInCrg(Calculator& calculator) {
    if (!crgFile_) return kZeltrakInvalidParameter;
    if (inCrgStatus_ == kZeltrakOk) {
        if (expected_.alg_ != calculator.Alg()) return kZeltrakAlgorithmConflict;
        return Check(calculator, nullptr);
    }
    // Only a missing entry may be added; any other lookup failure is returned unchanged.
    if (inCrgStatus_ != kZeltrakCheckSumNotFound) return inCrgStatus_;
    return GuardAlloc([&] {
        CheckSum checksum;
        if (const ZeltrakStatus status = ComputeFileCrg(path_.c_str(), calculator, checksum)) return status;
        if (const ZeltrakStatus status = crgFile_->AddEntry(inCrgName_.c_str(), checksum)) return status;
        if (const ZeltrakStatus status = crgFile_->Serialize()) {
            // Removes the appended entry so that the in-memory list matches the file, which was
            // not rewritten.
            crgFile_->DropLastEntry();
            return status;
        }
        expected_ = checksum;
        inCrgStatus_ = kZeltrakOk;
        return kZeltrakOk;
    });
}

ZeltrakStatus FileWithExtCrg::CheckImpl(Calculator& calculator, CheckOwnerCallback callback) const {
    CheckSum actual;
    ZeltrakStatus status = inCrgStatus_;
    // A failed lookup goes to the callback as the status, and the file is not read.
    if (status == kZeltrakOk) status = CheckFileCrg(path_.c_str(), expected_, calculator, actual);
    return CallClientCallbackWithCheckSumVal(callback, path_, option_.c_str(), status, expected_, actual);
}

}  // namespace zorv::crg
