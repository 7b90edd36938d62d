#pragma once

#include <functional>
#include <optional>
#include <string>

#include "command_runner.h"
#include "loaded_rule_set.h"
#include "restore_text.h"

// Puts compiled rule sets into the kernel's IPv4 and IPv6 filter tables, both or neither. The
// tools read the texts while they are made, and each holds its load before its "COMMIT" until both
// texts are known to be good, so a rejected text reaches no table; each tool replaces its table in
// one step. Both are then handed their "COMMIT" together, and only then waited for: an engine killed
// in between leaves the tables on different sets only if it dies between two writes. A load that
// fails even so after it was handed its "COMMIT" may have reached its table (a tool can load and
// still end in failure, the kernel can refuse the commit, or a tool that hangs is ended past its
// limit, see restore_run_t), so every table that may have changed is put back as it was before. The
// sets to put back are the ones this engine loaded last (LoadedRuleSet); the kernel's own are read
// back only when none of ours is known to be loaded.
class RuleSetLoader {
  public:
    struct Paths {
        // The copies of the last restore texts, in a folder that only root may write to (made when missing),
        // so that nothing another user plants can stand in their way.
        std::string ipv4RestoreFile = "/run/ve_zorid/fw_iptables.pck";
        std::string ipv6RestoreFile = "/run/ve_zorid/fw_ip6tables.pck";
        std::string loadedRuleSetsFile = "/opt/ve_zorid/db/loaded_rules";
        std::string iptablesRestore = "/sbin/iptables-restore";
        std::string ip6tablesRestore = "/sbin/ip6tables-restore";
        std::string iptablesSave = "/sbin/iptables-save";
        std::string ip6tablesSave = "/sbin/ip6tables-save";
        std::string iptables = "/sbin/iptables";
        std::string ip6tables = "/sbin/ip6tables";
    };
    // Writes the IPv4 and IPv6 restore texts, each ending in its "COMMIT" line, into the texts it is
    // given (Open() and Offer(); the loader closes them).
    using TextWriter = std::function<void(restore_text_t& ipv4, restore_text_t& ipv6)>;
    // The most of a kernel filter table that is read back for a roll-back; a larger set is not cut
    // short but refused, and nothing is loaded over it.
    static constexpr size_t kMaxKernelCopyBytes = size_t{64} << 20;

    RuleSetLoader(Paths paths, CommandRunner run)
        : paths_(std::move(paths)), run_(std::move(run)), loaded_(paths_.loadedRuleSetsFile) {}

    // Loads the texts that `write` makes, and writes them into the restore files (fresh, mode 0600)
    // meanwhile; a copy that cannot be written is logged and loads nothing less. False with *failure
    // saying why when either could not be loaded; the kernel then holds the rule sets it held before. An
    // exception from `write` is passed on, and nothing is loaded.
    bool Load(const TextWriter& write, std::string* failure);
    // Loads each text into its table on its own, without holding either back and without putting
    // anything back, and leaves the restore files as they are: for the blocking set, which must reach
    // every table that takes it. False with *failure naming each tool that refused it.
    bool LoadEach(std::string ipv4Text, std::string ipv6Text, std::string* failure);
    // Firewall off: empties both filter tables. False with *failure set when either flush failed.
    bool Flush(std::string* failure);

  private:
    // The texts are in the kernel now; a failure to keep them for a restart is logged.
    void Remember(LoadedRuleSet::Texts texts);
    // The filter tables as the kernel holds them, when none of ours is known to be loaded.
    std::optional<LoadedRuleSet::Texts> CopyKernel(std::string* failure) const;
    // One filter table (of `family`, for the log) as `saveTool` prints it, up to kMaxKernelCopyBytes.
    std::optional<std::string> CopyKernelTable(const std::string& saveTool, const char* family,
                                               std::string* failure) const;
    // Loads `previous` into the tables whose flags are set, and says on *failure which were put back
    // and which could not be (or that the previous rules stay, when none is set).
    void PutBack(const LoadedRuleSet::Texts& previous, bool ipv4, bool ipv6, std::string* failure);

    Paths paths_;
    CommandRunner run_;
    LoadedRuleSet loaded_;
};
