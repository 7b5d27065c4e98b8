// Progress monitor of one transfer: the engine writes the fields and calls
// Report; the owner polls nothing but may abort at any time from any thread.
#pragma once

#include <atomic>
#include <string>

#include "commkit/gfstatus.h"

class GFMonitor {
 public:
  GFMonitor() = default;
  virtual ~GFMonitor() = default;

  // A transfer starts: resets the progress fields.
  virtual void Start(bool isSending);
  // Progress (code 0) or the final status; returns code unchanged.
  virtual int Report(int code);
  virtual void Reserved() {}
  // Nonzero ends the transfer at the engine's next check.
  virtual int GetAbortCode();
  // Asked before an existing file is overwritten, when the translation hook
  // says to ask. The default refuses.
  virtual bool ConfirmOverwrite(const char* path);

  // Thread-safe: the engine sees it within one wait slice.
  void Abort(int code = GF_USER_ABORT) { abortCode_.store(code); }

  // Limits the engine applies; the owner sets them before the transfer.
  int totalRetryLimit = 10;
  int consecutiveRetryLimit = 10;

  // Progress, written by the engine.
  bool sending = false;
  std::string fileName;   // name as sent on the line
  std::string filePath;   // local path
  long long fileSize = -1;  // -1 unknown
  int fileNumber = 0;     // 1 for the first file
  long long bytes = 0;    // bytes of the current file moved
  int totalErrors = 0;
  int consecutiveErrors = 0;
  int status = GF_OK;     // last reported code

 protected:
  std::atomic<int> abortCode_{0};
};
