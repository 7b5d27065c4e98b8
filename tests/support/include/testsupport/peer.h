// Hosts on loopback TCP for the tests: a listening socket on a free port of
// 127.0.0.1 that accepts one connection, keeps what it receives and sends
// what it is given; the telnet host also speaks the telnet framing.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

namespace orvatest {

// A TCP socket bound to a free port of 127.0.0.1 (not listening yet).
SOCKET LoopbackSocket(USHORT* port);
// A port of 127.0.0.1 on which nothing listens.
USHORT UnusedPort();

class TcpPeer {
public:
    // greeting: sent as soon as the connection is accepted.
    explicit TcpPeer(const std::string& greeting = "");
    virtual ~TcpPeer();
    TcpPeer(const TcpPeer&) = delete;
    TcpPeer& operator=(const TcpPeer&) = delete;

    USHORT Port() const { return port_; }
    bool Accepted() const { return accepted_; }
    // True once the session's side closed the connection.
    bool Closed() const { return closed_; }
    bool WaitAccepted(DWORD ms = 10000) const;
    // Waits until at least count bytes were received (data bytes for telnet).
    bool WaitReceived(size_t count, DWORD ms = 20000) const;
    bool WaitClosed(DWORD ms = 10000) const;
    std::string Received() const;

    // Sends data on the peer's own sender thread, in chunks with a pause
    // after each; a later Send waits for the earlier one.
    void Send(const std::string& data, size_t chunk = 65536, DWORD pauseMs = 0);
    // Waits until every Send was written to the socket.
    bool WaitSent(DWORD ms = 60000);
    // Ends the connection as a host hanging up would.
    void HangUp();
    // Sends back every data byte it receives, as a host echoing typed text.
    void Echo(bool on) { echo_ = on; }

protected:
    // Turns what the wire carried into data (telnet takes its commands out).
    virtual void OnWire(const char* data, size_t n);
    // What goes on the wire for data (telnet doubles IAC).
    virtual std::string ToWire(const std::string& data) { return data; }
    void Keep(const char* data, size_t n);
    void WriteAll(const std::string& wire);

private:
    void Run(std::string greeting);

    USHORT port_ = 0;
    SOCKET listener_ = INVALID_SOCKET;
    SOCKET conn_ = INVALID_SOCKET;
    std::atomic<bool> accepted_{false}, closed_{false}, stop_{false}, sent_{true}, echo_{false};
    std::thread receiver_, sender_;
    mutable std::mutex lock_;
    std::mutex sendLock_;
    std::string received_;
};

// A telnet host: refuses every option the session offers or asks for
// (answers WILL/DO with DONT/WONT once), keeps the options heard and the data.
class TelnetPeer : public TcpPeer {
public:
    using TcpPeer::TcpPeer;
    // Every command heard, as bytes (IAC verb option ...).
    std::string Commands() const;

protected:
    void OnWire(const char* data, size_t n) override;
    std::string ToWire(const std::string& data) override;

private:
    enum State { DATA, IAC, VERB, SB, SB_IAC };
    State state_ = DATA;
    unsigned char verb_ = 0;
    mutable std::mutex commandLock_;
    std::string commands_;
};

}  // namespace orvatest
