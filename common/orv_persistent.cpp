/*
 * Gives a single object text, stream and file persistence and lets it report loading, saving and
 * destruction. The file methods delegate to the stream methods, and the serializer runs while a
 * counter is raised. The state queries check the object's own state and then climb through the
 * parents, so a nested object also reports a load or save started further up.
 */
#include "common/orv_persistent.h"

#include "common/serialization_helpers.h"

namespace velmoran {

namespace {

// Raises a counter for the duration of a scope, also when the scope is left by an error.
struct TCountScope {
  int32_t& Count;
  explicit TCountScope(int32_t& count) : Count(count) { ++Count; }
  ~TCountScope() { --Count; }
};

// Gives null both for a null parent and for one without persistent state; the queries below read
// either as no, which ends the climb.
const IPersistentState* OwnerState(TObject* parent) noexcept {
  return dynamic_cast<const IPersistentState*>(parent);
}

}  // namespace

const TPropertyTable& TOrvPersistent::PropertyTable() {
  // Empty, so this class adds no property of its own to the text. The table is built on the first
  // call and then shared by all instances.
  static const TPropertyTable table(nullptr, {});
  return table;
}

void TOrvPersistent::LoadFromStream(TStream& stream, TSerializationOptions options) {
  TCountScope loading(fLoading);
  StreamToObject(stream, this, options);
}

void TOrvPersistent::SaveToStream(TStream& stream, TSerializationOptions options) {
  // Raised before the serializer starts, so a getter it calls can ask GetIsSaving and get true.
  TCountScope saving(fSaving);
  ObjectToStream(this, stream, options);
}

void TOrvPersistent::LoadFromFile(const std::string& fileName, TSerializationOptions options) {
  TBufferedFileStream file(fileName, fmOpenRead);
  LoadFromStream(file, options);
}

void TOrvPersistent::SaveToFile(const std::string& fileName, TSerializationOptions options) {
  TBufferedFileStream file(fileName, fmCreate);
  SaveToStream(file, options);
  file.FlushBuffer();
}

void TOrvPersistent::FromString(std::string_view text, TSerializationOptions options) {
  TCountScope loading(fLoading);
  StringToObject(text, this, options);
}

std::string TOrvPersistent::ToString(TSerializationOptions options) {
  TCountScope saving(fSaving);
  return ObjectToString(this, options);
}

bool TOrvPersistent::GetIsLoading() const {
  if (fLoading > 0) return true;
  const IPersistentState* owner = OwnerState(fParent);
  return owner && owner->GetIsLoading();
}

bool TOrvPersistent::GetIsSaving() const {
  if (fSaving > 0) return true;
  const IPersistentState* owner = OwnerState(fParent);
  return owner && owner->GetIsSaving();
}

bool TOrvPersistent::GetIsDestroying() const {
  if (fDestroying) return true;
  const IPersistentState* owner = OwnerState(fParent);
  return owner && owner->GetIsDestroying();
}

}  // namespace velmoran
