#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "check_tree_node.h"

namespace zorv::crg {

// One rule of a PRG rule file: "name|type|osVersion|osCapacity[|relativePath[|processOption]]".
class PrgFileVerifyRule {
public:
    explicit PrgFileVerifyRule(std::string_view token);

    ZeltrakStatus Status() const { return status_; }
    // The node that checks the rule's item (or a skipped node when the rule does not apply here).
    ZeltrakStatus CreateNode(Calculator& calculator, std::unique_ptr<CheckTreeNode>& node) const;
    // The item's path: the relative path (path masks expanded) itself, or the rule's name completed
    // against it when it names a folder (ends in '/' or '\').
    ZeltrakStatus BuildVerifiablePath(std::string& path) const;

private:
    std::string verifyName_;
    long verifyType_ = 0;
    std::string osVersionFilter_;
    std::string osCapacityFilter_;
    std::string osRelativePath_;
    std::string osProcessOption_;
    ZeltrakStatus status_ = kZeltrakWrongFormat;
};

}  // namespace zorv::crg
