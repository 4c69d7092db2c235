// The record side of an application: construction, fields, icon, base application,
// parent, children, top-most views and reporting (the files and the cache folder:
// application_files.cpp).
#include "client/application/app/application.h"

#include <time.h>

#include "client/application/app/app_folder_moves.h"
#include "client/application/app/applications.h"
#include "client/application/ui/ui_view.h"
#include "client/records/contracts/record_session.h"
#include "client/records/relations/data_record_lookup_relations.h"
#include "client/session/roles/caches_and_settings.h"
#include "client/session/roles/script_host.h"
#include "common/base/var_utils.h"

namespace velmoran {

namespace {

// The application data class when none is given; null when the session has none (the
// record constructor then refuses).
IDataClass* DataClassOrApps(TSessionCachesAndSettings* session, IDataClass* dataClass) {
  return dataClass ? dataClass : session->GetAppDataClass().get();
}

// The default icon of a type letter; an empty type counts as "A".
std::string DefaultIconName(const std::string& type) {
  // Types are matched whole and case-sensitively, so a new type letter needs its row here.
  static const struct {
    const char* type;
    const char* icon;
  } kIcons[] = {{"A", "application"}, {"C", "folder"}, {"M", "module"},
                {"W", "web"},         {"U", "control"}, {"T", "control-template"},
                {"D", "dialog"},      {"P", "application-template"}, {"F", "template"}};
  if (type.empty()) return "application";
  for (const auto& entry : kIcons)
    if (type == entry.type) return entry.icon;
  // Should execution go on past the assertion, the empty name finds its fallback in GetIcon, which
  // tries "application" last.
  VELMORAN_ASSERT(false, "Application.GetIcon: Add icon for new application type");
  return {};
}

// The first application of the class whose field equals the value; null when none.
RefPtr<IApplication> FirstApplicationWhere(TSessionCachesAndSettings* session, IDataClass* dataClass, const char* field,
                                           const std::string& value) {
  // Runs a query of its own on each call, with a single equality condition. The result is taken as
  // a counted reference before the local list goes away, and when several records match, the
  // list's order decides.
  RefPtr<TApplications> list = New<TApplications>(session, dataClass, false);
  RefPtr<IConditionItem> item = list->GetCondition()->Add();
  item->SetFieldName(field);
  item->SetOperator(TConditionOperator::coEqual);
  item->AddParam(Variant(value));
  list->Open();
  TApplication* first = list->First();
  return first ? RefPtr<IApplication>(first) : nullptr;
}

}  // namespace

uint32_t TickCount32() noexcept {
  struct timespec now {};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  // Computed in 64 bits and cut to 32 only at the end, so the count wraps cleanly: 4294967 s and
  // 296 ms make 4294967296, which becomes 0 after about 49.7 days. Compare two ticks by unsigned
  // subtraction, not by which is larger.
  const uint64_t ms = static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
  return static_cast<uint32_t>(ms);
}

// ---- Construction ---------------------------------------------------------------------------

TApplication::TApplication(TSessionCachesAndSettings* session, IDataClass* dataClass, IRecordList* records)
    : TDataRecord(RecordGatewayOf(session), DataClassOrApps(session, dataClass), records), fSession(session) {}

TApplication::TApplication(TSessionCachesAndSettings* session, IDataClass* dataClass, const std::string& appClassName,
                           std::optional<uint32_t> creationTick)
    : TApplication(session, dataClass, static_cast<IRecordList*>(nullptr)) {
  // Decided once, here; an object built by the record constructor keeps the default false.
  _isAppInstance = appClassName != "App";
  // Tests whether a tick was given, not its value, so a given tick of 0 is kept.
  _instanceCreationTime = creationTick ? *creationTick : TickCount32();
  _events = std::make_unique<TEvents>();
}

TApplication::~TApplication() {
  if (_topmostViews) {
    // A view may take itself off the list while it releases its user interface.
    for (size_t i = _topmostViews->size(); i-- > 0;) {
      // Releasing one view may shorten the list by several. With three views, if releasing index 2
      // removes two of them, index 1 is now past the end and is skipped, and index 0 is still
      // released.
      if (i >= _topmostViews->size()) continue;
      try {
        (*_topmostViews)[i]->ReleaseUI();
      } catch (...) {
        // The remaining views still release theirs.
      }
    }
    _topmostViews.reset();
  }
  _children = nullptr;
  _events.reset();
  // Freeing the moves undoes those still pending, so an application destroyed with an unsaved
  // rename gets its cache folder back under the old name.
  fFolderMoves.reset();
}

RefPtr<TRecord> TApplication::CreateRecord() {
  return New<TApplication>(fSession, AsDataClassInterface(DataClass()), Records());
}

void TApplication::Assign(TRecord* source) {
  // The cast yields null for a nil source as well as for another record class, so both are
  // refused; the message then says "nil" or the class name.
  if (!dynamic_cast<TApplication*>(source))
    throw Exception((source ? source->ClassName() : std::string("nil")) + " cannot be assigned to TApplication");
  TDataRecord::Assign(source);
}

// ---- Fields -----------------------------------------------------------------------------------

namespace {

std::string Text(const TRecord& record, const char* field) { return V2Str(record.GetValueByName(field)); }

}  // namespace

std::string TApplication::GetName() { return Text(*this, "NAME"); }
std::string TApplication::GetType() { return Text(*this, "TYP"); }
void TApplication::SetType(const std::string& value) { SetValueByName("TYP", Variant(value)); }

// The part of NAME after its last dot: "Sales.Orders.Main" gives "Main", a name without a dot is
// returned whole, and one ending in a dot gives an empty string.
std::string TApplication::GetAppClassName() {
  const std::string name = GetName();
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(dot + 1);
}

std::string TApplication::GetLabel() { return Text(*this, "LABEL"); }
void TApplication::SetLabel(const std::string& value) { SetValueByName("LABEL", Variant(value)); }
std::string TApplication::GetDescription() { return Text(*this, "DESCRIPTION"); }
void TApplication::SetDescription(const std::string& value) { SetValueByName("DESCRIPTION", Variant(value)); }
std::string TApplication::GetUrl() { return Text(*this, "URL"); }
void TApplication::SetUrl(const std::string& value) { SetValueByName("URL", Variant(value)); }
std::string TApplication::GetInfo() { return Text(*this, "INFO"); }
void TApplication::SetInfo(const std::string& value) { SetValueByName("INFO", Variant(value)); }
int32_t TApplication::GetFlags() { return V2Int(GetValueByName("FLAGS"), 0); }
void TApplication::SetFlags(int32_t value) { SetValueByName("FLAGS", Variant(value)); }
std::string TApplication::GetCategory() { return Text(*this, "CAT"); }
void TApplication::SetCategory(const std::string& value) { SetValueByName("CAT", Variant(value)); }
std::string TApplication::GetIconName() { return Text(*this, "ICON"); }
std::string TApplication::GetBase() { return Text(*this, "BASE"); }

// ---- Icon -------------------------------------------------------------------------------------

RefPtr<IIcon> TApplication::GetIcon() {
  // Looks in three steps, each only when the one before found nothing: the icon named by ICON, the
  // default of the type, then "application". A null result is not remembered, so the next call
  // searches again.
  if (_icon) return _icon;
  RefPtr<IIconList> icons = fSession->RecordGateway().GetIcons();
  const std::string named = GetIconName();
  if (icons && !named.empty()) _icon = icons->GetByName(named);
  if (!_icon) {
    const std::string byType = DefaultIconName(GetType());
    if (icons) _icon = icons->GetByName(byType);
  }
  if (!_icon && icons) _icon = icons->GetByName("application");
  return _icon;
}

void TApplication::SetIcon(IIcon* value) {
  // Kept directly, so GetIcon returns this very object without a lookup by name. Nil empties both
  // the kept icon and the field, which sends the next GetIcon back to the type's default.
  _icon = value;
  SetValueByName("ICON", value ? Variant(value->Name()) : Variant());
}

void TApplication::SetIconName(const std::string& value) {
  // Without this, GetIcon would go on returning the icon of the former name.
  _icon = nullptr;
  SetValueByName("ICON", value.empty() ? Variant() : Variant(value));
}

// ---- Base application and parent -----------------------------------------------------------------

RefPtr<IApplication> TApplication::GetBaseApp() {
  // The kept application wins over the BASE text, which is why SetBase and SetBaseApp both have to
  // update _baseApp along with the field.
  if (_baseApp) return _baseApp;
  const std::string base = GetBase();
  // "App" names the generic base class of every application, which has no record.
  if (base.empty() || base == "App") return nullptr;
  // The null data class means the session's application class, not the class of this record. A
  // base that is not found leaves _baseApp null and is looked up again next time.
  _baseApp = FirstApplicationWhere(fSession, nullptr, "NAME", base);
  return _baseApp;
}

void TApplication::SetBaseApp(IApplication* value) {
  // Nil always clears BASE: a base named by text has no kept application to compare with.
  if (value && value == _baseApp.get()) return;
  _baseApp = value;
  SetValueByName("BASE", value ? Variant(value->GetName()) : Variant::Null());
}

void TApplication::SetBase(const std::string& value) {
  // Drops the application found for the old name, so the next GetBaseApp reads the new one.
  _baseApp = nullptr;
  SetValueByName("BASE", Variant(value));
}

RefPtr<IApplication> TApplication::GetParentApp() {
  const std::string parentID = Text(*this, "PARENT");
  TDataRecordLookupRelation* relation = GetLookupInfo("PARENT");
  if (parentID.empty()) return nullptr;
  // Without a lookup on PARENT there is nowhere to keep the result, so each call queries anew.
  if (!relation) return FirstApplicationWhere(fSession, AsDataClassInterface(DataClass()), "ID", parentID);
  // The lookup holds the parent: the one the navigation tree or SetParentApp gave it, or
  // the application read here. A record the lookup read as plain data, or one PARENT no
  // longer names, is replaced by the application record of that ID.
  auto* held = dynamic_cast<TApplication*>(relation->HeldRecord());
  // Comparing IDs catches a PARENT value that changed after the lookup was filled; a held record
  // with the old ID is not returned.
  if (held && held->ID() == parentID) return RefPtr<IApplication>(held);
  RefPtr<IApplication> read = FirstApplicationWhere(fSession, AsDataClassInterface(DataClass()), "ID", parentID);
  // Also done when nothing was found: the null takes out the outdated record.
  relation->SetLookupRecord(read ? dynamic_cast<TApplication*>(read->_obj()) : nullptr);
  return read;
}

// A value whose object is not a TApplication is treated like nil and clears the parent. When
// PARENT has a lookup, the change goes through it and the field is not written directly here.
void TApplication::SetParentApp(IApplication* value) {
  auto* parent = value ? dynamic_cast<TApplication*>(value->_obj()) : nullptr;
  if (GetLookupInfo("PARENT")) {
    SetLookupValue("PARENT", parent);
    return;
  }
  SetValueByName("PARENT", parent ? Variant(parent->ID()) : Variant::Null());
}

// ---- Children and top-most views ------------------------------------------------------------------

TApplications* TApplication::Children() {
  if (!_children) {
    RefPtr<TApplications> children = New<TApplications>(fSession, AsDataClassInterface(DataClass()), false);
    children->fParent = this;
    RefPtr<IConditionItem> item = children->GetCondition()->Add();
    item->SetFieldName("PARENT");
    item->SetOperator(TConditionOperator::coEqual);
    item->AddParam(Variant(ID()));
    children->Open();
    // Stored only after Open has returned, so if it raises, no half-made list is kept and the next
    // call starts afresh.
    _children = children;
  }
  return _children.get();
}

// The list holds plain pointers and owns no view, so a view must be off the list before it is
// freed; the destructor calls into whatever is still there. The list stays empty or filled but is
// not replaced until then, so the reference remains valid for the application's lifetime.
std::vector<TUIView*>& TApplication::TopmostViews() {
  if (!_topmostViews) _topmostViews = std::make_unique<std::vector<TUIView*>>();
  return *_topmostViews;
}

// ---- Reporting ------------------------------------------------------------------------------------

void TApplication::Error(const std::string& text, int32_t kind, int32_t callStackDepth) {
  // The script host takes the kind before the text, the reverse of this method's order.
  fSession->ScriptHost().Error(kind, text, Variant(), callStackDepth);
}

void TApplication::Info(const std::string& text, int32_t callStackDepth) { Error(text, 0, callStackDepth); }
void TApplication::Warning(const std::string& text, int32_t callStackDepth) { Error(text, 1, callStackDepth); }
// The three arguments select the overload that takes a kind, so this does not call itself.
void TApplication::Error(const std::string& text, int32_t callStackDepth) { Error(text, 2, callStackDepth); }

}  // namespace velmoran
