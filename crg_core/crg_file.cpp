/*
 * Loads a checksum file in plain or self-checked mode, keeps its entries in values_, looks them up
 * and writes them back. Both constructors run Load and keep its result in status_, which Serialize
 * consults before it overwrites the file.
 */
#include "crg_file.h"

#include "alloc_guard.h"
#include "calculator.h"
#include "check_crg.h"
#include "crg_text.h"
#include "path_utils.h"
#include "zeltrak_file.h"

namespace zorv::crg {

CrgFile::CrgFile(const char* path, const char* option)
    : path_(path ? path : ""), option_(option ? option : "") {
    status_ = GuardAlloc([&] { return Load(nullptr, false); });
}

CrgFile::CrgFile(const char* path, Calculator* calculator, const char* option)
    : path_(path ? path : ""), option_(option ? option : "") {
    status_ = GuardAlloc([&] { return Load(calculator, true); });
}

ZeltrakStatus CrgFile::Load(Calculator* calculator, bool selfChecked) {
    // This is recorded before any read, so Serialize can still create a file that did not exist
    // even when loading failed.
    absent_ = ZeltrakPathAbsent(path_.c_str());
    std::string ownName;
    if (selfChecked) {
        // The name is taken before the read, so a path that is not an existing file fails here.
        if (const ZeltrakStatus status = ExtractNodeNameFromPath(path_, ownName)) return status;
    }
    std::string text;
    if (const ZeltrakStatus status = ReadTextFile(path_, option_.c_str(), text)) return status;
    if (!selfChecked) return ParseCrgText(text, values_);

    if (!calculator) return kZeltrakInvalidParameter;
    // The first occurrence of the file's own name marks the self entry. An empty file has none and
    // gives kZeltrakCheckSumNotFound.
    const size_t selfEntry = text.empty() ? std::string::npos : text.find(ownName);
    if (selfEntry == std::string::npos) return kZeltrakCheckSumNotFound;
    CrgEntry entry;
    if (const ZeltrakStatus status = ParseCrgEntry(std::string_view(text).substr(selfEntry), entry))
        return status;
    expected_ = entry.second;
    // Only the bytes before the self entry are hashed into actual_ and compared with the stored
    // value.
    if (const ZeltrakStatus status = CheckMemCrg(reinterpret_cast<const uint8_t*>(text.data()), selfEntry,
                                                 expected_, *calculator, actual_)) {
        return status;
    }
    // The self entry and anything after it are never read as entries.
    return ParseCrgText(std::string_view(text).substr(0, selfEntry), values_);
}

ZeltrakStatus CrgFile::GetCheckSum(const char* name, CheckSum& checksum) const {
    const std::string_view wanted = name ? name : "";
    for (const CrgEntry& entry : values_) {
        if (entry.first == wanted) {
            return GuardAlloc([&] {
                checksum = entry.second;
                return kZeltrakOk;
            });
        }
    }
    return kZeltrakCheckSumNotFound;
}

ZeltrakStatus CrgFile::AddEntry(const char* name, const CheckSum& checksum) {
    return GuardAlloc([&] {
        values_.emplace_back(name ? name : "", checksum);
        return kZeltrakOk;
    });
}

ZeltrakStatus CrgFile::Serialize() const {
    // A file that was missing at load time may be written even though its load failed; any other
    // failed load is refused.
    if (status_ != kZeltrakOk && !absent_) return status_;
    return GuardAlloc([&] {
        std::string text;
        if (const ZeltrakStatus status = SerializeCrgEntries(values_, text)) return status;
        return ZeltrakWriteFileWholeAtOnce(path_.c_str(), option_.c_str(), text.data(), text.size());
    });
}

}  // namespace zorv::crg
