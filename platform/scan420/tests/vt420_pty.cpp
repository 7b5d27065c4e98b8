// Runs a program in a pseudo terminal whose other end is the VT420 core and
// follows a script: waits for screen text, types keys, compares screens.
//
//   vt420_pty [--cols N] [--rows N] [--timeout S] --script FILE -- PROGRAM ARGS...
//
// Script lines (blank lines and lines starting with '#' are skipped):
//   wait TEXT           pump until the screen contains TEXT
//   settle MS           pump until the program is quiet for MS milliseconds
//   send TEXT           type TEXT (escapes \r \n \e \t \\ \xHH)
//   key [Shift+]NAME    press a key (Up Down Right Left PF1..PF4 F6..F20 Return ...)
//   dump FILE           write the screen rows to FILE
//   expect FILE         compare the screen with FILE ('~' at a line's end: rest ignored);
//                       with VT420_RECORD set, a missing FILE is recorded instead
//   dumpattr FILE       write the cells' attributes (hex digit: bold 1, underline 2,
//                       blink 4, inverse 8)
//   expectattr FILE     compare the attributes with FILE
//   expectcolor FILE    compare the cells' colours with FILE (per row the foreground
//                       digits, a blank, the background digits: 0 default, 1-8 ANSI 0-7)
//   expectprint FILE    compare what reached the printer since the last check
//   print               write the screen to standard output
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "vt420_core.h"

namespace {

using Clock = std::chrono::steady_clock;

// The terminal's end of the pty: replies go back to the program, and the pty
// follows the screen size as a terminal window would.
class PtyHost : public scan420::HostSink, public scan420::DisplaySink {
 public:
  int fd = -1;
  void ScreenSizeChanged(int cols, int rows) override {
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    ioctl(fd, TIOCSWINSZ, &ws);
  }
  void SendToHost(const char* d, size_t n) override {
    while (n > 0) {
      const ssize_t w = write(fd, d, n);
      if (w <= 0) return;
      d += w;
      n -= static_cast<size_t>(w);
    }
  }
};

// The printer port: everything printed since the last check.
class CapturePrinter : public scan420::PrinterSink {
 public:
  void PrintBytes(const char* d, size_t n) override { bytes.append(d, n); }
  std::string bytes;
};

std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 >= s.size()) {
      out.push_back(s[i]);
      continue;
    }
    const char c = s[++i];
    switch (c) {
      case 'r': out.push_back('\r'); break;
      case 'n': out.push_back('\n'); break;
      case 't': out.push_back('\t'); break;
      case 'e': out.push_back('\x1b'); break;
      case 's': out.push_back(' '); break;
      case 'x':
        if (i + 2 < s.size() + 0) {
          out.push_back(static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16)));
          i += 2;
        }
        break;
      default: out.push_back(c); break;
    }
  }
  return out;
}

const std::map<std::string, scan420::Key>& KeyNames() {
  using K = scan420::Key;
  static const std::map<std::string, K> m = {
      {"Up", K::Up}, {"Down", K::Down}, {"Right", K::Right}, {"Left", K::Left},
      {"PF1", K::PF1}, {"PF2", K::PF2}, {"PF3", K::PF3}, {"PF4", K::PF4},
      {"F6", K::F6}, {"F7", K::F7}, {"F8", K::F8}, {"F9", K::F9}, {"F10", K::F10},
      {"F11", K::F11}, {"F12", K::F12}, {"F13", K::F13}, {"F14", K::F14}, {"F15", K::F15},
      {"F16", K::F16}, {"F17", K::F17}, {"F18", K::F18}, {"F19", K::F19}, {"F20", K::F20},
      {"Find", K::Find}, {"Insert", K::Insert}, {"Remove", K::Remove}, {"Select", K::Select},
      {"Prev", K::PrevScreen}, {"Next", K::NextScreen}, {"Return", K::Return},
      {"Backspace", K::Backspace}, {"Tab", K::Tab}, {"Escape", K::Escape},
      {"KP0", K::KP0}, {"KP1", K::KP1}, {"KP2", K::KP2}, {"KP3", K::KP3}, {"KP4", K::KP4},
      {"KP5", K::KP5}, {"KP6", K::KP6}, {"KP7", K::KP7}, {"KP8", K::KP8}, {"KP9", K::KP9},
      {"KPMinus", K::KPMinus}, {"KPComma", K::KPComma}, {"KPPeriod", K::KPPeriod},
      {"KPEnter", K::KPEnter},
  };
  return m;
}

struct Runner {
  scan420::Vt420Core* core;
  int fd;
  bool eof = false;
  double timeout_s = 20;
  FILE* log = nullptr;  // VT420_LOG: a copy of everything the program wrote

