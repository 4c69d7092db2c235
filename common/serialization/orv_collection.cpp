/*
 * Links items and their collection into the owner chain that answers state questions, and loads
 * and saves the collection through the serializer helpers. The file methods open a stream and pass
 * it to the virtual stream methods, which keep a count raised while the helper runs, so items can
 * see the load or save.
 */
#include "common/serialization/orv_collection.h"

#include "common/serialization/serialization_helpers.h"

namespace velmoran {

// ---- TOrvCollectionItem ---------------------------------------------------------------------

TObject* TOrvCollectionItem::Parent() const noexcept { return fParent ? fParent : Collection(); }

// In a collection the collection answers (its own state, then its parent's); in none the
// item's own parent.
const IPersistentState* TOrvCollectionItem::OwnerState() const noexcept {
  // A collection that does not answer IPersistentState casts to null, which ends the chain.
  if (TCollection* c = Collection()) return dynamic_cast<const IPersistentState*>(c);
  return dynamic_cast<const IPersistentState*>(fParent);
}

// ---- TOrvCollectionBase ---------------------------------------------------------------------

TOrvCollectionBase::~TOrvCollectionBase() {
  MarkDestroying();
  Clear();  // while this object still answers IPersistentState
}

void TOrvCollectionBase::LoadFromStream(TStream& stream, TSerializationOptions options) {
  // Returns before Clear, so an empty stream or file keeps the present items.
  if (stream.Size() == 0) return;
  // Raised before Clear, so items being freed already see IsLoading.
  auto loading = LoadingScope();
  Clear();
  StreamToObject(stream, this, options);
}

void TOrvCollectionBase::SaveToStream(TStream& stream, TSerializationOptions options) {
  auto saving = SavingScope();
  ObjectToStream(this, stream, options);
}

void TOrvCollectionBase::FromString(std::string_view text, TSerializationOptions options) {
  auto loading = LoadingScope();
  StringToObject(text, this, options);
}

std::string TOrvCollectionBase::ToString(TSerializationOptions options) {
  auto saving = SavingScope();
  return ObjectToString(this, options);
}

void TOrvCollectionBase::LoadFromFile(const std::string& fileName, TSerializationOptions options) {
  TBufferedFileStream file(fileName, fmOpenRead);
  LoadFromStream(file, options);
}

void TOrvCollectionBase::SaveToFile(const std::string& fileName, TSerializationOptions options) {
  TBufferedFileStream file(fileName, fmCreate);
  SaveToStream(file, options);
  // Flushed here so that a failed last write can still raise to the caller.
  file.FlushBuffer();
}

}  // namespace velmoran
