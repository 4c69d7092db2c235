/*
 * Binds the native record to its script class by adding small lambdas to one class template, most
 * of which pass the call on to TDataRecord and turn the result into something a script can hold.
 * Registration runs through a fixed sequence of helpers that share the same template reference, so
 * their order is the order of the member table. Values going in are converted to the field's raw
 * type or checked for their object class first; native objects coming out are wrapped in counted
 * pointers or variants. The asynchronous save is the one member that splits its work between
 * threads.
 */
#include "client/script_api/records/record_js.h"
#include "client/records/contracts/record_session.h"

#include <cmath>
#include <string>
#include <vector>

#include "client/binding/engine/type_helper.h"
#include "client/documents/document_files.h"
#include "client/records/change_log/log_changes.h"
#include "client/records/classes/data_class.h"
#include "client/records/grantees/grantee.h"
#include "client/records/list/data_records.h"
#include "client/records/core/data_record.h"
#include "client/records/relations/data_record_detail_relations.h"
#include "client/records/relations/data_record_lookup_relations.h"
#include "client/records/versions/record_versions.h"
#include "client/script_api/chain/script_class_chain.h"
#include "client/script_api/chain/script_role.h"
#include "client/script_api/records/data_class_js.h"
#include "client/script_api/records/record_field_js.h"
#include "client/script_api/records/right_js.h"
#include "client/script_api/session/note_js.h"
#include "client/session/roles/caches_and_settings.h"
#include "common/base/format.h"
#include "common/base/var_utils.h"
#include "common/model/lookup_definition.h"

