/*
 * Parses one PRG rule token of '|'-separated fields and turns it into a check node. The fields are
 * name, numeric type, OS version filter and OS capacity filter, then an optional relative path and
 * process option. CreateNode applies the OS filter, builds the path with BuildVerifiablePath and
 * picks the node class by type.
 */
#include "prg_file_verify_rule.h"

#include <cstdlib>
#include <vector>

#include "alloc_guard.h"
#include "file_with_ext_crg.h"
#include "file_with_ext_crg_list.h"
#include "path_utils.h"
#include "skipped_node.h"
#include "trailing_entry_node.h"
#include "zeltrak_file.h"
#include "zeltrak_path.h"

namespace zorv::crg {

namespace {

// Rule type codes as read from the second field.
enum RuleType : long {
    kRuleRe = 1,
    kRuleList = 2,
    kRuleRequiredFile = 4,
    kRuleExecutable = 8,
    kRuleOptionalFile = 16,
};

// Uses the same two-call, size-then-fill pattern as the path helpers and trims the NUL counted in
// the size.
ZeltrakStatus ExpandMask(const std::string& mask, std::string& path) {
    size_t size = 0;
    if (const ZeltrakStatus status = ZeltrakExpandOsPathSubstitution(mask.c_str(), nullptr, &size))
        return status;
    std::string text(size, '\0');
    if (const ZeltrakStatus status = ZeltrakExpandOsPathSubstitution(mask.c_str(), text.data(), &size)) {
        return status;
    }
    text.resize(size - 1);
    path = std::move(text);
    return kZeltrakOk;
}

}  // namespace

PrgFileVerifyRule::PrgFileVerifyRule(std::string_view token) {
    std::vector<std::string_view> fields;
    for (;;) {
        const size_t bar = token.find('|');
        fields.push_back(token.substr(0, bar));
        if (bar == std::string_view::npos) break;
        token.remove_prefix(bar + 1);
    }
    // With fewer than four fields status_ keeps its initial value, and both later methods return
    // that value without doing anything.
    if (fields.size() < 4) return;
    verifyName_ = fields[0];
    // A non-numeric type reads as 0, which CreateNode's switch refuses as kZeltrakWrongFormat.
    // Fields past the sixth are ignored.
    verifyType_ = std::strtol(std::string(fields[1]).c_str(), nullptr, 10);
    osVersionFilter_ = fields[2];
    osCapacityFilter_ = fields[3];
    if (fields.size() > 4) osRelativePath_ = fields[4];
    if (fields.size() > 5) osProcessOption_ = fields[5];
    status_ = kZeltrakOk;
}

ZeltrakStatus PrgFileVerifyRule::BuildVerifiablePath(std::string& path) const {
    if (status_ != kZeltrakOk) return status_;
    return GuardAlloc([&] {
        std::string location = osRelativePath_;
        // Only a location holding '*' is expanded by the OS substitution layer.
        if (location.find('*') != std::string::npos) {
            if (const ZeltrakStatus status = ExpandMask(osRelativePath_, location)) return status;
        }
        // An empty location, or one ending in '/' or '\', names a folder. For "bin/" and the name
        // "x.dll", the path is completed from "bin/" and "x.dll".
        const bool namesFolder = location.empty() || location.back() == '/' || location.back() == '\\';
        if (!namesFolder) {
            path = std::move(location);
            return kZeltrakOk;
        }
        return CompletePath(location, verifyName_, path);
    });
}

ZeltrakStatus PrgFileVerifyRule::CreateNode(Calculator& calculator,
                                            std::unique_ptr<CheckTreeNode>& node) const {
    if (status_ != kZeltrakOk) return status_;
    return GuardAlloc([&] {
        const ZeltrakStatus filter = ZeltrakOSFilter(osVersionFilter_.c_str(), osCapacityFilter_.c_str());
        // A rule for another OS becomes a node that only reports the skip, and it counts as
        // success.
        if (filter == kZeltrakCheckSkipped) {
            node = std::make_unique<SkippedNode>(verifyName_);
            return kZeltrakOk;
        }
        if (filter != kZeltrakOk) return filter;
        std::string path;
        // The path is built only for rules that apply on this OS.
        if (const ZeltrakStatus status = BuildVerifiablePath(path)) return status;
        switch (verifyType_) {
            case kRuleRe:
                node = std::make_unique<RE>(path);
                return kZeltrakOk;
            case kRuleList:
                node = std::make_unique<FileWithExtCrgList>(path, calculator);
                return kZeltrakOk;
            case kRuleRequiredFile:
                node = std::make_unique<FileWithExtCrg>(path, FileWithExtCrg::Required, osProcessOption_);
                return kZeltrakOk;
            case kRuleOptionalFile:
                node = std::make_unique<FileWithExtCrg>(path, FileWithExtCrg::Optional, osProcessOption_);
                return kZeltrakOk;
            case kRuleExecutable:
                // This fails the parsing of the whole rule file, since PrgFile::Parse stops at the
                // first failing rule.
                return kZeltrakNotImplemented;
            default:
                return kZeltrakWrongFormat;
        }
    });
}

}  // namespace zorv::crg
