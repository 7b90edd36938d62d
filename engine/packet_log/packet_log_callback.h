#pragma once

struct nflog_g_handle;
struct nfgenmsg;
struct nflog_data;

// Called by libnetfilter_log for every message of NFLOG group 0: one journal record per packet.
int cb(nflog_g_handle* group, nfgenmsg* message, nflog_data* data, void* context);

// Parses one message and queues its record; a message that does not parse is logged and
// skipped. Always 0, so that the other messages of the same batch are still handled.
int QueuePacketRecord(nflog_data* data, bool ipv6);
