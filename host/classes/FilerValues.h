// The value model of a form stream, between the filer (TReader/TWriter) and
// one concrete encoding (the text format of host/classes/FormFile.h).
//
// A form is one object. An object has a class name and a name (possibly
// empty), then properties (a name and one value each), then its child
// objects. A value is an integer (64-bit), a char (one byte), a boolean, a
// string (any bytes), an identifier, or a list of values (nested lists
// allowed).
//
// The filer drives a TValueWriter in that order and pulls from a
// TValueReader with one value of look-ahead (NextValue). An encoding raises
// EReadError on damaged input with its position, and EWriteError for what it
// cannot encode.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

enum TValueType : std::uint8_t {
  vaNull,     // no value here: the end of a list
  vaList,     // a list of values
  vaInteger,  // a 64-bit signed integer
  vaChar,     // one byte
  vaBoolean,  // true or false
  vaString,   // bytes
  vaIdent,    // an identifier (enumeration value, event handler name)
};

// Human name of a value type, for messages ("integer", "string", ...).
[[nodiscard]] const char* ValueTypeName(TValueType type) noexcept;

class TValueWriter {
 public:
  virtual ~TValueWriter() = default;
  virtual void BeginObject(std::string_view className, std::string_view name) = 0;
  virtual void EndObject() = 0;
  // Announces a property; exactly one value follows.
  virtual void BeginProperty(std::string_view name) = 0;
  virtual void WriteInteger(std::int64_t value) = 0;
  virtual void WriteChar(char value) = 0;
  virtual void WriteBoolean(bool value) = 0;
  virtual void WriteString(std::string_view value) = 0;
  virtual void WriteIdent(std::string_view value) = 0;  // EWriteError if not an identifier
  virtual void WriteListBegin() = 0;
  virtual void WriteListEnd() = 0;
  // After the root object: completes the output.
  virtual void Finish() = 0;
};

class TValueReader {
 public:
  virtual ~TValueReader() = default;
  // Reads an object header.
  virtual void ReadObjectBegin(std::string& className, std::string& name) = 0;
  // True when the current object has no more properties (a child object or
  // the object's end follows).
  [[nodiscard]] virtual bool EndOfProperties() = 0;
  // Reads a property name; its value follows.
  [[nodiscard]] virtual std::string ReadPropertyName() = 0;
  // Called after each property's value: checks that the property ends here.
  virtual void EndProperty() = 0;
  // True when the current object has no more child objects.
  [[nodiscard]] virtual bool EndOfObject() = 0;
  virtual void ReadObjectEnd() = 0;
  // After the root object: checks that nothing but blanks follows.
  virtual void ReadEnd() = 0;

  // The type of the next value (vaNull at the end of a list).
  [[nodiscard]] virtual TValueType NextValue() = 0;
  // Each raises EReadError when the next value is of another type.
  virtual std::int64_t ReadInteger() = 0;
  virtual char ReadChar() = 0;
  virtual bool ReadBoolean() = 0;
  virtual std::string ReadString() = 0;
  virtual std::string ReadIdent() = 0;
  virtual void ReadListBegin() = 0;
  virtual void ReadListEnd() = 0;  // EReadError when a value still follows
  virtual void SkipValue() = 0;

  // Position of the next token, for messages: "line 3, column 7".
  [[nodiscard]] virtual std::string Where() const = 0;
  // Position of the last token read (the class name after ReadObjectBegin,
  // the last byte string, integer, ... after a value).
  [[nodiscard]] virtual std::string LastWhere() const = 0;
  // Raises EReadError "<Where()>: <message>".
  [[noreturn]] virtual void Error(std::string_view message) const = 0;
};
