// CRC, received-name checks and the YMODEM header.
#include <gtest/gtest.h>

#include <cstring>

#include "commkit/gfengines.h"

using gfkit::YHeader;

TEST(CommkitUnits, Crc16MatchesTheXmodemCheckValue) {
  const char* text = "123456789";
  EXPECT_EQ(0x31C3, gfkit::Crc16(reinterpret_cast<const unsigned char*>(text), 9));
  // Chaining gives the same as one pass.
  unsigned short part = gfkit::Crc16(reinterpret_cast<const unsigned char*>(text), 4);
  EXPECT_EQ(0x31C3, gfkit::Crc16(reinterpret_cast<const unsigned char*>(text) + 4, 5, part));
}

TEST(CommkitUnits, ReceivedNamesAreReducedOrRefused) {
  struct Case {
    std::string sent, kept;  // kept empty: refused
  } cases[] = {
      {"report.txt", "report.txt"},
      {"my file.txt", "my file.txt"},
      {"../../etc/passwd", "passwd"},
      {"/abs/path/x.bin", "x.bin"},
      {"C:\\Windows\\system.ini", "system.ini"},
      {"c:boot.ini", "boot.ini"},
      {"file.txt:stream", "stream"},
      {"dir/", ""},
      {"", ""},
      {"..", ""},
      {"sub/...", ""},
      {"CON", ""},
      {"con.txt", ""},
      {"Prn.log", ""},
      {"aux .c", ""},
      {"NUL", ""},
      {"com1", ""},
      {"LPT9.dat", ""},
      {"COM0", "COM0"},
      {"com10", "com10"},
      {"console", "console"},
      {std::string(255, 'a'), std::string(255, 'a')},
      {std::string(256, 'a'), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.kept, gfkit::SafeBaseName(c.sent)) << "sent: " << c.sent;
}

TEST(CommkitUnits, HeaderRoundTripAndLooseFields) {
  unsigned char block[1024];
  int used = 0;
  ASSERT_TRUE(gfkit::FormatHeader("a b.txt", 1048576, 014537712345, 0100644, block, 128, &used));
  YHeader h;
  ASSERT_TRUE(gfkit::ParseHeader(block, 128, &h));
  EXPECT_EQ("a b.txt", h.name);
  EXPECT_EQ(1048576, h.size);
  EXPECT_EQ(014537712345, h.mtime);
  EXPECT_EQ(0, block[used]);  // padded with NULs

  // A name too long for the block does not fit; the engine then uses 1,024 bytes.
  EXPECT_FALSE(gfkit::FormatHeader(std::string(200, 'n'), 1, 0, 0, block, 128, &used));
  EXPECT_TRUE(gfkit::FormatHeader(std::string(200, 'n'), 1, 0, 0, block, 1024, &used));

  struct Case {
    const char* data;
    int n;
    bool ok;
    long long size, mtime;
  } cases[] = {
      {"f\0" "123", 5, true, 123, 0},               // size only
      {"f\0" "12 17", 7, true, 12, 15},             // octal time
      {"f\0", 2, true, -1, 0},                      // nothing after the name
      {"f\0" "x12", 5, true, -1, 0},                // not a number: size unknown
      {"f\0" "99999999999999999999999", 25, true, -1, 0},  // overflow: unknown
      {"name-without-end", 16, false, -1, 0},       // no NUL inside the block
      {"\0", 1, true, -1, 0},                       // empty name: end of batch
  };
  for (const Case& c : cases) {
    YHeader got;
    bool ok = gfkit::ParseHeader(reinterpret_cast<const unsigned char*>(c.data), c.n, &got);
    EXPECT_EQ(c.ok, ok) << c.data;
    if (ok) {
      EXPECT_EQ(c.size, got.size) << c.data;
      EXPECT_EQ(c.mtime, got.mtime) << c.data;
    }
  }
}
