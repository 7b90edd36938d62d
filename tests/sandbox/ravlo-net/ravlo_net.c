/*
 * Sandbox stand-in for the intrusion-detection sensor that the engine starts, reloads and stops.
 *
 *   ravlo-net -Q -c CONFIG -f
 *
 * It records its start (with its arguments), every SIGHUP and its SIGTERM, one line each, in
 * $PW_SENSOR_LOG (default /run/sandbox/ravlo-net.calls). From CONFIG it takes the queue number
 * ("config daq_var: queue=N", default 4) and the rules files ("include PATH"); it reads the
 * packets of that NFQUEUE queue inline and gives each a verdict: the first rule that matches
 * decides ("drop" drops, "alert" accepts), and its alert is appended to the alert file; a packet
 * that no rule matches is accepted. SIGHUP reloads the rules.
 *
 * Rule lines understood: ACTION PROTO SRC SPORT -> DST DPORT (msg:"TEXT"; [content:"TEXT";]
 * [nocase;] sid:N; ...) with addresses "any", an IPv4 address or prefix, or a bracketed list of
 * them, and ports "any", N or [A:B]. Other options are ignored.
 */
#define _GNU_SOURCE
#include <arpa/inet.h>
#include <errno.h>
#include <libnetfilter_queue/libnetfilter_queue.h>
#include <linux/netfilter.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

/* Alerts go to this fixed path, while the call log path comes from the environment in Record. */
#define ALERT_FILE "/var/ravlo/logs/net/alert.full"
/* Rules beyond MAX_RULES in total, over all files, are not loaded. Include lines beyond MAX_FILES
   are ignored. */
#define MAX_RULES 4096
#define MAX_FILES 8
/* Caps the entries of one address list, and any further entries are skipped. */
#define MAX_NETS 32
/* Bounds msg, content and each include path, terminator included. */
#define TEXT_SIZE 256

/* An IPv4 network in network byte order. address is stored already masked, so a packet address
   matches when (value & mask) == address. */
struct net {
    uint32_t address, mask;
};

/* An inclusive port range. A single port N is stored as first = last = N. When any is set, first
   and last are ignored. */
struct ports {
    int any;
    unsigned first, last;
};

/* One parsed rule. drop is set only for the action "drop", and every other action, alert included,
   accepts. anySrc and anyDst take precedence over the net lists, which hold srcCount and dstCount
   entries. nocase applies only to content. sid is 0 when the rule has none. */
struct rule {
    int drop;
    int protocol; /* 0 any, else the IP protocol number; icmp also matches ICMPv6 */
    int anySrc, anyDst;
    struct net src[MAX_NETS], dst[MAX_NETS];
    int srcCount, dstCount;
    struct ports sport, dport;
    char msg[TEXT_SIZE];
    char content[TEXT_SIZE];
    int nocase;
    unsigned long sid;
};

/* The active rule set, rebuilt in place by LoadRules. The reload runs in the main loop, the same
   thread that handles packets, so matching never sees a half-loaded table. */
static struct rule rules[MAX_RULES];
static int ruleCount;
/* The include paths from the config, reread on each SIGHUP. */
static char ruleFiles[MAX_FILES][TEXT_SIZE];
static int ruleFileCount;
/* The queue is created once at startup, so a queue number reread on SIGHUP does not change which
   queue is read. */
static int queueNumber = 4;
/* Written only by OnSignal and read or cleared by the main loop, which is why they are volatile
   sig_atomic_t. */
static volatile sig_atomic_t gotHup, gotTerm;

/* Opens, appends one line and closes on every call, so each record is on disk before the next
   event. A log that cannot be opened is skipped. */
static void Record(const char* line) {
    const char* path = getenv("PW_SENSOR_LOG");
    FILE* log = fopen(path ? path : "/run/sandbox/ravlo-net.calls", "a");
    if (!log) return;
    fprintf(log, "%s\n", line);
    fclose(log);
}

/* Only sets flags; the reload and the exit happen in the main loop, outside signal context. */
static void OnSignal(int signum) {
    if (signum == SIGHUP) gotHup = 1;
    if (signum == SIGTERM) gotTerm = 1;
}

/* An unreadable config returns before the include list is reset, so a reload then keeps the
   previous rule files. The queue number keeps its previous value when there is no queue line. */
