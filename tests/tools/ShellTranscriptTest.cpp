// The dataset shell of lstore, run on the transcripts in tests/tools/shell/:
// each is a folder's files, a command line, the lines typed and, under each
// line, the answer it must give, so a reader sees every answer beside its
// command.
//
// A transcript is read line by line:
//   ## text                 a note for the reader
//   -- file NAME [crlf]     the lines below, up to the next directive, are the
//                           file NAME, written before the next session (each
//                           line ending in LF, or CR LF with crlf)
//   $ lstore ARGS           a session: lstore run with ARGS (split at blanks)
//                           in the transcript's folder; the lines below it
//                           are its input and what it writes
//   > LINE                  a line of input (a lone ">" is an empty line)
//   ! LINE                  a line the session writes to standard error
//   -- status N             the session's exit status (0 when not given)
//   -- after NAME [crlf]    the lines below are NAME's contents after the session
//   -- same NAME            NAME is as its "-- file" wrote it
// Any other line is a line the session writes to standard output, or a line
// of the file block it stands in. Blank lines are skipped: write an empty
// line of output or of a file as a lone ".". "\xHH" stands for the byte HH
// everywhere (so "\x2e" is a line holding a full stop).
//
// Each session runs twice from the same files: once with its two output
// streams apart, to see that each line goes where the transcript says, and
// once with both in one file, to see that every answer comes right after
// its command. The sessions of a transcript share one folder, in order.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <sstream>

#include "tests/SourceFiles.h"
#include "tests/tools/ProcessRunner.h"

namespace {

namespace fs = std::filesystem;

struct TFileBlock {
  std::string Name;
  std::string Bytes;
};

struct TSession {
  int Line = 0;  // of its "$" line
  std::vector<std::string> Args;
  std::vector<TFileBlock> Files;  // written before it runs
  std::string Input;
  std::string Out, Err, Both;  // standard output, standard error, both in order
  int Status = 0;
  std::vector<TFileBlock> After;  // the files afterwards
};

struct TTranscript {
  std::vector<TSession> Sessions;
};

[[noreturn]] void Malformed(const std::string& file, int line, const std::string& what) {
  throw std::runtime_error(file + ":" + std::to_string(line) + ": " + what);
}

// "\xHH" as the byte HH.
std::string Decode(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 2, "\\x") == 0 && i + 3 < text.size() &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2])) &&
        std::isxdigit(static_cast<unsigned char>(text[i + 3]))) {
      out += static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16));
      i += 3;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::vector<std::string> SplitBlanks(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

TTranscript ReadTranscript(const std::string& path) {
  std::istringstream in(ReadFileBytes(path));
  if (in.str().empty()) throw std::runtime_error("cannot read the transcript " + path);
  TTranscript t;
  std::vector<TFileBlock> pending;              // "-- file" blocks for the next session
  std::map<std::string, std::string> fixtures;  // the latest block of each name
  std::string* block = nullptr;                 // the file block lines go to
  std::string blockEnd;                         // "\n" or "\r\n"
  bool inSession = false;                       // plain lines are output
  int number = 0;
  for (std::string raw; std::getline(in, raw);) {
    ++number;
    if (raw.empty() || raw.rfind("## ", 0) == 0 || raw == "##") continue;
    const std::string line = raw == "." ? "" : raw;
    auto rest = [&](std::size_t from) { return Decode(line.substr(std::min(from, line.size()))); };
    TSession* session = t.Sessions.empty() ? nullptr : &t.Sessions.back();
    if (line.rfind("-- ", 0) == 0) {
      const std::vector<std::string> words = SplitBlanks(line.substr(3));
      if (words.empty()) Malformed(path, number, "a directive without a name");
      const std::string& what = words[0];
      const bool crlf = words.size() > 2 && words[2] == "crlf";
      blockEnd = crlf ? "\r\n" : "\n";
      if (what == "file" && words.size() >= 2) {
        pending.push_back({words[1], ""});
        block = &pending.back().Bytes;
        inSession = false;
      } else if (what == "after" && words.size() >= 2 && session != nullptr) {
        session->After.push_back({words[1], ""});
        block = &session->After.back().Bytes;
        inSession = false;
      } else if (what == "same" && words.size() == 2 && session != nullptr) {
        if (fixtures.count(words[1]) == 0) Malformed(path, number, "no file " + words[1]);
        session->After.push_back({words[1], fixtures[words[1]]});
        block = nullptr;
        inSession = false;
      } else if (what == "status" && words.size() == 2 && session != nullptr) {
        session->Status = std::stoi(words[1]);
        block = nullptr;
        inSession = false;
      } else {
        Malformed(path, number, "an unknown directive: " + line);
      }
      continue;
    }
    if (line.rfind("$ ", 0) == 0) {
      const std::vector<std::string> words = SplitBlanks(rest(2));
      if (words.empty() || words[0] != "lstore") Malformed(path, number, "not an lstore run");
      TSession s;
      s.Line = number;
      s.Args.assign(words.begin() + 1, words.end());
      for (TFileBlock& f : pending) fixtures[f.Name] = f.Bytes;
      s.Files = std::move(pending);
      pending.clear();
      t.Sessions.push_back(std::move(s));
      block = nullptr;
      inSession = true;
      continue;
    }
    if (line == ">" || line.rfind("> ", 0) == 0) {
      if (session == nullptr || !inSession) Malformed(path, number, "input outside a session");
      session->Input += rest(2) + "\n";
      continue;
    }
    if (line == "!" || line.rfind("! ", 0) == 0) {
      if (session == nullptr || !inSession) Malformed(path, number, "output outside a session");
      session->Err += rest(2) + "\n";
      session->Both += rest(2) + "\n";
      continue;
    }
    if (block != nullptr) {
      *block += rest(0) + blockEnd;
    } else if (inSession) {
      session->Out += rest(0) + "\n";
      session->Both += rest(0) + "\n";
    } else {
      Malformed(path, number, "a line outside any block: " + line);
    }
  }
  if (t.Sessions.empty()) throw std::runtime_error(path + " holds no session");
  return t;
}

// The regular files of a folder and their bytes.
using TFolderState = std::map<std::string, std::string>;

TFolderState Snapshot(const std::string& dir) {
  TFolderState state;
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.is_regular_file())
      state[entry.path().filename().string()] = ReadFileBytes(entry.path().string());
  return state;
}

