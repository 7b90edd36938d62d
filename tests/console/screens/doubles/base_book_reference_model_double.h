/*
 * Shared behaviour of the reference-book model doubles, with five fixed roles. Synchronous checks
 * only record the call and return the scripted answer. Edits that report success relayout the rows
 * at once through Changed. Operations that report through a "Done" signal defer to the event loop:
 * Reloaded resets the rows, emits contentChanged and then the outcome.
 */
#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <functional>

#include "base_model_double.h"

// Its rows are read again, and contentChanged() emitted, after each operation that changes the rows or
// what is staged in the real model.
class BaseBookReferenceModelDouble : public BaseModelDouble {
    Q_OBJECT
    Q_PROPERTY(QString lastError READ lastError NOTIFY lastErrorChanged)
  public:
    QString lastError() const { return recorder_.Read<QString>("lastError"); }

    Q_INVOKABLE bool addRef(const QString& name, const QString& sel, const QString& exc) {
        // The scripted bool decides everything: false, including unscripted, leaves the rows alone
        // and returns false.
        return Changed(recorder_.Call<bool>("addRef", {name, sel, exc}));
    }
    Q_INVOKABLE void removeRef(int row) {
        // The scripted answer is the error text; an empty or unscripted answer means success, so
        // the rows are relaid out only then, but removeRefDone is emitted either way.
        const QString error = recorder_.Call<QString>("removeRef", {row});
        recorder_.Later([this, error] {
            Changed(error.isEmpty());
            emit removeRefDone(error);
        });
    }
    Q_INVOKABLE bool editRef(int index, const QString& name, const QString& sel, const QString& exc) {
        return Changed(recorder_.Call<bool>("editRef", {index, name, sel, exc}));
    }
    Q_INVOKABLE void applyChanges() {
        const QString error = recorder_.Call<QString>("applyChanges");
        // The rows are reset even when an error is scripted, before applyChangesDone carries that
        // error.
        Reloaded([this, error] { emit applyChangesDone(error); });
    }
    Q_INVOKABLE void storeRef(const QString& name, const QString& sel, const QString& exc) {
        const QString error = recorder_.Call<QString>("storeRef", {name, sel, exc});
        Reloaded([this, error] { emit storeRefDone(error); });
    }
    Q_INVOKABLE void cancelChanges() {
        recorder_.Call("cancelChanges");
        Changed(true);
    }
    // The index defaults to -1 for callers that pass only the name.
    Q_INVOKABLE bool checkProtocolIsUnique(const QString& verifiableName, int index = -1) const {
        return recorder_.Call<bool>("checkProtocolIsUnique", {verifiableName, index});
    }
    Q_INVOKABLE void searchValue(const QString& value) {
        recorder_.Call("searchValue", {value});
        Changed(true);
    }
    Q_INVOKABLE void resetSearch() {
        recorder_.Call("resetSearch");
        Changed(true);
    }
    Q_INVOKABLE bool isModify() const { return recorder_.Call<bool>("isModify"); }
    Q_INVOKABLE void pokeModel() {
        recorder_.Call("pokeModel");
        Changed(true);
    }
    Q_INVOKABLE void updateData() {
        recorder_.Call("updateData");
        Reloaded([] {});
    }
    Q_INVOKABLE void refresh() {
        recorder_.Call("refresh");
        Reloaded([] {});
    }
    Q_INVOKABLE bool checkValue(const QString& value) const {
        return recorder_.Call<bool>("checkValue", {value});
    }
    Q_INVOKABLE bool checkName(const QString& name) const {
        return recorder_.Call<bool>("checkName", {name});
    }
    Q_INVOKABLE bool isReserved(int id) const { return recorder_.Call<bool>("isReserved", {id}); }
    Q_INVOKABLE int getReferenceType() const { return recorder_.Call<int>("getReferenceType"); }
    Q_INVOKABLE bool checkPort(const QString& text) const {
        return recorder_.Call<bool>("checkPort", {text});
    }
    Q_INVOKABLE bool checkIpAddress(const QString& text) const {
        return recorder_.Call<bool>("checkIpAddress", {text});
    }
    Q_INVOKABLE bool checkIpV6Address(const QString& text) const {
        return recorder_.Call<bool>("checkIpV6Address", {text});
    }
    Q_INVOKABLE bool checkIpV6Prefix(const QString& text) const {
        return recorder_.Call<bool>("checkIpV6Prefix", {text});
    }
    // The answer scripted for hideProtocol is the error; the mode is the one asked for.
    Q_INVOKABLE void hideProtocol(const QString& json) {
        const QString error = recorder_.Call<QString>("hideProtocol", {json});
        // Example: json {"fwmode":2} gives 2, while json that is not an object or lacks the key
        // gives -1.
        const int fwmode = QJsonDocument::fromJson(json.toUtf8()).object().value("fwmode").toInt(-1);
        // The rows are not read again here, unlike hideProtocolPart.
        recorder_.Later([this, fwmode, error] { emit hideProtocolDone(fwmode, error); });
    }
    // The answer scripted for hideProtocolPart is the protocol, and lastError the error.
    Q_INVOKABLE void hideProtocolPart(const QString& json) {
        const QString protocol = recorder_.Call<QString>("hideProtocolPart", {json});
        // lastError is read when the signal fires, after the reload, so a test can script it at
        // any point before control returns to the event loop.
        Reloaded([this, protocol] { emit hideProtocolPartDone(protocol, lastError()); });
    }

  signals:
    void contentChanged();
    void lastErrorChanged();
    void removeRefDone(const QString& error);
    void applyChangesDone(const QString& error);
    void storeRefDone(const QString& error);
    void hideProtocolPartDone(const QString& protocol, const QString& error);
    void hideProtocolDone(int fwmode, const QString& error);

  protected:
    BaseBookReferenceModelDouble(const char* type, QObject* parent)
        : BaseModelDouble(type, {"idRef", "nameRef", "valueRef", "contentRef", "exceptionsRef"}, parent) {}

  private:
    // Passes `done` through, so callers can return it directly.
    bool Changed(bool done) {
        if (!done) return false;
        Relayout();
        emit contentChanged();
        return true;
    }
    // The rows read again and the outcome told, once control is back in the event loop.
    void Reloaded(std::function<void()> told) {
        recorder_.Later([this, told = std::move(told)] {
            Reload();
            emit contentChanged();
            told();
        });
    }
};
