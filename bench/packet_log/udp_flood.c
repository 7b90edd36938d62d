/*
 * Sends small UDP datagrams at a steady rate, for the packet-log benchmark.
 *
 *   udp_flood ADDRESS PORT PACKETS_PER_SECOND SECONDS
 *
 * Paced in 1 ms slices with sendmmsg; prints the number of datagrams sent and the seconds it sent for. On a
 * busy machine it may send fewer than asked: the rate reached is the count over the seconds.
 */
#define _GNU_SOURCE
#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#define BATCH 256

static double Now(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec + (double)now.tv_nsec / 1e9;
}

int main(int argc, char** argv) {
    if (argc != 5) {
        fprintf(stderr, "usage: %s ADDRESS PORT PACKETS_PER_SECOND SECONDS\n", argv[0]);
        return 2;
    }
    struct sockaddr_in target;
    memset(&target, 0, sizeof target);
    target.sin_family = AF_INET;
    target.sin_port = htons((uint16_t)atoi(argv[2]));
    if (inet_pton(AF_INET, argv[1], &target.sin_addr) != 1) return 2;
    const double rate = atof(argv[3]), seconds = atof(argv[4]);
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0 || connect(fd, (struct sockaddr*)&target, sizeof target) != 0) {
        perror("socket");
        return 1;
    }
    char payload[32] = "packet-log benchmark";
    struct iovec iov = {payload, sizeof payload};
    struct mmsghdr messages[BATCH];
    memset(messages, 0, sizeof messages);
    for (int i = 0; i < BATCH; ++i) {
        messages[i].msg_hdr.msg_iov = &iov;
        messages[i].msg_hdr.msg_iovlen = 1;
    }
    const double start = Now();
    unsigned long long sent = 0;
    double elapsed = 0;
    for (;;) {
        elapsed = Now() - start;
        if (elapsed >= seconds) break;
        const unsigned long long due = (unsigned long long)(elapsed * rate);
        while (sent < due) {
            const unsigned long long left = due - sent;
            const int count = sendmmsg(fd, messages, left < BATCH ? (unsigned)left : BATCH, 0);
            if (count <= 0) break;
            sent += (unsigned long long)count;
        }
        usleep(1000);
    }
    printf("%llu %.3f\n", sent, elapsed);
    return 0;
}
