#include "json_scanner.h"

#include <algorithm>
#include <optional>

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// Offsets and sizes of keys are kept in 31 bits.
constexpr size_t kLongestText = 0x7fffffff;

bool IsHighSurrogate(uint32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(uint32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

bool IsSurrogate(uint32_t unit) {
    return unit >= 0xD800 && unit <= 0xDFFF;
}

std::optional<uint32_t> HexDigit(char c) {
    if (c >= '0' && c <= '9') return uint32_t(c - '0');
    if (c >= 'a' && c <= 'f') return uint32_t(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return uint32_t(c - 'A' + 10);
    return std::nullopt;
}

// The four hexadecimal digits at the start of `text`.
std::optional<uint32_t> Hex4(std::string_view text) {
    if (text.size() < 4) return std::nullopt;
    uint32_t unit = 0;
    for (size_t i = 0; i < 4; ++i) {
        const std::optional<uint32_t> digit = HexDigit(text[i]);
        if (!digit) return std::nullopt;
        unit = unit << 4 | *digit;
    }
    return unit;
}

// The length of the UTF-8 sequence of one character at the start of `text`, a lead byte at or above 0x80
// first: two to four bytes in the shortest form, no surrogate, nothing past U+10FFFF; else 0. Qt's reader
// refuses the text for anything else too.
size_t Utf8Length(std::string_view text) {
    const auto byte = [text](size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u; };
    const unsigned lead = byte(0);
    size_t length = 0;
    uint32_t codePoint = 0;
    uint32_t shortest = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, codePoint = lead & 0x1F, shortest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, codePoint = lead & 0x0F, shortest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, codePoint = lead & 0x07, shortest = 0x10000;
    } else {
        return 0;
    }
    for (size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        codePoint = codePoint << 6 | (byte(i) & 0x3F);
    }
    if (codePoint < shortest || codePoint > 0x10FFFF || IsSurrogate(codePoint)) return 0;
    return length;
}

// FNV-1a: cheap, and only an order for the sort; keys with equal hashes are still compared byte by byte.
uint32_t Hash(std::string_view bytes) {
    uint32_t hash = 0x811c9dc5u;
    for (const char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 0x01000193u;
    return hash;
}

void AppendUtf8(std::string& out, uint32_t codePoint) {
    if (codePoint < 0x80) {
        out += char(codePoint);
    } else if (codePoint < 0x800) {
        out += char(0xC0 | codePoint >> 6);
        out += char(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += char(0xE0 | codePoint >> 12);
        out += char(0x80 | (codePoint >> 6 & 0x3F));
        out += char(0x80 | (codePoint & 0x3F));
    } else {
        out += char(0xF0 | codePoint >> 18);
        out += char(0x80 | (codePoint >> 12 & 0x3F));
        out += char(0x80 | (codePoint >> 6 & 0x3F));
        out += char(0x80 | (codePoint & 0x3F));
    }
}

}  // namespace

JsonScanner::JsonScanner(std::string_view text, int deepestNesting)
    : text_(text), deepestNesting_(size_t(std::max(deepestNesting, 0))) {}

bool JsonScanner::Scan() {
    if (text_.size() > kLongestText) return false;
    if (text_.substr(0, kByteOrderMark.size()) == kByteOrderMark) pos_ = kByteOrderMark.size();
    step_t step = step_t::kValue;
    while (step == step_t::kValue || step == step_t::kAfterValue) {
        step = step == step_t::kValue ? Value() : AfterValue();
    }
    return step == step_t::kEnd;
}

JsonScanner::step_t JsonScanner::Value() {
    SkipBlanks();
    if (Next('{')) {
        if (!Open(true)) return step_t::kFailed;
        SkipBlanks();
        if (Next('}')) return CloseObject() ? step_t::kAfterValue : step_t::kFailed;
        return Member() ? step_t::kValue : step_t::kFailed;
    }
    if (Next('[')) {
        if (!Open(false)) return step_t::kFailed;
        SkipBlanks();
        if (!Next(']')) return step_t::kValue;
        open_.pop_back();
        return step_t::kAfterValue;
    }
    return Scalar() ? step_t::kAfterValue : step_t::kFailed;
}

JsonScanner::step_t JsonScanner::AfterValue() {
    SkipBlanks();
    if (open_.empty()) return pos_ == text_.size() ? step_t::kEnd : step_t::kFailed;
    const bool object = open_.back().object;
    if (Next(',')) return !object || Member() ? step_t::kValue : step_t::kFailed;
    if (object && Next('}')) return CloseObject() ? step_t::kAfterValue : step_t::kFailed;
    if (!object && Next(']')) {
        open_.pop_back();
        return step_t::kAfterValue;
    }
    return step_t::kFailed;
}

bool JsonScanner::Open(bool object) {
    if (open_.size() >= deepestNesting_) return false;
    open_.push_back({object, keys_.size(), decoded_.size()});
    return true;
}

// Sorting the object's keys finds a repeat in n log n comparisons whatever the keys are; a hash table
// could be made to collide by whoever writes them.
bool JsonScanner::CloseObject() {
    const open_t closed = open_.back();
    open_.pop_back();
    const auto first = keys_.begin() + std::ptrdiff_t(closed.firstKey);
    const auto less = [this](const key_t& a, const key_t& b) {
        return a.hash != b.hash ? a.hash < b.hash : View(a) < View(b);
    };
    const auto equal = [this](const key_t& a, const key_t& b) {
        return a.hash == b.hash && View(a) == View(b);
    };
    std::sort(first, keys_.end(), less);
    const bool repeats = std::adjacent_find(first, keys_.end(), equal) != keys_.end();
    keys_.erase(first, keys_.end());
    decoded_.resize(closed.firstDecoded);
    return !repeats;
}

// A key, blanks, and the colon before its value.
bool JsonScanner::Member() {
    SkipBlanks();
    if (!Next('"') || !String(true)) return false;
    SkipBlanks();
    return Next(':');
}

// The rest of a string whose opening quote was read. A key's characters are copied to decoded_ from its
// first escape on.
bool JsonScanner::String(bool key) {
    const size_t first = pos_;
    const size_t firstDecoded = decoded_.size();
    bool decoding = false;
    while (pos_ < text_.size()) {
        const unsigned char c = static_cast<unsigned char>(text_[pos_]);
        if (c == '"') {
            const size_t end = pos_++;
            if (!key) return true;
            return decoding ? KeepKey(true, firstDecoded, decoded_.size() - firstDecoded)
                            : KeepKey(false, first, end - first);
        }
        if (c == '\\') {
            if (key && !decoding) {
                decoded_.append(text_.substr(first, pos_ - first));
                decoding = true;
            }
            if (!Escape(key)) return false;
            continue;
        }
        if (c < 0x20) return false;
        const size_t length = c < 0x80 ? 1 : Utf8Length(text_.substr(pos_));
        if (length == 0) return false;
        if (decoding) decoded_.append(text_.substr(pos_, length));
        pos_ += length;
    }
    return false;
}

// Qt hands a key that starts with U+FEFF back without it: it would read as another key.
bool JsonScanner::KeepKey(bool decoded, size_t offset, size_t size) {
    key_t key{};
    key.offset = uint32_t(offset);
    key.size = uint32_t(size);
    key.decoded = decoded;
    const std::string_view characters = View(key);
    if (characters.substr(0, kByteOrderMark.size()) == kByteOrderMark) return false;
    key.hash = Hash(characters);
    keys_.push_back(key);
    return true;
}

// The escape at pos_, a surrogate pair as one; a key's character is added to decoded_. Qt keeps a lone
// half of a pair as it is in a value, and takes it for another character in a key.
bool JsonScanner::Escape(bool key) {
    if (pos_ + 1 >= text_.size()) return false;
    const char kind = text_[pos_ + 1];
    pos_ += 2;
    if (kind != 'u') {
        static constexpr std::string_view kLetters = "\"\\/bfnrt";
        static constexpr std::string_view kMeanings = "\"\\/\b\f\n\r\t";
        const size_t which = kLetters.find(kind);
        if (which == std::string_view::npos) return false;
        if (key) decoded_ += kMeanings[which];
        return true;
    }
    const std::optional<uint32_t> unit = Hex4(text_.substr(pos_));
    if (!unit) return false;
    pos_ += 4;
    uint32_t codePoint = *unit;
    if (IsHighSurrogate(*unit) && text_.substr(pos_, 2) == "\\u") {
        const std::optional<uint32_t> low = Hex4(text_.substr(pos_ + 2));
        if (low && IsLowSurrogate(*low)) {
            codePoint = 0x10000 + ((*unit - 0xD800) << 10) + (*low - 0xDC00);
            pos_ += 6;
        }
    }
    if (IsSurrogate(codePoint)) return !key;
    if (key) AppendUtf8(decoded_, codePoint);
    return true;
}

bool JsonScanner::Scalar() {
    if (Next('"')) return String(false);
    if (pos_ >= text_.size()) return false;
    switch (text_[pos_]) {
        case 't':
            return Word("true");
        case 'f':
            return Word("false");
        case 'n':
            return Word("null");
        default:
            return Number();
    }
}

// -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?; the value itself is Qt's to judge.
bool JsonScanner::Number() {
    Next('-');
    if (!Next('0') && !Digits()) return false;
    if (Next('.') && !Digits()) return false;
    if (Next('e') || Next('E')) {
        if (!Next('+')) Next('-');
        if (!Digits()) return false;
    }
    return true;
}

bool JsonScanner::Digits() {
    const size_t first = pos_;
    while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
    return pos_ > first;
}

bool JsonScanner::Word(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
}

bool JsonScanner::Next(char c) {
    if (pos_ >= text_.size() || text_[pos_] != c) return false;
    ++pos_;
    return true;
}

void JsonScanner::SkipBlanks() {
    while (pos_ < text_.size() &&
           (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' || text_[pos_] == '\r')) {
        ++pos_;
    }
}

std::string_view JsonScanner::View(const key_t& key) const {
    return (key.decoded ? std::string_view(decoded_) : text_).substr(key.offset, key.size);
}
