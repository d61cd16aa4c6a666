// Build-time generator of the package's resources. It draws the main icon
// and the palette bitmap (a small table: a dark header row over white cells
// with text lines), encodes the description, the package information, the
// package options and the version block, and writes them as byte arrays in a
// C++ source file that defines LstpkgResources() (package/Resources.h).
//
//   make_resources VERSION OUT.cpp [DIR]
// VERSION is the host version (3 or 4); with DIR, the pictures are also
// written there as mainicon.ico and tlinestore.bmp, for viewing them.
//
// Layouts are those the host decodes (host/app/PackageResources.h); every
// multi-byte value is written little-endian, field by field.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

using TBytes = std::vector<std::uint8_t>;

void Put16(TBytes& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(TBytes& b, std::uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
void Set16(TBytes& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void PutUtf16Z(TBytes& b, const std::string& text) {
  for (const char c : text) Put16(b, static_cast<unsigned char>(c));
  Put16(b, 0);
}
void PutZ(TBytes& b, const std::string& text) {
  b.insert(b.end(), text.begin(), text.end());
  b.push_back(0);
}
void Pad4(TBytes& b) {
  while (b.size() % 4 != 0) b.push_back(0);
}

// --- pictures ---

// The 16 colours of the standard palette, as R, G, B.
constexpr std::uint8_t kPalette[16][3] = {
    {0, 0, 0},     {128, 0, 0},     {0, 128, 0},     {128, 128, 0},  {0, 0, 128}, {128, 0, 128},
    {0, 128, 128}, {192, 192, 192}, {128, 128, 128}, {255, 0, 0},    {0, 255, 0}, {255, 255, 0},
    {0, 0, 255},   {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};
enum : std::uint8_t { kBlack = 0, kOlive = 3, kNavy = 4, kTeal = 6, kGray = 8, kWhite = 15 };

// A square picture of palette indices, top row first, and which pixels are
// transparent (outside the table).
struct TPicture {
  int Size;
  std::vector<std::uint8_t> Pixels;
  std::vector<bool> Clear;
  std::uint8_t& At(int x, int y) { return Pixels[static_cast<std::size_t>(y * Size + x)]; }
};

// The table glyph: a frame from (left, top) to (right, bottom), a header row
// down to `headerBottom`, vertical rules at `cols`, horizontal ones at `rows`.
TPicture DrawTable(int size, std::uint8_t background, int left, int top, int right, int bottom,
                   int headerBottom, std::vector<int> cols, std::vector<int> rows) {
  TPicture p{size, std::vector<std::uint8_t>(static_cast<std::size_t>(size * size), background),
             std::vector<bool>(static_cast<std::size_t>(size * size), true)};
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x) {
      p.Clear[static_cast<std::size_t>(y * size + x)] = false;
      p.At(x, y) = y <= headerBottom ? kNavy : kWhite;
    }
  // text lines in the cells: a short teal stroke in the middle of each
  std::vector<int> xs{left};
  xs.insert(xs.end(), cols.begin(), cols.end());
  xs.push_back(right);
  std::vector<int> ys{headerBottom};
  ys.insert(ys.end(), rows.begin(), rows.end());
  ys.push_back(bottom);
  for (std::size_t r = 0; r + 1 < ys.size(); ++r)
    for (std::size_t c = 0; c + 1 < xs.size(); ++c) {
      const int y = (ys[r] + ys[r + 1]) / 2;
      for (int x = xs[c] + 2; x <= xs[c + 1] - 2; ++x) p.At(x, y) = kTeal;
    }
  for (int x = left + 2; x <= right - 2; x += 2) p.At(x, (top + headerBottom) / 2) = kWhite;
  for (int y = top; y <= bottom; ++y) {
    p.At(left, y) = p.At(right, y) = kBlack;
    for (int x : cols) p.At(x, y) = y <= headerBottom ? kBlack : kGray;
  }
  for (int x = left; x <= right; ++x) {
    p.At(x, top) = p.At(x, bottom) = p.At(x, headerBottom) = kBlack;
    for (int y : rows)
      if (x != left && x != right) p.At(x, y) = kGray;
  }
  return p;
}

void PutInfoHeader(TBytes& b, int width, int height, std::uint32_t imageSize) {
  Put32(b, 40);  // biSize: BITMAPINFOHEADER
  Put32(b, static_cast<std::uint32_t>(width));
  Put32(b, static_cast<std::uint32_t>(height));
  Put16(b, 1);  // biPlanes
  Put16(b, 4);  // biBitCount: 16 colours
  Put32(b, 0);  // biCompression: BI_RGB
  Put32(b, imageSize);
  Put32(b, 0);                      // biXPelsPerMeter
  Put32(b, 0);                      // biYPelsPerMeter
  Put32(b, 16);                     // biClrUsed
  Put32(b, 0);                      // biClrImportant
  for (const auto& c : kPalette) {  // RGBQUAD: blue, green, red, reserved
    b.push_back(c[2]);
    b.push_back(c[1]);
    b.push_back(c[0]);
    b.push_back(0);
  }
}

// 4-bit rows, bottom row first, each padded to 4 bytes.
void PutPixels(TBytes& b, TPicture& p, bool blankClear) {
  for (int y = p.Size - 1; y >= 0; --y) {
    const std::size_t rowStart = b.size();
    for (int x = 0; x < p.Size; x += 2) {
      auto px = [&](int xx) -> std::uint8_t {
        if (xx >= p.Size) return 0;
        return blankClear && p.Clear[static_cast<std::size_t>(y * p.Size + xx)] ? 0 : p.At(xx, y);
      };
      b.push_back(static_cast<std::uint8_t>(px(x) << 4 | px(x + 1)));
    }
    while ((b.size() - rowStart) % 4 != 0) b.push_back(0);
  }
}

std::uint32_t RowBytes(int width, int bits) {
  return static_cast<std::uint32_t>((width * bits + 31) / 32 * 4);
}

// A .bmp file: BITMAPFILEHEADER, BITMAPINFOHEADER, palette, pixels.
TBytes Bitmap(TPicture p) {
  const std::uint32_t imageSize = RowBytes(p.Size, 4) * static_cast<std::uint32_t>(p.Size);
  const std::uint32_t offBits = 14 + 40 + 16 * 4;
  TBytes b;
  b.push_back('B');
  b.push_back('M');
  Put32(b, offBits + imageSize);  // bfSize
  Put32(b, 0);                    // bfReserved1, bfReserved2
  Put32(b, offBits);
  PutInfoHeader(b, p.Size, p.Size, imageSize);
  PutPixels(b, p, false);
  return b;
}

// An .ico file with one image: ICONDIR, ICONDIRENTRY, then the image as a
// BITMAPINFOHEADER of double height, palette, XOR pixels and AND mask.
TBytes Icon(TPicture p) {
  const std::uint32_t xorSize = RowBytes(p.Size, 4) * static_cast<std::uint32_t>(p.Size);
  const std::uint32_t andSize = RowBytes(p.Size, 1) * static_cast<std::uint32_t>(p.Size);
  const std::uint32_t imageBytes = 40 + 16 * 4 + xorSize + andSize;
  TBytes b;
  Put16(b, 0);                                     // reserved
  Put16(b, 1);                                     // type: icon
  Put16(b, 1);                                     // one image
  b.push_back(static_cast<std::uint8_t>(p.Size));  // width
  b.push_back(static_cast<std::uint8_t>(p.Size));  // height
  b.push_back(16);                                 // colours
  b.push_back(0);                                  // reserved
  Put16(b, 1);                                     // planes
  Put16(b, 4);                                     // bits per pixel
  Put32(b, imageBytes);
  Put32(b, 6 + 16);  // image offset
  PutInfoHeader(b, p.Size, p.Size * 2, xorSize + andSize);
  PutPixels(b, p, true);
  for (int y = p.Size - 1; y >= 0; --y) {
    const std::size_t rowStart = b.size();
    for (int x = 0; x < p.Size; x += 8) {
      std::uint8_t bits = 0;
      for (int i = 0; i < 8 && x + i < p.Size; ++i)
        if (p.Clear[static_cast<std::size_t>(y * p.Size + x + i)])
          bits = static_cast<std::uint8_t>(bits | (0x80 >> i));
      b.push_back(bits);
    }
    while ((b.size() - rowStart) % 4 != 0) b.push_back(0);
  }
  return b;
}

// --- version block ---

struct TNode {
  std::string Key;
  std::uint16_t Type;  // 0 binary, 1 text
  TBytes Value;
  std::uint16_t ValueLength;  // bytes (binary) or code units with the zero (text)
  std::vector<TNode> Children;
};

TBytes Encode(const TNode& n) {
  TBytes b;
  Put16(b, 0);  // length, set below
  Put16(b, n.ValueLength);
  Put16(b, n.Type);
  PutUtf16Z(b, n.Key);
  Pad4(b);
  b.insert(b.end(), n.Value.begin(), n.Value.end());
  for (const TNode& c : n.Children) {
    Pad4(b);
    const TBytes child = Encode(c);
    b.insert(b.end(), child.begin(), child.end());
  }
  Set16(b, 0, static_cast<std::uint32_t>(b.size()));
  return b;
}

TNode Text(const std::string& key, const std::string& value) {
  TBytes v;
  PutUtf16Z(v, value);
  return TNode{key, 1, v, static_cast<std::uint16_t>(value.size() + 1), {}};
}

constexpr std::uint16_t kLanguage = 0x0419;  // Russian
constexpr std::uint16_t kCodePage = 1251;    // Cyrillic

TBytes VersionBlock(int version) {
  TBytes fixed;
  Put32(fixed, 0xFEEF04BD);  // signature
  Put32(fixed, 0x00010000);  // structure version 1.0
  Put32(fixed, 0x00010000);  // file version 1.0 ...
  Put32(fixed, 0x00000000);  // ... .0.0
  Put32(fixed, 0x00010000);  // product version 1.0 ...
  Put32(fixed, 0x00000000);  // ... .0.0
  Put32(fixed, 0x3F);        // file flags mask
  Put32(fixed, 0);           // file flags
  Put32(fixed, 0x00000004);  // file OS: 32-bit Windows
  Put32(fixed, 0x00000002);  // file type: a library
  Put32(fixed, 0);           // file subtype
  Put32(fixed, 0);           // file date
  Put32(fixed, 0);

  std::vector<TNode> strings;
  if (version >= 4) {
    strings = {Text("FileDescription", "TLineStore Package"), Text("FileVersion", "0.4")};
  } else {
    strings = {Text("FileVersion", "1.0.0.0"), Text("ProductVersion", "1.0.0.0")};
  }
  char tableKey[9];
  std::snprintf(tableKey, sizeof tableKey, "%04X%04X", kLanguage, kCodePage);
  TBytes translation;
  Put16(translation, kLanguage);
  Put16(translation, kCodePage);
  const TNode root{"VS_VERSION_INFO",
                   0,
                   fixed,
                   static_cast<std::uint16_t>(fixed.size()),
                   {TNode{"StringFileInfo", 1, {}, 0, {TNode{tableKey, 1, {}, 0, strings}}},
                    TNode{"VarFileInfo", 1, {}, 0, {TNode{"Translation", 0, translation, 4, {}}}}}};
  return Encode(root);
}

// --- the package's texts ---

const std::string kDescription = "TLineStore Component";
const std::string kUnitAliases =
    "WinTypes=Windows;WinProcs=Windows;DbiTypes=BDE;DbiProcs=BDE;DbiErrs=BDE";
const std::vector<std::string> kUnits = {"Lstpkg", "FkDBComm", "SysInit", "LnStore"};

struct TResource {
  std::string Type, Name, Symbol;
  TBytes Data;
};

std::vector<TResource> Resources(int version) {
  const std::string suffix = std::to_string(version) + "0";
  TBytes description;
  PutUtf16Z(description, kDescription);
  TBytes info;
  Put32(info, 0);  // flags: none defined
  Put32(info, 2);
  PutZ(info, "VCLDB" + suffix);
  PutZ(info, "vcl" + suffix);
  Put32(info, static_cast<std::uint32_t>(kUnits.size()));
  for (const std::string& u : kUnits) PutZ(info, u);
  const std::string optionsText =
      "UnitAliases=" + kUnitAliases + "\r\nDescription=" + kDescription + "\r\n";
  const TBytes options(optionsText.begin(), optionsText.end());

  std::vector<TResource> list = {
      {"RCDATA", "DESCRIPTION", "kDescription", description},
      {"RCDATA", "PACKAGEINFO", "kPackageInfo", info},
      {"RCDATA", "PACKAGEOPTIONS", "kPackageOptions", options},
      {"VERSION", "1", "kVersion", VersionBlock(version)},
      {"ICON", "MAINICON", "kMainIcon",
       Icon(DrawTable(32, kBlack, 2, 4, 29, 27, 10, {11, 20}, {16, 21}))},
  };
  // The version-3 host has no palette bitmaps in packages.
  if (version >= 4)
    list.push_back({"BITMAP", "TLINESTORE", "kPaletteBitmap",
                    Bitmap(DrawTable(24, kOlive, 1, 3, 22, 20, 7, {8, 15}, {12, 16}))});
  return list;
}

bool WriteFile(const std::string& path, const TBytes& data) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || (std::string(argv[1]) != "3" && std::string(argv[1]) != "4")) {
    std::cerr << "usage: make_resources 3|4 OUT.cpp [DIR]\n";
    return 2;
  }
  const int version = std::stoi(argv[1]);
  const std::vector<TResource> list = Resources(version);

  std::string src =
      "// Generated by package/res/MakeResources.cpp; do not edit.\n"
      "#include \"package/Resources.h\"\n\nnamespace {\n";
  for (const TResource& r : list) {
    src += "const unsigned char " + r.Symbol + "[] = {";
    for (std::size_t i = 0; i < r.Data.size(); ++i) {
      if (i % 16 == 0) src += "\n   ";
      src += " " + std::to_string(r.Data[i]) + ",";
    }
    src += "\n};\n";
  }
  src += "const TPackageResource kResources[] = {\n";
  for (const TResource& r : list)
    src += "    {\"" + r.Type + "\", \"" + r.Name + "\", " + r.Symbol + ", sizeof " + r.Symbol +
           "},\n";
  src +=
      "};\n}  // namespace\n\n"
      "const TPackageResourceTable& LstpkgResources() {\n"
      "  static const TPackageResourceTable table{\n"
      "      static_cast<int>(sizeof kResources / sizeof kResources[0]), kResources};\n"
      "  return table;\n}\n";
  if (!WriteFile(argv[2], TBytes(src.begin(), src.end()))) {
    std::cerr << "make_resources: cannot write " << argv[2] << "\n";
    return 1;
  }
  if (argc > 3) {
    for (const TResource& r : list) {
      const std::string name = r.Type == "ICON"     ? "mainicon.ico"
                               : r.Type == "BITMAP" ? "tlinestore.bmp"
                                                    : "";
      if (!name.empty() && !WriteFile(std::string(argv[3]) + "/" + name, r.Data)) {
        std::cerr << "make_resources: cannot write " << argv[3] << "/" << name << "\n";
        return 1;
      }
    }
  }
  return 0;
}
