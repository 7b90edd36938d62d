#pragma once

#include <string>

#include "command_runner.h"

// Puts compiled rule sets into the kernel's IPv4 and IPv6 filter tables, both or neither.
// iptables-restore replaces a table in one step, so a rejected file leaves that table as it was;
// when IPv6 is rejected after IPv4 was loaded, IPv4 is put back as it was before.
class RuleSetLoader {
public:
    struct Paths {
        std::string ipv4RestoreFile = "/tmp/fw_iptables.pck";
        std::string ipv6RestoreFile = "/tmp/fw_ip6tables.pck";
        std::string iptablesRestore = "/sbin/iptables-restore";
        std::string ip6tablesRestore = "/sbin/ip6tables-restore";
        std::string iptablesSave = "/sbin/iptables-save";
        std::string iptables = "/sbin/iptables";
        std::string ip6tables = "/sbin/ip6tables";
    };

    RuleSetLoader(Paths paths, CommandRunner run) : paths_(std::move(paths)), run_(std::move(run)) {}

    // Writes both restore files (fresh, mode 0600) and loads them. False (logged) when
    // either table could not be loaded; the kernel then holds the rule sets it held before.
    bool Load(const std::string& ipv4Text, const std::string& ipv6Text);
    // Firewall off: empties both filter tables. False (logged) when either flush failed.
    bool Flush();

private:
    // The IPv4 filter table as iptables-save prints it, in an anonymous file; -1 on failure.
    int SaveIpv4();
    bool Restore(const std::string& tool, int inputFd);

    Paths paths_;
    CommandRunner run_;
};
