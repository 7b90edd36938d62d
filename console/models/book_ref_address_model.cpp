/*
 * Builds the base model with the address reference type and starts its first list at once. The
 * overrides pass their text to item_values checks; an empty text is accepted for a single IPv4 or
 * IPv6 address, but not for the IPv6 prefix length.
 */
#include "book_ref_address_model.h"

#include "item_values.h"

BookRefAddressModel::BookRefAddressModel(QObject* parent)
    : BaseBookReferenceModel(item_values::kAddresses, parent) {
    FillData();
}

bool BookRefAddressModel::checkIpAddress(const QString& text) const {
    return text.isEmpty() || item_values::Ipv4Address(text).has_value();
}

bool BookRefAddressModel::checkIpV6Address(const QString& text) const {
    return text.isEmpty() || item_values::IsIpv6Address(text);
}

bool BookRefAddressModel::checkIpV6Prefix(const QString& text) const {
    return item_values::IsIpv6PrefixLength(text);
}

bool BookRefAddressModel::checkIpRange(const QString& first, const QString& last) const {
    return item_values::IsIpv4Range(first, last);
}

bool BookRefAddressModel::checkAddressValue(const QString& text) const {
    return item_values::IsFormAddressValue(text);
}
