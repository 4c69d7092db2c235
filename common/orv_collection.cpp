/*
 * Saves and loads a collection as text, stream or file and answers whether it is being loaded,
 * saved or destroyed. The file methods open a file and go through the stream methods; stream and
 * text methods raise a counter while the serializer runs. State queries look at the collection's
 * own state first and then at its owner's, and an item asks its collection, so the answer travels
 * down from the outermost object at work.
 */
#include "common/orv_collection.h"

#include "common/serialization_helpers.h"

namespace velmoran {

namespace {

// Raises a counter for the duration of a scope, also when the scope is left by an error.
struct TCountScope {
  // A counter and not a flag, because loads can nest: it goes 1, 2, 1, and the outer load still
  // reads as loading after the inner one has ended.
  int32_t& Count;
  explicit TCountScope(int32_t& count) : Count(count) { ++Count; }
  ~TCountScope() { --Count; }
};

}  // namespace

// ---- TOrvCollectionItem ---------------------------------------------------------------------

TObject* TOrvCollectionItem::Parent() const noexcept { return fParent ? fParent : Collection(); }

// In a collection the collection answers (its own state, then its parent's); in none the
// item's own parent.
const IPersistentState* TOrvCollectionItem::Owner() const noexcept {
  if (TCollection* c = Collection()) return dynamic_cast<const IPersistentState*>(c);
  return dynamic_cast<const IPersistentState*>(fParent);
}

bool TOrvCollectionItem::GetIsLoading() const {
  // An item keeps no state of its own, so without an owner that has persistent state the answer is
  // no.
  const IPersistentState* owner = Owner();
  return owner && owner->GetIsLoading();
}

bool TOrvCollectionItem::GetIsSaving() const {
  const IPersistentState* owner = Owner();
  return owner && owner->GetIsSaving();
}

bool TOrvCollectionItem::GetIsDestroying() const {
  const IPersistentState* owner = Owner();
  return owner && owner->GetIsDestroying();
}

// ---- TOrvCollectionBase ---------------------------------------------------------------------

TOrvCollectionBase::~TOrvCollectionBase() {
  // Set before Clear, so that items being freed, which ask this collection, already get true from
  // GetIsDestroying.
  fDestroying = true;
  Clear();  // while this object still answers IPersistentState
}

void TOrvCollectionBase::LoadFromStream(TStream& stream, TSerializationOptions options) {
  // An empty stream leaves the present items untouched; the return comes before Clear.
  if (stream.Size() == 0) return;
  TCountScope loading(fLoading);
  // Runs inside the counted scope, so code reacting to the removal of the old items already sees a
  // load in progress.
  Clear();
  StreamToObject(stream, this, options);
}

void TOrvCollectionBase::SaveToStream(TStream& stream, TSerializationOptions options) {
  TCountScope saving(fSaving);
  ObjectToStream(this, stream, options);
}

void TOrvCollectionBase::FromString(std::string_view text, TSerializationOptions options) {
  TCountScope loading(fLoading);
  StringToObject(text, this, options);
}

std::string TOrvCollectionBase::ToString(TSerializationOptions options) {
  TCountScope saving(fSaving);
  return ObjectToString(this, options);
}

void TOrvCollectionBase::LoadFromFile(const std::string& fileName, TSerializationOptions options) {
  TBufferedFileStream file(fileName, fmOpenRead);
  LoadFromStream(file, options);
}

void TOrvCollectionBase::SaveToFile(const std::string& fileName, TSerializationOptions options) {
  TBufferedFileStream file(fileName, fmCreate);
  SaveToStream(file, options);
  file.FlushBuffer();
}

bool TOrvCollectionBase::GetIsLoading() const {
  if (fLoading > 0) return true;
  const IPersistentState* owner = Owner();
  return owner && owner->GetIsLoading();
}

bool TOrvCollectionBase::GetIsSaving() const {
  if (fSaving > 0) return true;
  const IPersistentState* owner = Owner();
  return owner && owner->GetIsSaving();
}

bool TOrvCollectionBase::GetIsDestroying() const {
  if (fDestroying) return true;
  const IPersistentState* owner = Owner();
  return owner && owner->GetIsDestroying();
}

}  // namespace velmoran