static void ReadConfig(const char* path) {
    FILE* file = fopen(path, "r");
    if (!file) {
        fprintf(stderr, "ravlo-net: cannot read %s\n", path);
        return;
    }
    char line[1024];
    ruleFileCount = 0;
    while (fgets(line, sizeof line, file)) {
        line[strcspn(line, "\r\n")] = 0;
        /* Any other line fails this sscanf and falls through to the include test; "config daq_var:
           queue=7" sets 7. */
        if (sscanf(line, "config daq_var: queue=%d", &queueNumber) == 1) continue;
        if (strncmp(line, "include ", 8) == 0 && ruleFileCount < MAX_FILES) {
            /* Takes the rest of the line after "include " as it stands, spaces included. */
            snprintf(ruleFiles[ruleFileCount++], TEXT_SIZE, "%.255s", line + 8);
        }
    }
    fclose(file);
}

/* Accepts A.B.C.D or A.B.C.D/P with P from 0 to 32. Without a slash, sscanf returns 1 and prefix
   stays 32, which is a single host. */
static int ParseNet(const char* text, struct net* net) {
    char address[64];
    int prefix = 32;
    if (sscanf(text, "%63[0-9.]/%d", address, &prefix) < 1 || prefix < 0 || prefix > 32) return 0;
    struct in_addr parsed;
    if (inet_pton(AF_INET, address, &parsed) != 1) return 0;
    /* ~0u << 32 is undefined in C, so prefix 0 gets mask 0 directly and matches every address. /24
       gives 0xFFFFFF00, turned into network order to match s_addr. */
    net->mask = prefix == 0 ? 0 : htonl(~0u << (32 - prefix));
    net->address = parsed.s_addr & net->mask;
    return 1;
}

/* "any", one network, or "[a,b,...]". */
static int ParseNets(char* text, int* any, struct net* nets, int* count) {
    *any = strcmp(text, "any") == 0;
    *count = 0;
    /* For "any", the list stays empty and the flag decides instead. */
    if (*any) return 1;
    if (*text == '[') text++;
    text[strcspn(text, "]")] = 0;
    for (char* piece = strtok(text, ","); piece && *count < MAX_NETS; piece = strtok(NULL, ",")) {
        /* One bad entry rejects the whole rule. */
        if (!ParseNet(piece, &nets[(*count)++])) return 0;
    }
    /* An empty list such as "[]" is refused. */
    return *count > 0;
}

static int ParsePorts(const char* text, struct ports* ports) {
    ports->any = strcmp(text, "any") == 0;
    if (ports->any) return 1;
    /* "[1024:65535]" gives first 1024 and last 65535, a bare "80" gives 80 to 80, and anything
       else rejects the rule. */
    if (sscanf(text, "[%u:%u]", &ports->first, &ports->last) == 2) return 1;
    if (sscanf(text, "%u", &ports->first) == 1) {
        ports->last = ports->first;
        return 1;
    }
    return 0;
}

/* The quoted value of `key` in the options, without its quotes. */
static void Option(const char* options, const char* key, char* value) {
    /* value is emptied first, so a missing key or a missing closing quote both yield an empty
       string. For content, an empty string means no content test in ContentMatches. */
    value[0] = 0;
    const char* at = strstr(options, key);
    if (!at) return;
    at += strlen(key);
    /* The value runs to the next double quote, so msg:"bad thing"; gives bad thing. snprintf cuts
       longer values to TEXT_SIZE - 1 characters. */
    const char* end = strchr(at, '"');
    if (!end) return;
    snprintf(value, TEXT_SIZE, "%.*s", (int)(end - at), at);
}

/* Returns 1 only when all seven header fields parse and the arrow is exactly "->". rule may be
   partly written on failure, which LoadRules allows for by not advancing ruleCount. */
static int ParseRule(char* line, struct rule* rule) {
    char action[16], protocol[16], src[1024], sport[64], arrow[4], dst[1024], dport[64];
    int used = 0;
    /* %n does not count in sscanf's result, so 7 means every header field was read. The space
       before %n skips blanks, so used points at the start of the options. */
    if (sscanf(line, "%15s %15s %1023s %63s %3s %1023s %63s %n", action, protocol, src, sport, arrow, dst, dport,
               &used) != 7 ||
        strcmp(arrow, "->") != 0) {
        return 0;
    }
    memset(rule, 0, sizeof *rule);
    rule->drop = strcmp(action, "drop") == 0;
    /* Any other protocol word, such as "ip", becomes 0, which matches every protocol. */
    rule->protocol = strcmp(protocol, "tcp") == 0 ? 6 : strcmp(protocol, "udp") == 0 ? 17 : strcmp(protocol, "icmp") == 0 ? 1 : 0;
    const char* options = line + used;
    Option(options, "msg:\"", rule->msg);
    Option(options, "content:\"", rule->content);
    rule->nocase = strstr(options, "nocase;") != NULL;
    /* The first "sid:" anywhere in the options is used. */
    const char* sid = strstr(options, "sid:");
    rule->sid = sid ? strtoul(sid + 4, NULL, 10) : 0;
    return ParseNets(src, &rule->anySrc, rule->src, &rule->srcCount) &&
           ParseNets(dst, &rule->anyDst, rule->dst, &rule->dstCount) && ParsePorts(sport, &rule->sport) &&
           ParsePorts(dport, &rule->dport);
}

