/*
 * Protocol book double, with no members beyond the shared reference behaviour.
 */
#pragma once

#include "base_book_reference_model_double.h"

class BookRefProtocolModelDouble : public BaseBookReferenceModelDouble {
    Q_OBJECT
  public:
    explicit BookRefProtocolModelDouble(QObject* parent = nullptr)
        : BaseBookReferenceModelDouble("BookRefProtocolModel", parent) {}
};
