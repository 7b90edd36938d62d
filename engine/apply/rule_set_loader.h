#pragma once

#include <optional>
#include <string>

#include "command_runner.h"
#include "loaded_rule_set.h"

// Puts compiled rule sets into the kernel's IPv4 and IPv6 filter tables, both or neither.
// Both texts are checked with the restore tools' test mode before either is loaded, and each
// tool replaces its table in one step, so a rejected text leaves its table as it was; when IPv6
// is rejected even so after IPv4 was loaded, IPv4 is put back as it was before. The set to put
// back is the one this engine loaded last (LoadedRuleSet); the kernel's own is read back only
// when none of ours is known to be loaded.
class RuleSetLoader {
public:
    struct Paths {
        std::string ipv4RestoreFile = "/tmp/fw_iptables.pck";
        std::string ipv6RestoreFile = "/tmp/fw_ip6tables.pck";
        std::string loadedRuleSetsFile = "/opt/ve_zorid/db/loaded_rules";
        std::string iptablesRestore = "/sbin/iptables-restore";
        std::string ip6tablesRestore = "/sbin/ip6tables-restore";
        std::string iptablesSave = "/sbin/iptables-save";
        std::string iptables = "/sbin/iptables";
        std::string ip6tables = "/sbin/ip6tables";
    };
    // The most of the kernel's IPv4 rules that is read back for a roll-back; a larger set is not
    // cut short but refused, and nothing is loaded over it.
    static constexpr size_t kMaxKernelCopyBytes = size_t{64} << 20;

    RuleSetLoader(Paths paths, CommandRunner run)
        : paths_(std::move(paths)), run_(std::move(run)), loaded_(paths_.loadedRuleSetsFile) {}

    // Writes both restore files (fresh, mode 0600) and loads the texts. False with *failure
    // saying why when either could not be loaded; the kernel then holds the rule sets it held
    // before.
    bool Load(std::string ipv4Text, std::string ipv6Text, std::string* failure);
    // Loads each text into its table on its own, without the test run and without putting anything back,
    // and leaves the restore files as they are: for the blocking set, which must reach every table that
    // takes it. False with *failure naming each tool that refused it.
    bool LoadEach(std::string ipv4Text, std::string ipv6Text, std::string* failure);
    // Firewall off: empties both filter tables. False with *failure set when either flush failed.
    bool Flush(std::string* failure);

private:
    // The texts are in the kernel now; a failure to keep them for a restart is logged.
    void Remember(std::string ipv4Text, std::string ipv6Text);
    bool WriteRestoreFiles(const std::string& ipv4Text, const std::string& ipv6Text,
                           std::string* failure) const;
    // The IPv4 filter table as iptables-save prints it, up to kMaxKernelCopyBytes.
    std::optional<std::string> CopyKernelIpv4(std::string* failure) const;

    Paths paths_;
    CommandRunner run_;
    LoadedRuleSet loaded_;
};
