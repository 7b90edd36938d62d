/*
 * A PRG rule file node. Build first checks the rule file's bytes against its entry in the adjacent
 * ".CRG" file. It then turns each blank-separated token into a child node through
 * PrgFileVerifyRule. CheckImpl reports the rule file and then checks the children.
 */
#include "prg_file.h"

#include <memory>

#include "alloc_guard.h"
#include "calculator.h"
#include "check_crg.h"
#include "crg_file.h"
#include "crg_text.h"
#include "path_utils.h"
#include "prg_file_verify_rule.h"

namespace zorv::crg {

PrgFile::PrgFile(const std::string& prgPath, Calculator& calculator) : prgPath_(prgPath) {
    status_ = GuardAlloc([&] { return Build(calculator); });
}

ZeltrakStatus PrgFile::Build(Calculator& calculator) {
    std::string crgPath, entryName;
    if (const ZeltrakStatus status = ExternalCrgInfo(prgPath_, crgPath, entryName)) return status;
    {
        // The block ends right after the lookup, so the checksum file is released once the
        // expected value has been copied.
        const CrgFile crgFile(crgPath.c_str(), "");
        if (const ZeltrakStatus status = crgFile.GetCheckSum(entryName.c_str(), expected_)) return status;
    }
    if (const ZeltrakStatus status = ExtractFolderFromPath(prgPath_, productPath_)) return status;
    std::string text;
    if (const ZeltrakStatus status = ReadTextFile(prgPath_, nullptr, text)) return status;
    // The whole text is hashed, unlike a self-checked list, since its checksum lives in a separate
    // file.
    if (const ZeltrakStatus status = CheckMemCrg(reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                                                 expected_, calculator, actual_)) {
        return status;
    }
    return Parse(text, calculator);
}

ZeltrakStatus PrgFile::Parse(const std::string& text, Calculator& calculator) {
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && IsCrgBlank(text[i])) ++i;
        const size_t start = i;
        while (i < text.size() && !IsCrgBlank(text[i])) ++i;
        // This is reached only when trailing blanks run to the end of the text. For example,
        // "a|4|| b|16||\n" yields the two tokens "a|4||" and "b|16||".
        if (i == start) break;
        const PrgFileVerifyRule rule(std::string_view(text).substr(start, i - start));
        std::unique_ptr<CheckTreeNode> node;
        if (const ZeltrakStatus status = rule.CreateNode(calculator, node)) return status;
        subTree_.push_back(std::move(node));
    }
    return kZeltrakOk;
}

ZeltrakStatus PrgFile::CheckImpl(Calculator&, CheckOwnerCallback callback) const {
    const ZeltrakStatus report =
        CallClientCallbackWithCheckSumVal(callback, prgPath_, nullptr, status_, expected_, actual_);
    // When the rule file checked out, the callback's result is not returned and the rules are
    // checked.
    if (status_ != kZeltrakOk) return report;
    for (const auto& node : subTree_) {
        // Each rule gets its own calculator, and the first failing rule stops the loop.
        Calculator own;
        if (const ZeltrakStatus status = node->Check(own, callback)) return status;
    }
    return kZeltrakOk;
}

}  // namespace zorv::crg
