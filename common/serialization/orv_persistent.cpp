/*
 * Answers the state questions along the owner chain and runs a persistent object's loads and
 * saves. Each load or save raises this object's count through a scope object, and owned objects
 * find it by asking upwards until a link says yes or the chain ends.
 */
#include "common/serialization/orv_persistent.h"

#include "common/serialization/serialization_helpers.h"

namespace velmoran {

bool TPersistentState::GetIsLoading() const {
  // A count, not a flag: a load nested in another takes it from 1 to 2 and back to 1, still
  // loading. SetLoading calls must balance, since from -1 a load's scope reaches only 0.
  if (fLoading > 0) return true;
  const IPersistentState* owner = OwnerState();
  return owner && owner->GetIsLoading();
}

bool TPersistentState::GetIsSaving() const {
  if (fSaving > 0) return true;
  const IPersistentState* owner = OwnerState();
  return owner && owner->GetIsSaving();
}

bool TPersistentState::GetIsDestroying() const {
  if (fDestroying) return true;
  const IPersistentState* owner = OwnerState();
  return owner && owner->GetIsDestroying();
}

const TPropertyTable& TOrvPersistent::PropertyTable() {
  static const TPropertyTable table(nullptr, {});
  return table;
}

void TOrvPersistent::LoadFromStream(TStream& stream, TSerializationOptions options) {
  auto loading = LoadingScope();
  StreamToObject(stream, this, options);
}

void TOrvPersistent::SaveToStream(TStream& stream, TSerializationOptions options) {
  auto saving = SavingScope();
  ObjectToStream(this, stream, options);
}

void TOrvPersistent::LoadFromFile(const std::string& fileName, TSerializationOptions options) {
  TBufferedFileStream file(fileName, fmOpenRead);
  // Virtual, so a descendant's LoadFromStream also serves files.
  LoadFromStream(file, options);
}

void TOrvPersistent::SaveToFile(const std::string& fileName, TSerializationOptions options) {
  TBufferedFileStream file(fileName, fmCreate);
  SaveToStream(file, options);
  file.FlushBuffer();
}

void TOrvPersistent::FromString(std::string_view text, TSerializationOptions options) {
  auto loading = LoadingScope();
  StringToObject(text, this, options);
}

std::string TOrvPersistent::ToString(TSerializationOptions options) {
  auto saving = SavingScope();
  return ObjectToString(this, options);
}

}  // namespace velmoran
