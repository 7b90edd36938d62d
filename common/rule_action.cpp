/*
 * Exact comparisons with the three rule_action constants: "accept" is no stored word.
 */
#include "rule_action.h"

namespace rule_action {

bool IsStoredWord(std::string_view word) {
    return word == kAccept || word == kLog || word == kDrop;
}

bool IsCode(long long code) {
    return code == kAcceptCode || code == kLogCode || code == kDropCode;
}

}  // namespace rule_action
