/*
 * Checks a text file whose last entry, under a fixed name for each kind, holds the checksum of the
 * bytes before that entry. CheckImpl reads the whole file in one call into CheckText. CheckText
 * finds that entry, parses its expected checksum and computes the actual one over the preceding
 * bytes. CheckImpl then hands the status and both checksums to the callback. RE and REG differ
 * only in the entry name they pass.
 */
#include "trailing_entry_node.h"

#include "alloc_guard.h"
#include "check_crg.h"
#include "crg_entry.h"
#include "path_utils.h"
#include "zeltrak_file.h"

namespace zorv::crg {

namespace {

constexpr char kReEntryName[] = "KESTROVA.RE";
constexpr char kRegEntryName[] = "KESTROVA.REG";

// Carries the inputs and the results through the processor's void* context, because the file
// reader takes only a plain function.
struct TextCheck {
    const char* entryName;
    Calculator* calculator;
    CheckSum expected;
    CheckSum actual;
};

ZeltrakStatus CheckText(void* context, const uint8_t* data, size_t length) {
    auto* check = static_cast<TextCheck*>(context);
    const char* text = reinterpret_cast<const char*>(data);
    size_t entry = 0;
    // On success, entry is the offset where the last entry starts: the checksum covers bytes [0,
    // entry) and the entry's text runs from there to the end.
    if (const ZeltrakStatus status = AdjustLastCrgEntryInMemTxt(text, length, check->entryName, entry)) {
        return status;
    }
    CrgEntry parsed;
    if (const ZeltrakStatus status = ParseCrgEntry(std::string_view(text + entry, length - entry), parsed)) {
        return status;
    }
    // The expected value is stored before the computation, so the callback reports it even when
    // CheckMemCrg fails.
    check->expected = parsed.second;
    return CheckMemCrg(data, entry, check->expected, *check->calculator, check->actual);
}

}  // namespace

TrailingEntryNode::TrailingEntryNode(const std::string& path, const char* entryName)
    : path_(path), entryName_(entryName) {
    // A constructor cannot return a status, so a bad path is kept here and reported when the check
    // runs, without the file being read.
    status_ = ExtractNodeNameFromPath(path_, name_);
}

TrailingEntryNode::TrailingEntryNode(const std::string& path, const std::string& name, const char* entryName)
    : path_(path), name_(name), entryName_(entryName) {}

ZeltrakStatus TrailingEntryNode::CheckImpl(Calculator& calculator, CheckOwnerCallback callback) const {
    // Both checksums start empty, so a file that cannot be opened or read is reported with empty
    // values.
    TextCheck check{entryName_, &calculator, {}, {}};
    ZeltrakStatus status = status_;
    if (status == kZeltrakOk)
        status = ZeltrakProcessFileWholeAtOnce(path_.c_str(), nullptr, &check, CheckText);
    // The item is reported under its full path, not under name_.
    return CallClientCallbackWithCheckSumVal(callback, path_, nullptr, status, check.expected, check.actual);
}

RE::RE(const std::string& path) : TrailingEntryNode(path, kReEntryName) {}
RE::RE(const std::string& path, const std::string& name) : TrailingEntryNode(path, name, kReEntryName) {}
REG::REG(const std::string& path) : TrailingEntryNode(path, kRegEntryName) {}
REG::REG(const std::string& path, const std::string& name) : TrailingEntryNode(path, name, kRegEntryName) {}

}  // namespace zorv::crg
