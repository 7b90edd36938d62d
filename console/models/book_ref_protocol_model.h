#pragma once

#include <QJsonObject>
#include <optional>

#include "base_book_reference_model.h"
#include "rule_record.h"

// The protocol books (reference type 1), with the port validator and the two steps of hiding a port: the
// port becomes a protocol book of its own, then a user filter drops what other computers send to it.
class BookRefProtocolModel : public BaseBookReferenceModel {
    Q_OBJECT
  public:
    explicit BookRefProtocolModel(QObject* parent = nullptr);

    // A port or a range of ports to hide: 1-65535 each, the first not above the last.
    bool checkPort(const QString& text) const override;
    // json: {"port"}. Stores the book "Порт P" holding TCP.any:P and UDP.any:P and lists the books again;
    // hideProtocolPartDone gives the JSON text of {"id", "name", "type": 1, "value"} to pass on as the
    // filter's "protocol", or an empty text and why not.
    void hideProtocolPart(const QString& json) override;
    // json: {"action", "name", "fwmode", "protocol", "timetable"}. Adds the user filter from the other
    // computers to this one for that protocol and applies the rule set: hideProtocolDone.
    void hideProtocol(const QString& json) override;

  private:
    // The rule that hides the port as `json` asks, without its order; why not when it cannot be read.
    std::optional<rule_record_t> HidingRule(const QString& json, QString& error) const;
};
