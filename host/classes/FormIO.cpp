// Whole forms in the text format: streams, files and strings to and from a
// component tree.
#include <memory>
#include <string>

#include "host/classes/Component.h"
#include "host/classes/Filer.h"
#include "host/classes/FormFile.h"
#include "host/classes/Stream.h"
#include "host/rtl/Exceptions.h"
#include "host/rtl/FileReplace.h"
#include "host/rtl/TextFile.h"

std::unique_ptr<TComponent> ReadFormText(std::string_view text) {
  TTextValueReader in(text);
  TReader reader(in);
  return reader.ReadRootComponent();
}

void ReadFormText(std::string_view text, TComponent& root) {
  TTextValueReader in(text);
  TReader reader(in);
  reader.ReadRootComponent(root);
}

std::string WriteFormText(const TComponent& root) {
  TTextValueWriter out;
  TWriter writer(out);
  writer.WriteRootComponent(root);
  return out.GetText();
}

std::unique_ptr<TComponent> ReadForm(TStream& stream) {
  return ReadFormText(stream.ReadAll());
}

void ReadForm(TStream& stream, TComponent& root) {
  ReadFormText(stream.ReadAll(), root);
}

namespace {

// Runs `read`, naming the file in a reading error: "line 17, column 16: ..."
// alone does not say which form it is about.
template <class Read>
auto NamingTheFile(const std::string& fileName, const Read& read) {
  try {
    return read();
  } catch (const EReadError& e) {
    throw EReadError("Cannot read form '" + fileName + "': " + e.GetMessage());
  }
}

}  // namespace

std::unique_ptr<TComponent> ReadFormFile(const std::string& fileName) {
  TFileStream file(fileName, fmOpenRead);
  return NamingTheFile(fileName, [&] { return ReadForm(file); });
}

void ReadFormFile(const std::string& fileName, TComponent& root) {
  TFileStream file(fileName, fmOpenRead);
  NamingTheFile(fileName, [&] { ReadForm(file, root); });
}

void WriteForm(TStream& stream, const TComponent& root) {
  stream.WriteBuffer(WriteFormText(root));
}

void WriteFormFile(const std::string& fileName, const TComponent& root) {
  const std::string text = WriteFormText(root);  // nothing is touched if streaming fails
  // A form may be the only copy of a table kept in it: replaced like one.
  ReplaceFile(fileName, [&text](TTextFile& out) { out.Write(text); });
}
