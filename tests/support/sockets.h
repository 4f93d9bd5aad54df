// The few socket differences between Winsock and POSIX that the test server and the
// tests' own clients share; everything else about sockets is the same on both.
#pragma once

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <stdexcept>

namespace zefra::testing::sockets {

#ifdef _WIN32
using Socket = SOCKET;
inline const Socket kNoSocket = INVALID_SOCKET;
inline constexpr int kRefused = WSAECONNREFUSED;

inline int LastError() {
    return ::WSAGetLastError();
}

inline void CloseSocket(Socket socket) {
    ::closesocket(socket);
}

// One Winsock session serves the whole process.
class WinsockSession {
public:
    WinsockSession() {
        WSADATA data;
        if (::WSAStartup(MAKEWORD(2, 2), &data) != 0) {
            throw std::runtime_error("cannot start Winsock");
        }
    }
    ~WinsockSession() { ::WSACleanup(); }
    WinsockSession(const WinsockSession&) = delete;
    WinsockSession& operator=(const WinsockSession&) = delete;
};

inline void UseSockets() {
    static const WinsockSession session;
}
#else
using Socket = int;
inline constexpr Socket kNoSocket = -1;
inline constexpr int kRefused = ECONNREFUSED;

inline int LastError() {
    return errno;
}

inline void CloseSocket(Socket socket) {
    ::close(socket);
}

inline void UseSockets() {}
#endif

} // namespace zefra::testing::sockets
