#pragma once

#include <cstdint>

// Expanded S-box tables of the published GOST 28147-89 parameter sets and of the system's own
// set; null until MrInitSymmetricCryptography has run.
extern const uint32_t* kMrParamExpandedSboxId_Gost28147_89_TestParamSet;
extern const uint32_t* kMrParamExpandedSboxId_Gost28147_89_CryptoPro_A_ParamSet;
extern const uint32_t* kMrParamExpandedSboxId_Gost28147_89_CryptoPro_B_ParamSet;
extern const uint32_t* kMrParamExpandedSboxId_Gost28147_89_CryptoPro_C_ParamSet;
extern const uint32_t* kMrParamExpandedSboxId_Gost28147_89_CryptoPro_D_ParamSet;
extern const uint32_t* kMrParamExpandedSboxId_Gost3411_94_TestParamSet;
extern const uint32_t* kMrParamExpandedSboxId_Gost3411_94_CryptoProParamSet;
extern const uint32_t* kMrParamExpandedSboxId_Tc26_Gost_28147_ParamSetISO;
extern const uint32_t* kMrParamExpandedSboxId_Gost28147_89_Zorv_Qalt_ParamSet;

// Publishes the precomputed tables through the pointers above; computes nothing, idempotent. Must
// complete before any other thread uses the crypto or integrity library.
void MrInitSymmetricCryptography();