  // Reads what the program wrote, up to `ms` of waiting; false when nothing came.
  bool PumpOnce(int ms) {
    if (eof) return false;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return false;
    char buf[4096];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) {
      eof = true;
      return false;
    }
    if (log) std::fwrite(buf, 1, static_cast<size_t>(n), log);
    core->Receive(buf, static_cast<size_t>(n));
    core->Flush();
    return true;
  }
  bool WaitFor(const std::string& text) {
    const auto end = Clock::now() + std::chrono::milliseconds(static_cast<int>(timeout_s * 1000));
    while (core->ScreenText().find(text) == std::string::npos) {
      if (Clock::now() > end || eof) return false;
      PumpOnce(50);
    }
    return true;
  }
  void Settle(int ms) {
    const auto end = Clock::now() + std::chrono::milliseconds(static_cast<int>(timeout_s * 1000));
    while (PumpOnce(ms) && Clock::now() < end) {
    }
  }
};

std::vector<std::string> ReadLines(const std::string& path, bool* ok) {
  std::ifstream f(path);
  *ok = static_cast<bool>(f);
  std::vector<std::string> v;
  std::string l;
  while (std::getline(f, l)) v.push_back(l);
  return v;
}

// A fixture path is relative to the script's folder.
std::string Resolve(const std::string& script, const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  const size_t slash = script.rfind('/');
  return slash == std::string::npos ? path : script.substr(0, slash + 1) + path;
}

std::string RTrim(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// One hex digit per cell: bold 1, underline 2, blink 4, inverse 8.
std::string AttrText(const scan420::Vt420Core& core) {
  std::string s;
  for (int r = 0; r < core.Rows(); ++r) {
    for (int c = 0; c < core.Columns(); ++c) s += "0123456789abcdef"[core.CellAt(r, c).attr & 0x0F];
    s += "\n";
  }
  return s;
}

// Per row: a digit per cell of its foreground, a blank, the same of its background.
std::string ColorText(const scan420::Vt420Core& core) {
  std::string s;
  for (int r = 0; r < core.Rows(); ++r) {
    std::string fg, bg;
    for (int c = 0; c < core.Columns(); ++c) {
      fg += char('0' + core.CellAt(r, c).fg);
      bg += char('0' + core.CellAt(r, c).bg);
    }
    s += fg + " " + bg + "\n";
  }
  return s;
}

// Compares the screen with a fixture; a fixture line ending in '~' only
// fixes the row's beginning.
// The screen's rows, and the status line below them while it is shown.
std::vector<std::string> ScreenRows(const scan420::Vt420Core& core) {
  std::vector<std::string> rows;
  for (int r = 0; r < core.Rows(); ++r) rows.push_back(RTrim(core.RowText(r)));
  if (core.StatusLineType() != 0) rows.push_back(RTrim(core.StatusLineText()));
  return rows;
}

bool ScreenMatches(const scan420::Vt420Core& core, const std::vector<std::string>& want, std::string* diff) {
  bool same = true;
  const std::vector<std::string> rows = ScreenRows(core);
  for (size_t r = 0; r < std::max(rows.size(), want.size()); ++r) {
    std::string w = r < want.size() ? want[r] : std::string();
    const std::string got = r < rows.size() ? rows[r] : std::string();
    bool match;
    if (!w.empty() && w.back() == '~') {
      w.pop_back();
      match = got.compare(0, w.size(), w) == 0;
    } else {
      match = RTrim(w) == got;
    }
    if (!match) {
      same = false;
      if (diff) *diff += "  row " + std::to_string(r) + " want |" + RTrim(w) + "|\n         got  |" + got + "|\n";
    }
  }
  return same;
}

}  // namespace

