// The select of scripts: the selection list, the request and the record list of the result.
#include <algorithm>
#include <string>
#include <vector>

#include "client/binding/engine/script_error.h"
#include "client/records/classes/data_class.h"
#include "client/records/contracts/record_session.h"
#include "client/script_api/chain/script_class_chain.h"
#include "client/script_api/chain/script_role.h"
#include "client/script_api/query/query_js.h"
#include "client/session/roles/script_host.h"
#include "client/session/script_objects/temporary_class_records.h"
#include "common/base/string_helpers.h"
#include "common/model/class_fields.h"
#include "platform/ascii_text.h"
#include "platform/exception.h"

namespace velmoran {

namespace {

std::string Prefixed(const std::string& prefix) { return prefix.empty() ? prefix : prefix + "_"; }

void LoadAll(TDataRecords& list, const TQueryDataArray& data) {
  for (const RefPtr<IData>& block : data) list.Load(block.get());
}

// One class with aliases: a class derived from the root class whose selected fields carry
// the names the selection gives them.
void ShapeAliased(TDataClass& cls, int32_t key, TDataClassJS* root, const TQuerySelectArray& selection) {
  const std::string index = std::to_string(key);
  cls.SetBaseClass(root->DataClass());
  cls.SetName(root->Alias().empty() ? root->Name() + "_aliased_" + index : root->Alias());
  cls.SetJSName(root->Alias().empty() ? root->NameJS() + "_aliased_" + index : root->Alias());
  cls.ReloadNormalizedFields();
  TClassFields* fields = cls.GetNormalizedFields();
  for (const TQuerySelect& entry : selection) {
    TClassField* field = fields->ByName(entry.FieldName);
    if (!field || (AsciiSameText(field->GetName(), entry.FieldAlias) && field->GetJavaScriptName() == entry.FieldAliasJS))
      continue;
    field->SetSource(cls.GetName());
    field->SetName(entry.FieldAlias);
    field->SetJavaScriptName(entry.FieldAliasJS);
  }
}

// Several classes: a class of its own with one field per column of the first data block
// that a selection entry names.
void ShapeAnonymous(TDataClass& cls, int32_t key, TDataClassJS* root, const TQuerySelectArray& selection,
                    const TQueryDataArray& data) {
  const std::string index = std::to_string(key);
  const bool named = root->DataClass() != nullptr;
  cls.SetName(named ? root->Name() + "_anonymous_" + index : "__anonymous_" + index);
  cls.SetJSName(named ? root->NameJS() + "_anonymous_" + index : "__anonymous_" + index);
  TClassFields* fields = cls.GetDefinition()->Fields();
  fields->Clear();
  TStrings* columns = data.empty() || !data[0] ? nullptr : data[0]->GetFields();
  for (int32_t c = 0; columns && c < columns->Count(); ++c) {
    const std::string& column = columns->Get(c);
    const auto entry = std::find_if(selection.begin(), selection.end(),
                                    [&](const TQuerySelect& s) { return AsciiSameText(s.FieldAlias, column); });
    if (entry == selection.end()) continue;
    TClassField* field = nullptr;
    if (entry->Field) {
      field = fields->Add(entry->Field);
    } else {
      field = fields->Add(column, column, column, TDataClassField::Kind::Data, dtVarString, Variant(), 0, 0, false,
                          false, -1, {}, "", false, cls.GetName(), false);
    }
    field->SetName(entry->FieldAlias.empty() ? entry->FieldName : entry->FieldAlias);
    field->SetJavaScriptName(LowerCaseFirstChar(column));
    field->SetSource(cls.GetName());
    if (AsciiSameText(field->GetName(), "ID")) field->SetMust(true);
  }
  cls.ReloadNormalizedFields();
}

}  // namespace

// What the select takes from the script's objects before its read: the root class, the
// selection and the shape of the list it answers.
struct TQueryJS::TSelectPlan {
  TSessionScriptHost* session = nullptr;
  RefPtr<TDataClassJS> root;
  TQuerySelectArray selection;
  size_t classCount = 0;
  int32_t aliases = 0;
};

TQueryJS::TSelectPlan TQueryJS::PlanSelect(Tv8Context* context, TQuery* query, const std::vector<Variant>& fields) {
  auto* root = dynamic_cast<TDataClassJS*>(query->JSDataClass());
  VELMORAN_ASSERT(root && root->DataClass(), "query must have jsDataClass specified.");
  TSelectPlan plan;
  plan.session = &ScriptRole<TSessionScriptHost>(context);
  plan.root = root;
  TQuerySelectArray& selection = plan.selection;
  std::vector<TClassFieldJS*> selected;
  std::vector<std::string> classNames;
  if (fields.empty()) {
    TQuery::SelectAll(selection, root->DataClass(), Prefixed(root->Alias()), "");
  } else {
    for (const Variant& argument : fields) {
      TClassFieldJS* field = AsField(argument);
      if (!field)
        RaiseScriptRefusal(
            "Invalid ...fields parameter! Select( ...fields ) can be called with ...fields as open "
            "list of data class field objects!");
      EnsureLookupJoins(query, field->ParentFieldJS());
      if (!field->Alias().empty()) ++plan.aliases;
      const std::string& name = field->DataClassJS()->Name();
      if (!name.empty() && std::find(classNames.begin(), classNames.end(), name) == classNames.end())
        classNames.push_back(name);
      selected.push_back(field);
    }
    for (TClassFieldJS* field : selected) {
      const bool force = ForceAlias(query, field);
      if (TClassField* classField = field->Field()) {
        const std::string output = OutputName(field);
        selection.push_back(
            Select(classField, field->sql_Source(force), field->Name(), output, output, field->sql_Aggregate()));
      } else {
        TDataClassJS* owner = field->DataClassJS();
        const std::string prefix = force ? (owner->Alias().empty() ? owner->Name() : owner->Alias()) : owner->Alias();
        TQuery::SelectAll(selection, owner->DataClass(), Prefixed(prefix), field->Alias());
      }
    }
  }
  plan.classCount = classNames.size();
  if (root->DataClass()->HasSecurity()) selection.push_back(Select(nullptr, "", "ACL", "", "", ""));
  if (plan.session->RecordGateway().IsDeveloperMode()) query->SetVerifyQuery(true);
  return plan;
}

RefPtr<TDataRecords> TQueryJS::SelectedList(const TSelectPlan& plan, const TQueryDataArray& data) {
  TSessionScriptHost& session = *plan.session;
  TDataClassJS* root = plan.root.get();
  const TQuerySelectArray& selection = plan.selection;
  if (plan.classCount <= 1 && root->Alias().empty() && plan.aliases == 0) {
    // The class's own list class: a query of applications answers a list of applications.
    RefPtr<TDataRecords> list = NewDataRecordsOf(&session.RecordGateway(), root->DataClass());
    LoadAll(*list, data);
    return list;
  }
  if (plan.classCount <= 1) {
    RefPtr<TDataRecords> list = NewTemporaryClassRecords(
        session, [&](TDataClass& made, int32_t key) { ShapeAliased(made, key, root, selection); });
    LoadAll(*list, data);
    return list;
  }
  RefPtr<TDataRecords> list = NewTemporaryClassRecords(
      session, [&](TDataClass& made, int32_t key) { ShapeAnonymous(made, key, root, selection, data); });
  list->SetReadOnly(true);
  LoadAll(*list, data);
  return list;
}

RefPtr<TDataRecords> TQueryJS::_select(Tv8Context* context, TQuery* query, const std::vector<Variant>& fields,
                                       bool distinct) {
  const TSelectPlan plan = PlanSelect(context, query, fields);
  const TQueryDataArray data = query->IsExecuted()
                                   ? query->ReadDataMany()
                                   : (distinct ? query->SelectDistinct(plan.selection) : query->Select(plan.selection));
  return SelectedList(plan, data);
}

TAsyncSteps<RefPtr<TDataRecords>> TQueryJS::_select_async(Tv8Context* context, TQuery* query,
                                                          const std::vector<Variant>& fields, bool distinct) {
  // On the script thread: the selection and the query's select list. The calls on one query
  // run one after another, so a second one finds the first's select list and only reads again.
  auto plan = std::make_shared<const TSelectPlan>(PlanSelect(context, query, fields));
  const bool executed = query->IsExecuted();
  if (!executed) query->BeginSelect(plan->selection, distinct);
  RefPtr<TQuery> held(query);
  // The request as data: the script may change the query while the pool sends it.
  std::function<TQueryDataArray()> read = query->PrepareReadDataMany();
  auto data = std::make_shared<TQueryDataArray>();
  TAsyncSteps<RefPtr<TDataRecords>> steps;
  // On the pool: only the server's read, of the request taken above.
  steps.Work = [read = std::move(read), data] { *data = read(); };
  // Back on the script thread: the query is executed, the list is made.
  steps.Apply = [held, plan, data, executed] {
    if (!executed) held->EndSelect();
    return SelectedList(*plan, *data);
  };
  return steps;
}

}  // namespace velmoran
