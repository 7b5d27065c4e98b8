/*
 * Plays the remote host on a loopback socket with two threads. The receiver runs Run, which
 * accepts one connection and passes each buffer to OnWire, which hands the data to Keep; the
 * sender writes the chunks of Send. Both write through WriteAll, and the waiting methods poll
 * atomic flags or the received text. The telnet host overrides OnWire and ToWire to separate
 * commands from data.
 */
#include <testsupport/peer.h>

namespace orvatest {

SOCKET LoopbackSocket(USHORT* port)
{
    // Each startup needs its own WSACleanup: UnusedPort and the TcpPeer destructor make that call.
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is still 0 here, which asks the system for a free one; getsockname then tells
    // which.
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    int len = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    *port = ntohs(a.sin_port);
    return s;
}

USHORT UnusedPort()
{
    USHORT port = 0;
    closesocket(LoopbackSocket(&port));
    WSACleanup();
    return port;
}

namespace {
bool WaitFor(const std::atomic<bool>& flag, DWORD ms)
{
    DWORD start = GetTickCount();
    while (!flag) {
        // Unsigned subtraction survives the tick count's wrap: from 0xFFFFFFF0 to 0x10 is 32 ms.
        if (GetTickCount() - start > ms)
            return false;
        Sleep(2);
    }
    return true;
}
}  // namespace

TcpPeer::TcpPeer(const std::string& greeting)
{
    listener_ = LoopbackSocket(&port_);
    listen(listener_, 1);
    receiver_ = std::thread([this, greeting] { Run(greeting); });
}

// The order matters: stop_ ends the write loops, the shutdown makes a blocked recv return so the
// join can finish, and conn_ is closed only when no thread uses it.
TcpPeer::~TcpPeer()
{
    stop_ = true;
    if (sender_.joinable())
        sender_.join();
    closesocket(listener_);  // ends a pending accept
    if (accepted_)
        shutdown(conn_, SD_BOTH);
    receiver_.join();
    if (conn_ != INVALID_SOCKET)
        closesocket(conn_);
    WSACleanup();
}

void TcpPeer::Run(std::string greeting)
{
    SOCKET c = accept(listener_, nullptr, nullptr);
    if (c == INVALID_SOCKET)
        return;
    // Stored before accepted_ is set, because other threads read conn_ only after seeing that
    // flag.
    conn_ = c;
    accepted_ = true;
    if (!greeting.empty())
        WriteAll(ToWire(greeting));
    char buf[16384];
    for (;;) {
        int n = recv(c, buf, sizeof buf, 0);
        if (n <= 0)
            break;
        OnWire(buf, size_t(n));
    }
    closed_ = true;
}

void TcpPeer::OnWire(const char* data, size_t n)
{
    Keep(data, n);
}

void TcpPeer::Keep(const char* data, size_t n)
{
    {
        // Released before the echo, so a blocked send does not hold up Received.
        std::lock_guard<std::mutex> g(lock_);
        received_.append(data, n);
    }
    if (echo_)
        WriteAll(ToWire(std::string(data, n)));
}

void TcpPeer::WriteAll(const std::string& wire)
{
    // Held for the whole buffer, so that echoes or telnet answers do not land inside a chunk of
    // Send. The loop is needed as send may take only part.
    std::lock_guard<std::mutex> g(sendLock_);
    for (size_t at = 0; at < wire.size() && !stop_;) {
        int n = send(conn_, wire.data() + at, int(wire.size() - at), 0);
        if (n <= 0)
            return;
        at += size_t(n);
    }
}

bool TcpPeer::WaitAccepted(DWORD ms) const
{
    return WaitFor(accepted_, ms);
}

bool TcpPeer::WaitClosed(DWORD ms) const
{
    return WaitFor(closed_, ms);
}

bool TcpPeer::WaitReceived(size_t count, DWORD ms) const
{
    DWORD start = GetTickCount();
    while (Received().size() < count) {
        if (GetTickCount() - start > ms)
            return false;
        Sleep(2);
    }
    return true;
}

std::string TcpPeer::Received() const
{
    std::lock_guard<std::mutex> g(lock_);
    return received_;
}

void TcpPeer::Send(const std::string& data, size_t chunk, DWORD pauseMs)
{
    if (sender_.joinable())
        sender_.join();
    // Cleared after the join, or the earlier thread's last store would mark this Send as done.
    sent_ = false;
    sender_ = std::thread([this, data, chunk, pauseMs] {
        if (WaitFor(accepted_, 20000))
            for (size_t at = 0; at < data.size() && !stop_; at += chunk) {
                // Chunks count data bytes before ToWire: 10 bytes in chunks of 4 go out as 4, 4
                // and 2. A chunk must be above 0 for the loop to advance.
                WriteAll(ToWire(data.substr(at, chunk)));
                if (pauseMs)
                    Sleep(pauseMs);
            }
        // Also set when no connection came or a write failed.
        sent_ = true;
    });
}

bool TcpPeer::WaitSent(DWORD ms)
{
    if (!WaitFor(sent_, ms))
        return false;
    if (sender_.joinable())
        sender_.join();
    return true;
}

void TcpPeer::HangUp()
{
    // Only shut down, as Run may still be receiving on the socket; the destructor closes it.
    if (accepted_)
        shutdown(conn_, SD_BOTH);
}

// ---- Telnet ---------------------------------------------------------------------

namespace {
enum : unsigned char { T_SE = 240, T_SB = 250, T_WILL = 251, T_WONT = 252, T_DO = 253, T_DONT = 254, T_IAC = 255 };
}

// state_ and verb_ outlive the call, since a command may be split between buffers. The bytes 255
// 251 1 (WILL 1) are kept as heard and answered with 255 254 1 (DONT 1).
void TelnetPeer::OnWire(const char* data, size_t n)
{
    std::string out, answer, heard;
    for (size_t i = 0; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(data[i]);
        switch (state_) {
        case DATA:
            if (c == T_IAC)
                state_ = IAC;
            else
                out += char(c);
            break;
        case IAC:
            if (c == T_IAC) {
                out += char(c);
                state_ = DATA;
            } else if (c == T_SB) {
                heard += char(T_IAC);
                heard += char(c);
                state_ = SB;
            } else if (c >= T_WILL) {
                verb_ = c;
                state_ = VERB;
            } else {
                heard += char(T_IAC);
                heard += char(c);
                state_ = DATA;
            }
            break;
        case VERB:
            heard += char(T_IAC);
            heard += char(verb_);
            heard += char(c);
            // WONT and DONT get no answer, so refusals are not traded back and forth.
            if (verb_ == T_WILL || verb_ == T_DO) {
                answer += char(T_IAC);
                answer += char(verb_ == T_WILL ? T_DONT : T_WONT);
                answer += char(c);
            }
            state_ = DATA;
            break;
        case SB:
            heard += char(c);
            if (c == T_IAC)
                state_ = SB_IAC;
            break;
        case SB_IAC:
            heard += char(c);
            // Only SE ends the subnegotiation; a doubled IAC inside it returns to SB.
            state_ = c == T_SE ? DATA : SB;
            break;
        }
    }
    // Commands are stored before the data, so a test woken by WaitReceived finds those that
    // preceded it.
    if (!heard.empty()) {
        std::lock_guard<std::mutex> g(commandLock_);
        commands_ += heard;
    }
    if (!answer.empty())
        WriteAll(answer);
    if (!out.empty())
        Keep(out.data(), out.size());
}

std::string TelnetPeer::ToWire(const std::string& data)
{
    std::string wire;
    for (char c : data) {
        wire += c;
        if (static_cast<unsigned char>(c) == T_IAC)
            wire += c;
    }
    return wire;
}

std::string TelnetPeer::Commands() const
{
    std::lock_guard<std::mutex> g(commandLock_);
    return commands_;
}

}  // namespace orvatest
