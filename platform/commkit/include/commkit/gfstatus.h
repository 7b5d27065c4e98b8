// Status codes of the communications kit. 0 is success; every failure is negative.
#pragma once

enum GFStatus {
  GF_OK = 0,

  // transfer failures
  GF_TIMEOUT = -701,          // the peer stopped answering
  GF_TOO_MANY_ERRORS = -702,  // a retry limit was reached
  GF_REMOTE_CANCEL = -703,    // the peer sent CAN CAN
  GF_PROTOCOL_ERROR = -704,   // block out of sequence, or a damaged block while streaming
  GF_FILE_OPEN = -705,
  GF_FILE_READ = -706,
  GF_FILE_WRITE = -707,
  GF_BAD_NAME = -708,         // a received name that may not be created
  GF_FILE_EXISTS = -709,      // the file exists and may not be overwritten
  GF_FILE_SHORT = -710,       // the file ended before the size its header gave
  GF_BAD_ARGUMENT = -711,     // no file, or more files than the protocol carries

  // link results
  GF_LINK_NOT_SUPPORTED = -801,
  GF_LINK_NO_DATA = -802,     // no byte yet
  GF_LINK_BLOCKING = -803,    // blocking mode is not supported
  GF_LINK_FAILED = -804,      // the line is gone, or it refused writes for too long

  GF_USER_ABORT = -901,
};

// A short English text for a status code, for logs and test messages.
const char* GFStatusText(int status);
