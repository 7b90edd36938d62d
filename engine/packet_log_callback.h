#pragma once

struct nflog_g_handle;
struct nfgenmsg;
struct nflog_data;

// Called by libnetfilter_log for every message of NFLOG group 0.
int cb(nflog_g_handle* group, nfgenmsg* message, nflog_data* data, void* context);
