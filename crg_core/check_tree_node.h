#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "zeltrak_status.h"

namespace zorv::crg {

class Calculator;
struct CheckSum;

// The client's view of each checked object: its path, the node's option (or null), the node's
// status and both checksums as readable texts with their lengths. What it returns replaces the
// node's status.
using CheckOwnerCallback = ZeltrakStatus (*)(const char* path, const char* option, ZeltrakStatus status,
                                             const char* expected, size_t expectedLength, const char* actual,
                                             size_t actualLength);

// One node of a check tree: built from paths (its constructor records a status instead of
// failing), checked with a calculator, reporting itself once through the callback.
class CheckTreeNode {
public:
    CheckTreeNode() = default;
    virtual ~CheckTreeNode() = default;
    CheckTreeNode(const CheckTreeNode&) = delete;
    CheckTreeNode& operator=(const CheckTreeNode&) = delete;

    ZeltrakStatus Check(Calculator& calculator, CheckOwnerCallback callback) const;

protected:
    virtual ZeltrakStatus CheckImpl(Calculator& calculator, CheckOwnerCallback callback) const = 0;
};

using CheckTreeNodeVec = std::vector<std::unique_ptr<CheckTreeNode>>;

// Without a callback: status. With one: its answer, given the readable checksums (an empty
// checksum, or one that cannot be printed, as far as it got, is an empty text).
ZeltrakStatus CallClientCallbackWithCheckSumVal(CheckOwnerCallback callback, const std::string& path,
                                                const char* option, ZeltrakStatus status,
                                                const CheckSum& expected, const CheckSum& actual);

// Checks sub-nodes in order and returns the first non-zero result.
ZeltrakStatus CheckSubTree(const CheckTreeNodeVec& nodes, Calculator& calculator,
                           CheckOwnerCallback callback);

}  // namespace zorv::crg