/* Clears the table and reparses the include files in order, so rules keep file order and line
   order, and FirstMatch tries them in that order. Files that cannot be opened are skipped. */
static void LoadRules(void) {
    ruleCount = 0;
    for (int f = 0; f < ruleFileCount; ++f) {
        FILE* file = fopen(ruleFiles[f], "r");
        if (!file) continue;
        char line[4096];
        /* Once MAX_RULES is reached, no further rule is taken from this file or any later one. */
        while (fgets(line, sizeof line, file) && ruleCount < MAX_RULES) {
            line[strcspn(line, "\r\n")] = 0;
            if (line[0] == 0 || line[0] == '#') continue;
            /* A rule that is not understood is reported, and the next line reuses its slot. */
            if (ParseRule(line, &rules[ruleCount])) {
                ruleCount++;
            } else {
                fprintf(stderr, "ravlo-net: rule not understood: %s\n", line);
            }
        }
        fclose(file);
    }
    fprintf(stderr, "ravlo-net: %d rules loaded\n", ruleCount);
}

/* A decoded view of one packet. src, dst and data point into the payload buffer given to
   DecodePacket. src and dst hold 4 or 16 bytes depending on ipv6. length is the whole packet
   length, printed as DgmLen. */
struct packet {
    int ipv6;
    int protocol;
    const unsigned char* src;
    const unsigned char* dst;
    int hasPorts;
    unsigned sport, dport;
    const unsigned char* data;
    size_t dataLength;
    int ttl;
    size_t length;
};

/* Returns 0 for anything other than IPv4 of at least 20 bytes or IPv6 of at least 40, and OnPacket
   accepts such packets without checking rules. */
static int DecodePacket(const unsigned char* bytes, size_t length, struct packet* packet) {
    memset(packet, 0, sizeof *packet);
    packet->length = length;
    size_t header;
    if (length >= 20 && bytes[0] >> 4 == 4) {
        /* The header length is counted in 32-bit words, so a first byte of 0x45 gives 20. */
        header = (bytes[0] & 15) * 4u;
        packet->protocol = bytes[9];
        packet->ttl = bytes[8];
        packet->src = bytes + 12;
        packet->dst = bytes + 16;
    } else if (length >= 40 && bytes[0] >> 4 == 6) {
        /* The fixed 40-byte header is assumed, and its next-header byte is taken as the protocol. */
        header = 40;
        packet->ipv6 = 1;
        packet->protocol = bytes[6];
        packet->ttl = bytes[7];
        packet->src = bytes + 8;
        packet->dst = bytes + 24;
    } else {
        return 0;
    }
    /* Rejects a header length larger than the captured bytes. */
    if (header > length) return 0;
    size_t transport = 0;
    /* Ports are read only when all four port bytes are present. Otherwise hasPorts stays 0. */
    if ((packet->protocol == 6 || packet->protocol == 17) && length >= header + 4) {
        packet->hasPorts = 1;
        packet->sport = (bytes[header] << 8) | bytes[header + 1];
        packet->dport = (bytes[header + 2] << 8) | bytes[header + 3];
        /* UDP headers are 8 bytes. TCP uses the data-offset nibble of byte 12, where 0x50 gives
           20, or assumes 20 when byte 12 was not captured. */
        transport = packet->protocol == 17 ? 8 : (length >= header + 13 ? (bytes[header + 12] >> 4) * 4u : 20);
    }
    /* If the transport header runs past the end, data stays NULL, so a rule with content cannot
       match. */
    if (header + transport <= length) {
        packet->data = bytes + header + transport;
        packet->dataLength = length - header - transport;
    }
    return 1;
}

