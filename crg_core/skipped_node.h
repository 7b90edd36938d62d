#pragma once

#include <string>

#include "check_tree_node.h"

namespace zorv::crg {

// An object that the rules say not to check on this system: reported as skipped.
class SkippedNode : public CheckTreeNode {
public:
    explicit SkippedNode(std::string name) : name_(std::move(name)) {}

protected:
    // kZeltrakCheckSkipped through the callback; 0 without one.
    ZeltrakStatus CheckImpl(Calculator& calculator, CheckOwnerCallback callback) const override;

private:
    std::string name_;
};

}  // namespace zorv::crg