namespace velmoran {

// Used by the hidden setters before a value reaches the record. Empty and null values return
// before the type code is looked at, so clearing a field works whatever code comes with it, and a
// value that already has the type is returned without a conversion.
Variant ValueOfRawType(const Variant& value, int32_t varType) {
  if (value.IsEmpty() || value.IsNull() || value.Type() == varType) return value;
  // The code must fit the 16 bits it is cast to below. Without this test 65539 would be cut to 3
  // and -1 would become 65535, and the value would be converted to an unrelated type.
  if (varType < 0 || varType > 0xFFFF) throw Exception(Format("Unknown value type %d.", {varType}));
  return value.AsType(static_cast<uint16_t>(varType));
}

namespace {

using TRecordClass = TClassTemplateOf<TDataRecord>;

// A grantee of the record as the script object that shows it; nil for none.
RefPtr<TGrantee> GranteeObject(const RefPtr<IGrantee>& grantee) {
  // The interface is followed to its implementing object, and the cast yields null if that object
  // is not a TGrantee, so a caller gets either a usable grantee or an empty pointer. The returned
  // pointer is counted and keeps the grantee alive after the interface reference is gone.
  return RefPtr<TGrantee>(grantee ? dynamic_cast<TGrantee*>(grantee->_obj()) : nullptr);
}

// A new record of the data class of the `__class` argument (see the header).
TDataRecord* NewRecord(Tv8Context* context, const std::string& className, const Variant& dataClass) {
  // Yields the native object behind the script argument. It is tested before the session is
  // touched or a record is made, because classJS is dereferenced below; the message carries the
  // name of the script class being constructed.
  auto* classJS = TTypeHelper::VariantAsObject<TDataClassJS>(dataClass);
  VELMORAN_ASSERT(classJS != nullptr,
                  Format("Cannot create %s record object because Data Class parameter is missing!", {className}));
  auto& session = ScriptRole<TSessionCachesAndSettings>(context);
  // A record of the class's own record class (an application of "SYS$APP").
  RefPtr<TDataRecord> hold = NewDataRecordOf(&session.RecordGateway(), classJS->DataClass(), nullptr);
  // The plain pointer is kept because Detach below empties the counted one. Until then the counted
  // pointer owns the record, so an exception from the transaction or the default values releases
  // it instead of leaking it.
  TDataRecord* record = hold.get();
  // The transaction is set before the default values are filled in, so that InitDefaultValues
  // already works on a record that belongs to the open scope. With no scope open the record is
  // left without this assignment.
  if (RefPtr<ITransaction> scope = session.ScopeTransaction()) record->SetTransaction(scope.get());
  record->InitDefaultValues();
  // Handed over like a new object: the script wrapper takes the first reference.
  hold.Detach()->_EndConstruction();
  // The pointer goes back with no reference held for the caller; releasing it here or adding a
  // reference would upset the count the script wrapper starts from.
  return record;
}

// The members from the constructor to the record's class flags.
void StateMembers(TRecordClass& cls) {
  // Makes a getter out of a member function pointer of TDataClass. The pointer is captured at
  // registration, while the data class is asked for on the record at each read, so one getter
  // serves records of different classes.
  auto classFlag = [](bool (TDataClass::*test)()) {
    return [test](Tv8Context*, TDataRecord* record) { return (record->DataClass()->*test)(); };
  };
  // Makes a getter that compares the access status with one fixed number. The three properties
  // built from it use 0, 1 and 2, so at most one of them is true for a given status, and none is
  // true for another value.
  auto accessIs = [](uint16_t status) {
    return [status](Tv8Context*, TDataRecord* record) { return record->AccessStatus() == status; };
  };
  // The class name is passed along only for the error text; the data class comes from the script
  // argument.
  cls.New<Variant>(
         [](Tv8Context* context, const std::string& className, void*, const Variant& dataClass) {
           return NewRecord(context, className, dataClass);
         })
      .Property<RefPtr<TGrantee>>(
          "creator", [](Tv8Context*, TDataRecord* record) { return GranteeObject(record->GetCreator()); }, nullptr,
          "readonly creator: Grantee")
      .Property<Variant>(
          "owner",
          [](Tv8Context*, TDataRecord* record) {
            // The owner travels as a Variant in both directions, unlike the creator and the
            // modifier, because this property also has a setter and the setter must see the raw
            // script value to check it.
            return TTypeHelper::ObjectAsVariant(GranteeObject(record->GetOwner()).get());
          },
          [](Tv8Context*, TDataRecord* record, const Variant& value) {
            // The conversion runs before SetOwner is called, so a value it refuses leaves the
            // owner as it was.
            record->SetOwner(OptionalScriptObject<TGrantee>(value, "record.owner accepts a Grantee object."));
          },
          "owner: Grantee")
      .Property<RefPtr<TGrantee>>(
          "modifier", [](Tv8Context*, TDataRecord* record) { return GranteeObject(record->GetModifier()); }, nullptr,
          "readonly modifier: Grantee");
  // The chain is broken here so that the notes members, which are registered by a function of
  // their own, take their place between the modifier and the master record.
  RegisterRecordNotesMembers(cls);
  cls.Property<RefPtr<TDataRecord>>(
         "masterRecord", [](Tv8Context*, TDataRecord* record) { return RefPtr<TDataRecord>(record->MasterRecord()); },
         nullptr, "readonly masterRecord: __Record")
      .Property<bool>("notAccessed", accessIs(0), nullptr, "readonly notAccessed: boolean")
      .Property<bool>("isAccessed", accessIs(1), nullptr, "readonly isAccessed: boolean")
      .Property<bool>("isAccessedButModified", accessIs(2), nullptr, "readonly isAccessedButModified: boolean")
      .Property<bool>(
          "isNew", [](Tv8Context*, TDataRecord* record) { return record->IsNew(); }, nullptr,
          "readonly isNew: boolean")
      .Property<bool>(
          "isModified", [](Tv8Context*, TDataRecord* record) { return record->IsModified(); },
          [](Tv8Context*, TDataRecord* record, const bool& value) { record->SetModified(value); },
          "isModified: boolean")
      .Property<bool>(
          "isChanged", [](Tv8Context*, TDataRecord* record) { return record->IsChanged(); }, nullptr,
          "/*isChanged => isNew or isModified*/\r  readonly isChanged: boolean")
      .Property<bool>(
          "isDeleted", [](Tv8Context*, TDataRecord* record) { return record->IsDeleted(); }, nullptr,
          "readonly isDeleted: boolean")
      .Property<bool>(
          "isEditing", [](Tv8Context*, TDataRecord* record) { return record->IsEditing(); }, nullptr,
          "readonly isEditing: boolean")
      .Property<bool>(
          "isFilesChangedLocally", [](Tv8Context*, TDataRecord* record) { return record->IsFilesChangedLocally(); },
          nullptr,
          "/*isFilesChangedLocally => checks for files changes regardless of whether they are checked out or "
          "not*/\r  isFilesChangedLocally: boolean")
      .Property<bool>(
          "isLocked", [](Tv8Context*, TDataRecord* record) { return record->IsExclusivelyLocked(); }, nullptr,
          "readonly isLocked: boolean")
      .Property<bool>(
          "isFinalized", [](Tv8Context*, TDataRecord* record) { return record->IsFinalized(); }, nullptr,
          "readonly isFinalized: boolean")
      .Property<bool>("isDocument", classFlag(&TDataClass::IsDocumentClass), nullptr, "readonly isDocument: boolean")
      .Property<bool>("isCustomClass", classFlag(&TDataClass::IsCustomClass), nullptr,
                      "readonly isCustomClass: boolean")
      .Property<bool>("isMemoryClass", classFlag(&TDataClass::IsMemoryClass), nullptr,
                      "readonly isMemoryClass: boolean")
      .Property<bool>("hasSecurity", classFlag(&TDataClass::HasSecurity), nullptr, "readonly hasSecurity: boolean")
      .Property<bool>("hasDetails", classFlag(&TDataClass::HasDetails), nullptr, "readonly hasDetails: boolean")
      .Property<bool>("hasRecordIntegrity", classFlag(&TDataClass::HasRecordIntegrity), nullptr,
                      "readonly hasRecordIntegrity: boolean")
      .Property<bool>("hasFileIntegrity", classFlag(&TDataClass::HasFileIntegrity), nullptr,
                      "readonly hasFileIntegrity: boolean");
}

// From checkIntegrity to checkRight.
void OperationMembers(TRecordClass& cls) {
  // The synchronous save runs wholly on the calling thread and returns when it is done, so its
  // errors are raised straight into the script call. Compare saveAsync below, which splits the
  // same task into three parts.
  auto save = [](Tv8Context*, TDataRecord* record) { record->Save(); };
  cls.Function<bool>(
         "checkIntegrity", [](Tv8Context*, TDataRecord* record) { return record->CheckIntegrity(); },
         "checkIntegrity(): boolean")
      .Property<bool>(
          "logsChanges", [](Tv8Context*, TDataRecord* record) { return record->DataClass()->IsLoggingChanges(); },
          nullptr, "readonly logsChanges: boolean")
      .Function<void>("save", save, "save(): void")
      .Function<void>(
          "saveAsync",
          [](Tv8Context*, TDataRecord* record) {
            // The request is taken here; only its exchange runs on the pool; the rest of the
            // save is done when it settles. The call holds the record until then.
            std::shared_ptr<TDataRecord::TSaveRequest> request = record->BeginSaveAsync();
            // The steps carry what is left to do after this lambda returns: Work for the pool,
            // then Apply for the engine's thread.
            TAsyncSteps<void> steps;
            // With no request there is nothing to send, so the steps go back with neither Work nor
            // Apply set.
            if (!request) return steps;
            // Runs off the engine's thread and therefore captures the request alone. SendSaveAsync
            // is called without a record; reaching for the record here would touch it while
            // scripts may be using it.
            steps.Work = [request] { TDataRecord::SendSaveAsync(*request); };
            // Both lambdas share ownership of the request, so it is still there for this step
            // after Work has finished with it. The record is captured as a plain pointer and
            // relies on the call's hold.
            steps.Apply = [record, request] { record->EndSaveAsync(*request); };
            return steps;
          },
          "saveAsync(): Promise<void>", kAsync)
      .Function<void>("delete", [](Tv8Context*, TDataRecord* record) { record->Delete(); }, "delete(): void")
      .Function<void>("detach", [](Tv8Context*, TDataRecord* record) { record->Detach(); }, "detach(): void")
      .Function<void, Variant>(
          "copyFrom",
          [](Tv8Context*, TDataRecord* record, const Variant& source) {
            // The source must be a script object over a TDataRecord; the conversion comes first,
            // so a refused argument leaves this record unchanged.
            record->Copy(OptionalScriptObject<TDataRecord>(source, "copyFrom( source ) accepts a record object."));
          },
          "copyFrom( source: __Record ): void")
      .Function<void>("cancel", [](Tv8Context*, TDataRecord* record) { record->Cancel(); }, "cancel(): void")
      .Function<void>("lock", [](Tv8Context*, TDataRecord* record) { record->ExclusiveLock(true); }, "lock(): void")
      .Function<void>("unlock", [](Tv8Context*, TDataRecord* record) { record->ExclusiveUnlock(); }, "unlock(): void")
      .Function<void>(
          "markAsRead", [](Tv8Context*, TDataRecord* record) { record->MarkAsRead(); }, "markAsRead(): void")
      .Function<void>(
          "markAsUnRead", [](Tv8Context*, TDataRecord* record) { record->MarkAsUnRead(); }, "markAsUnRead(): void")
      .Function<void>(
          "initAutoGeneratedValues", [](Tv8Context*, TDataRecord* record) { record->GenerateAutoGeneratedValues(); },
          "initAutoGeneratedValues(): void")
      .Function<bool, std::string>(
          "checkRight",
          [](Tv8Context*, TDataRecord* record, const std::string& right) {
            return record->CheckRightSilent(right, false);
          },
          "checkRight( right: string ): boolean");
}

// The hidden accessors of the generated record classes and getField.
void FieldMembers(TRecordClass& cls) {
  // The accessors with two leading underscores are registered without a declaration text, unlike
  // getField at the end of the chain. They address fields by number, and the setters for raw
  // values also take the variant type code to convert to.
  cls.Function<Variant, int32_t>(
         "__getV", [](Tv8Context*, TDataRecord* record, const int32_t& index) { return record->GetValueByIndex(index); })
      .Function<void, int32_t, Variant, int32_t>(
          "__setV", [](Tv8Context*, TDataRecord* record, const int32_t& index, const Variant& value,
                       const int32_t& varType) { record->SetValueByIndex(index, ValueOfRawType(value, varType)); })
      .Function<void, int32_t, Variant, int32_t>(
          "__isetV",
          [](Tv8Context*, TDataRecord* record, const int32_t& index, const Variant& value, const int32_t& varType) {
            // The conversion is the same as in __setV, but the value goes in through
            // InternalSetValueByIndex, so the two accessors are not interchangeable.
            record->InternalSetValueByIndex(index, ValueOfRawType(value, varType), true);
          })
      .Function<RefPtr<TDataRecord>, int32_t>(
          "__getL",
          [](Tv8Context*, TDataRecord* record, const int32_t& index) {
            return RefPtr<TDataRecord>(record->GetLookupValue(index));
          })
      .Function<void, int32_t, Variant>(
          "__setL",
          [](Tv8Context*, TDataRecord* record, const int32_t& index, const Variant& value) {
            // The kind of the value picks the path. A record is set as the lookup and the work
            // ends there; any other value, null included, is taken as the key itself and stored
            // like a plain field value.
            if (TDataRecord* looked = TDataRecord::FromVariant(value)) {
              record->SetLookupValue(index, looked);
              return;
            }
            // The key must be stored before the comparison below, which reads it back from the
            // record. That way the held record is compared with what the field really contains,
            // even if storing changed the form of the value.
            record->SetValueByIndex(index, value);
            // A key stored as it is: a looked-up record of another key is no longer the
            // field's, so the next read finds the one the key names.
            if (TDataRecordLookupRelation* relation = record->GetLookupInfo(index))
              if (TDataRecord* held = relation->HeldRecord()) {
                // Suppose the field holds the record with key 5. Storing 7 finds 5 against 7 and
                // drops the held record, while storing 5 again keeps it. Without a lookup
                // definition the key stays an empty Variant, so the held record is dropped unless
                // the stored value compares equal to empty.
                TClassFieldLookupDefinition* lookup = relation->LookupField()->GetLookUp();
                const Variant key = lookup ? held->GetValueByName(lookup->GetKeyField()) : Variant();
                if (!(key == record->GetValueByIndex(index))) relation->SetLookupRecord(nullptr);
              }
          })
      .Function<RefPtr<TDataRecords>, int32_t>(
          "__getD",
          [](Tv8Context*, TDataRecord* record, const int32_t& index) {
            TDataRecordDetailRelations* relations = record->GetDetailRelations();
            // With two detail relations, indexes 0 and 1 answer their record lists; 2 and -1
            // answer an empty pointer instead of reaching into the relations.
            return RefPtr<TDataRecords>(index >= 0 && index < relations->Count() ? relations->Get(index)->Records()
                                                                                   : nullptr);
          })
      .Function<RefPtr<TDataRecordFieldJS>, Variant>(
          "getField",
          [](Tv8Context*, TDataRecord* record, const Variant& fieldIndexOrName) {
            return RefPtr<TDataRecordFieldJS>(TDataRecordFieldJS::_field_get(record, fieldIndexOrName));
          },
          "getField( fieldIndexOrName: string | number ): __record_field");
}

// A version number given by a script: -1 (keep the current one) unless it is a number.
int32_t VersionNumber(const Variant& value) {
  // Strings and booleans are turned away by type, before the numeric conversion could make a
  // version number of them: "3" and true both give -1.
  if (!VarHasValue(value) || value.IsString() || value.Type() == 11 /* boolean */) return -1;
  try {
    const double number = value.AsDouble();
    // The fraction is cut off, so 2.9 gives 2. NaN and the infinities have no integer value and
    // must not reach the cast, so they give -1 as well.
    return std::isfinite(number) ? static_cast<int32_t>(number) : -1;
  } catch (...) {
    // A value that cannot be converted counts as not given, so an odd argument does not stop the
    // check-in with a conversion error.
    return -1;
  }
}

// A missing comment becomes an empty text, so CheckIn gets a string in either case; other values
// are turned into text.
std::string CommentText(const Variant& value) { return VarHasValue(value) ? V2Str(value) : std::string(); }


// From checkOut to the change log.
void DocumentMembers(TRecordClass& cls) {
  cls.Function<void>(
         "checkOut", [](Tv8Context*, TDataRecord* record) { record->CheckOut(); }, "checkOut(): void")
      .Function<void>(
          "undoCheckOut", [](Tv8Context*, TDataRecord* record) { record->UndoCheckOut(); }, "undoCheckOut(): void")
      .Function<void, Variant, Variant, Variant>(
          "checkIn",
          [](Tv8Context*, TDataRecord* record, const Variant& comment, const Variant& major, const Variant& minor) {
            // The script's argument order differs from the native one: the comment comes first in
            // the script and last here. checkIn("done", 2) becomes CheckIn(2, -1, "done"), which
            // sets the major number and keeps the minor one.
            record->CheckIn(VersionNumber(major), VersionNumber(minor), CommentText(comment));
          },
          "checkIn( comment?: string, versionMajor?: number | -1, versionMinor?: number | -1 ): void")
      .Function<void>(
          "finalize", [](Tv8Context*, TDataRecord* record) { record->Finalize(); }, "finalize(): void")
      .Function<void>(
          "revertoToThis",
          [](Tv8Context*, TDataRecord* record) {
            // The member sits on the common record class, so a script can call it on an ordinary
            // record too. The run-time type decides: only a TDataRecordVersion goes on to the
            // revert, and the refusal has to raise because the pointer is used right after it.
            auto* version = dynamic_cast<TDataRecordVersion*>(record);
            if (!version) RaiseScriptRefusal("Pethod revertoToThis() exists only on RecordVersion object.");
            version->RevertToThisVersion();
          },
          "revertoToThis(): void")
      .Function<void, std::string>(
          "export",
          [](Tv8Context*, TDataRecord* record, const std::string& path) { record->ExportData(path, {dreoExportFiles, dreoExportDetails}); },
          "export(path: string): void")
      .Function<void, std::string>(
          "import",
          [](Tv8Context*, TDataRecord* record, const std::string& path) {
            // Whether the record is new is read at the moment of the call and passed to the
            // import, so the same script call can act differently before and after the first save.
            record->ImportData(path, record->IsNew(), true);
          },
          "import(path: string): void")
      .Property<bool>(
          "canFinalize", [](Tv8Context*, TDataRecord* record) { return record->CanFinalize(); }, nullptr,
          "readonly canFinalize: boolean")
      .Property<bool>(
          "isCheckedOut", [](Tv8Context*, TDataRecord* record) { return record->IsCheckedOut(); }, nullptr,
          "readonly isCheckedOut: boolean")
      .Property<bool>(
          "isCheckedOutByMe", [](Tv8Context*, TDataRecord* record) { return record->IsCheckedOutByMe(); }, nullptr,
          "readonly isCheckedOutByMe: boolean")
      .Property<bool>(
          "isCheckedOutNOTByMe", [](Tv8Context*, TDataRecord* record) { return record->IsCheckedOutNOTByMe(); },
          nullptr, "readonly isCheckedOutNOTByMe: boolean")
      .Property<RefPtr<TGrantee>>(
          "checkedOutBy", [](Tv8Context*, TDataRecord* record) { return GranteeObject(record->CheckoutUser()); },
          nullptr, "readonly checkedOutBy: Grantee")
      .Property<bool>(
          "canCheckOut", [](Tv8Context*, TDataRecord* record) { return record->CanCheckOut(); }, nullptr,
          "readonly canCheckOut: boolean")
      .Property<bool>(
          "canCheckUndoOut", [](Tv8Context*, TDataRecord* record) { return record->CanCheckUndoOut(); }, nullptr,
          "readonly canCheckUndoOut: boolean")
      .Property<bool>(
          "canCheckIn", [](Tv8Context*, TDataRecord* record) { return record->CanCheckIn(); }, nullptr,
          "readonly canCheckIn: boolean")
      .Property<RefPtr<TDocumentFiles>>(
          "files",
          [](Tv8Context*, TDataRecord* record) {
            // The local pointer keeps the files interface alive while its object is cast and
            // counted for the script. A record without files, or with another implementation
            // behind the interface, answers an empty pointer.
            RefPtr<IDocumentFiles> files = record->Files();
            return RefPtr<TDocumentFiles>(files ? dynamic_cast<TDocumentFiles*>(files->_obj()) : nullptr);
          },
          nullptr, "readonly files: DocumentFiles")
      .Property<RefPtr<TGrantee>>(
          "versionCreator", [](Tv8Context*, TDataRecord* record) { return GranteeObject(record->VersionCreator()); },
          nullptr, "readonly versionCreator: Grantee")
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
          "versions", [](Tv8Context*, TDataRecord* record) { return RefPtr<TDataRecords>(record->Versions()); },
          nullptr, "readonly versions: __Records")
      .Property<Variant>(
          "changes",
          [](Tv8Context*, TDataRecord* record) {
            // A class that keeps no change log has no changes: an empty array.
            std::vector<Variant> entries;
            // The array is built anew on each read and holds the entries present at that time, in
            // log order. A script that kept the array does not see later entries in it and has to
            // read the property again.
            if (TLogChanges* log = record->GetLogChanges())
              for (int32_t i = 0; i < log->Count(); ++i)
                entries.push_back(TTypeHelper::ObjectAsVariant(log->Get(i)));
            return VarArrayOf(entries);
          },
          nullptr, "readonly changes: __log[]");
}

}  // namespace

// Fetches the template by its script name and passes the same reference to the helpers in turn.
// The rights members come from a function of their own and belong between the operations and the
// field accessors; moving a call moves its members in the table.
void RegisterRecordChain(Tv8Engine& engine) {
  TRecordClass& cls = ScriptClassOf<TDataRecord>(engine, "__record");
  StateMembers(cls);
  OperationMembers(cls);
  RegisterRecordRightsMembers(cls);
  FieldMembers(cls);
  DocumentMembers(cls);
}

}  // namespace velmoran
