// Two lists of system records the session keeps: the link destinations of "SYS$LINKDEST"
// (where a link from a record of one data class leads: NAME, SCLS the source class, TCLS the
// destination class, TDCLS its detail class, TFIELD the field, TSRC the search), sorted by
// NAME and, for one source class, read for that class only; and the new-file templates of
// "SYS$NEWFILE" (NAME, TYP the file type's label, ICON the icon's name), sorted by TYP, read
// without security checks, every save sending all fields. Look-ups compare exactly and
// answer null when nothing matches.
//
// Ownership: counted; the session holds its lists.
//
// Threads: one thread at a time.
#pragma once

#include <string>

#include "client/records/classes/data_classes.h"
#include "client/records/contracts/record_session.h"
#include "client/records/core/data_record.h"
#include "client/records/list/data_records.h"
#include "client/session/lists/icon_interface.h"

namespace velmoran {

inline constexpr const char* kLinkDestinationClass = "SYS$LINKDEST";
inline constexpr const char* kNewFileTemplateClass = "SYS$NEWFILE";

class TLinkDestination : public TDataRecord {
public:
  TLinkDestination(TRecordSession* session, IDataClass* dataClass, IRecordList* records);
  RefPtr<TRecord> CreateRecord() override;

  std::string GetName() const;
  std::string GetSourceClassName() const;
  std::string GetDestinationClassName() const;
  std::string GetDestinationDetailClassName() const;
  std::string GetDestinationFieldName() const;
  std::string GetDestinationSearch() const;
};

class TLinkDestinations : public TDataRecords {
public:
  // The destinations of links from records of ofDataClass; of every class when it is null.
  // Over the session's "SYS$LINKDEST" (EClientError when it has none).
  TLinkDestinations(TRecordSession* session, IDataClass* ofDataClass);
  // The same over the given class of destinations.
  TLinkDestinations(TRecordSession* session, IDataClass* dataClass, IDataClass* ofDataClass);

  RefPtr<TRecord> CreateRecord() override;
  RefPtr<TRecords> CreateRecords() override;
  void BeforeOpen(RefPtr<ICondition>& condition, RefPtr<ISorting>& sorting) override;

  // The destination at the index, typed (hides the base's Get; EListError outside the list).
  TLinkDestination* Get(int32_t index) const { return TRecords::Get<TLinkDestination>(index); }
  TLinkDestination* GetByName(const std::string& name) const;
  // An empty name finds a destination without source class.
  TLinkDestination* GetBySourceClassName(const std::string& className) const;

  // The session's list (session.List<TLinkDestinations>()), of every source class, opened;
  // none while the session has no class "SYS$LINKDEST".
  template <class Session>
  static RefPtr<TLinkDestinations> MakeSessionList(Session& session) {
    TDataClasses* classes = session.RecordGateway().GetDataClasses();
    TDataClass* dataClass = classes ? classes->GetByName(kLinkDestinationClass) : nullptr;
    return dataClass ? RefPtr<TLinkDestinations>(
                           New<TLinkDestinations>(&session.RecordGateway(), AsDataClassInterface(dataClass), nullptr))
                     : nullptr;
  }
  template <class Session>
  static void CompleteSessionList(Session&, TLinkDestinations& list) {
    list.Open();
  }

private:
  RefPtr<IDataClass> fOfDataClass;
};

class TNewFileTemplate : public TDataRecord {
public:
  TNewFileTemplate(TRecordSession* session, IDataClass* dataClass, IRecordList* records);
  RefPtr<TRecord> CreateRecord() override;

  std::string GetName() const;
  void SetName(const std::string& value);
  std::string GetFileTypeLabel() const;
  void SetFileTypeLabel(const std::string& value);
  // The session's icon named by ICON (without regard to case), kept once found; null when
  // there is none.
  RefPtr<IIcon> GetIcon();
  // Keeps the icon and writes its name to ICON (cleared for null).
  void SetIcon(IIcon* icon);

private:
  RefPtr<IIcon> fIcon;
};

class TNewFileTemplates : public TDataRecords {
public:
  // Over the session's "SYS$NEWFILE" (EClientError when it has none).
  explicit TNewFileTemplates(TRecordSession* session);
  TNewFileTemplates(TRecordSession* session, IDataClass* dataClass);

  RefPtr<TRecord> CreateRecord() override;
  RefPtr<TRecords> CreateRecords() override;
  void BeforeOpen(RefPtr<ICondition>& condition, RefPtr<ISorting>& sorting) override;

  // The template at the index, typed (hides the base's Get; EListError outside the list).
  TNewFileTemplate* Get(int32_t index) const { return TRecords::Get<TNewFileTemplate>(index); }
  TNewFileTemplate* GetByName(const std::string& name) const;
  TNewFileTemplate* GetByFileTypeLabel(const std::string& label) const;

  // The session's list (session.List<TNewFileTemplates>()), opened, its cache folder kept
  // from the cache cleaner; none while the session has no class "SYS$NEWFILE".
  template <class Session>
  static RefPtr<TNewFileTemplates> MakeSessionList(Session& session) {
    TDataClasses* classes = session.RecordGateway().GetDataClasses();
    TDataClass* dataClass = classes ? classes->GetByName(kNewFileTemplateClass) : nullptr;
    return dataClass ? RefPtr<TNewFileTemplates>(
                           New<TNewFileTemplates>(&session.RecordGateway(), AsDataClassInterface(dataClass)))
                     : nullptr;
  }
  template <class Session>
  static void CompleteSessionList(Session&, TNewFileTemplates& list) {
    list.Open();
    ExcludeFromCache(list.CacheDir());
  }

private:
  static void ExcludeFromCache(const std::string& folder);
};

}  // namespace velmoran
