/*
 * Status codes returned throughout the library, held in a fixed 32-bit integer; zero is success
 * and every other code is positive. kMrStatusMeshingNeeded means the counted bytes were absorbed
 * and the key must be meshed before more input.
 */
#pragma once

#include <cstdint>

// Result of every routine of the crypto library.
enum MrStatus : int32_t {
    kMrStatusOk = 0,
    kMrStatusAlgorithmError = 1,
    kMrStatusNotInitializedError = 2,
    kMrStatusLengthError = 3,
    kMrStatusNullPtrError = 4,
    kMrStatusBadComputation = 5,
    kMrStatusBadPrngError = 6,
    kMrStatusBadHashError = 7,
    kMrStatusBadHmacError = 8,
    kMrStatusInvalidSignature = 9,
    kMrStatusTestFailed = 10,
    kMrStatusBadInputError = 11,
    kMrStatusMeshingNeeded = 12,
    kMrStatusZeroUkmError = 13,
    kMrStatusBadUkmLengthError = 14,
    kMrStatusDrbgReseedNeeded = 15,
    kMrStatusModuleFailureError = 16,
    kMrStatusPrngStatTestFailed = 18,
    kMrStatusPrngFatalError = 19,
    kMrStatusBadAllocationError = 20,
};
