#pragma once

#include <string>

#include "check_sum.h"
#include "check_tree_node.h"

namespace zorv::crg {

// A PRG rule file, checked against its own ".CRG" file, and one node per rule it holds.
class PrgFile : public CheckTreeNode {
public:
    PrgFile(const std::string& prgPath, Calculator& calculator);

protected:
    // The rule file first; its rules, each with a fresh calculator, only when it checked out.
    ZeltrakStatus CheckImpl(Calculator& calculator, CheckOwnerCallback callback) const override;

private:
    ZeltrakStatus Build(Calculator& calculator);
    ZeltrakStatus Parse(const std::string& text, Calculator& calculator);

    std::string prgPath_;
    std::string productPath_;
    ZeltrakStatus status_ = kZeltrakOk;
    CheckSum expected_;
    CheckSum actual_;
    CheckTreeNodeVec subTree_;
};

}  // namespace zorv::crg
