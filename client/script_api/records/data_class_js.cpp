#include "client/script_api/records/data_class_js.h"

#include <utility>

#include "client/records/classes/data_class.h"
#include "client/records/classes/data_classes.h"
#include "client/script_api/chain/script_class_chain.h"
#include "client/session/session.h"
#include "common/base/format.h"
#include "common/base/var_utils.h"

namespace velmoran {

namespace {

// An optional text argument: undefined and null are none.
std::string OptionalText(const Variant& value) { return VarHasValue(value) ? V2Str(value) : std::string(); }

}  // namespace

TDataClassJS::TDataClassJS(TDataClass* dataClass, TDataClassJS* parent, std::string name, std::string jsName,
                           std::string alias)
    : _data_class(dataClass), _parent_js_data_class(parent), _name(std::move(name)), _jsName(std::move(jsName)),
      _alias(std::move(alias)) {}

TDataClassJS* TDataClassJS::_new(Tv8Context* context, const std::string& dcDBName, const std::string& dcJSname,
                                 const std::string& dcAlias, TDataClassJS* parentClass) {
  TDataClasses* classes = ScriptSession(context).GetDataClasses();
  TDataClass* dataClass = classes ? classes->GetByName(dcDBName) : nullptr;
  VELMORAN_ASSERT(dataClass != nullptr,
                  Format("Cannot create %s record object because Data Class cannot be found. Data Class index is "
                         "incorect. Please, check JavaScript generation.!",
                         {dcDBName}));
  return New<TDataClassJS>(dataClass, parentClass, dcDBName, dcJSname, dcAlias);
}

void RegisterDataClassChain(Tv8Engine& engine) {
  ScriptClassOf<TDataClassJS>(engine, "__class")
      .New<std::string, std::string, Variant, Variant>(
          [](Tv8Context* context, const std::string&, void*, const std::string& dcDBName,
             const std::string& dcJSname, const Variant& dcAlias, const Variant& parentClass) {
            TDataClassJS* parent = OptionalScriptObject<TDataClassJS>(
                parentClass, "The parent class of a data class object must be a __class object.");
            return TDataClassJS::_new(context, dcDBName, dcJSname, OptionalText(dcAlias), parent);
          },
          "constructor( dcDBName: string, dcJSname: string, dcAlias: string, parentClass?: __class  )")
      .Property<std::string>(
          "className", [](Tv8Context*, TDataClassJS* cls) { return cls->NameJS(); }, nullptr,
          "readonly className: string")
      .Property<std::string>(
          "classDatabaseName", [](Tv8Context*, TDataClassJS* cls) { return cls->DataClass()->GetName(); }, nullptr,
          "readonly classDatabaseName: string")
      .Property<std::string>(
          "classAlias", [](Tv8Context*, TDataClassJS* cls) { return cls->Alias(); }, nullptr,
          "readonly classAlias: string")
      .Property<RefPtr<TDataClassJS>>(
          "classParent",
          [](Tv8Context*, TDataClassJS* cls) { return RefPtr<TDataClassJS>(cls->ParentDataClassJS()); }, nullptr,
          "readonly classParent: __class")
      .Property<RefPtr<TDataClassStorages>>(
          "workingStorages", [](Tv8Context*, TDataClassJS* cls) { return cls->DataClass()->GetWorkingStorages(); },
          nullptr, "readonly workingStorages: Storages")
      .Property<RefPtr<TDataClassStorages>>(
          "archiveStorages", [](Tv8Context*, TDataClassJS* cls) { return cls->DataClass()->GetArchiveStorages(); },
          nullptr, "readonly archiveStorages: Storages")
      .TypeDefine("readonly all: __field");
}

}  // namespace velmoran
