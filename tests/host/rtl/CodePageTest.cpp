// The OEM (CP866) / ANSI (CP1251) byte tables, checked against glibc's iconv
// and for being a bijection.
#include <gtest/gtest.h>

#include <iconv.h>

#include <string>

#include "host/rtl/CodePage.h"

namespace {

// One iconv conversion descriptor, closed on destruction.
class TIconv {
 public:
  TIconv(const char* to, const char* from) : FCd(iconv_open(to, from)) {}
  ~TIconv() {
    if (Valid()) iconv_close(FCd);
  }
  TIconv(const TIconv&) = delete;
  TIconv& operator=(const TIconv&) = delete;
  [[nodiscard]] bool Valid() const { return FCd != reinterpret_cast<iconv_t>(-1); }

  // The single byte c converts to, or -1 when the target has no such character.
  int Convert(unsigned char c) {
    char in[1] = {static_cast<char>(c)};
    char out[8];
    char* inPtr = in;
    char* outPtr = out;
    std::size_t inLeft = 1, outLeft = sizeof out;
    iconv(FCd, nullptr, nullptr, nullptr, nullptr);  // reset the shift state
    if (iconv(FCd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) return -1;
    if (outPtr - out != 1) return -1;
    return static_cast<unsigned char>(out[0]);
  }

 private:
  iconv_t FCd;
};

TEST(CodePageTest, AgreesWithIconvForEveryCommonCharacter) {
  TIconv oemToAnsi("CP1251", "CP866");
  TIconv ansiToOem("CP866", "CP1251");
  ASSERT_TRUE(oemToAnsi.Valid() && ansiToOem.Valid()) << "glibc lacks the CP866/CP1251 charmaps";
  int common = 0;
  for (int c = 0; c < 256; ++c) {
    SCOPED_TRACE(c);
    const auto byte = static_cast<unsigned char>(c);
    const int ansi = oemToAnsi.Convert(byte);
    if (ansi >= 0) {
      ++common;
      EXPECT_EQ(OemToAnsiByte(byte), ansi);
    }
    const int oem = ansiToOem.Convert(byte);
    if (oem >= 0) {
      EXPECT_EQ(AnsiToOemByte(byte), oem);
    }
  }
  // 128 ASCII plus 64 Cyrillic letters, Ё ё Є є Ї ї Ў ў ° · № ¤ and NBSP.
  EXPECT_EQ(common, 128 + 64 + 13);
}

TEST(CodePageTest, IsABijectionAndTheRestPairsInOrder) {
  bool seen[256] = {};
  int previousOem = -1, previousAnsi = -1;
  TIconv oemToAnsi("CP1251", "CP866");
  for (int c = 0; c < 256; ++c) {
    SCOPED_TRACE(c);
    const auto byte = static_cast<unsigned char>(c);
    const unsigned char ansi = OemToAnsiByte(byte);
    EXPECT_FALSE(seen[ansi]);
    seen[ansi] = true;
    EXPECT_EQ(AnsiToOemByte(ansi), byte);
    if (c < 0x80) {
      EXPECT_EQ(ansi, byte);
    }
    // Bytes without a CP1251 character (box drawing, √, ■, ...) take the
    // unused CP1251 bytes in ascending order.
    if (oemToAnsi.Valid() && oemToAnsi.Convert(byte) < 0) {
      EXPECT_GT(c, previousOem);
      EXPECT_GT(ansi, previousAnsi);
      previousOem = c;
      previousAnsi = ansi;
    }
  }
  // Spot checks: 'А' 0x80 -> 0xC0, 'я' 0xEF -> 0xFF, '░' 0xB0 (first without a
  // CP1251 character) -> 0x80 (first CP1251 byte not taken), NBSP 0xFF -> 0xA0.
  EXPECT_EQ(OemToAnsiByte(0x80), 0xC0);
  EXPECT_EQ(OemToAnsiByte(0xEF), 0xFF);
  EXPECT_EQ(OemToAnsiByte(0xB0), 0x80);
  EXPECT_EQ(OemToAnsiByte(0xFF), 0xA0);
}

TEST(CodePageTest, ConvertsBuffersInPlace) {
  std::string text("Pr\x8f\xe0\xa8\xa2\xa5\xe2\0!\xb0", 11);  // "Привет", NUL, '!', '░'
  OemToAnsi(text.data(), text.size());
  EXPECT_EQ(text, std::string("Pr\xcf\xf0\xe8\xe2\xe5\xf2\0!\x80", 11));
  AnsiToOem(text.data(), text.size());
  EXPECT_EQ(text, std::string("Pr\x8f\xe0\xa8\xa2\xa5\xe2\0!\xb0", 11));
  OemToAnsi(nullptr, 0);
}

}  // namespace
