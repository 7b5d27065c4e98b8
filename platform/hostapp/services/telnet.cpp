/*
 * Runs the Telnet conversation as a state machine over single bytes. Receive splits host bytes
 * into session data and answers: an option command goes to OnCommand, a finished subnegotiation to
 * OnSubnegotiation, and both append to the reply. Encode frames the other direction. us_ and him_
 * hold the state of each option for this side and for the host; the Ask methods mark an option
 * pending, and the host's next command for it settles the question. Nothing here does I/O, so the
 * caller has to send what is returned or appended.
 */
#include "telnet.h"

namespace telnet {

namespace {
std::string Cmd(uint8_t verb, uint8_t option) { return std::string{char(IAC), char(verb), char(option)}; }
}

Codec::Codec(std::string termType, int columns, int rows) : termType_(std::move(termType)), columns_(columns), rows_(rows) {}

std::string Codec::Start()
{
    return AskLocal(OPT_TTYPE, true) + AskLocal(OPT_NAWS, true) + AskRemote(OPT_SGA, true) + AskRemote(OPT_ECHO, true);
}

bool Codec::AcceptLocal(uint8_t option) const
{
    return option == OPT_TTYPE || option == OPT_NAWS || option == OPT_SGA || option == OPT_BINARY;
}

bool Codec::AcceptRemote(uint8_t option) const
{
    // ECHO is taken from the host only. AcceptLocal does not list it, so a host's DO ECHO is
    // answered with WONT.
    return option == OPT_ECHO || option == OPT_SGA || option == OPT_BINARY;
}

std::string Codec::AskLocal(uint8_t option, bool on)
{
    // Stays silent only if the option already has the wanted state and no question is open.
    // enabled is left alone here, so asking twice before the host answers sends the command twice.
    OptionState& s = us_[option];
    if (s.enabled == on && !s.pending)
        return {};
    s.pending = true;
    return Cmd(on ? WILL : WONT, option);
}

std::string Codec::AskRemote(uint8_t option, bool on)
{
    OptionState& s = him_[option];
    if (s.enabled == on && !s.pending)
        return {};
    s.pending = true;
    return Cmd(on ? DO : DONT, option);
}

// Answers follow RFC 854's rule: acknowledge only a change of state, so two
// parties never loop on each other.
void Codec::OnCommand(uint8_t verb, uint8_t option, std::string& reply)
{
    switch (verb) {
    case DO:
    case DONT: {
        bool on = verb == DO;
        OptionState& s = us_[option];
        bool accept = on ? AcceptLocal(option) : true;
        // This settles our own question, so agreement gets no answer. After Start has sent WILL
        // TTYPE, the host's DO TTYPE just sets enabled.
        if (s.pending) {
            s.pending = false;
            s.enabled = on && accept;
            if (on && !accept)
                reply += Cmd(WONT, option);
        } else if (s.enabled != (on && accept)) {
            // Here the host opened the matter, and the change is acknowledged once. A repeated DO
            // then finds enabled already true and sends nothing.
            s.enabled = on && accept;
            reply += Cmd(s.enabled ? WILL : WONT, option);
        } else if (on && !accept) {
            // A refused option was off and stays off, so the test for a change above misses it;
            // the host still needs its WONT.
            reply += Cmd(WONT, option);
        }
        // The size goes out after any WILL added above, and again on each further DO NAWS.
        if (option == OPT_NAWS && s.enabled && on)
            reply += Naws();
        break;
    }
    case WILL:
    case WONT: {
        bool on = verb == WILL;
        OptionState& s = him_[option];
        bool accept = on ? AcceptRemote(option) : true;
        if (s.pending) {
            s.pending = false;
            s.enabled = on && accept;
            if (on && !accept)
                reply += Cmd(DONT, option);
        } else if (s.enabled != (on && accept)) {
            s.enabled = on && accept;
            reply += Cmd(s.enabled ? DO : DONT, option);
        } else if (on && !accept) {
            reply += Cmd(DONT, option);
        }
        break;
    }
    }
}

void Codec::OnSubnegotiation(std::string& reply)
{
    // A subnegotiation that outgrew the limit is dropped whole, as its stored text is cut short.
    // Two bytes are the least that can hold an option and its request.
    if (sbOverflow_ || sb_.size() < 2)
        return;
    if (uint8_t(sb_[0]) == OPT_TTYPE && uint8_t(sb_[1]) == TTYPE_SEND && us_[OPT_TTYPE].enabled) {
        reply += std::string{char(IAC), char(SB), char(OPT_TTYPE), char(TTYPE_IS)};
        for (char c : termType_) {
            reply += c;
            if (uint8_t(c) == IAC)
                reply += c;
        }
        reply += std::string{char(IAC), char(SE)};
    }
}

std::string Codec::Naws() const
{
    std::string out{char(IAC), char(SB), char(OPT_NAWS)};
    for (int v : {columns_, rows_}) {
        // High byte first: 80 by 24 gives 0, 80, 0, 24. A width of 255 gives 0, 255, 255, since a
        // byte equal to IAC must be doubled here too.
        for (uint8_t b : {uint8_t((v >> 8) & 0xFF), uint8_t(v & 0xFF)}) {
            out += char(b);
            if (b == IAC)
                out += char(b);
        }
    }
    out += std::string{char(IAC), char(SE)};
    return out;
}

void Codec::Receive(const uint8_t* data, size_t length, std::string& out, std::string& reply)
{
    for (size_t i = 0; i < length; ++i) {
        uint8_t c = data[i];
        switch (state_) {
        case Cr:
            // The CR itself has already gone out. Any byte but the dropped NUL is then handled as
            // ordinary data, so a second CR or an IAC right after the first still takes effect.
            state_ = Data;
            // Outside BINARY, CR NUL stands for a bare CR.
            if (c == 0 && !him_[OPT_BINARY].enabled)
                break;
            [[fallthrough]];
        case Data:
            if (c == IAC) {
                state_ = Iac;
            } else {
                out += char(c);
                if (c == '\r')
                    state_ = Cr;
            }
            break;
        case Iac:
            // Data is the default, which ends one-byte commands here; the branches below override
            // it where more bytes belong to the command.
            state_ = Data;
            if (c == IAC) {
                out += char(c);
            } else if (c == WILL || c == WONT || c == DO || c == DONT) {
                verb_ = c;
                state_ = Verb;
            } else if (c == SB) {
                sb_.clear();
                sbOverflow_ = false;
                state_ = SbData;
            }
            // NOP, GA, DM, BRK and the other commands carry nothing for the screen.
            break;
        case Verb:
            OnCommand(verb_, c, reply);
            state_ = Data;
            break;
        case SbData:
            if (c == IAC)
                state_ = SbIac;
            else if (sb_.size() < kMaxSubnegotiation)
                sb_ += char(c);
            else
                sbOverflow_ = true;
            break;
        case SbIac:
            if (c == IAC) {
                if (sb_.size() < kMaxSubnegotiation)
                    sb_ += char(c);
                else
                    sbOverflow_ = true;
                state_ = SbData;
            } else if (c == SE) {
                OnSubnegotiation(reply);
                state_ = Data;
            } else {
                // A command inside a subnegotiation ends it (RFC 855 leaves this
                // undefined); the command itself is taken as usual.
                state_ = Iac;
                // Steps back so that the loop reads this byte again in state Iac. At i == 0 the
                // unsigned index wraps, and the loop's ++i brings it back to 0.
                --i;
            }
            break;
        }
    }
}

std::string Codec::Encode(const uint8_t* data, size_t length) const
{
    std::string out;
    out.reserve(length + length / 8 + 4);
    bool binary = us_[OPT_BINARY].enabled;
    for (size_t i = 0; i < length; ++i) {
        uint8_t c = data[i];
        out += char(c);
        // A CR that ends the buffer counts as alone, so CR LF must arrive in one call to go out as
        // a pair.
        if (c == IAC)
            out += char(c);
        else if (c == '\r' && !binary && (i + 1 >= length || data[i + 1] != '\n'))
            out += '\0';
    }
    return out;
}

std::string Codec::SetBinary(bool on)
{
    wantBinary_ = on;
    // Each direction is an option of its own and switches when the host answers: Encode looks at
    // us_, Receive at him_.
    return AskLocal(OPT_BINARY, on) + AskRemote(OPT_BINARY, on);
}

std::string Codec::SetWindowSize(int columns, int rows)
{
    columns_ = columns;
    rows_ = rows;
    // The size is kept even while NAWS is off, so a later DO NAWS reports the current one.
    return us_[OPT_NAWS].enabled ? Naws() : std::string();
}

}  // namespace telnet
