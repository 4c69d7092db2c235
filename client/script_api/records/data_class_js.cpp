/*
 * Gives script an object for a data class, from which queries are started and the class's texts,
 * flags, rights and storages are read. Making one looks the class up by name in the session and,
 * for an object without a parent, registers it as the class's script object; the destructor takes
 * that back. Query members called on the class all begin with QueryStart, which makes a fresh
 * query, and most then answer that query so that a script can chain further calls on it. The
 * select members run the query at once or as asynchronous steps.
 */
#include "client/script_api/records/data_class_js.h"

#include <mutex>
#include <utility>
#include <vector>

#include "client/records/classes/data_class.h"
#include "client/records/classes/data_classes.h"
#include "client/records/classes/ocr_templates.h"
#include "client/records/contracts/record_session.h"
#include "client/records/grantees/grantee.h"
#include "client/script_api/chain/script_class_chain.h"
#include "client/script_api/chain/script_role.h"
#include "client/script_api/query/query_js.h"
#include "client/script_api/records/right_js.h"
#include "client/session/lists/icon_interface.h"
#include "client/session/roles/caches_and_settings.h"
#include "client/session/roles/login_state.h"
#include "client/session/roles/script_host.h"
#include "client/session/script_objects/temporary_class_records.h"
#include "common/base/format.h"
#include "common/base/var_utils.h"

