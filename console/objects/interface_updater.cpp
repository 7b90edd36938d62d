/*
 * Defines only the constructor, which hands the parent to QObject.
 */
#include "interface_updater.h"

InterfaceUpdater::InterfaceUpdater(QObject* parent) : QObject(parent) {}