int main(int argc, char** argv) {
  int cols = 80, rows = 24;
  double timeout_s = 20;
  std::string script;
  int i = 1;
  for (; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--") { ++i; break; }
    if (i + 1 >= argc) break;
    if (a == "--cols") cols = std::atoi(argv[++i]);
    else if (a == "--rows") rows = std::atoi(argv[++i]);
    else if (a == "--timeout") timeout_s = std::atof(argv[++i]);
    else if (a == "--script") script = argv[++i];
  }
  if (i >= argc || script.empty()) {
    std::fprintf(stderr, "usage: vt420_pty [--cols N] [--rows N] --script FILE -- PROGRAM ARGS...\n");
    return 2;
  }
  bool ok = false;
  const std::vector<std::string> lines = ReadLines(script, &ok);
  if (!ok) {
    std::fprintf(stderr, "vt420_pty: cannot read %s\n", script.c_str());
    return 2;
  }
  scan420::Config cfg;
  cfg.columns = cols;
  cfg.rows = rows;
  scan420::Vt420Core core(cfg);
  PtyHost host;
  core.SetHostSink(&host);
  core.SetDisplaySink(&host);
  CapturePrinter printer;
  core.SetPrinterSink(&printer);

  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(cols);
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
  if (pid < 0) {
    std::perror("forkpty");
    return 2;
  }
  if (pid == 0) {
    execvp(argv[i], argv + i);
    std::perror("execvp");
    _exit(127);
  }
  host.fd = master;
  Runner run{&core, master};
  run.timeout_s = timeout_s;
  if (const char* lp = std::getenv("VT420_LOG")) run.log = std::fopen(lp, "wb");

  const bool record = std::getenv("VT420_RECORD") != nullptr;
  int failures = 0;
  int lineno = 0;
  for (const std::string& raw : lines) {
    ++lineno;
    if (raw.empty() || raw[0] == '#') continue;
    const size_t sp = raw.find(' ');
    const std::string cmd = raw.substr(0, sp);
    const std::string arg = sp == std::string::npos ? std::string() : raw.substr(sp + 1);
    if (cmd == "wait") {
      // Matched text may come before the program reads keys again: let it settle.
      const bool seen = run.WaitFor(arg);
      if (seen) run.Settle(100);
      if (!seen) {
        std::fprintf(stderr, "%s:%d: timed out waiting for \"%s\"; screen:\n%s\n", script.c_str(), lineno,
                     arg.c_str(), core.ScreenText().c_str());
        ++failures;
        break;
      }
    } else if (cmd == "settle") {
      run.Settle(std::atoi(arg.c_str()));
    } else if (cmd == "send") {
      core.TypeText(Unescape(arg));
    } else if (cmd == "key") {
      const bool shift = arg.rfind("Shift+", 0) == 0;
      const auto it = KeyNames().find(shift ? arg.substr(6) : arg);
      if (it == KeyNames().end()) {
        std::fprintf(stderr, "%s:%d: unknown key %s\n", script.c_str(), lineno, arg.c_str());
        ++failures;
        break;
      }
      core.KeyPress(it->second, shift ? unsigned{scan420::kModShift} : 0u);
    } else if (cmd == "dump") {
      std::ofstream f(arg);
      f << core.ScreenText() << "\n";
    } else if (cmd == "dumpattr") {
      std::ofstream f(arg);
      f << AttrText(core);
    } else if (cmd == "expectattr" || cmd == "expectcolor") {
      const bool attr = cmd == "expectattr";
      bool okf = false;
      const std::string path = Resolve(script, arg);
      const std::vector<std::string> want = ReadLines(path, &okf);
      const std::string got = attr ? AttrText(core) : ColorText(core);
      if (!okf && record) {
        std::ofstream f(path);
        f << got;
        continue;
      }
      std::string w;
      for (const std::string& l : want) w += l + "\n";
      if (!okf || w != got) {
        std::fprintf(stderr, "%s:%d: %s differ from %s; got:\n%s", script.c_str(), lineno,
                     attr ? "attributes" : "colours", arg.c_str(), got.c_str());
        ++failures;
      }
    } else if (cmd == "expectprint") {
      // What reached the printer since the last check, CR LF read as LF.
      const std::string path = Resolve(script, arg);
      std::string got;
      for (char c : printer.bytes)
        if (c != '\r') got.push_back(c);
      printer.bytes.clear();
      std::ifstream f(path, std::ios::binary);
      if (!f && record) {
        std::ofstream(path, std::ios::binary) << got;
        continue;
      }
      const std::string want((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
      if (!f || want != got) {
        std::fprintf(stderr, "%s:%d: printer output differs from %s; got:\n%s\n", script.c_str(), lineno,
                     path.c_str(), got.c_str());
        ++failures;
      }
    } else if (cmd == "print") {
      std::printf("%s\n----\n", core.ScreenText().c_str());
    } else if (cmd == "expect") {
      const std::string path = Resolve(script, arg);
      std::vector<std::string> want = ReadLines(path, &ok);
      if (!ok && record) {  // first run: keep what the screen shows once the program is quiet
        run.Settle(500);
        std::ofstream f(path);
        for (const std::string& row : ScreenRows(core)) f << row << "\n";
        std::fprintf(stderr, "recorded %s\n", path.c_str());
        continue;
      }
      if (!ok) {
        std::fprintf(stderr, "%s:%d: cannot read %s\n", script.c_str(), lineno, arg.c_str());
        ++failures;
        continue;
      }
      // The program may still be drawing: keep reading until the screen matches.
      const auto end = Clock::now() + std::chrono::milliseconds(static_cast<int>(timeout_s * 1000));
      while (!ScreenMatches(core, want, nullptr) && Clock::now() < end && !run.eof) run.PumpOnce(50);
      // Let the program finish its output and wait for keys before the next line.
      run.Settle(100);
      std::string diff;
      if (!ScreenMatches(core, want, &diff)) {
        std::fprintf(stderr, "%s:%d: screen differs from %s\n%s", script.c_str(), lineno, arg.c_str(), diff.c_str());
        ++failures;
      }
    } else {
      std::fprintf(stderr, "%s:%d: unknown command %s\n", script.c_str(), lineno, cmd.c_str());
      ++failures;
    }
  }
  kill(pid, SIGTERM);
  for (int k = 0; k < 25 && !run.eof; ++k) run.PumpOnce(20);
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  close(master);
  if (failures) std::fprintf(stderr, "vt420_pty: %d check(s) failed\n", failures);
  return failures ? 1 : 0;
}