static int NetsMatch(int any, const struct net* nets, int count, const struct packet* packet,
                     const unsigned char* address) {
    if (any) return 1;
    /* The net lists are IPv4 only, so an IPv6 address matches only "any". */
    if (packet->ipv6) return 0;
    uint32_t value;
    /* memcpy keeps the network byte order that the masks use. */
    memcpy(&value, address, 4);
    for (int i = 0; i < count; ++i) {
        if ((value & nets[i].mask) == nets[i].address) return 1;
    }
    return 0;
}

static int PortsMatch(const struct ports* ports, const struct packet* packet, unsigned port) {
    /* A packet without ports fails any rule that names a port or range. */
    return ports->any || (packet->hasPorts && port >= ports->first && port <= ports->last);
}

/* Slides over the payload one byte at a time; content "GET" in a 10-byte payload is tried at
   offsets 0 through 7. */
static int ContentMatches(const struct rule* rule, const struct packet* packet) {
    if (!rule->content[0]) return 1;
    const size_t length = strlen(rule->content);
    for (size_t at = 0; packet->data && at + length <= packet->dataLength; ++at) {
        const char* here = (const char*)packet->data + at;
        if (rule->nocase ? strncasecmp(here, rule->content, length) == 0 : memcmp(here, rule->content, length) == 0) {
            return 1;
        }
    }
    return 0;
}

/* Scans in load order. The first rule that passes protocol, both addresses, both ports and content
   wins, so an earlier alert rule shadows a later drop rule for the same traffic. */
static const struct rule* FirstMatch(const struct packet* packet) {
    for (int i = 0; i < ruleCount; ++i) {
        const struct rule* rule = &rules[i];
        const int icmp = packet->protocol == 1 || packet->protocol == 58;
        /* A rule protocol of 0 passes every packet, and icmp (1) also passes ICMPv6 (58). */
        if (rule->protocol && !(rule->protocol == packet->protocol || (rule->protocol == 1 && icmp))) continue;
        if (!NetsMatch(rule->anySrc, rule->src, rule->srcCount, packet, packet->src)) continue;
        if (!NetsMatch(rule->anyDst, rule->dst, rule->dstCount, packet, packet->dst)) continue;
        if (!PortsMatch(&rule->sport, packet, packet->sport) || !PortsMatch(&rule->dport, packet, packet->dport)) continue;
        if (!ContentMatches(rule, packet)) continue;
        return rule;
    }
    return NULL;
}

/* Writes "addr", "addr:port", or "[addr]:port" for IPv6. The longest form, 1 + 45 + 2 + 5
   characters plus the terminator, fits the 64-byte buffers in WriteAlert. */
static void Address(const struct packet* packet, const unsigned char* address, unsigned port, char* text) {
    char plain[INET6_ADDRSTRLEN];
    inet_ntop(packet->ipv6 ? AF_INET6 : AF_INET, address, plain, sizeof plain);
    if (!packet->hasPorts) {
        strcpy(text, plain);
    } else if (packet->ipv6) {
        sprintf(text, "[%s]:%u", plain, port);
    } else {
        sprintf(text, "%s:%u", plain, port);
    }
}

static const char* ProtocolName(int protocol) {
    switch (protocol) {
        case 1: return "ICMP";
        case 6: return "TCP";
        case 17: return "UDP";
        case 58: return "IPV6-ICMP";
        /* Any protocol not listed is printed as "IP". */
        default: return "IP";
    }
}

/* One record in the full-alert format, written with one call so a reader never sees half of it. */
static void WriteAlert(const struct rule* rule, const struct packet* packet) {
    /* The time stamp is local time, month/day-hh:mm:ss.microseconds, with no year. */
    struct timeval now;
    gettimeofday(&now, NULL);
    struct tm local;
    localtime_r(&now.tv_sec, &local);
    char src[64], dst[64], record[1024];
    Address(packet, packet->src, packet->sport, src);
    Address(packet, packet->dst, packet->dport, dst);
    /* IpLen, TOS and ID are fixed text. Only the protocol, TTL and DgmLen come from the packet. */
    const int length = snprintf(record, sizeof record,
                                "[**] [1:%lu:1] %s [**]\n"
                                "[Classification: string-detect] [Priority: 1] \n"
                                "%02d/%02d-%02d:%02d:%02d.%06ld %s -> %s\n"
                                "%s TTL:%d TOS:0x0 ID:0 IpLen:20 DgmLen:%zu\n\n",
                                rule->sid, rule->msg, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                                local.tm_sec, (long)now.tv_usec, src, dst, ProtocolName(packet->protocol),
                                packet->ttl, packet->length);
    FILE* file = fopen(ALERT_FILE, "a");
    if (!file) return;
    /* snprintf returns the length it needed, so a truncated record writes only the sizeof record -
       1 bytes actually stored. */
    fwrite(record, 1, (size_t)length < sizeof record ? (size_t)length : sizeof record - 1, file);
    fclose(file);
}

