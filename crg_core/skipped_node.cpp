/*
 * Reports an object the rules exclude as skipped, with empty checksums, through the owner's
 * callback; with no callback it reports nothing.
 */
#include "skipped_node.h"

#include "check_sum.h"

namespace zorv::crg {

ZeltrakStatus SkippedNode::CheckImpl(Calculator&, CheckOwnerCallback callback) const {
    if (!callback) return kZeltrakOk;
    return CallClientCallbackWithCheckSumVal(callback, name_, nullptr, kZeltrakCheckSkipped, CheckSum{},
                                             CheckSum{});
}

}  // namespace zorv::crg
