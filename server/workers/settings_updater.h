#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <chrono>
#include <memory>

#include "configuration_transfer.h"
#include "periodic_worker.h"

class AuditStore;
class ConfigurationStore;
class RefBookStore;
class RuleStore;
class SettingsStore;
class fs_wrapper_t;
struct SettingsServerLoad;

// Imports the centrally provided configuration file: the settings page stores its path and a period;
// when a check is due and the file's content differs from the last one seen, the whole configuration
// is replaced with it by the same import as the console's, and a running console is told to reload.
// Only a file that no user but root can have written is read. It looks at start and then every ten seconds.
class SettingsUpdater : public PeriodicWorker {
    Q_OBJECT
  public:
    static constexpr std::chrono::milliseconds kPeriod = std::chrono::seconds(10);
    static const QString consoleMarker;

    // fs: the updater's own; it reads the file and makes the markers. Where and when to look is kept in
    // `settings`; the configuration is replaced in the stores (see ConfigurationTransfer), and the import
    // audited through `audit`.
    SettingsUpdater(SettingsStore& settings, RuleStore& rules, RefBookStore& refBooks,
                    ConfigurationStore& configuration, AuditStore& audit, std::shared_ptr<fs_wrapper_t> fs,
                    std::chrono::milliseconds period = kPeriod);

    // Whether the file is to be looked at `now`: a period of at least a second that has passed since the
    // last check (strictly more whole seconds), or no readable last check at all.
    static bool IsCheckDue(const SettingsServerLoad& settings, const QDateTime& now);

    // The MD5 of the content, as 32 upper-case hexadecimal digits.
    static QString fileChecksum(const QByteArray& content);

  protected:
    void Pass() override;

  private:
    // Whether a new content was imported.
    bool CheckFile(const SettingsServerLoad& settings);
    void RaiseConsoleMarker();

    SettingsStore& settings_;
    std::shared_ptr<fs_wrapper_t> fs_;
    // The import of the file into the stores, through `fs_`.
    ConfigurationTransfer transfer_;
    // The file last refused and why, as logged; empty when the last one was read.
    QString refused_;
};