void Restore(const std::string& dir, const TFolderState& state) {
  for (const auto& entry : fs::directory_iterator(dir))
    if (state.count(entry.path().filename().string()) == 0) fs::remove_all(entry.path());
  for (const auto& [name, bytes] : state) WriteFileBytes(dir + "/" + name, bytes);
}

std::vector<std::string> TranscriptNames() {
  std::vector<std::string> names;
  std::istringstream list(LST_SHELL_TRANSCRIPTS);
  for (std::string name; std::getline(list, name, ',');)
    if (!name.empty()) names.push_back(name);
  return names;
}

class LstoreTranscript : public TFolderTest, public ::testing::WithParamInterface<std::string> {
 protected:
  void CheckFiles(const TSession& s) {
    for (const TFileBlock& f : s.After) {
      SCOPED_TRACE("file " + f.Name);
      EXPECT_EQ(ReadFileBytes(PathOf(f.Name)), f.Bytes);
    }
  }
};

TEST_P(LstoreTranscript, Session) {
  const std::string path = SourcePath("tests/tools/shell/" + GetParam() + ".transcript");
  const TTranscript t = ReadTranscript(path);
  for (const TSession& s : t.Sessions) {
    SCOPED_TRACE(path + ":" + std::to_string(s.Line));
    for (const TFileBlock& f : s.Files) WriteFileBytes(PathOf(f.Name), f.Bytes);
    const TFolderState before = Snapshot(FDir);

    const TLstoreRun apart = RunProgram(LstoreProgram(), s.Args, s.Input, {FDir, false, ""});
    EXPECT_EQ(apart.Out, s.Out);
    EXPECT_EQ(apart.Err, s.Err);
    EXPECT_EQ(apart.Status, s.Status);
    CheckFiles(s);

    Restore(FDir, before);
    const TLstoreRun together = RunProgram(LstoreProgram(), s.Args, s.Input, {FDir, true, ""});
    EXPECT_EQ(together.Out, s.Both) << "the answers in their order";
    EXPECT_EQ(together.Status, s.Status);
    CheckFiles(s);
  }
}

INSTANTIATE_TEST_SUITE_P(Shell, LstoreTranscript, ::testing::ValuesIn(TranscriptNames()),
                         [](const ::testing::TestParamInfo<std::string>& param) {
                           std::string name = param.param;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

// A transcript that is not found must fail, not vanish from the run.
TEST(LstoreTranscripts, AreThere) {
  EXPECT_FALSE(TranscriptNames().empty());
}

}  // namespace
