#include "rule_set_loader.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "engine_log.h"
#include "restore_file_writer.h"
#include "restore_run.h"

namespace {
constexpr mode_t kRestoreFileMode = 0600;
}  // namespace

bool RuleSetLoader::Load(const TextWriter& write, std::string* failure) {
    const LoadedRuleSet::Texts* known = loaded_.Known();
    std::optional<LoadedRuleSet::Texts> kernelCopy;
    if (!known && !(kernelCopy = CopyKernel(failure))) return false;
    // Held apart from loaded_, which a failed roll-back makes forget.
    const LoadedRuleSet::Texts previous = known ? *known : *kernelCopy;

    const auto ipv4 = std::make_shared<restore_text_t>();
    const auto ipv6 = std::make_shared<restore_text_t>();
    {
        using Input = restore_run_t::Input;
        restore_file_writer_t ipv4File(paths_.ipv4RestoreFile, kRestoreFileMode, *ipv4);
        restore_file_writer_t ipv6File(paths_.ipv6RestoreFile, kRestoreFileMode, *ipv6);
        // Each load parses its text as it is made and holds before its "COMMIT": a text that it rejects
        // reaches nothing. The IPv6 text (a few lines, as a rule) is also tested on its own. A test of the
        // IPv4 text, a whole second parse, would compete with the load for the processor and tell nothing
        // more.
        restore_run_t ipv6Test(run_, {paths_.ip6tablesRestore, "--test"}, *ipv6, Input::kWhole);
        restore_run_t ipv4Load(run_, {paths_.iptablesRestore}, *ipv4, Input::kHoldCommit);
        restore_run_t ipv6Load(run_, {paths_.ip6tablesRestore}, *ipv6, Input::kHoldCommit);
        try {
            write(*ipv4, *ipv6);
        } catch (...) {
            // The runs and the files are let go as the texts end, without "COMMIT".
            ipv4->Close();
            ipv6->Close();
            throw;
        }
        ipv4->Close();
        ipv6->Close();
        std::string error;
        if (!ipv4File.Finish(&error) || !ipv6File.Finish(&error)) {
            // The tools read the texts from memory: a copy that could not be kept stops nothing.
            EngineLog::Warning("Restore texts not copied (%s), loading them all the same\n", error.c_str());
        }
        if (!ipv6Test.Finish(true)) {
            *failure = "Rule set not loaded: ip6tables-restore --test rejected " + paths_.ipv6RestoreFile +
                       " (" + ipv6Test.Failure() + ")";
            PutBack(previous, false, false, failure);
            return false;
        }
        // Both texts passed: both COMMITs go out together, and only then is either waited for, so that an
        // engine killed meanwhile leaves neither table on the old set while the other takes the new one.
        const bool ipv4Fed = ipv4Load.Fed();
        const bool ipv6Fed = ipv6Load.Fed();
        const bool fed = ipv4Fed && ipv6Fed;
        if (fed) restore_run_t::CommitTogether(ipv4Load, ipv6Load);
        const bool ipv4Loaded = ipv4Load.Finish(fed);
        const bool ipv6Loaded = ipv6Load.Finish(fed);
        if (!ipv4Loaded || !ipv6Loaded) {
            // Each tool that refused: one that ended or stopped reading before its COMMIT, or failed after
            // it; not one that was let go for the other's sake.
            std::string refused;
            if (fed ? !ipv4Loaded && !ipv4Load.Withheld() : !ipv4Fed) {
                refused =
                    "iptables-restore rejected " + paths_.ipv4RestoreFile + " (" + ipv4Load.Failure() + ")";
            }
            if (fed ? !ipv6Loaded && !ipv6Load.Withheld() : !ipv6Fed) {
                refused += (refused.empty() ? "" : "; ") + std::string("ip6tables-restore rejected ") +
                           paths_.ipv6RestoreFile + " (" + ipv6Load.Failure() + ")";
            }
            *failure = "Rule set not loaded: " + refused;
            PutBack(previous, ipv4Load.HandedWhole(), ipv6Load.HandedWhole(), failure);
            return false;
        }
    }
    Remember({ipv4, ipv6});
    return true;
}

