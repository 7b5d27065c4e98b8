/*
 * Runs peer programs as child processes and puts them behind a socat bridge on loopback, so that
 * tests can talk to them over a socket. BridgedPeer writes the command to a script, picks a port
 * and starts socat through Process; Connect then opens the test's end. RunPeerPair joins two
 * commands the same way and must see the listener's port open before it starts the connector.
 * Process holds one child pid and sets it back to -1 once that child is reaped.
 */
#ifndef _WIN32
#include "peer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace gftest {

Process::~Process() { Kill(); }

bool Process::Start(const std::vector<std::string>& argv, const std::string& dir, const std::string& logPath) {
  pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    // Parent and child both set the group, so it exists whichever runs first; a Kill right after
    // Start would otherwise signal a group that is not there yet.
    setpgid(0, 0);
    int nul = open("/dev/null", O_RDONLY);
    int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (nul >= 0) dup2(nul, 0);
    if (log >= 0) {
      dup2(log, 1);
      dup2(log, 2);
    }
    if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(126);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // Start has already returned true by now, so a failed exec shows only as status 127 from Wait,
    // and a failed chdir as 126.
    _exit(127);
  }
  setpgid(pid, pid);
  pid_ = pid;
  return true;
}

int Process::Wait(int timeoutMs) {
  if (pid_ < 0) return -1;
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    int st = 0;
    pid_t r = waitpid(pid_, &st, WNOHANG);
    if (r == pid_) {
      pid_ = -1;
      // Death by signal is reported as a shell does it: SIGKILL (9) gives 137.
      return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    }
    if (std::chrono::steady_clock::now() >= end) {
      Kill();
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void Process::Kill() {
  if (pid_ < 0) return;
  // The negative pid signals the whole group, so children of the program go with it.
  kill(-pid_, SIGKILL);
  int st = 0;
  waitpid(pid_, &st, 0);
  pid_ = -1;
}

std::string ShellQuote(const std::string& text) {
  std::string q = "'";
  // Closes the quote, adds an escaped one and reopens: it's becomes 'it'\''s'.
  for (char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

namespace {
// socat's EXEC splits at blanks; a script file keeps the peer's own quoting.
std::string WriteScript(const std::string& dir, const std::string& name, const std::string& command) {
  std::string path = dir + "/" + name;
  // The temporary stream is closed at the end of this statement, so the script is complete before
  // socat is started.
  std::ofstream(path) << "exec " << command << "\n";
  return path;
}
}  // namespace

bool BridgedPeer::Start(const std::string& command, const std::string& dir) {
  dir_ = dir;
  std::string script = WriteScript(dir, ".peer.sh", command);
  port_ = FreePort();
  if (port_ < 0) return false;
  std::string listen = "TCP-LISTEN:" + std::to_string(port_) + ",bind=127.0.0.1,reuseaddr";
  // With nofork socat turns into the shell, and the script's exec turns that into the command, so
  // Wait returns the peer's own status.
  return socat_.Start({"socat", listen, "EXEC:/bin/sh " + script + ",nofork"}, dir, dir + "/.peer.log");
}

std::unique_ptr<TcpLink> BridgedPeer::Connect(int timeoutMs) {
  int fd = ConnectLoopback(port_, timeoutMs);
  return fd < 0 ? nullptr : std::unique_ptr<TcpLink>(new TcpLink(fd));
}

std::string BridgedPeer::Log() const {
  std::ifstream in(dir_ + "/.peer.log");
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// True once a socket listens on the loopback port (a probing connection
// would be taken by socat as its one connection).
bool WaitListening(int port, int timeoutMs) {
  char hex[8];
  // The kernel lists ports as four upper-case hex digits: 8080 is looked for as ":1F90".
  snprintf(hex, sizeof hex, ":%04X ", port);
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < end) {
    std::ifstream tcp("/proc/net/tcp");
    std::string line;
    while (std::getline(tcp, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, state;
      fields >> slot >> local >> remote >> state;
      if (local.size() > 5 && local.compare(local.size() - 5, 5, std::string(hex, 5)) == 0 && state == "0A")
        return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

PeerPairResult RunPeerPair(const std::string& listenerCommand, const std::string& connectorCommand,
                           const std::string& dir, int timeoutMs) {
  PeerPairResult result;
  BridgedPeer listener;
  if (!listener.Start(listenerCommand, dir) || !WaitListening(listener.port(), 5000)) return result;
  std::string script = WriteScript(dir, ".connector.sh", connectorCommand);
  Process connector;
  if (!connector.Start({"socat", "TCP:127.0.0.1:" + std::to_string(listener.port()),
                        "EXEC:/bin/sh " + script + ",nofork"},
                       dir, dir + "/.connector.log"))
    return result;
  result.connector = connector.Wait(timeoutMs);
  result.listener = listener.Wait(5000);
  return result;
}

}  // namespace gftest
#endif