/* Called by nfq_handle_packet for each queued packet. Any packet with a header gets a verdict:
   NF_ACCEPT, unless the first matching rule is a drop rule. */
static int OnPacket(struct nfq_q_handle* queue, struct nfgenmsg* message, struct nfq_data* data, void* context) {
    (void)message;
    (void)context;
    const struct nfqnl_msg_packet_hdr* header = nfq_get_msg_packet_hdr(data);
    /* Without the packet header there is no id to give a verdict for. */
    if (!header) return 0;
    const uint32_t id = ntohl(header->packet_id);
    unsigned char* bytes = NULL;
    const int length = nfq_get_payload(data, &bytes);
    int verdict = NF_ACCEPT;
    struct packet packet;
    /* A payload that fails to decode is accepted with no alert. */
    if (length > 0 && DecodePacket(bytes, (size_t)length, &packet)) {
        const struct rule* rule = FirstMatch(&packet);
        if (rule) {
            /* The alert is written for drop and alert rules alike, before the verdict is sent. */
            WriteAlert(rule, &packet);
            if (rule->drop) verdict = NF_DROP;
        }
    }
    return nfq_set_verdict(queue, id, verdict, 0, NULL);
}

/* Signal handlers go first, so an early SIGHUP or SIGTERM only sets a flag. Then come the start
   record, the config and rules, and finally the queue. */
int main(int argc, char** argv) {
    char started[1024] = "ravlo-net start";
    const char* config = NULL;
    for (int i = 1; i < argc; ++i) {
        /* Appends each argument, space separated, to the start record, cut to fit its 1024 bytes. */
        strncat(started, " ", sizeof started - strlen(started) - 1);
        strncat(started, argv[i], sizeof started - strlen(started) - 1);
        /* The argument after -c is taken as the config path, and the other arguments are only
           recorded. */
        if (strcmp(argv[i], "-c") == 0 && i + 1 < argc) config = argv[i + 1];
    }
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGHUP, &action, NULL); /* no SA_RESTART: recv returns to look at the flags */
    sigaction(SIGTERM, &action, NULL);
    Record(started);

    /* Without -c, queue 4 is read with no rules, so every packet is accepted. */
    if (config) ReadConfig(config);
    LoadRules();

    struct nfq_handle* handle = nfq_open();
    if (!handle) {
        fprintf(stderr, "ravlo-net: nfq_open failed\n");
        return 1;
    }
    nfq_bind_pf(handle, AF_INET);
    /* Packets of both address families are taken from the queue. */
    nfq_bind_pf(handle, AF_INET6);
    struct nfq_q_handle* queue = nfq_create_queue(handle, (uint16_t)queueNumber, OnPacket, NULL);
    /* Copy mode with 0xffff asks for up to 65535 bytes of each packet, so DecodePacket sees the
       payload. */
    if (!queue || nfq_set_mode(queue, NFQNL_COPY_PACKET, 0xffff) < 0) {
        fprintf(stderr, "ravlo-net: cannot read queue %d\n", queueNumber);
        nfq_close(handle);
        return 1;
    }
    fprintf(stderr, "ravlo-net: reading queue %d\n", queueNumber);
    const int fd = nfq_fd(handle);
    /* static keeps the 128 KiB receive buffer off the stack. */
    static char buffer[1 << 17];
    /* The flags are checked each time recv returns, and a signal makes recv return with EINTR,
       which brings the loop back here. */
    while (!gotTerm) {
        if (gotHup) {
            gotHup = 0;
            Record("ravlo-net SIGHUP");
            if (config) ReadConfig(config);
            LoadRules();
        }
        const ssize_t received = recv(fd, buffer, sizeof buffer, 0);
        if (received > 0) {
            nfq_handle_packet(handle, buffer, (int)received);
        } else if (received < 0 && errno != EINTR && errno != ENOBUFS) {
            perror("ravlo-net: recv");
            break;
        }
    }
    /* gotTerm is false here only after a recv error, and that exit is not recorded. */
    if (gotTerm) Record("ravlo-net SIGTERM");
    nfq_destroy_queue(queue);
    nfq_close(handle);
    return 0;
}
