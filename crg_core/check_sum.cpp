/*
 * Compares checksums and converts them to and from the readable text "NAME:HEX" or a bare legacy
 * hex value. Parsing looks up the algorithm by the name before the colon to learn how many bytes
 * to expect, and printing mirrors this. Legacy values are stored in the reverse of their text
 * order. The allocating paths run inside GuardAlloc.
 */
#include "check_sum.h"

#include <algorithm>

#include "alloc_guard.h"
#include "crg_text.h"
#include "mr_base16.h"
#include "text_out.h"

namespace zorv::crg {

namespace {

void AppendHex(const uint8_t* bytes, size_t size, std::string& text) {
    const size_t start = text.size();
    // The text grows by two digits per byte, and the encoder writes them in place after the
    // existing text.
    text.resize(start + 2 * size);
    MrBase16Encode(bytes, size, text.data() + start);
}

}  // namespace

bool operator==(const CheckSum& a, const CheckSum& b) {
    // For example, an auto-detect expected value matches a GOSTv2 actual with the same bytes, but
    // GOSTv2 never matches GOSTv1.
    const bool algorithmsAgree =
        a.alg_ == b.alg_ || a.alg_ == kCrgSystemAutoDetect || b.alg_ == kCrgSystemAutoDetect;
    return !a.crg_.empty() && algorithmsAgree && a.crg_ == b.crg_;
}

bool operator!=(const CheckSum& a, const CheckSum& b) {
    return !(a == b);
}

ZeltrakStatus ParseReadableCrg(std::string_view text, CheckSum& checksum) {
    return GuardAlloc([&] {
        CrgSystemTypes alg = kCrgSystemAutoDetect;
        // Without a colon the text is treated as legacy: auto-detect with kOldCrgSize bytes, which
        // is 8 hex digits.
        size_t significant = kOldCrgSize;
        const size_t colon = text.find(':');
        if (colon != std::string_view::npos) {
            const CrgAlg* row = nullptr;
            // An unknown name fails here, before checksum is touched.
            if (const ZeltrakStatus status = GetAlgByName(text.substr(0, colon), &row)) return status;
            alg = row->algId;
            significant = row->significantSize_;
            text.remove_prefix(colon + 1);
        }
        std::string digits;
        std::copy_if(text.begin(), text.end(), std::back_inserter(digits),
                     [](char c) { return !IsCrgBlank(c); });
        // For example, FIPS needs exactly 16 digits once blanks are removed; 15 or 17 digits are a
        // wrong format.
        if (digits.size() != 2 * significant) return kZeltrakWrongFormat;
        std::vector<uint8_t> bytes(significant);
        switch (MrBase16Decode(digits.data(), digits.size(), bytes.data())) {
            case kMrStatusOk:
                break;
            case kMrStatusBadInputError:
                return kZeltrakWrongFormat;
            default:
                return kZeltrakMrCallError;
        }
        // A legacy text names the bytes in reverse order.
        if (alg == kCrgSystemAutoDetect) std::reverse(bytes.begin(), bytes.end());
        // The checksum is assigned only after every step has succeeded, so any failure leaves it
        // unchanged.
        checksum.crg_ = std::move(bytes);
        checksum.alg_ = alg;
        return kZeltrakOk;
    });
}

ZeltrakStatus PrintReadableCrg(const CheckSum& checksum, std::string& text) {
    if (checksum.crg_.empty()) return kZeltrakInvalidParameter;
    if (checksum.alg_ != kCrgSystemAutoDetect) {
        const CrgAlg* row = nullptr;
        if (const ZeltrakStatus status = GetAlg(checksum.alg_, &row)) return status;
        // A byte count that does not match the algorithm is refused rather than printed short or
        // long.
        if (checksum.crg_.size() != row->significantSize_) return kZeltrakInvalidParameter;
        return PrintReadableCrg(*row, checksum.crg_.data(), text);
    }
    // Legacy values print without a name, so ParseReadableCrg reads them back as legacy.
    if (checksum.crg_.size() != kOldCrgSize) return kZeltrakInvalidParameter;
    return GuardAlloc([&] {
        // Written in the order in which ParseReadableCrg reads it back.
        const std::vector<uint8_t> reversed(checksum.crg_.rbegin(), checksum.crg_.rend());
        AppendHex(reversed.data(), reversed.size(), text);
        return kZeltrakOk;
    });
}

ZeltrakStatus PrintReadableCrg(const CrgAlg& alg, const uint8_t* bytes, std::string& text) {
    if (!bytes) return kZeltrakInvalidParameter;
    return GuardAlloc([&] {
        // The form is appended, so the caller's text keeps whatever it held before.
        text += alg.readableName;
        text += ':';
        AppendHex(bytes, alg.significantSize_, text);
        return kZeltrakOk;
    });
}

ZeltrakStatus MakeReadableCrg(const CrgAlg* alg, const uint8_t* bytes, char* buffer, size_t* size) {
    if (!size || !alg || !bytes) return kZeltrakInvalidParameter;
    return GuardAlloc([&] {
        std::string text;
        if (const ZeltrakStatus status = PrintReadableCrg(*alg, bytes, text)) return status;
        // The text is built in a local string first and then handed to the buffer protocol of
        // ZeltrakCopyTextOut.
        return ZeltrakCopyTextOut(text, buffer, size);
    });
}

}  // namespace zorv::crg
