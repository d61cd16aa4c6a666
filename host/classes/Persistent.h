// The root of every streamable object.
//
// TPersistent is what the form reader and writer (host/classes/Filer.h) and
// the published-property table (host/classes/PropInfo.h) work on: an object
// with a class name, a list of published properties and a hook to declare
// properties of its own that are not published ("defined" properties).
//
// Owns:    nothing.
// Threads: one thread at a time.
#pragma once

#include <string>

class TFiler;
class TPropList;

class TPersistent {
 public:
  TPersistent() = default;
  TPersistent(const TPersistent&) = default;
  TPersistent& operator=(const TPersistent&) = default;
  virtual ~TPersistent() = default;

  // The class name written to and looked up in form files ("TLineStore").
  [[nodiscard]] virtual std::string GetClassName() const { return "TPersistent"; }

  // The published properties of the most-derived class, inherited ones
  // first. The base class publishes none.
  [[nodiscard]] virtual const TPropList& GetPropList() const;

  // Declares the object's defined (non-published) properties through
  // TFiler::DefineProperty. Called once per object by the writer, and by the
  // reader each time it meets a property name that is not published.
  virtual void DefineProperties(TFiler& filer);
};
