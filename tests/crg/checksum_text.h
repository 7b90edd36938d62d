#pragma once

#include <string>

#include "crg_system_types.h"

namespace zorv::crg {

// The readable checksum ("NAME:digits") of the bytes, as the list files store it.
std::string ChecksumText(const std::string& bytes, CrgSystemTypes alg);

}  // namespace zorv::crg