namespace velmoran {

namespace {

// An optional text argument: undefined and null are none.
std::string OptionalText(const Variant& value) { return VarHasValue(value) ? V2Str(value) : std::string(); }

}  // namespace

// Does no lookup and no registration; _new does both. A wrapper made directly is therefore not
// known to its class as the script object.
TDataClassJS::TDataClassJS(TDataClass* dataClass, TDataClassJS* parent, std::string name, std::string jsName,
                           std::string alias)
    : _data_class(dataClass), _parent_js_data_class(parent), _name(std::move(name)), _jsName(std::move(jsName)),
      _alias(std::move(alias)) {}

// The class may still have this wrapper as its script object, set in _new, so it is told before
// the memory goes; otherwise it would be left with a dangling pointer. This also runs for wrappers
// that were never registered, which is why `this` is passed along.
TDataClassJS::~TDataClassJS() {
  if (_data_class) _data_class->ForgetScriptClassObject(this);
}

// Finds the class by its database name, makes the wrapper and, without a parent, registers it. The
// names are kept as given and are not read back from the class found.
TDataClassJS* TDataClassJS::_new(Tv8Context* context, const std::string& dcDBName, const std::string& dcJSname,
                                 const std::string& dcAlias, TDataClassJS* parentClass) {
  auto& session = ScriptRole<TSessionScriptHost>(context);
  TDataClasses* classes = session.RecordGateway().GetDataClasses();
  // A session may have no class list yet; that counts as not found and leads on to the temporary
  // classes.
  RefPtr<TDataClass> dataClass(classes ? classes->GetByName(dcDBName) : nullptr);
  // Tried second, so a class in the session's list wins over a temporary one of the same name.
  if (!dataClass) dataClass = FindTemporaryDataClass(session, dcDBName);
  // Past this point the wrapper has a class, and the members registered below use cls->DataClass()
  // without testing it.
  VELMORAN_ASSERT(dataClass != nullptr,
                  Format("Cannot create %s record object because Data Class cannot be found. Data Class index is "
                         "incorect. Please, check JavaScript generation.!",
                         {dcDBName}));
  TDataClassJS* made = New<TDataClassJS>(dataClass.get(), parentClass, dcDBName, dcJSname, dcAlias);
  // The latest object without a parent, aliased or not, is the class's script object (the
  // one its hooks act on; after the class's module was imported again, the new static data
  // class of its record class); the class belongs to this context from now on.
  if (!parentClass) {
    // An object with a parent skips this, so making one leaves the class's context and script
    // object as they were.
    dataClass->js_context(context);
    dataClass->SetScriptClassObject(made);
  }
  return made;
}

// Makes a new query at each call and keeps none of it in the wrapper. Two calls of where() on the
// same class therefore give two separate queries, while conditions meant to go together must be
// chained on the query that the first call answers.
RefPtr<TQuery> TDataClassJS::QueryStart(Tv8Context* context) {
  auto& session = ScriptRole<TSessionCachesAndSettings>(context);
  // Inside a scope the query joins the session's transaction; only without one is a transaction
  // acquired for it.
  RefPtr<ITransaction> transaction = session.ScopeTransaction();
  if (!transaction) transaction = session.RecordGateway().op()->AcquireTransaction();
  // The class makes its storage list under its own lock.
  const TStorageArray storages = _data_class->GetWorkingStorages()->ToArray();
  TUser* user = session.LoginState().LoggedUser();
  // The last argument is false only for a logged-in administrator. With no logged user it is true,
  // the same as for an ordinary user.
  RefPtr<IQuery> made = transaction->Query(storages, _data_class.get(), _alias, !(user && user->IsAdministrator()));
  // The transaction answers the interface, but the script members need the concrete TQuery. The
  // cast gives null for another kind of query, which the assertion below turns into an error
  // before the pointer is used.
  RefPtr<TQuery> query(dynamic_cast<TQuery*>(made.get()));
  VELMORAN_ASSERT(query != nullptr, "The transaction made a query of another kind.");
  // Ties the query to this wrapper and not just to the data class: several wrappers of one class
  // can exist, each with its own alias and script name.
  query->SetJSDataClass(this);
  return query;
}

// Starts the query before the steps are handed back, so the script context and the session are
// used during the call itself.
TAsyncSteps<RefPtr<TDataRecords>> TDataClassJS::SelectAsync(Tv8Context* context, const std::vector<Variant>& fields,
                                                            bool distinct) {
  // A query of its own for each call, made here on the script thread.
  RefPtr<TQuery> query = QueryStart(context);
  return TQueryJS::_select_async(context, query.get(), fields, distinct);
}

namespace {

// A query member of the class: the query start, then `apply`; answers the query.
template <class... A>
auto Started(void (*apply)(TQuery*, const TParam<A>&...)) {
  // Captures the function pointer by value, since the handler lives on after Started has returned.
  // The arguments reach `apply` in script order, behind the new query.
  return [apply](Tv8Context* context, TDataClassJS* cls, const TParam<A>&... args) {
    RefPtr<TQuery> query = cls->QueryStart(context);
    apply(query.get(), args...);
    return query;
  };
}

// These small functions give the query members one common shape, the query first and then the
// script's arguments, which Started needs. An absent `ci` counts as false.
void Where(TQuery* q, const Variant& f, const int32_t& op, const Variant& v, const Variant& ci) {
  TQueryJS::_where(q, f, op, v, V2Bool(ci, false));
}
void Having(TQuery* q, const Variant& f, const int32_t& op, const Variant& v, const Variant& ci) {
  TQueryJS::_having(q, f, op, v, V2Bool(ci, false));
}
// The sub-query goes on as the plain script value; whether it is a query is left to TQueryJS.
void WhereExists(TQuery* q, const Variant& sub) { TQueryJS::_where_exists(q, sub); }
void OrderBy(TQuery* q, const Variant& f, const Variant& order) { TQueryJS::_order(q, f, order); }
void GroupBy(TQuery* q, const Variant& f) { TQueryJS::_group(q, f); }
// Limit and offset call the query directly, as their numbers arrive already converted and need no
// reading of script values.
void Limit(TQuery* q, const int32_t& n) { q->Limit(n); }
void Offset(TQuery* q, const int32_t& n) { q->Offset(n); }
// Lets query() go through Started like the other members: the query is started and answered with
// nothing added.
void Nothing(TQuery*) {}
// The four join functions differ only in the join words, which are passed on as SQL text.
void Join(TQuery* q, const Variant& c) { TQueryJS::_join(q, c, "inner join"); }
void JoinLeft(TQuery* q, const Variant& c) { TQueryJS::_join(q, c, "left outer join"); }
void JoinRight(TQuery* q, const Variant& c) { TQueryJS::_join(q, c, "right outer join"); }
void JoinFull(TQuery* q, const Variant& c) { TQueryJS::_join(q, c, "full join"); }

// Picks the class's own icon, then the general one named "class", then an empty text. With the own
// name "invoice" missing from the list the answer is "class", provided that the list has it.
std::string IconName(Tv8Context* context, TDataClass* cls) {
  RefPtr<IIconList> icons = ScriptRole<TRecordSession>(context).GetIcons();
  const std::string own = cls->GetIconName();
  // Without an icon list the own name cannot be checked and is answered as it is; with a list it
  // must be found there.
  if (!own.empty() && (!icons || icons->GetByName(own))) return own;
  return icons && icons->GetByName("class") ? std::string("class") : std::string();
}

}  // namespace

// Binds the script members of the class object. Members that read the class go straight to the
// data class and start no query. The query members repeat those of a query object, so that a
// script can write where() on the class without calling query() first.
void RegisterDataClassChain(Tv8Engine& engine) {
  // One factory serves select and selectDistinct. The inner lambda copies the flag, because it is
  // called long after the outer one has returned.
  auto select = [](bool distinct) {
    return [distinct](Tv8Context* context, TDataClassJS* cls, const std::vector<Variant>& fields) {
      RefPtr<TQuery> query = cls->QueryStart(context);
      return TQueryJS::_select(context, query.get(), fields, distinct);
    };
  };
  // The asynchronous members go through SelectAsync, and their registrations below carry kAsync; a
  // plain select handler must not be registered that way, as it answers the records themselves.
  auto selectAsync = [](bool distinct) {
    return [distinct](Tv8Context* context, TDataClassJS* cls, const std::vector<Variant>& fields) {
      return cls->SelectAsync(context, fields, distinct);
    };
  };
  // Takes a pointer to a member that is not const and has no arguments; a getter of another shape
  // needs a lambda of its own. Two script names may share one test, as isDocumentClass and
  // hasFiles do.
  auto flag = [](bool (TDataClass::*test)()) {
    return [test](Tv8Context*, TDataClassJS* cls) { return (cls->DataClass()->*test)(); };
  };
  auto text = [](std::string (TDataClass::*read)()) {
    return [read](Tv8Context*, TDataClassJS* cls) { return (cls->DataClass()->*read)(); };
  };
  ScriptClassOf<TDataClassJS>(engine, "__class")
      .New<std::string, std::string, Variant, Variant>(
          [](Tv8Context* context, const std::string&, void*, const std::string& dcDBName, const std::string& dcJSname,
             const Variant& dcAlias, const Variant& parentClass) {
            // The parent may be left out, which gives null and makes _new register the object as
            // the class's script object. The text is the error for a value of another kind.
            TDataClassJS* parent = OptionalScriptObject<TDataClassJS>(
                parentClass, "The parent class of a data class object must be a __class object.");
            // The alias passes through OptionalText, so undefined and null become an empty alias
            // and do not turn into text.
            return TDataClassJS::_new(context, dcDBName, dcJSname, OptionalText(dcAlias), parent);
          },
          "constructor( dcDBName: string, dcJSname: string, dcAlias: string, parentClass?: __class  )")
      .Property<std::string>("classId", text(&TDataClass::GetID), nullptr, "readonly classId: string")
      .Property<std::string>(
          "className", [](Tv8Context*, TDataClassJS* cls) { return cls->NameJS(); }, nullptr,
          "readonly className: string")
      .Property<std::string>("classDatabaseName", text(&TDataClass::GetName), nullptr,
                             "readonly classDatabaseName: string")
      .Property<std::string>(
          "classAlias", [](Tv8Context*, TDataClassJS* cls) { return cls->Alias(); }, nullptr,
          "readonly classAlias: string")
      .Property<std::string>("classLabel", text(&TDataClass::GetLabel), nullptr, "readonly classLabel: string")
      .Property<std::string>("classDescription", text(&TDataClass::GetDescription), nullptr,
                             "readonly classDescription: string")
      .Property<std::string>("classCategory", text(&TDataClass::GetCategory), nullptr, "readonly classCategory: string")
      .Property<std::string>(
          "classIcon", [](Tv8Context* context, TDataClassJS* cls) { return IconName(context, cls->DataClass()); },
          nullptr, "readonly classIcon: string")
      .Property<RefPtr<TDataClassJS>>(
          "classParent", [](Tv8Context*, TDataClassJS* cls) { return RefPtr<TDataClassJS>(cls->ParentDataClassJS()); },
          nullptr, "readonly classParent: __class")
      .Property<RefPtr<TDataClassStorages>>(
          "workingStorages", [](Tv8Context*, TDataClassJS* cls) { return cls->DataClass()->GetWorkingStorages(); },
          nullptr, "readonly workingStorages: Storages")
      .Property<RefPtr<TDataClassStorages>>(
          "archiveStorages", [](Tv8Context*, TDataClassJS* cls) { return cls->DataClass()->GetArchiveStorages(); },
          nullptr, "readonly archiveStorages: Storages")
      .Property<Variant>(
          "availableRights",
          [](Tv8Context*, TDataClassJS* cls) { return TDataRecordJS::_get_available_rights(cls->DataClass()); },
          nullptr, "readonly availableRights: Right[]")
      .Property<Variant>(
          "maximumRight",
          [](Tv8Context*, TDataClassJS* cls) { return TDataRecordJS::_get_maximum_rights(cls->DataClass()); }, nullptr,
          "readonly maximumRight: string[]")
      .Property<Variant>(
          "rights",
          [](Tv8Context* context, TDataClassJS* cls) {
            // Unlike the available and maximum rights, this list also needs the session, hence the
            // role lookup from the calling context.
            return TDataRecordJS::_get_rights(ScriptRole<TRecordSession>(context), cls->DataClass());
          },
          nullptr, "readonly rights: __recordRight[]")
      .Function<bool, std::string>(
          "checkRight",
          [](Tv8Context*, TDataClassJS* cls, const std::string& right) {
            return cls->DataClass()->CheckRightSilent(right, false);
          },
          "checkRight( right: string ): boolean")
      .Function<void, Variant, Variant, Variant>(
          "grantRights",
          [](Tv8Context*, TDataClassJS* cls, const Variant& grantee, const Variant& allow, const Variant& deny) {
            TDataRecordJS::_grant_rights(cls->DataClass(), grantee, allow, deny);
          },
          "grantRights( grantee: Grantee, allow: string[], deny: string[] ): void")
      .Function<void, Variant>(
          "revokeRights",
          [](Tv8Context*, TDataClassJS* cls, const Variant& grantee) {
            TDataRecordJS::_revoke_rights(cls->DataClass(), grantee);
          },
          "revokeRights( grantee: Grantee ): void")
      .Property<bool>("isDocumentClass", flag(&TDataClass::IsDocumentClass), nullptr,
                      "readonly isDocumentClass: boolean")
      .Property<bool>("isCustomClass", flag(&TDataClass::IsCustomClass), nullptr, "readonly isCustomClass: boolean")
      .Property<bool>("isMemoryClass", flag(&TDataClass::IsMemoryClass), nullptr, "readonly isMemoryClass: boolean")
      .Property<bool>("hasFiles", flag(&TDataClass::IsDocumentClass), nullptr, "readonly hasFiles: boolean")
      .Property<bool>("hasSecurity", flag(&TDataClass::HasSecurity), nullptr, "readonly hasSecurity: boolean")
      .Property<bool>("hasDetails", flag(&TDataClass::HasDetails), nullptr, "readonly hasDetails: boolean")
      .Property<bool>("hasRecordIntegrity", flag(&TDataClass::HasRecordIntegrity), nullptr,
                      "readonly hasRecordIntegrity: boolean")
      .Property<bool>("hasFileIntegrity", flag(&TDataClass::HasFileIntegrity), nullptr,
                      "readonly hasFileIntegrity: boolean")
      .Property<bool>("logsChanges", flag(&TDataClass::IsLoggingChanges), nullptr, "readonly logsChanges: boolean")
      .Property<RefPtr<TDataRecords>>(
          "ocrTemplates",
          [](Tv8Context*, TDataClassJS* cls) {
            // The pointer from GetOCRTemplates() is a temporary that lasts to the end of this
            // statement; the new RefPtr takes its own reference before then.
            return RefPtr<TDataRecords>(cls->DataClass()->GetOCRTemplates().get());
          },
          nullptr, "readonly ocrTemplates: OCRTemplates")
      .Function<RefPtr<TQuery>>("query", Started<>(&Nothing))
      .Function<RefPtr<TQuery>, Variant, int32_t, Variant, Variant>("where",
                                                                    Started<Variant, int32_t, Variant, Variant>(&Where))
      .Function<RefPtr<TQuery>, Variant>("whereExists", Started<Variant>(&WhereExists))
      .Function<RefPtr<TQuery>, Variant, int32_t, Variant, Variant>(
          "having", Started<Variant, int32_t, Variant, Variant>(&Having))
      .Function<RefPtr<TQuery>, Variant, Variant>("orderBy", Started<Variant, Variant>(&OrderBy))
      .Function<RefPtr<TQuery>, Variant>("groupBy", Started<Variant>(&GroupBy))
      .Function<RefPtr<TQuery>, int32_t>("limit", Started<int32_t>(&Limit))
      .Function<RefPtr<TQuery>, int32_t>("offset", Started<int32_t>(&Offset))
      .Property<RefPtr<TQuery>>(
          "openBracket",
          [](Tv8Context* context, TDataClassJS* cls) {
            // This is a property, so merely reading it starts a query and opens the bracket. The
            // closing call belongs on the query answered here; reading the property again would
            // begin another one.
            RefPtr<TQuery> query = cls->QueryStart(context);
            query->OpenBracket();
            return query;
          },
          nullptr)
      .Property<RefPtr<TQuery>>(
          "not",
          [](Tv8Context* context, TDataClassJS* cls) {
            // Works on a new query as well: in cls.not.where(...) the where acts on the query from
            // this read, not on the class.
            RefPtr<TQuery> query = cls->QueryStart(context);
            query->Not();
            return query;
          },
          nullptr)
      .Function<RefPtr<TQuery>, Variant>("__join", Started<Variant>(&Join))
      .Function<RefPtr<TQuery>, Variant>("__joinLeft", Started<Variant>(&JoinLeft))
      .Function<RefPtr<TQuery>, Variant>("__joinRight", Started<Variant>(&JoinRight))
      .Function<RefPtr<TQuery>, Variant>("__joinFull", Started<Variant>(&JoinFull))
      .Function<RefPtr<TDataRecords>, TRest<Variant>>("select", select(false))
      .Function<RefPtr<TDataRecords>, TRest<Variant>>("selectAsync", selectAsync(false), "", kAsync)
      .Function<RefPtr<TDataRecords>, TRest<Variant>>("selectDistinct", select(true))
      .Function<RefPtr<TDataRecords>, TRest<Variant>>("selectDistinctAsync", selectAsync(true), "", kAsync)
      .Function<Variant>(
          "schema", [](Tv8Context* context, TDataClassJS* cls) { return cls->Schema(context); }, "schema(): Schema")
      .Function<Variant>(
          "schemaAsync", [](Tv8Context* context, TDataClassJS* cls) { return cls->SchemaAsync(context); },
          "schemaAsync(): Promise<Schema>", kAsync)
      .TypeDefine("readonly all: __field");
}

}  // namespace velmoran
