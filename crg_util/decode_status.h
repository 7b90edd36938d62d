#pragma once

#include <string>

#include "zeltrak_status.h"

namespace zorv::crg {

// English text of a status for logs; a value without a text of its own gives "Unknown (N)".
std::string DecodeStatus(ZeltrakStatus status);

}  // namespace zorv::crg
