// A real peer (one of lrzsz's programs) behind a socat bridge on loopback TCP.
#pragma once

#ifndef _WIN32
#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "links.h"

namespace gftest {

class Process {
 public:
  Process() = default;
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  ~Process();
  // Runs argv in dir, in a process group of its own, output to logPath.
  bool Start(const std::vector<std::string>& argv, const std::string& dir, const std::string& logPath);
  // The exit status; -1 when it did not end in time (it is then killed).
  int Wait(int timeoutMs);
  void Kill();

 private:
  pid_t pid_ = -1;
};

// Quotes text for /bin/sh.
std::string ShellQuote(const std::string& text);

// socat listening on a free loopback port, running the shell command line
// `command` in dir for the one connection it takes.
class BridgedPeer {
 public:
  // Starts the bridge; Connect then gives our end of the line.
  bool Start(const std::string& command, const std::string& dir);
  std::unique_ptr<TcpLink> Connect(int timeoutMs = 5000);
  int Wait(int timeoutMs) { return socat_.Wait(timeoutMs); }
  std::string Log() const;
  int port() const { return port_; }

 private:
  Process socat_;
  int port_ = -1;
  std::string dir_;
};

// Two lrzsz programs against each other over one socat bridge; the exit
// statuses of both, -1 for one that did not end in time.
struct PeerPairResult {
  int listener = -1;
  int connector = -1;
};
bool WaitListening(int port, int timeoutMs);
PeerPairResult RunPeerPair(const std::string& listenerCommand, const std::string& connectorCommand,
                           const std::string& dir, int timeoutMs);

}  // namespace gftest
#endif
