#pragma once

#include <QJsonObject>
#include <QString>
#include <memory>

#include "advanced_rule_value.h"
#include "request_broker.h"

class AuditStore;
class ConfigurationStore;
class RuleStore;
class fs_wrapper_t;

// The page "rules": lists the rules of a network mode and filter class, adds, edits and deletes single
// rules, and on "apply" raises the marker that makes the engine load the rule set again. A rule is
// stored only when every item it names exists with the item type of its list: an item that the engine
// cannot find would silently drop that condition and widen the rule.
class RulesPage : public RequestBroker {
  public:
    // The rules are read and deleted in `rules`; added and edited through `configuration`, which checks
    // their items in the same transaction; the page's audit rows go through `audit`.
    RulesPage(std::shared_ptr<fs_wrapper_t> fs, RuleStore& rules, ConfigurationStore& configuration,
              AuditStore& audit);

    QJsonObject exec(const net_protocol::UserValue& user, const QString& action,
                     const QJsonObject& data) override;
    QJsonObject UnknownAction(const QString& action) const override;

    // Raises the marker that makes the engine recompile and load the rules (st::Settings::rulesMarkerPath_;
    // the engine deletes it then); one already there stays as it is. False, logged, when it could not be
    // made.
    static bool RequestRuleUpdate(fs_wrapper_t& fs);

  private:
    QJsonObject ListRules(const QJsonObject& data);
    QJsonObject AddRule(const net_protocol::UserValue& user, const QJsonObject& data);
    QJsonObject EditRule(const net_protocol::UserValue& user, const QJsonObject& data);
    QJsonObject DeleteRule(const net_protocol::UserValue& user, const QJsonObject& data);
    QJsonObject ApplyRules();

    std::shared_ptr<fs_wrapper_t> fs_;
    RuleStore& rules_;
    ConfigurationStore& configuration_;
    AuditStore& audit_;
};
