#include "packet_log_callback.h"

#include <cstdio>

extern "C" {
#include <libnetfilter_log/libnetfilter_log.h>
}

int cb(nflog_g_handle*, nfgenmsg*, nflog_data* data, void*) {
    const char* prefix = nflog_get_prefix(data);
    // The prefix comes from the kernel rule; print a bounded piece of it.
    printf("[fuzz] logged packet, prefix: %.32s\n", prefix ? prefix : "(none)");
    return 0;
}
