// Telnet protocol engine of the telnet method: option negotiation and data
// framing. Plain C++, no Windows; it eats what the host sends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace telnet {

enum : uint8_t {
    SE = 240, NOP = 241, DM = 242, BRK = 243, IP = 244, AO = 245, AYT = 246, EC = 247, EL = 248, GA = 249,
    SB = 250, WILL = 251, WONT = 252, DO = 253, DONT = 254, IAC = 255,
};
enum : uint8_t { OPT_BINARY = 0, OPT_ECHO = 1, OPT_SGA = 3, OPT_TTYPE = 24, OPT_NAWS = 31 };
enum : uint8_t { TTYPE_IS = 0, TTYPE_SEND = 1 };

class Codec {
public:
    explicit Codec(std::string termType = "unknown", int columns = 80, int rows = 24);

    // What a client says first: it offers TERMINAL-TYPE and NAWS and asks the
    // host to echo and suppress go-ahead.
    std::string Start();

    // Splits bytes from the host into data for the session and the answers
    // to send back. Keeps its state across calls (a command may be split).
    void Receive(const uint8_t* data, size_t length, std::string& out, std::string& reply);

    // Frames session bytes for the wire: IAC doubled; outside BINARY a CR
    // alone goes as CR NUL.
    std::string Encode(const uint8_t* data, size_t length) const;

    // Asks for (or ends) BINARY in both directions; answers what to send.
    std::string SetBinary(bool on);
    std::string SetWindowSize(int columns, int rows);
    void SetTermType(const std::string& name) { termType_ = name; }

    bool LocalEnabled(uint8_t option) const { return us_[option].enabled; }
    bool RemoteEnabled(uint8_t option) const { return him_[option].enabled; }

    static const size_t kMaxSubnegotiation = 512;

private:
    struct OptionState {
        bool enabled = false;
        bool pending = false;   // we asked and wait for the answer
    };
    bool AcceptLocal(uint8_t option) const;
    bool AcceptRemote(uint8_t option) const;
    void OnCommand(uint8_t verb, uint8_t option, std::string& reply);
    void OnSubnegotiation(std::string& reply);
    std::string Naws() const;
    std::string AskLocal(uint8_t option, bool on);
    std::string AskRemote(uint8_t option, bool on);

    enum State { Data, Iac, Verb, SbData, SbIac, Cr } state_ = Data;
    uint8_t verb_ = 0;
    std::string sb_;
    bool sbOverflow_ = false;
    OptionState us_[256];
    OptionState him_[256];
    std::string termType_;
    int columns_, rows_;
    bool wantBinary_ = false;
};

}  // namespace telnet
