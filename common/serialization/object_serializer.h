// The object serializer: TWriter turns an object into a document of the form that its
// option set chooses, TReader reads a document back into an existing object. Both walk
// the object's published properties (common/published_properties.h) through the walker
// operations of TSerializationContext, which are defined in object_serializer.cpp.
//
// Reading never creates an object from a class name: nested objects must exist before
// the read, and the only new objects are list items made by the list's _Add or a
// collection's Add. Element names are matched to properties without regard to ASCII
// letter case; unknown elements are ignored and properties without an element are reset
// to their defaults.
//
// Threads: a serializer serves one thread at a time; the table of custom enumeration
// converters is process-wide, guarded by a shared lock (registering writes under it, lookups
// share it).
#pragma once

#include <memory>
#include <string_view>

#include "common/serialization/serialization_context.h"

namespace velmoran {

class TWriter {
public:
  explicit TWriter(TSerializationOptions options);
  // Writes the object into the stream (from the stream's current position).
  void WriteObject(TObject* object, TStream& stream);
  // The same as text.
  std::string WriteText(TObject* object);
  TSerializationContext& Context() noexcept { return *fContext; }

private:
  // The signature and the object into the cleared context.
  void WriteDocument(TObject* object);

  std::unique_ptr<TSerializationContext> fContext;
};

class TReader {
public:
  explicit TReader(TSerializationOptions options);
  // Reads the stream into the existing object.
  void ReadObject(TObject* object, TStream& stream);
  // Reads the text into the existing object, as ReadObject does for a stream holding it.
  void ReadObject(TObject* object, std::string_view text);
  TSerializationContext& Context() noexcept { return *fContext; }

private:
  std::unique_ptr<TSerializationContext> fContext;
};

}  // namespace velmoran
