#pragma once

#include "base_model_double.h"

// Its rows are read again, and contentChanged() emitted, after each operation that changes the rows or
// what is staged in the real model.
class BaseBookReferenceModelDouble : public BaseModelDouble {
    Q_OBJECT
    Q_PROPERTY(QString lastError READ lastError NOTIFY lastErrorChanged)
  public:
    QString lastError() const { return recorder_.Read<QString>("lastError"); }

    Q_INVOKABLE bool addRef(const QString& name, const QString& sel, const QString& exc) {
        return Changed(recorder_.Call<bool>("addRef", {name, sel, exc}));
    }
    Q_INVOKABLE bool removeRef(int row) { return Changed(recorder_.Call<bool>("removeRef", {row})); }
    Q_INVOKABLE bool editRef(int index, const QString& name, const QString& sel, const QString& exc) {
        return Changed(recorder_.Call<bool>("editRef", {index, name, sel, exc}));
    }
    Q_INVOKABLE QString applyChanges() { return Reloaded(recorder_.Call<QString>("applyChanges")); }
    Q_INVOKABLE QString storeRef(const QString& name, const QString& sel, const QString& exc) {
        return Reloaded(recorder_.Call<QString>("storeRef", {name, sel, exc}));
    }
    Q_INVOKABLE void cancelChanges() {
        recorder_.Call("cancelChanges");
        Changed(true);
    }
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
        Reloaded(QString());
    }
    Q_INVOKABLE QString refresh() { return Reloaded(recorder_.Call<QString>("refresh")); }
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
    Q_INVOKABLE QString hideProtocol(const QString& json) {
        return Reloaded(recorder_.Call<QString>("hideProtocol", {json}));
    }
    Q_INVOKABLE QString hideProtocolPart(const QString& json) {
        return recorder_.Call<QString>("hideProtocolPart", {json});
    }

  signals:
    void contentChanged();
    void lastErrorChanged();

  protected:
    BaseBookReferenceModelDouble(const char* type, QObject* parent)
        : BaseModelDouble(type, {"idRef", "nameRef", "valueRef", "contentRef", "exceptionsRef"}, parent) {}

  private:
    bool Changed(bool done) {
        if (!done) return false;
        Relayout();
        emit contentChanged();
        return true;
    }
    QString Reloaded(const QString& error) {
        Reload();
        emit contentChanged();
        return error;
    }
};
