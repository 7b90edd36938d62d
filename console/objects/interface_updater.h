#pragma once

#include <QObject>

// A screen type that would announce a blocking of the traffic. Nothing feeds it: the server has no
// page that reports such a block, so no poller of one is built.
class InterfaceUpdater : public QObject {
    Q_OBJECT
  public:
    explicit InterfaceUpdater(QObject* parent = nullptr);

  signals:
    void trafficBlock();
};
