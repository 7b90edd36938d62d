#pragma once

#include <QByteArray>
#include <QString>

#include "user_value.h"

class AuditStore;
class ConfigurationStore;
class RefBookStore;
class RuleStore;
class SettingsStore;
class fs_wrapper_t;

// The whole configuration (reference books, rules, network mode) to and from the exchange file's text.
// Both the console's page and the central settings updater use it, each from its own thread; one
// process-wide lock serialises every export and import, so that two imports never interleave and an
// export never mixes two configurations.
class ConfigurationTransfer {
  public:
    // The largest exchange file that is read.
    static constexpr qint64 kMaxFileBytes = 16 << 20;

    // Books are read from `refBooks`, rules from `rules`, the network mode from `settings`; an import
    // replaces them together through `configuration`, and is audited through `audit`.
    ConfigurationTransfer(RuleStore& rules, RefBookStore& refBooks, ConfigurationStore& configuration,
                          SettingsStore& settings, AuditStore& audit, fs_wrapper_t& fs);

    // The exchange file's text of the configuration stored now. False, with `error`, when the
    // database cannot be read: a partial file is never offered.
    bool Export(QByteArray& text, QString& error);

    // Replaces the configuration with the one in an exchange file's text, all or nothing. The whole
    // file is read and checked first, then the old configuration is replaced in one transaction;
    // only after the commit the engine is told to re-apply the rules and one event 19 is registered
    // for `actor` (id -1: the system), its argument the counts of the file's rules and named books. Imported
    // rules get new ids, so that old traffic-journal rows keep naming the rules they were logged for; the two
    // reserved address books "Мой компьютер" and "Другие компьютеры" keep their ids 0 and 1. False, with
    // `error` ("Empty json", what is wrong with the file, "Internal error.") and the configuration
    // as it was; or, after a commit that the engine could not be told of, "File not created".
    bool Import(const net_protocol::UserValue& actor, const QByteArray& text, QString& error);

  private:
    RuleStore& rules_;
    RefBookStore& refBooks_;
    ConfigurationStore& configuration_;
    SettingsStore& settings_;
    AuditStore& audit_;
    fs_wrapper_t& fs_;
};
