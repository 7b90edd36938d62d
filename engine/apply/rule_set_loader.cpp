#include "rule_set_loader.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

#include "exclusive_file.h"
#include "restore_run.h"

namespace {
constexpr mode_t kRestoreFileMode = 0600;
}  // namespace

bool RuleSetLoader::Load(std::string ipv4Text, std::string ipv6Text, std::string* failure) {
    if (!WriteRestoreFiles(ipv4Text, ipv6Text, failure)) return false;
    const LoadedRuleSet::Texts* known = loaded_.Known();
    std::optional<std::string> kernelCopy;
    if (!known && !(kernelCopy = CopyKernelIpv4(failure))) return false;
    const std::string& previousIpv4 = known ? known->ipv4 : *kernelCopy;

    // The tools parse both texts twice at the same time: once to test them, once to load them,
    // held before their "COMMIT" until both tests passed. Loading then costs hardly more than the
    // load alone, and nothing reaches the kernel before both texts are known to be good.
    using Input = restore_run_t::Input;
    restore_run_t ipv4Test(run_, {paths_.iptablesRestore, "--test"}, ipv4Text, Input::kWhole);
    restore_run_t ipv6Test(run_, {paths_.ip6tablesRestore, "--test"}, ipv6Text, Input::kWhole);
    restore_run_t ipv4Load(run_, {paths_.iptablesRestore}, ipv4Text, Input::kHoldCommit);
    restore_run_t ipv6Load(run_, {paths_.ip6tablesRestore}, ipv6Text, Input::kHoldCommit);
    const bool ipv4Valid = ipv4Test.Finish(true);
    const bool ipv6Valid = ipv6Test.Finish(true);
    if (!ipv4Valid || !ipv6Valid) {
        const bool ipv4Failed = !ipv4Valid;
        *failure =
            "Rule set not loaded: " + std::string(ipv4Failed ? "iptables-restore" : "ip6tables-restore") +
            " --test rejected " + (ipv4Failed ? paths_.ipv4RestoreFile : paths_.ipv6RestoreFile) + " (" +
            (ipv4Failed ? ipv4Test : ipv6Test).Failure() + "), the previous rules stay";
        return false;
    }
    if (!ipv4Load.Finish(true)) {
        *failure = "Rule set not loaded: iptables-restore rejected " + paths_.ipv4RestoreFile + " (" +
                   ipv4Load.Failure() + "), the previous rules stay";
        return false;
    }
    if (!ipv6Load.Finish(true)) {
        *failure = "Rule set not loaded: ip6tables-restore rejected " + paths_.ipv6RestoreFile + " (" +
                   ipv6Load.Failure() + "), putting the previous IPv4 rules back";
        restore_run_t rollBack(run_, {paths_.iptablesRestore}, previousIpv4, Input::kWhole);
        if (!rollBack.Finish(true)) {
            *failure += "; critical error: the previous IPv4 rules could not be put back (" +
                        rollBack.Failure() + ")";
            // The kernel now holds the new IPv4 set beside the old IPv6 one: known to nobody.
            loaded_.Forget();
        }
        return false;
    }
    Remember(std::move(ipv4Text), std::move(ipv6Text));
    return true;
}

bool RuleSetLoader::LoadEach(std::string ipv4Text, std::string ipv6Text, std::string* failure) {
    using Input = restore_run_t::Input;
    restore_run_t ipv4(run_, {paths_.iptablesRestore}, ipv4Text, Input::kWhole);
    restore_run_t ipv6(run_, {paths_.ip6tablesRestore}, ipv6Text, Input::kWhole);
    const bool ipv4Loaded = ipv4.Finish(true);
    const bool ipv6Loaded = ipv6.Finish(true);
    if (!ipv4Loaded || !ipv6Loaded) {
        // The two tables no longer hold one rule set of ours.
        loaded_.Forget();
        *failure = ipv4Loaded ? "" : "iptables-restore refused it (" + ipv4.Failure() + ")";
        if (!ipv6Loaded) {
            *failure += (ipv4Loaded ? "" : "; ") + std::string("ip6tables-restore refused it (") +
                        ipv6.Failure() + ")";
        }
        return false;
    }
    Remember(std::move(ipv4Text), std::move(ipv6Text));
    return true;
}

bool RuleSetLoader::Flush(std::string* failure) {
    // Chain policies survive a flush: what the tables hold afterwards is no set of ours.
    loaded_.Forget();
    const bool ipv4 = run_({paths_.iptables, "-F"}, {}) == 0;
    const bool ipv6 = run_({paths_.ip6tables, "-F"}, {}) == 0;
    if (!ipv4 || !ipv6) *failure = "Firewall off: flushing the filter tables failed";
    return ipv4 && ipv6;
}

void RuleSetLoader::Remember(std::string ipv4Text, std::string ipv6Text) {
    std::string error;
    if (!loaded_.Remember({std::move(ipv4Text), std::move(ipv6Text)}, &error)) {
        fprintf(stderr,
                "Loaded rule sets not kept for a restart (%s): the next engine reads the kernel's back\n",
                error.c_str());
    }
}

bool RuleSetLoader::WriteRestoreFiles(const std::string& ipv4Text, const std::string& ipv6Text,
                                      std::string* failure) const {
    for (const auto& [path, text] :
         {std::pair{&paths_.ipv4RestoreFile, &ipv4Text}, std::pair{&paths_.ipv6RestoreFile, &ipv6Text}}) {
        exclusive_file_t file(*path, kRestoreFileMode);
        if (!file.IsOpen() || !file.Write(*text)) {
            *failure = "Rule set not loaded: " + file.Error();
            return false;
        }
    }
    return true;
}

std::optional<std::string> RuleSetLoader::CopyKernelIpv4(std::string* failure) const {
    const std::string refused =
        "Rule set not loaded: the loaded IPv4 rules could not be saved for a roll-back";
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        *failure = refused + " (" + strerror(errno) + ")";
        return std::nullopt;
    }
    child_process_t::Options io;
    io.stdoutFd = ends[1];
    int status = child_process_t::kFailed;
    std::thread save([&] {
        status = run_({paths_.iptablesSave, "-t", "filter"}, io);
        close(ends[1]);
    });
    std::string copy;
    bool tooLarge = false;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = read(ends[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        if (copy.size() + static_cast<size_t>(got) > kMaxKernelCopyBytes) {
            tooLarge = true;
            break;
        }
        copy.append(buffer, static_cast<size_t>(got));
    }
    // A save still writing ends on the closed socket.
    close(ends[0]);
    save.join();
    if (tooLarge) {
        *failure = refused + " (they are larger than " + std::to_string(kMaxKernelCopyBytes >> 20) + " MiB)";
        return std::nullopt;
    }
    if (status != 0) {
        *failure = refused + " (iptables-save: " +
                   (status == child_process_t::kFailed ? "it did not start or did not end in time"
                                                       : "exit status " + std::to_string(status)) +
                   ")";
        return std::nullopt;
    }
    return copy;
}
