/*
 * Offers only the trafficBlock signal for a screen to connect to; its recorder carries the name
 * "InterfaceUpdater".
 */
#pragma once

#include <QObject>

#include "double_recorder.h"

class InterfaceUpdaterDouble : public QObject {
    Q_OBJECT
  public:
    explicit InterfaceUpdaterDouble(QObject* parent = nullptr)
        : QObject(parent), recorder_(this, "InterfaceUpdater") {}

  signals:
    void trafficBlock();

  private:
    DoubleRecorder recorder_;
};
