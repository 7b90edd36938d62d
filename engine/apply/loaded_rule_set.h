#pragma once

#include <memory>
#include <optional>
#include <string>

#include "restore_text.h"

// The rule sets that the engine loaded last, in memory and in a root-only file, so that a roll-back
// needs no copy read back from the kernel (over nf_tables, iptables-save takes a time that grows with
// the square of the rule count). The file outlives an engine restart but not a reboot: it names the
// boot it was written in, and one of another boot is ignored, as the kernel no longer holds what it
// describes.
class LoadedRuleSet {
  public:
    struct Texts {
        std::shared_ptr<const restore_text_t> ipv4;
        std::shared_ptr<const restore_text_t> ipv6;
    };
    // A larger file is not read; the compiler's own limits keep rule sets far below it.
    static constexpr size_t kMaxFileBytes = size_t{1} << 30;

    explicit LoadedRuleSet(std::string path) : path_(std::move(path)) {}

    // What the engine loaded last in this boot: from memory, or after a restart from the file (read
    // once). nullptr when nothing of ours is known to be loaded: the first application after a boot,
    // or the file is missing or not fit to be trusted (logged).
    const Texts* Known();
    // `texts` (closed) are loaded now. False with *error set when the file could not be written; it is then
    // removed, so that a restart does not take an older set for the loaded one.
    bool Remember(Texts texts, std::string* error);
    // Nothing of ours is known to be loaded any more.
    void Forget();

  private:
    std::optional<Texts> ReadFile() const;
    void RemoveFile() const;

    std::string path_;
    std::optional<Texts> texts_;
    bool fileRead_ = false;
};
