/*
 * Address book double: the shared reference behaviour plus two address checks that only record
 * their arguments and return the scripted bool.
 */
#pragma once

#include "base_book_reference_model_double.h"

class BookRefAddressModelDouble : public BaseBookReferenceModelDouble {
    Q_OBJECT
  public:
    explicit BookRefAddressModelDouble(QObject* parent = nullptr)
        : BaseBookReferenceModelDouble("BookRefAddressModel", parent) {}

    /* Both ends are passed in one call, in the order given. */
    Q_INVOKABLE bool checkIpRange(const QString& first, const QString& last) const {
        return recorder_.Call<bool>("checkIpRange", {first, last});
    }
    Q_INVOKABLE bool checkAddressValue(const QString& text) const {
        return recorder_.Call<bool>("checkAddressValue", {text});
    }
};
