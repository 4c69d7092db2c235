// File viewers: plug-in libraries that show a document file of one type inside a window of
// a hosting program, each described by a record of "SYS$VIEWER" (TYP the file type, "*" for
// any; LIB the library's name; FILELIMIT the size limit for loading files automatically).
//
// A viewer's library is the last ".so" among the record's own document files (fetched
// into the record's cache folder, so that it finds its other files beside it); without one
// it is "viewers/<LIB with its extension replaced by .so>" next to the program, else the same
// with ".x64.so". Loading
// several library files of a record keeps the last and unloads the earlier ones. The
// library exports, with C linkage,
//
//   IFileViewer* CreateViewer(const char16_t* fileType, uint64_t parentWindow);
//
// which answers the viewer object (owned by the caller) or null.
//
// Ownership: counted, like every record; a viewer record unloads its library when it goes.
// Threads: the session's thread; nothing is locked.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "client/records/classes/data_classes.h"
#include "client/records/contracts/record_session.h"
#include "client/records/core/data_record.h"
#include "client/records/list/data_records.h"
#include "platform/native_library.h"

namespace velmoran {

inline constexpr const char* kFileViewerClass = "SYS$VIEWER";

// The viewer object a library makes. Declared only: its operations belong to the library and
// the hosting program, and nothing in this program calls them, so it stays opaque here.
struct IFileViewer;
inline constexpr const char* IID_IFileViewer = "{ED000000-0000-46C7-BFB7-4F732CEA14D6}";

// The export of a viewer library.
using TCreateViewer = IFileViewer* (*)(const char16_t* fileType, uint64_t parentWindow);

class TFileView : public TDataRecord {
public:
  // `viewersDir`: the folder of the libraries that no record holds; empty: "viewers" next
  // to the program.
  TFileView(TRecordSession* session, IDataClass* dataClass, IRecordList* records, std::string viewersDir = {});
  ~TFileView() override;
  // A new viewer of the same data class in the same list.
  RefPtr<TRecord> CreateRecord() override;

  std::string GetFileType() const;
  void SetFileType(const std::string& value);
  std::string GetLibrary_() const;
  void SetLibrary_(const std::string& value);
  int32_t GetSizeLimitForAutoLoad() const;
  void SetSizeLimitForAutoLoad(int32_t value);

  // Loads the library once and finds its export; raises when no library loads ("Failed to
  // load viewer library %s!", "Viewer library %s or %s does not exist!") or when it has no
  // export "CreateViewer" (the library is then unloaded, and the loader's report raised as
  // EOSError).
  void LoadViewer();
  bool Loaded() const noexcept { return fLibraryHandle && fCreateViewer; }
  bool IsValid() const noexcept { return fCreateViewer != nullptr; }
  // LoadViewer, then the export called with TYP and the parent window; null when it
  // answers none; the caller owns the viewer.
  IFileViewer* CreateViewer(uint64_t parentWindow);
  // The folder of the libraries that no record holds.
  std::string ViewersDir() const;

private:
  void UnloadLibrary() noexcept;

  std::unique_ptr<TNativeLibrary> fLibraryHandle;
  TCreateViewer fCreateViewer = nullptr;
  std::string fViewersDir;  // empty: the program's
};

class TFileViewers : public TDataRecords {
public:
  // Over the session's "SYS$VIEWER" (EClientError when it has none).
  explicit TFileViewers(TRecordSession* session);
  TFileViewers(TRecordSession* session, IDataClass* dataClass);

  RefPtr<TRecord> CreateRecord() override;
  RefPtr<TRecords> CreateRecords() override;

  // The viewer at the index (EListError outside the list); the base's templates stay.
  using TDataRecords::Get;
  TFileView* Get(int32_t index) const { return TRecords::Get<TFileView>(index); }
  // The first viewer whose TYP equals the type (leading dots ignored, letter case too); else,
  // for a type that is not empty, the first viewer of TYP "*"; else null.
  TFileView* GetByFileType(const std::string& fileType) const;

  // The session's list (session.List<TFileViewers>()), security checks off, opened, its
  // cache folder kept from the cache cleaner; none while the session has no "SYS$VIEWER".
  template <class Session>
  static RefPtr<TFileViewers> MakeSessionList(Session& session) {
    TDataClasses* classes = session.RecordGateway().GetDataClasses();
    TDataClass* dataClass = classes ? classes->GetByName(kFileViewerClass) : nullptr;
    return dataClass ? RefPtr<TFileViewers>(New<TFileViewers>(&session.RecordGateway(), dataClass)) : nullptr;
  }
  template <class Session>
  static void CompleteSessionList(Session&, TFileViewers& list) {
    list.Open();
    ExcludeFromCache(list.CacheDir());
  }

private:
  static void ExcludeFromCache(const std::string& folder);
};

class TSessionTypedLists;

// The session's list of file viewers (List<TFileViewers>()); null while the session has no
// "SYS$VIEWER". A free function of this layer taking the session, not a session member: the
// session lies in a lower layer than TFileViewers.
RefPtr<TFileViewers> GetFileViewers(TSessionTypedLists& session);

}  // namespace velmoran
