/*
 * Gives scripts the classes DocumentFile and DocumentFiles on top of the native file and file
 * list. The two register functions fill in the members of templates that must already be in the
 * engine; most members are small lambdas that forward to the native object. The helpers before
 * them do what needs more than one call: finding the record a file belongs to, choosing its
 * container, building its commands and sorting out what was passed to `add`. Signing and
 * conversion report through callbacks, which ModulePromise turns into a promise for the script.
 */
#include "client/script_api/documents/document_file_js.h"

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "client/application/commands/command.h"
#include "client/binding/engine/script_error.h"
#include "client/binding/engine/type_helper.h"
#include "client/binding/handles/script_handles.h"
#include "client/documents/document_file.h"
#include "client/documents/document_files.h"
#include "client/documents/file_versions.h"
#include "client/documents/new_file.h"
#include "client/marshalling/script_eval.h"
#include "client/records/contracts/record_session.h"
#include "client/records/core/data_record.h"
#include "client/script_api/chain/script_class_chain.h"
#include "client/script_api/chain/script_role.h"
#include "client/script_text/js_class_declarations.h"
#include "client/session/roles/login_state.h"
#include "common/base/format.h"
#include "common/base/var_utils.h"

namespace velmoran {

namespace {

// A time that counts as no date becomes an empty value, so script sees undefined and not some
// placeholder date; lastWriteTime and signTime both rely on this.
Variant DateValue(TDateTime value) { return IsNoDate(value) ? Variant() : Variant::FromDate(value); }

// The commands as the script array of their `Command` objects (an element that made no
// command is left out).
Variant CommandObjects(const TCommandArray& commands) {
  // Filled by appending, so a null command leaves no gap: a command, a null and another command
  // give two elements, and positions may differ from those in the input.
  std::vector<Variant> items;
  for (const RefPtr<ICommand>& command : commands)
    if (command) items.push_back(TTypeHelper::ObjectAsVariant(dynamic_cast<Tv8Object*>(command->_obj())));
  return VarArrayOf(items);
}

// The promise of a signing or a conversion: resolved with undefined on success, rejected
// with the error's message; a program error raised before the module is called rejects it
// too. It settles once.
template <class Start>
RefPtr<Tv8Promise> ModulePromise(Tv8Context* context, Start start) {
  // The callbacks hold references to the resolver, which keeps it alive when the module answers
  // after this function has returned.
  RefPtr<Tv8PromiseResolver> resolver = Tv8PromiseResolver::New(context);
  RefPtr<Tv8Promise> promise = resolver->GetPromise();
  // Shared by the three callbacks and the catch below. It lives on the heap because a callback may
  // run when this function's locals are gone.
  auto settled = std::make_shared<bool>(false);
  TRefusalCallback refused = [resolver, settled](const std::string& message) {
    // std::exchange sets the flag and answers its former value: the first outcome reads false and
    // settles the promise, a later one reads true and does nothing.
    if (!std::exchange(*settled, true)) resolver->Reject(message);
  };
  // `start` runs here, before the promise is returned, so the callers' lambdas may capture their
  // arguments by reference. Only exceptions derived from Exception become a rejection; another
  // type passes on to the caller.
  try {
    start(refused,
        [resolver, settled] {
          if (std::exchange(*settled, true)) return;
          ResolvePromise<Variant>(resolver.get(), Variant());
        },
        [resolver, settled](TErrorData* error) {
          // The error is marked as handled and taken over before the settled flag is looked at, so
          // this also happens for an error that arrives after the promise has been settled. Moving
          // the early return up would skip it.
          Tv8ErrorData record;
          if (error) {
            VELMORAN_V8_RECORD_SET(error, _handled, uint8_t{1});
            record.Takeover(error);
          }
          if (std::exchange(*settled, true)) return;
          // After the takeover the pointer is only compared with null, and the message is read
          // from the record. A failure reported without error data gets the general text.
          resolver->Reject(error ? record.Message() : std::string("The module failed."));
        });
  } catch (const Exception& e) {
    // `start` may have reported an outcome through a callback before it threw; the flag then keeps
    // that first outcome.
    if (!std::exchange(*settled, true)) resolver->Reject(e.what());
  }
  return promise;
}

}  // namespace

// Finds the record a file belongs to: first its direct owner, and for a file without one the
// record that VersionRowDocument answers. The check for a record that is gone comes before the
// owner is read. The result can be null, for a null file among others, so callers such as Commands
// and `retrieve` test it.
TDataRecord* TDocumentFileHelper::Document(TDocumentFile* file) {
  if (!file) return nullptr;
  // The script kept the file and let go of its record.
  if (file->RecordIsGone()) RecordGoneError("file");
  if (TDataRecord* owner = file->Owner()) return owner;
  return VersionRowDocument(*file);
}

// The parent folder takes precedence over the record: a file inside a folder answers that folder,
// a file at the top level answers the record, and a file with neither gives undefined. For a file
// with a parent, Document is not called, so its check for a record that is gone does not run
// either. The file itself must not be null.
Variant TDocumentFileHelper::Container(TDocumentFile* file) {
  if (TDocumentFile* parent = file->Parent()) return TTypeHelper::ObjectAsVariant(parent);
  if (TDataRecord* document = Document(file)) return TTypeHelper::ObjectAsVariant(document);
  return Variant();
}

// The namespace is spelled out to reach the free function; inside the class the plain name would
// find this member first, which takes a pointer.
bool TDocumentFileHelper::IsLatestVersion(TDocumentFile* file) { return velmoran::IsLatestVersion(*file); }

// The commands come from the property "fileCommands" of the record's script object and are built
// for this file with the record's session. A file that has no document has no commands.
TCommandArray TDocumentFileHelper::Commands(TDocumentFile* file) {
  TDataRecord* document = Document(file);
  if (!document) return {};
  return TCommand::FromArray(document->RecordSession(), file, Tv8ObjectHelper::Get<Variant>(document, "fileCommands"));
}

// A folder has one fixed icon name. For other files the extension is appended exactly as GetExt
// gives it: ".txt" would make "file.txt", and an empty extension leaves "file".
std::string DocumentFileIcon(TDocumentFile* file) {
  if (file->GetIsFolder()) return "folder";
  return "file" + file->GetExt();
}

constexpr const char* kInvalidAddArgument =
    "Invalid parameter! DocumentFiles.Add(fileOrFilePath) method accepts only file path or other file object as "
    "parameter.";

// Accepts a file object or a string and refuses other values. A string that is an absolute path to
// an existing regular file is added under its last component with the full path as source:
// "/tmp/a.txt" is added as "a.txt" from "/tmp/a.txt". Any other string is taken whole as the name,
// with an empty source.
TDocumentFile* AddToFiles(TDocumentFiles* files, const Variant& fileOrFilePath) {
  if (auto* file = TTypeHelper::VariantAsObject<TDocumentFile>(fileOrFilePath)) return files->Add(file);
  // Tested after the object check, since a file object is no string and would be refused here.
  if (!VarTypeIsStr(fileOrFilePath.Type())) throw Tv8Exception(3, kInvalidAddArgument);
  const std::string text = fileOrFilePath.AsString();
  std::error_code error;
  const std::filesystem::path path(text);
  // The overload with an error code answers false where the other would throw, so a path that
  // cannot be examined is treated as a name. A relative path does not reach the disk check, even
  // if such a file exists in the working directory.
  if (path.is_absolute() && std::filesystem::is_regular_file(path, error))
    return files->Add(path.filename().string(), text);
  return files->Add(text, std::string());
}

// The class must have been added to the engine as "DocumentFile" before this runs, or the lookup
// raises a logic error. Properties given nullptr in place of a setter have no write function;
// name, shortName, ext, isCompressed and isEncrypted are the ones that have one.
void RegisterDocumentFileChain(Tv8Engine& engine) {
  using F = TDocumentFile;
  // Turns a const getter of the native class into an accessor of the shape the chain expects. The
  // member pointer is captured by value because the accessor outlives this function. A getter with
  // a different signature does not fit and needs a lambda of its own.
  auto text = [](std::string (F::*read)() const) {
    return [read](Tv8Context*, F* file) { return (file->*read)(); };
  };
  auto setText = [](void (F::*write)(const std::string&)) {
    return [write](Tv8Context*, F* file, const std::string& value) { (file->*write)(value); };
  };
  auto flag = [](bool (F::*read)() const) {
    return [read](Tv8Context*, F* file) { return (file->*read)(); };
  };
  // The chain passes the value by const reference while the native setters take a plain bool, so
  // the lambda stands between the two.
  auto setFlag = [](void (F::*write)(bool)) {
    return [write](Tv8Context*, F* file, const bool& value) { (file->*write)(value); };
  };
  // The cast behind ScriptClassOf is unchecked: the name and the native type have to be the pair
  // the class was added with.
  ScriptClassOf<F>(engine, "DocumentFile")
      .New<Variant>([](Tv8Context* context, const std::string&, void*,
                       const Variant&) { return NewFile(ScriptRole<TSessionLoginState>(context)); },
                    "constructor( filePath: string )")
      .Property<std::string>("id", text(&F::GetID), nullptr, "readonly id: string")
      .Property<std::string>("archiveId", text(&F::ArchiveID), nullptr, "readonly archiveId: string")
      .Property<std::string>("name", text(&F::GetName), setText(&F::SetName), "name: string")
      .Property<std::string>("shortName", text(&F::GetShortName), setText(&F::SetShortName), "shortName: string")
      .Property<std::string>("ext", text(&F::GetExt), setText(&F::SetExt), "ext: string")
      .Property<std::string>("nameWithoutExtension", text(&F::GetNameWithoutExtension), nullptr,
                             "readonly nameWithoutExtension: string")
      .Property<std::string>("shortNameWithoutExtension", text(&F::GetShortNameWithoutExtension), nullptr,
                             "readonly shortNameWithoutExtension: string")
      .Property<std::string>("hash", text(&F::Hash), nullptr, "readonly hash: string")
      .Property<std::string>("lastSignedHash", text(&F::LastSignedHash), nullptr, "readonly lastSignedHash: string")
      .Property<std::string>(
          "path", [](Tv8Context*, F* file) { return file->Path(); }, nullptr, "readonly path: string")
      .Property<std::string>(
          "icon", [](Tv8Context*, F* file) { return DocumentFileIcon(file); }, nullptr, "readonly icon: string")
      .Property<int32_t>(
          "versionMajor", [](Tv8Context*, F* file) { return file->VersionMajor(); }, nullptr,
          "readonly versionMajor: number")
      .Property<int32_t>(
          "versionMinor", [](Tv8Context*, F* file) { return file->VersionMinor(); }, nullptr,
          "readonly versionMinor: number")
      .Property<int32_t>(
          "versionBuild", [](Tv8Context*, F* file) { return file->VersionBuild(); }, nullptr,
          "readonly versionBuild: number")
      .Property<bool>(
          "isFolder", [](Tv8Context*, F* file) { return file->GetIsFolder(); }, nullptr, "readonly isFolder: boolean")
      .Property<bool>(
          "isLink", [](Tv8Context*, F* file) { return file->IsLink(); }, nullptr, "readonly isLink: boolean")
      .Property<bool>(
          "isReadOnly", [](Tv8Context*, F* file) { return file->ReadOnly(); }, nullptr, "readonly isReadOnly: boolean")
      .Property<bool>("isCheckedOut", flag(&F::IsDocumentCheckedOut), nullptr, "readonly isCheckedOut: boolean")
      .Property<bool>("isCheckedOutByMe", flag(&F::IsDocumentCheckedOutByMe), nullptr,
                      "readonly isCheckedOutByMe: boolean")
      .Property<bool>("isCheckedOutNOTByMe", flag(&F::IsDocumentCheckedOutNOTByMe), nullptr,
                      "readonly isCheckedOutNOTByMe: boolean")
      .Property<bool>(
          "isNew", [](Tv8Context*, F* file) { return file->IsNew(); }, nullptr, "readonly isNew: boolean")
      .Property<bool>("isModified", flag(&F::IsModified), nullptr, "readonly isModified: boolean")
      .Property<bool>("isModifiedLocally", flag(&F::IsModifiedLocally), nullptr,
                      "/*isModifiedLocally => isModified + checks for files changes regardless of whether they are "
                      "checked out or not*/\r  isModifiedLocally: boolean")
      .Property<bool>("isChanged", flag(&F::IsChanged), nullptr,
                      "/*isChanged => isNew or isModified*/\r  readonly isChanged: boolean")
      .Property<bool>("isChangedLocally", flag(&F::IsChangedLocally), nullptr,
                      "/*isChangedLocally => isNew or isModified + checks for files changes regardless of whether "
                      "they are checked out or not*/\r  readonly isChangedLocally: boolean")
      .Property<bool>("isSigned", flag(&F::IsSigned), nullptr, "readonly isSigned: boolean")
      .Property<bool>("isCompressed", flag(&F::GetIsCompressed), setFlag(&F::SetIsCompressed), "isCompressed: boolean")
      .Property<bool>("isEncrypted", flag(&F::GetIsEncrypted), setFlag(&F::SetIsEncrypted), "isEncrypted: boolean")
      .Property<bool>(
          "isLatestVersion", [](Tv8Context*, F* file) { return TDocumentFileHelper::IsLatestVersion(file); }, nullptr,
          "isLatestVersion: boolean")
      .Property<double>(
          "size", [](Tv8Context*, F* file) { return static_cast<double>(file->GetSize()); }, nullptr,
          "readonly size: number")
      .Property<Variant>(
          "lastWriteTime", [](Tv8Context*, F* file) { return DateValue(file->LastWriteTime()); }, nullptr,
          "readonly lastWriteTime: Date")
      .Property<Variant>(
          "signTime", [](Tv8Context*, F* file) { return DateValue(file->SignTime()); }, nullptr,
          "readonly signTime: Date")
      .Property<bool>(
          "canSign", [](Tv8Context*, F* file) { return file->CanSign(); }, nullptr, "readonly canSign: boolean")
      .Function<void>(
          "delete", [](Tv8Context*, F* file) { file->Delete(); }, "delete(): void")
      .Function<void>(
          "retrieve",
          [](Tv8Context*, F* file) {
            // A file that leads to no document is refused with its name before the native call; a
            // file whose record is gone is caught earlier, inside Document.
            if (!TDocumentFileHelper::Document(file))
              throw Exception(Format("The file %s belongs to no document.", {file->GetName()}));
            file->Retrieve(false, {});
          },
          "retrieve(): void")
      .Function<void, std::string>(
          "replace", [](Tv8Context*, F* file, const std::string& filePath) { file->ReplaceFile(filePath); },
          "replace( filePath: string ): void")
      .Function<RefPtr<Tv8Promise>, Variant>(
          "signAsync",
          [](Tv8Context* context, F* file, const Variant& certificate) {
            // Converted before the promise exists, so an exception raised here would reach the
            // script directly and not as a rejection.
            TDataRecord* record = TDataRecord::FromVariant(certificate);
            return ModulePromise(context, [&](TRefusalCallback, TSuccessCallbackNoValue done, TErrorCallback failed) {
              // Sign takes no refusal callback, so a refusal can reach the promise only as an
              // exception or through the error callback.
              file->Sign(record, std::move(done), std::move(failed));
            });
          },
          "signAsync( certificate: any ): Promise<void>")
      .Function<RefPtr<Tv8Promise>, std::string, std::string>(
          "convert",
          [](Tv8Context* context, F* file, const std::string& toFormat, const std::string& outputPath) {
            return ModulePromise(
                context, [&](TRefusalCallback refused, TSuccessCallbackNoValue done, TErrorCallback failed) {
                  // ModulePromise hands over the refusal callback first, but Convert takes it
                  // last; all three share one flag, so whichever runs first decides the outcome.
                  file->Convert(toFormat, outputPath, std::move(done), std::move(failed), std::move(refused));
                });
          },
          "convert( toFormat: string, outputPath: string ): void")
      .Property<RefPtr<TDocumentFiles>>(
          "files", [](Tv8Context*, F* file) { return RefPtr<TDocumentFiles>(file->Files()); }, nullptr,
          "readonly files: DocumentFiles")
      .Property<RefPtr<TDataRecord>>(
          "document", [](Tv8Context*, F* file) { return RefPtr<TDataRecord>(TDocumentFileHelper::Document(file)); },
          nullptr, "readonly document: __Record")
      .Property<Variant>(
          "container", [](Tv8Context*, F* file) { return TDocumentFileHelper::Container(file); }, nullptr,
          "/*container => parent folder or document itself*/\r  readonly container: any /* DocumentFile | __Record*/")
      .Property<RefPtr<TDocumentFiles>>(
          "versions", [](Tv8Context*, F* file) { return RefPtr<TDocumentFiles>(file->Versions()); }, nullptr,
          "readonly versions: DocumentFiles")
      .Property<Variant>(
          "commands", [](Tv8Context*, F* file) { return CommandObjects(TDocumentFileHelper::Commands(file)); },
          nullptr,
          "readonly commands: Command[]")
      .Function<void>(
          "revertoToThis", [](Tv8Context*, F* file) { file->RevertToThisVersion(); }, "revertoToThis(): void")
      .Const<std::string>("folderSeparator", "/")
      .TypeDefine("static readonly folderSeparator: string");
}

// Like the chain above, this needs "DocumentFiles" to be in the engine already. The members that
// take an index check it against Count() themselves and treat one outside the list as nothing to
// do.
void RegisterDocumentFilesChain(Tv8Engine& engine) {
  using L = TDocumentFiles;
  ScriptClassOf<L>(engine, "DocumentFiles")
      .New([](Tv8Context* context, const std::string&, void*) {
        // A list made by script starts with null for its other two arguments and needs a session
        // that plays the login role; without it the constructor raises the error of ScriptRole.
        return New<L>(&ScriptRole<TSessionLoginState>(context), nullptr, nullptr);
      })
      .Function<RefPtr<L>>("__clone",
                           [](Tv8Context*, L* list) {
                             // CreateRecords answers the general list type, so the result is cast
                             // back to the file list; `made` holds the object until the returned
                             // reference has been taken.
                             RefPtr<TRecords> made = list->CreateRecords();
                             return RefPtr<L>(dynamic_cast<L*>(made.get()));
                           })
      .Function<RefPtr<TDocumentFile>, Variant>(
          "append",
          [](Tv8Context*, L* list, const Variant& value) {
            TDocumentFile* file = OptionalScriptObject<TDocumentFile>(
                value, "Invalid parameter! DocumentFiles.append(file) accepts only a DocumentFile object.");
            // OptionalScriptObject lets undefined and null through as nullptr, but here the
            // argument is required, so the same refusal is raised once more for them.
            if (!file)
              throw Exception("Invalid parameter! DocumentFiles.append(file) accepts only a DocumentFile object.");
            // Holds a reference while the file is added and given its new parent, and is also what
            // the script gets back.
            RefPtr<TDocumentFile> keep(file);
            list->Append(file, false, false, true);
            // After this the file's `container` answers the list's parent folder; for a list
            // without one it falls back to the file's document.
            file->SetParent(list->Parent());
            return keep;
          })
      .Function<RefPtr<TDocumentFile>, Variant>(
          "add",
          [](Tv8Context*, L* list, const Variant& fileOrFilePath) {
            return RefPtr<TDocumentFile>(AddToFiles(list, fileOrFilePath));
          },
          "add( fileOrFilePath: string | DocumentFile ): DocumentFile")
      .Function<RefPtr<TDocumentFile>, Variant>(
          "link",
          [](Tv8Context*, L* list, const Variant& value) {
            TDocumentFile* file = OptionalScriptObject<TDocumentFile>(
                value, "Invalid parameter! DocumentFiles.link(file) accepts only a DocumentFile object.");
            // As in `append`, this catches the undefined and null that the optional reading
            // accepts.
            if (!file)
              throw Exception("Invalid parameter! DocumentFiles.link(file) accepts only a DocumentFile object.");
            // The script receives the entry AddLink answers, which need not be the object it
            // passed in.
            return RefPtr<TDocumentFile>(list->AddLink(file));
          },
          "link( file: DocumentFile ): DocumentFile")
      .Function<void, Variant>(
          "refresh", [](Tv8Context*, L* list, const Variant& clearCache) { list->Refresh(V2Bool(clearCache, false)); },
          "refresh( clearCache: boolean ): void")
      .Function<void, int32_t>("delete",
                               [](Tv8Context*, L* list, const int32_t& index) {
                                 // With three files, 0 to 2 are passed on; -1 and 3 are ignored
                                 // without an error.
                                 if (index >= 0 && index < list->Count()) list->Delete(index);
                               })
      .Function<void>(
          "clear", [](Tv8Context*, L* list) { list->Clear(); }, "clear(): void")
      .IndexedProperty<Variant>(
          [](Tv8Context*, L* list, int32_t index) {
            // Outside the list: undefined, as for a script array.
            if (index < 0 || index >= list->Count()) return Variant();
            return TTypeHelper::ObjectAsVariant(list->File(index));
          },
          nullptr, [](Tv8Context*, L* list) { return list->Count(); },
          [](Tv8Context*, L* list, int32_t index) {
            // Deleting through an index follows the same bounds as the `delete` method.
            if (index >= 0 && index < list->Count()) list->Delete(index);
          })
      .TypeDefines(JSGenerate_ClassArrayManipulationMethodsTypeDefines("DocumentFile", {"add"}));
}

}  // namespace velmoran
