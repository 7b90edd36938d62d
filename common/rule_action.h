#pragma once

#include <string_view>

// What a rule does with a packet, in the two forms that cross program lines: the word that
// rules.action stores (the console sends it, the server checks and stores it, the engine compiles
// it), and the code of a logged packet (the engine writes it into each rule's kernel log prefix and
// into the traffic journal's action column, and the server reads it back).
namespace rule_action {

inline constexpr const char* kAccept = "ACCEPT";
inline constexpr const char* kLog = "LOG";  // logged, then dropped
inline constexpr const char* kDrop = "DROP";

inline constexpr int kAcceptCode = 1;
inline constexpr int kLogCode = 2;
inline constexpr int kDropCode = 4;

// Whether a stored text is one of the three words, exactly as written.
bool IsStoredWord(std::string_view word);

// Whether a number is the code of one of the three actions.
bool IsCode(long long code);

}  // namespace rule_action
