/*
 * Records which ipv4 and ipv6 restore texts were last loaded, in memory and in a file stamped with
 * the current boot id. Known reads that file at most once per object, because fileRead_ stops
 * further reads. Remember updates memory and rewrites the file, while Forget clears both. The file
 * holds a header, a boot line and two length-prefixed texts. TakeText parses the texts, and
 * ReadFile rejects files of another boot or owner.
 */
#include "loaded_rule_set.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "engine_log.h"
#include "exclusive_file.h"
#include "small_file.h"
#include "text_tools.h"

namespace {

// "<kHeader>boot <boot id>\nipv4 <length>\n<text>ipv6 <length>\n<text>"
constexpr std::string_view kHeader = "pktwarden loaded rule sets 1\n";
// This id changes on every boot, so a file stamped with it describes only the kernel state of the
// current boot.
constexpr const char* kBootIdFile = "/proc/sys/kernel/random/boot_id";
constexpr size_t kMaxBootIdBytes = 64;
// Owner-only access, which matches the check in ReadFile that no group or other bits are set.
constexpr mode_t kFileMode = 0600;

// Trimmed because the file ends with a newline that must not enter the "boot" line.
std::optional<std::string> BootId() {
    std::string error;
    const auto text = ReadSmallFile(kBootIdFile, kMaxBootIdBytes, &error);
    if (!text) {
        EngineLog::Warning("Loaded rule sets: %s\n", error.c_str());
        return std::nullopt;
    }
    return rule_tools::TrimAsciiSpace(*text);
}

// The view advances only on a full match, so a failed check leaves rest untouched.
bool Consume(std::string_view& rest, std::string_view expected) {
    if (rest.substr(0, expected.size()) != expected) return false;
    rest.remove_prefix(expected.size());
    return true;
}

// "<name> <length>\n" and that many bytes.
std::optional<std::string> TakeText(std::string_view& rest, std::string_view name) {
    if (!Consume(rest, name) || !Consume(rest, " ")) return std::nullopt;
    size_t length = 0;
    size_t digits = 0;
    // At most 12 digits are read; a thirteenth digit then sits where the newline must be, and the
    // text is rejected.
    for (; digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9' && digits < 12; ++digits) {
        length = length * 10 + static_cast<size_t>(rest[digits] - '0');
    }
    // For example, "ipv4 5\nabcde" gives length 5 and digits 1, and 7 - 1 - 1 = 5 bytes remain, so
    // the text is accepted.
    if (digits == 0 || digits >= rest.size() || rest[digits] != '\n' || rest.size() - digits - 1 < length) {
        return std::nullopt;
    }
    rest.remove_prefix(digits + 1);
    std::string text(rest.substr(0, length));
    rest.remove_prefix(length);
    return text;
}

void AppendPieces(const restore_text_t& text, std::vector<std::string_view>& pieces) {
    // Stops at the first missing piece. The views point into texts_, which keeps them alive until
    // the file is written.
    for (size_t index = 0; const std::optional<std::string_view> piece = text.Piece(index); ++index) {
        pieces.push_back(*piece);
    }
}

}  // namespace

const LoadedRuleSet::Texts* LoadedRuleSet::Known() {
    // After a failed read, or after Remember or Forget, the file is never read again, and only
    // memory answers.
    if (!texts_ && !fileRead_) {
        fileRead_ = true;
        texts_ = ReadFile();
    }
    return texts_ ? &*texts_ : nullptr;
}

bool LoadedRuleSet::Remember(Texts texts, std::string* error) {
    // Memory is updated before the write, so Known reports the new texts even when the file cannot
    // be kept.
    texts_ = std::move(texts);
    fileRead_ = true;
    const std::optional<std::string> boot = BootId();
    if (!boot) {
        *error = "the boot id could not be read";
        RemoveFile();
        return false;
    }
    const std::string bootLine = "boot " + *boot + "\n";
    // Lengths are in bytes, which is what TakeText counts back when reading.
    const std::string ipv4Line = "ipv4 " + std::to_string(texts_->ipv4->Size()) + "\n";
    const std::string ipv6Line = "ipv6 " + std::to_string(texts_->ipv6->Size()) + "\n";
    std::vector<std::string_view> pieces = {kHeader, bootLine, ipv4Line};
    AppendPieces(*texts_->ipv4, pieces);
    pieces.push_back(ipv6Line);
    AppendPieces(*texts_->ipv6, pieces);
    // Only this boot's page cache has to keep the file: a crash takes the rule sets with it.
    if (!exclusive_file_t::Replace(path_, pieces, kFileMode, error)) {
        RemoveFile();
        return false;
    }
    return true;
}

void LoadedRuleSet::Forget() {
    texts_.reset();
    fileRead_ = true;
    RemoveFile();
}

std::optional<LoadedRuleSet::Texts> LoadedRuleSet::ReadFile() const {
    std::string error;
    int errorCode = 0;
    struct stat status {};
    const auto text = ReadSmallFile(path_, kMaxFileBytes, &error, &errorCode, &status);
    if (!text) {
        if (errorCode != ENOENT)
            EngineLog::Warning("Loaded rule sets: %s, reading the kernel's instead\n", error.c_str());
        return std::nullopt;
    }
    // Loaded into the kernel on a roll-back: only a file that root alone could have written will do.
    if (status.st_uid != geteuid() || (status.st_mode & 077) != 0 || status.st_nlink != 1) {
        EngineLog::Warning(
            "Loaded rule sets: %s is not the engine's own file, reading the kernel's instead\n",
            path_.c_str());
        return std::nullopt;
    }
    const std::optional<std::string> boot = BootId();
    // Without this boot's id, no file can be matched, so none is used.
    if (!boot) return std::nullopt;
    std::string_view rest = *text;
    if (!Consume(rest, kHeader)) {
        EngineLog::Warning("Loaded rule sets: %s is not readable, reading the kernel's instead\n",
                           path_.c_str());
        return std::nullopt;
    }
    if (!Consume(rest, "boot " + *boot + "\n")) {
        EngineLog::Warning("Loaded rule sets: %s is from an earlier boot, reading the kernel's instead\n",
                           path_.c_str());
        return std::nullopt;
    }
    std::optional<std::string> ipv4 = TakeText(rest, "ipv4");
    std::optional<std::string> ipv6 = ipv4 ? TakeText(rest, "ipv6") : std::nullopt;
    // The ipv6 text is read only after ipv4, and any trailing bytes also count as malformed.
    if (!ipv6 || !rest.empty()) {
        EngineLog::Warning("Loaded rule sets: %s is malformed, reading the kernel's instead\n",
                           path_.c_str());
        return std::nullopt;
    }
    return Texts{std::make_shared<const restore_text_t>(std::move(*ipv4)),
                 std::make_shared<const restore_text_t>(std::move(*ipv6))};
}

void LoadedRuleSet::RemoveFile() const {
    // A file that is already absent is the wanted end state, so ENOENT is not reported.
    if (unlink(path_.c_str()) != 0 && errno != ENOENT) {
        EngineLog::Warning("Loaded rule sets: cannot remove %s: %s\n", path_.c_str(), strerror(errno));
    }
}
