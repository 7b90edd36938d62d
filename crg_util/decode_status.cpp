/*
 * Maps each status to a fixed English text for messages such as the "what: text" errors built in
 * list_writer.cpp. An unnamed value gives "Unknown (N)" with its number.
 */
#include "decode_status.h"

namespace zorv::crg {

std::string DecodeStatus(ZeltrakStatus status) {
    // Each case returns a new string, so callers may keep or change the text freely.
    switch (status) {
        case kZeltrakOk:
            return "OK";
        case kZeltrakMrCallError:
            return "MR call error";
        case kZeltrakOSCallError:
            return "OS call error";
        case kZeltrakNotImplemented:
            return "Not implemented";
        case kZeltrakNotSupported:
            return "Not supported";
        case kZeltrakFileNotFound:
            return "File not found";
        case kZeltrakPathTooLong:
            return "Path too long";
        case kZeltrakMoreData:
            return "More data";
        case kZeltrakFileBizyError:
            return "File busy error";
        case kZeltrakFileAccessError:
            return "File access error";
        case kZeltrakFileToBigError:
            return "File too big error";
        case kZeltrakFileReadError:
            return "File read error";
        case kZeltrakFileWriteError:
            return "File write error";
        case kZeltrakInvalidParameter:
            return "Invalid parameter";
        case kZeltrakPeImageInvalidPeStructure:
            return "PE image: invalid PE structure";
        case kZeltrakPeImageErrorInCallback:
            return "PE image: error in callback";
        case kZeltrakPeImageFileMappingError:
            return "PE image: file mapping error";
        case kZeltrakPeImageThereArePeImageCerts:
            return "PE image: there are PE image certs";
        case kZeltrakCheckSumNotFound:
            return "Checksum not found";
        case kZeltrakCorrupted:
            return "Corrupted";
        case kZeltrakWrongFormat:
            return "Wrong format";
        case kZeltrakCheckInterrapted:
            return "Check interrupted";
        case kZeltrakCheckSkipped:
            return "Check skipped";
        case kZeltrakTransportFolderNotSet:
            return "Transport folder not set";
        case kZeltrakAlgorithmConflict:
            return "Algorithm conflict";
        case kZeltrakCheckSumDuplicateAttempt:
            return "Checksum duplicate attempt";
        case kZeltrakProductPathNotSet:
            return "Product path not set";
        default:
            // The number is printed through an int cast, so a value from outside the enum, e.g.
            // 99, reads "Unknown (99)".
            return "Unknown (" + std::to_string(static_cast<int>(status)) + ")";
    }
}

}  // namespace zorv::crg
