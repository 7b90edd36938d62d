#include "client_notifier.h"

// One notifier for the whole process, built on first use.
ClientNotifier* ClientNotifier::GetInstance() {
    static ClientNotifier instance;
    return &instance;
}
