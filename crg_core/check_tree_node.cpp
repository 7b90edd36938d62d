/*
 * Drives the check of a tree of nodes. Check wraps each node's CheckImpl in GuardAlloc, and
 * CheckSubTree visits the children in order and stops at the first non-zero result.
 * CallClientCallbackWithCheckSumVal prints the checksums as text for the client's callback, whose
 * answer replaces the status.
 */
#include "check_tree_node.h"

#include "alloc_guard.h"
#include "calculator.h"
#include "check_sum.h"

namespace zorv::crg {

ZeltrakStatus CheckTreeNode::Check(Calculator& calculator, CheckOwnerCallback callback) const {
    return GuardAlloc([&] { return CheckImpl(calculator, callback); });
}

ZeltrakStatus CallClientCallbackWithCheckSumVal(CheckOwnerCallback callback, const std::string& path,
                                                const char* option, ZeltrakStatus status,
                                                const CheckSum& expected, const CheckSum& actual) {
    if (!callback) return status;
    std::string expectedText, actualText;
    // The print statuses are ignored: a failed print leaves whatever it had appended, and the
    // callback still runs.
    if (!expected.crg_.empty()) PrintReadableCrg(expected, expectedText);
    if (!actual.crg_.empty()) PrintReadableCrg(actual, actualText);
    return callback(path.c_str(), option, status, expectedText.c_str(), expectedText.size(),
                    actualText.c_str(), actualText.size());
}

ZeltrakStatus CheckSubTree(const CheckTreeNodeVec& nodes, Calculator& calculator,
                           CheckOwnerCallback callback) {
    for (const auto& node : nodes) {
        // A non-zero status, including one a callback substituted, stops the remaining siblings.
        if (const ZeltrakStatus status = node->Check(calculator, callback)) return status;
    }
    return kZeltrakOk;
}

}  // namespace zorv::crg
