/*
 * Gives the tests their scratch files, their data and the engines they run. A test picks a kind,
 * gets the matching engine behind the common GFTransfer pointer, and drives it over one end of a
 * line. For two engines against each other, RunPair sets up both ends with the same timeouts,
 * receives on a second thread while the caller's thread sends, and returns once both have ended.
 */
#include "helpers.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <thread>

namespace fs = std::filesystem;

namespace gftest {

const char* KindName(Kind k) {
  switch (k) {
    case Kind::Xmodem: return "Xmodem";
    case Kind::Xmodem1K: return "Xmodem1K";
    case Kind::Xmodem1KG: return "Xmodem1KG";
    case Kind::Ymodem: return "Ymodem";
    case Kind::YmodemG: return "YmodemG";
  }
  return "?";
}

bool IsBatch(Kind k) { return k == Kind::Ymodem || k == Kind::YmodemG; }

std::unique_ptr<GFTransfer> MakeEngine(Kind k, GFSerial& serial, GFMonitor& monitor, GFTranslateHook* hook) {
  switch (k) {
    case Kind::Xmodem: return std::unique_ptr<GFTransfer>(new GFXmodem(serial, monitor, hook));
    case Kind::Xmodem1K: return std::unique_ptr<GFTransfer>(new GFXmodem1K(serial, monitor, hook));
    case Kind::Xmodem1KG: return std::unique_ptr<GFTransfer>(new GFXmodem1KG(serial, monitor, hook));
    case Kind::Ymodem: return std::unique_ptr<GFTransfer>(new GFYmodem(serial, monitor, hook));
    case Kind::YmodemG: return std::unique_ptr<GFTransfer>(new GFYmodemG(serial, monitor, hook));
  }
  return nullptr;
}

GFTimeouts QuickTimeouts() {
  GFTimeouts t;
  t.startIntervalMs = 300;
  t.startTries = 10;
  t.byteMs = 100;
  t.blockMs = 600;
  t.ackMs = 500;
  t.senderStartMs = 5000;
  return t;
}

TempDir::TempDir() {
  static std::random_device seed;
  fs::path base = fs::temp_directory_path();
  // create_directory returns true only when it made the directory itself, so a name already in use
  // leads to another draw instead of a shared directory.
  for (;;) {
    fs::path p = base / ("commkit-" + std::to_string(seed()));
    std::error_code ec;
    if (fs::create_directory(p, ec)) {
      path_ = p.string();
      return;
    }
  }
}

TempDir::~TempDir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

std::string TempDir::operator/(const std::string& name) const { return (fs::path(path_) / name).string(); }

std::vector<unsigned char> RandomBytes(size_t n, unsigned seed) {
  // mt19937 yields a fixed sequence for a given seed, so a failing case can be repeated with the
  // same bytes.
  std::mt19937 rng(seed);
  std::vector<unsigned char> v(n);
  for (auto& c : v) c = static_cast<unsigned char>(rng());
  return v;
}

void WriteFile(const std::string& path, const std::vector<unsigned char>& data) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

std::vector<unsigned char> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool FileExists(const std::string& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

PairResult RunPair(Kind sender, Kind receiver, GFByteLink* a, GFByteLink* b, const std::string& names,
                   const std::string& target, const GFTimeouts& timeouts, GFTranslateHook* receiveHook) {
  PairResult result;
  // The sides are declared before the engines, so they are destroyed after the engines that refer
  // to them.
  Side tx(a), rx(b);
  auto s = MakeEngine(sender, tx.serial, tx.monitor);
  auto r = MakeEngine(receiver, rx.serial, rx.monitor, receiveHook);
  s->SetTimeouts(timeouts);
  r->SetTimeouts(timeouts);
  std::thread receiving([&] { result.received = r->Receive(target.c_str()); });
  result.sent = s->Send(names.c_str());
  // The receiving thread writes result.received, so result may be read only after this join.
  receiving.join();
  return result;
}

}  // namespace gftest
