/*
 * Loads the IPv4 and IPv6 rule texts into the kernel filter tables as a pair, through restore
 * files and the injected command runner. Both files are written and rewound first. The current
 * IPv4 table is then saved into an anonymous memory file. IPv4 is restored before IPv6, and a
 * rejected IPv6 file makes the saved IPv4 table go back in. Flush empties both tables with the
 * plain tools.
 */
#include "rule_set_loader.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "exclusive_file.h"

namespace {
constexpr mode_t kRestoreFileMode = 0600;
}  // namespace

bool RuleSetLoader::Load(const std::string& ipv4Text, const std::string& ipv6Text) {
    exclusive_file_t ipv4(paths_.ipv4RestoreFile, kRestoreFileMode);
    exclusive_file_t ipv6(paths_.ipv6RestoreFile, kRestoreFileMode);
    // Both files are written and rewound before any table is touched, so a failed write returns
    // with the kernel tables unchanged.
    for (exclusive_file_t* file : {&ipv4, &ipv6}) {
        if (!file->IsOpen() || !file->Write(file == &ipv4 ? ipv4Text : ipv6Text) || !file->Rewind()) {
            fprintf(stderr, "Rule set not loaded: %s\n", file->Error().c_str());
            return false;
        }
    }

    // The snapshot must be taken before the IPv4 restore: once that runs, the old IPv4 table
    // exists nowhere else.
    const int previous = SaveIpv4();
    if (previous < 0) {
        fprintf(stderr, "Rule set not loaded: the loaded IPv4 rules could not be saved for a roll-back\n");
        return false;
    }
    bool loaded = false;
    if (!Restore(paths_.iptablesRestore, ipv4.Fd())) {
        fprintf(stderr, "Rule set not loaded: iptables-restore rejected %s, the previous rules stay\n",
                paths_.ipv4RestoreFile.c_str());
    } else if (!Restore(paths_.ip6tablesRestore, ipv6.Fd())) {
        fprintf(stderr, "Rule set not loaded: ip6tables-restore rejected %s, putting the previous IPv4 rules back\n",
                paths_.ipv6RestoreFile.c_str());
        // If replaying the snapshot fails too, IPv4 holds the new rules while IPv6 keeps the old
        // ones; false is returned either way.
        if (!Restore(paths_.iptablesRestore, previous)) {
            fprintf(stderr, "Critical error: the previous IPv4 rules could not be put back\n");
        }
    } else {
        loaded = true;
    }
    // After a successful save the snapshot descriptor is closed on every path, whichever restore
    // failed.
    close(previous);
    return loaded;
}

bool RuleSetLoader::Flush() {
    const bool ipv4 = run_({paths_.iptables, "-F"}, {}) == 0;
    const bool ipv6 = run_({paths_.ip6tables, "-F"}, {}) == 0;
    if (!ipv4 || !ipv6) fprintf(stderr, "Firewall off: flushing the filter tables failed\n");
    return ipv4 && ipv6;
}

int RuleSetLoader::SaveIpv4() {
    const int fd = memfd_create("iptables-save", MFD_CLOEXEC);
    if (fd < 0) {
        fprintf(stderr, "memfd_create: %s\n", strerror(errno));
        return -1;
    }
    child_process_t::Options io;
    io.stdoutFd = fd;
    // The seek back to 0 lets the snapshot be read from its first byte; a failed run or seek
    // closes the descriptor, so -1 is the only failure result.
    if (run_({paths_.iptablesSave, "-t", "filter"}, io) != 0 || lseek(fd, 0, SEEK_SET) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool RuleSetLoader::Restore(const std::string& tool, int inputFd) {
    // Rewinds on every call, so the caller's file position never matters.
    if (lseek(inputFd, 0, SEEK_SET) != 0) return false;
    child_process_t::Options io;
    io.stdinFd = inputFd;
    return run_({tool}, io) == 0;
}
