/*
 * Defines the status codes shared by the whole integrity library. Zero is success, so callers test
 * for failure with a plain "if (status)". The fixed 32-bit type keeps values the same across the
 * library's interface.
 */
#pragma once

#include <cstdint>

// Result of every operation of the integrity library.
enum ZeltrakStatus : int32_t {
    kZeltrakOk = 0,
    kZeltrakMrCallError = 1,
    kZeltrakOSCallError = 2,
    kZeltrakNotImplemented = 3,
    kZeltrakNotSupported = 4,
    kZeltrakFileNotFound = 5,
    kZeltrakPathTooLong = 6,
    // Returned by ZeltrakCopyTextOut when the caller's buffer is too small; the needed size is
    // stored.
    kZeltrakMoreData = 7,
    kZeltrakFileBizyError = 8,
    kZeltrakFileAccessError = 9,
    kZeltrakFileToBigError = 10,
    kZeltrakFileReadError = 11,
    kZeltrakFileWriteError = 12,
    kZeltrakInvalidParameter = 13,
    kZeltrakPeImageInvalidPeStructure = 14,
    kZeltrakPeImageErrorInCallback = 15,
    kZeltrakPeImageFileMappingError = 16,
    kZeltrakPeImageThereArePeImageCerts = 17,
    kZeltrakCheckSumNotFound = 18,
    kZeltrakCorrupted = 19,
    kZeltrakWrongFormat = 20,
    kZeltrakCheckInterrapted = 21,
    kZeltrakCheckSkipped = 22,
    kZeltrakTransportFolderNotSet = 23,
    kZeltrakAlgorithmConflict = 24,
    kZeltrakCheckSumDuplicateAttempt = 25,
    kZeltrakProductPathNotSet = 26,
    // Produced by GuardAlloc when an allocation throws bad_alloc or length_error.
    kZeltrakNotEnoughMemory = 27,
};
