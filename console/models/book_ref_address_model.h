#pragma once

#include "base_book_reference_model.h"

// The address books (reference type 0), with the validators of the address forms.
class BookRefAddressModel : public BaseBookReferenceModel {
    Q_OBJECT
  public:
    explicit BookRefAddressModel(QObject* parent = nullptr);

    // An IPv4 address as the engine reads it; an empty text passes (the form's "any").
    bool checkIpAddress(const QString& text) const override;
    // An IPv6 address without a prefix length; an empty text passes.
    bool checkIpV6Address(const QString& text) const override;
    // A prefix length of the IPv6 form: 1-128, a multiple of 4.
    bool checkIpV6Prefix(const QString& text) const override;
    // The ends of an address range: two IPv4 addresses, the first not above the last.
    Q_INVOKABLE bool checkIpRange(const QString& first, const QString& last) const;
    // A whole address as the address forms build one (no "any", no host name): what a search text must be
    // to become a new address book.
    Q_INVOKABLE bool checkAddressValue(const QString& text) const;
};