void RuleSetLoader::PutBack(const LoadedRuleSet::Texts& previous, bool ipv4, bool ipv6,
                            std::string* failure) {
    if (!ipv4 && !ipv6) {
        *failure += ", the previous rules stay";
        return;
    }
    using Input = restore_run_t::Input;
    struct family_t {
        bool asked;
        const char* name;
        const std::string& tool;
        const restore_text_t& text;
    };
    const family_t families[] = {{ipv4, "IPv4", paths_.iptablesRestore, *previous.ipv4},
                                 {ipv6, "IPv6", paths_.ip6tablesRestore, *previous.ipv6}};
    // Both at once: each table is its own.
    std::optional<restore_run_t> runs[2];
    for (size_t family = 0; family < 2; ++family) {
        if (families[family].asked) {
            runs[family].emplace(run_, std::vector<std::string>{families[family].tool}, families[family].text,
                                 Input::kWhole);
        }
    }
    for (std::optional<restore_run_t>& run : runs) {
        if (run) run->Commit();
    }
    std::string putBack, notPutBack, why;
    for (size_t family = 0; family < 2; ++family) {
        if (!runs[family]) continue;
        const std::string name = families[family].name;
        if (runs[family]->Finish(true)) {
            putBack += (putBack.empty() ? "" : " and ") + name;
        } else {
            notPutBack += (notPutBack.empty() ? "" : " and ") + name;
            why += (why.empty() ? "" : "; ") + families[family].tool + ": " + runs[family]->Failure();
        }
    }
    if (!putBack.empty()) *failure += ", the previous " + putBack + " rules were put back";
    if (!notPutBack.empty()) {
        *failure +=
            "; critical error: the previous " + notPutBack + " rules could not be put back (" + why + ")";
        // The kernel now holds a mix of the new and the old sets: known to nobody.
        loaded_.Forget();
    }
}

bool RuleSetLoader::LoadEach(std::string ipv4Text, std::string ipv6Text, std::string* failure) {
    using Input = restore_run_t::Input;
    const auto ipv4Set = std::make_shared<const restore_text_t>(std::move(ipv4Text));
    const auto ipv6Set = std::make_shared<const restore_text_t>(std::move(ipv6Text));
    restore_run_t ipv4(run_, {paths_.iptablesRestore}, *ipv4Set, Input::kWhole);
    restore_run_t ipv6(run_, {paths_.ip6tablesRestore}, *ipv6Set, Input::kWhole);
    ipv4.Commit();
    ipv6.Commit();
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
    Remember({ipv4Set, ipv6Set});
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

void RuleSetLoader::Remember(LoadedRuleSet::Texts texts) {
    std::string error;
    if (!loaded_.Remember(std::move(texts), &error)) {
        EngineLog::Warning(
            "Loaded rule sets not kept for a restart (%s): the next engine reads the kernel's back\n",
            error.c_str());
    }
}

std::optional<LoadedRuleSet::Texts> RuleSetLoader::CopyKernel(std::string* failure) const {
    std::optional<std::string> ipv4 = CopyKernelTable(paths_.iptablesSave, "IPv4", failure);
    std::optional<std::string> ipv6 =
        ipv4 ? CopyKernelTable(paths_.ip6tablesSave, "IPv6", failure) : std::nullopt;
    if (!ipv6) return std::nullopt;
    return LoadedRuleSet::Texts{std::make_shared<const restore_text_t>(std::move(*ipv4)),
                                std::make_shared<const restore_text_t>(std::move(*ipv6))};
}

std::optional<std::string> RuleSetLoader::CopyKernelTable(const std::string& saveTool, const char* family,
                                                          std::string* failure) const {
    const std::string refused = "Rule set not loaded: the loaded " + std::string(family) +
                                " rules could not be saved for a roll-back";
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        *failure = refused + " (" + strerror(errno) + ")";
        return std::nullopt;
    }
    child_process_t::Options io;
    io.stdoutFd = ends[1];
    int status = child_process_t::kFailed;
    std::thread save([&] {
        status = run_({saveTool, "-t", "filter"}, io);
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
        *failure = refused + " (" + saveTool + ": " +
                   (status == child_process_t::kFailed ? "it did not start or did not end in time"
                                                       : "exit status " + std::to_string(status)) +
                   ")";
        return std::nullopt;
    }
    return copy;
}
