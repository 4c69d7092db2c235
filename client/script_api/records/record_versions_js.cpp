/*
 * Adds check-out, check-in, packing, reverting and version properties to the script class of
 * records. Script arguments are first brought into native form by the helpers at the top: version
 * numbers with -1 for "keep", a comment text, and a list of counted records. The lambdas then pass
 * them to TDataRecord, except for the revert, which needs the version subclass. The helpers hold
 * no state, so the members can be called in any order as far as this code is concerned.
 */
#include "client/script_api/records/record_versions_js.h"

#include <cmath>
#include <vector>

#include "client/documents/document_files.h"
#include "client/records/record/data_record.h"
#include "client/records/versions/record_versions.h"
#include "client/script_api/chain/script_class_chain.h"
#include "common/base/var_utils.h"
#include "platform/exception.h"

namespace velmoran {

namespace {

// The method name in the text is spelled exactly as the member is registered below, so the two
// have to be changed together.
constexpr const char* kNotAVersion = "Pethod revertoToThis() exists only on RecordVersion object.";

// A version number given by a script: -1 (keep the current one) unless it is a number.
int32_t VersionNumber(const Variant& value) {
  // The type is tested before the conversion: a string such as "4" or a boolean gives -1 even
  // where it could be read as a number.
  if (!VarHasValue(value) || value.IsString() || value.Type() == 11 /* boolean */) return -1;
  try {
    const double number = value.AsDouble();
    // 4.7 becomes 4. NaN and the infinities are sorted out first because casting them to an
    // integer is undefined.
    return std::isfinite(number) ? static_cast<int32_t>(number) : -1;
  } catch (...) {
    // A failed conversion is treated like a missing argument, so checkIn goes on with the current
    // number.
    return -1;
  }
}

// Keeps a missing comment from turning into a text of its own: CheckIn then receives an empty
// string.
std::string CommentText(const Variant& value) { return VarHasValue(value) ? V2Str(value) : std::string(); }

// The records of a script array (or of a list); other elements are passed over.
std::vector<RefPtr<TDataRecord>> RecordsOf(const Variant& value) {
  // Order and duplicates are kept as the script gave them. The entries are counted, so the list
  // holds its records for as long as Pack works on it.
  std::vector<RefPtr<TDataRecord>> records;
  // An array may arrive as a native variant array, whose elements are read directly, or as a
  // script object, which is handled further down through its properties.
  if (value.IsArray()) {
    for (size_t k = 0; k < value.ArrayCount(); ++k)
      if (TDataRecord* record = TDataRecord::FromVariant(value.Element(k))) records.emplace_back(record);
    return records;
  }
  // A missing argument gives an empty list rather than an error, and so does a value that is not
  // an object.
  if (!VarHasValue(value)) return records;
  auto* array = TTypeHelper::VariantAsObject<Tv8Object>(value);
  if (!array) return records;
  // Anything with a length and numbered properties is accepted, which is how a record list passes
  // as well as an array. An object without a usable length counts as empty through the default of
  // 0.
  const int32_t length = V2Int(Tv8ObjectHelper::Get<Variant>(array, "length"), 0);
  // Elements are asked for by the names "0", "1" and so on. For an array of a record, the number 5
  // and another record, length is 3 and the result has two entries.
  for (int32_t k = 0; k < length; ++k)
    if (TDataRecord* record = TDataRecord::FromVariant(Tv8ObjectHelper::Get<Variant>(array, std::to_string(k))))
      records.emplace_back(record);
  return records;
}

}  // namespace

void RegisterRecordVersionMembers(Tv8Engine& engine) {
  // Looks the class up by its script name and adds to it.
  ScriptClassOf<TDataRecord>(engine, "__record")
      .Function<void>("checkOut", [](Tv8Context*, TDataRecord* record) { record->CheckOut(); }, "checkOut(): void")
      .Function<void>(
          "undoCheckOut", [](Tv8Context*, TDataRecord* record) { record->UndoCheckOut(); }, "undoCheckOut(): void")
      .Function<void, Variant, Variant, Variant>(
          "checkIn",
          [](Tv8Context*, TDataRecord* record, const Variant& comment, const Variant& major, const Variant& minor) {
            // The numbers come first and the comment last in the native call, the reverse of the
            // script's order. checkIn("draft", 1, 4) becomes CheckIn(1, 4, "draft").
            record->CheckIn(VersionNumber(major), VersionNumber(minor), CommentText(comment));
          },
          "checkIn( comment?: string, versionMajor?: number | -1, versionMinor?: number | -1 ): void")
      .Function<void>("finalize", [](Tv8Context*, TDataRecord* record) { record->Finalize(); }, "finalize(): void")
      .Function<void, Variant>(
          "pack", [](Tv8Context*, TDataRecord* record, const Variant& versions) { record->Pack(RecordsOf(versions)); },
          "pack( versions: __Record[] ): void")
      .Function<void>(
          "revertoToThis",
          [](Tv8Context*, TDataRecord* record) {
            // The call is open to any record, so the run-time type has to be checked before the
            // revert; a record that is not a TDataRecordVersion ends in the exception.
            auto* version = dynamic_cast<TDataRecordVersion*>(record);
            if (!version) throw Exception(kNotAVersion);
            version->RevertToThisVersion();
          },
          "revertoToThis(): void")
      .Property<bool>(
          "canFinalize", [](Tv8Context*, TDataRecord* record) { return record->CanFinalize(); }, nullptr,
          "readonly canFinalize: boolean")
      .Property<bool>(
          "isFinalized", [](Tv8Context*, TDataRecord* record) { return record->IsFinalized(); }, nullptr,
          "readonly isFinalized: boolean")
      .Property<bool>(
          "isCheckedOut", [](Tv8Context*, TDataRecord* record) { return record->IsCheckedOut(); }, nullptr,
          "readonly isCheckedOut: boolean")
      .Property<bool>(
          "isCheckedOutByMe", [](Tv8Context*, TDataRecord* record) { return record->IsCheckedOutByMe(); }, nullptr,
          "readonly isCheckedOutByMe: boolean")
      .Property<bool>(
          "isCheckedOutNOTByMe", [](Tv8Context*, TDataRecord* record) { return record->IsCheckedOutNOTByMe(); },
          nullptr, "readonly isCheckedOutNOTByMe: boolean")
      .Property<bool>(
          "canCheckOut", [](Tv8Context*, TDataRecord* record) { return record->CanCheckOut(); }, nullptr,
          "readonly canCheckOut: boolean")
      .Property<bool>(
          "canCheckUndoOut", [](Tv8Context*, TDataRecord* record) { return record->CanCheckUndoOut(); }, nullptr,
          "readonly canCheckUndoOut: boolean")
      .Property<bool>(
          "canCheckIn", [](Tv8Context*, TDataRecord* record) { return record->CanCheckIn(); }, nullptr,
          "readonly canCheckIn: boolean")
      .Property<Variant>(
          "versionDate", [](Tv8Context*, TDataRecord* record) { return Variant::FromDate(record->VersionDate()); },
          nullptr, "readonly versionDate: Date")
      .Property<int32_t>(
          "versionMajor", [](Tv8Context*, TDataRecord* record) { return record->VersionMajor(); }, nullptr,
          "readonly versionMajor: number")
      .Property<int32_t>(
          "versionMinor", [](Tv8Context*, TDataRecord* record) { return record->VersionMinor(); }, nullptr,
          "readonly versionMinor: number")
      .Property<RefPtr<TDataRecords>>(
          "versions",
          [](Tv8Context*, TDataRecord* record) { return RefPtr<TDataRecords>(record->Versions()); }, nullptr,
          "readonly versions: __Records")
      .Property<RefPtr<TDocumentFiles>>(
          "files",
          [](Tv8Context*, TDataRecord* record) {
            // The temporary pointer returned by Files lives until the end of this expression, long
            // enough for the result to take its own count. A null interface stays null through the
            // cast.
            return RefPtr<TDocumentFiles>(dynamic_cast<TDocumentFiles*>(record->Files().get()));
          },
          nullptr, "readonly files: DocumentFiles");
}

}  // namespace velmoran
