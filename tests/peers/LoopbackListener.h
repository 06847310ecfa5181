// A listening TCP socket on 127.0.0.1 at a port the system picks: the set-up every scripted peer
// starts with, so that no test reaches beyond loopback.
#pragma once

#include <arpa/inet.h>
#include <cstdint>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// The listening socket (or -1), with the chosen port in *port.
inline int ListenOnLoopback(uint16_t* port, int backlog = 8)
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0) return -1;
    const int on = 1;
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t size = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &size);
    *port = ntohs(a.sin_port);
    listen(s, backlog);
    return s;
}

// The address of 127.0.0.1 at a port for sockets of that type (SOCK_DGRAM, SOCK_STREAM) that was
// free a moment ago: the socket that found it is closed again.
inline sockaddr_in FreeLoopbackAddress(int type)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int probe = socket(AF_INET, type, 0);
    if (probe < 0) return a;
    bind(probe, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t size = sizeof a;
    getsockname(probe, reinterpret_cast<sockaddr*>(&a), &size);
    close(probe);
    return a;
}
