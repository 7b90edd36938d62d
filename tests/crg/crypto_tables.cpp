#include <gtest/gtest.h>

#include "crg_check.h"

namespace {

// Every checksum needs the cipher tables, published once before any test runs.
class CryptoTables : public ::testing::Environment {
public:
    void SetUp() override { zorv::crg::Initialize(); }
};

::testing::Environment* const kCryptoTables = ::testing::AddGlobalTestEnvironment(new CryptoTables);

}  // namespace
