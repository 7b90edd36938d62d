#pragma once

#include <string>

#include "check_sum.h"
#include "check_tree_node.h"

namespace zorv::crg {

// A self-checked checksum list and the files it names in its own folder.
class FileWithExtCrgList : public CheckTreeNode {
public:
    FileWithExtCrgList(const std::string& crgPath, Calculator& calculator);

protected:
    // The list first; its files only when the list itself checked out.
    ZeltrakStatus CheckImpl(Calculator& calculator, CheckOwnerCallback callback) const override;

private:
    ZeltrakStatus Build(Calculator& calculator);

    std::string crgPath_;
    ZeltrakStatus status_ = kZeltrakOk;
    CheckSum expected_;
    CheckSum actual_;
    CheckTreeNodeVec subTree_;
};

}  // namespace zorv::crg
