// The benchmarks' input: deterministic delimited files of 10^4, 10^5 and
// 10^6 records of 8 fields (about 90 bytes a record, CR LF line ends, every
// 16th note quoted around a divider), generated once into the build folder
// and reused by later runs; the same records unquoted and all quoted, and a
// CSV file whose quoted fields hold line breaks.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace bench {

// A small deterministic generator, so a size always gives the same bytes.
class TLcg {
 public:
  explicit TLcg(std::uint64_t seed) : FState(seed) {}
  std::uint32_t Next(std::uint32_t bound) {
    FState = FState * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::uint32_t>(FState >> 33) % bound;
  }

 private:
  std::uint64_t FState;
};

inline const char* const kFirst[] = {"Anna",  "Boris", "Carla", "Dmitri",
                                     "Elena", "Felix", "Greta", "Hugo"};
inline const char* const kLast[] = {"Ivanova", "Rossi", "Schmidt", "Novak",
                                    "Berg",    "Costa", "Lind"};
inline const char* const kCity[] = {"Oslo",   "Berlin", "Paris", "Madrid",
                                    "Vienna", "Prague", "Lisbon"};
inline const char* const kWord[] = {"alpha", "beta", "gamma", "delta", "omega", "sigma", "kappa"};

template <std::size_t N>
const char* Pick(TLcg& random, const char* const (&items)[N]) {
  return items[random.Next(N)];
}

// The generated file `<name>-<records>.txt` of the data folder: the common
// header, then the records that format(i, random, line) writes into `line`
// (256 bytes) for i = 1..records, written once, through a temporary file,
// when missing. Answers its path.
template <class Format>
std::string GeneratedFile(const std::string& name, int records, const Format& format) {
  const std::string path =
      std::string(LST_BENCH_DATA_DIR) + "/" + name + "-" + std::to_string(records) + ".txt";
  if (std::filesystem::exists(path)) return path;
  std::string text = "id\tname\tcity\tage\tscore\tdate\tcode\tnote\r\n";
  text.reserve(static_cast<std::size_t>(records) * 96);
  TLcg random(static_cast<std::uint64_t>(records));
  char line[256];
  for (int i = 1; i <= records; ++i) {
    format(i, random, line);
    text += line;
  }
  // A temporary name of this process's own: the smoke tests of several
  // benchmarks run at once and may all find the file missing.
  const std::string temporary = path + "." + std::to_string(::getpid()) + ".part";
  std::ofstream(temporary, std::ios::binary) << text;
  std::filesystem::rename(temporary, path);
  return path;
}

// Path of the generated file of `records` records, writing it when missing.
inline std::string DataFile(int records) {
  return GeneratedFile("grid", records, [](int i, TLcg& random, char(&line)[256]) {
    const bool quoted = random.Next(16) == 0;
    std::snprintf(
        line, sizeof line,
        "%d\t%s %s\t%s, %s\t%u\t%u.%02u\t20%02u-%02u-%02u\tK%05u-%03u\t%s%s %s %s %s%s\r\n", i,
        Pick(random, kFirst), Pick(random, kLast), Pick(random, kCity), Pick(random, kCity),
        18 + random.Next(70), random.Next(1000), random.Next(100), random.Next(25),
        1 + random.Next(12), 1 + random.Next(28), random.Next(100000), random.Next(1000),
        quoted ? "\"" : "", Pick(random, kWord), quoted ? "\t" : "-", Pick(random, kWord),
        Pick(random, kWord), quoted ? "\"" : "");
  });
}

// The same records without quotes (the note's words joined by '-').
inline std::string PlainDataFile(int records) {
  return GeneratedFile("grid-plain", records, [](int i, TLcg& random, char(&line)[256]) {
    std::snprintf(line, sizeof line,
                  "%d\t%s %s\t%s, %s\t%u\t%u.%02u\t20%02u-%02u-%02u\tK%05u-%03u\t%s-%s %s %s\r\n",
                  i, Pick(random, kFirst), Pick(random, kLast), Pick(random, kCity),
                  Pick(random, kCity), 18 + random.Next(70), random.Next(1000), random.Next(100),
                  random.Next(25), 1 + random.Next(12), 1 + random.Next(28), random.Next(100000),
                  random.Next(1000), Pick(random, kWord), Pick(random, kWord), Pick(random, kWord),
                  Pick(random, kWord));
  });
}

// The same records with every field quoted, as some programs write them.
inline std::string QuotedDataFile(int records) {
  return GeneratedFile("grid-quoted", records, [](int i, TLcg& random, char(&line)[256]) {
    std::snprintf(
        line, sizeof line,
        "\"%d\"\t\"%s %s\"\t\"%s, %s\"\t\"%u\"\t\"%u.%02u\"\t\"20%02u-%02u-%02u\"\t\"K%05u-%03u\"\t"
        "\"%s \"\"%s\"\" %s %s\"\r\n",
        i, Pick(random, kFirst), Pick(random, kLast), Pick(random, kCity), Pick(random, kCity),
        18 + random.Next(70), random.Next(1000), random.Next(100), random.Next(25),
        1 + random.Next(12), 1 + random.Next(28), random.Next(100000), random.Next(1000),
        Pick(random, kWord), Pick(random, kWord), Pick(random, kWord), Pick(random, kWord));
  });
}

// The records as CSV (comma, LF), one field in twenty quoted around a line
// break (and a comma), as spreadsheets write multi-line cells. Its header
// is the common one with commas.
inline std::string MultiLineCsvFile(int records) {
  const std::string path =
      std::string(LST_BENCH_DATA_DIR) + "/csv-lines-" + std::to_string(records) + ".csv";
  if (std::filesystem::exists(path)) return path;
  std::string text = "id,name,city,age,score,date,code,note\n";
  text.reserve(static_cast<std::size_t>(records) * 96);
  TLcg random(static_cast<std::uint64_t>(records) + 7);
  char field[96];
  for (int i = 1; i <= records; ++i) {
    for (int f = 0; f < 8; ++f) {
      if (f > 0) text += ',';
      if (random.Next(20) == 0) {
        std::snprintf(field, sizeof field, "\"%s %s,\n%s \"\"%s\"\"\"", Pick(random, kWord),
                      Pick(random, kWord), Pick(random, kCity), Pick(random, kWord));
      } else if (f == 0) {
        std::snprintf(field, sizeof field, "%d", i);
      } else {
        std::snprintf(field, sizeof field, "%s %u", Pick(random, kWord), random.Next(1000));
      }
      text += field;
    }
    text += '\n';
  }
  const std::string temporary = path + "." + std::to_string(::getpid()) + ".part";
  std::ofstream(temporary, std::ios::binary) << text;
  std::filesystem::rename(temporary, path);
  return path;
}

}  // namespace bench
