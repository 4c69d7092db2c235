/*
 * Exposes a record's notes to scripts as a list class and an item class, both over native objects
 * that the record side owns or makes. Scripts get the list from the record's `notes` property and
 * single notes by index or from `add`. Changes to a note go through its native Save and Delete,
 * and constructing either class directly raises a refusal that names the right way.
 */
#include "client/script_api/session/note_js.h"

#include <string>

#include "client/binding/engine/script_error.h"
#include "client/records/grantees/grantee.h"
#include "client/script_api/chain/script_class_chain.h"
#include "client/script_api/chain/script_class_row.h"
#include "client/script_api/chain/script_role.h"
#include "client/script_api/system/script_logged_user.h"
#include "client/session/lists/remarks.h"
#include "client/session/roles/login_state.h"
#include "client/session/roles/typed_lists.h"
#include "common/base/date_time.h"

namespace velmoran {

// A constexpr variable would be visible in this file only; the extern declaration in the header
// included above gives it external linkage, so that include must stay.
constexpr TScriptNative kNoteNative = kNative<TRemark>;
constexpr TScriptNative kNotesNative = kNative<TRemarks>;

void RegisterNoteChain(Tv8Engine& engine) {
  ScriptClassOf<TRemark>(engine, "Note")
      .New([](Tv8Context*, const std::string&, void*) -> TRemark* {
        RaiseScriptRefusal("Cannot create Remark on its own. Use record.remarks.add(\"remark text\") instead.");
      })
      .Property<RefPtr<TGrantee>>(
          "creator",
          [](Tv8Context* context, TRemark* note) {
            RefPtr<IGrantee> creator = note->GetCreator();
            // The logged user reaches scripts as Environment.user does.
            TSessionLoginState& session = ScriptRole<TSessionLoginState>(context);
            // The creator is tested first because two null pointers would compare equal, and a
            // note without a creator would then show the logged user. The cast brings both sides
            // to IGrantee pointers, so the same object gives the same address.
            if (creator && creator.get() == static_cast<IGrantee*>(session.LoggedUser()))
              return RefPtr<TGrantee>(ScriptLoggedUser(session).get());
            // A missing creator, or one that is not a TGrantee, gives null instead of an error.
            return RefPtr<TGrantee>(dynamic_cast<TGrantee*>(creator.get()));
          },
          nullptr, "readonly creator: Grantee")
      .Property<std::string>(
          "text", [](Tv8Context*, TRemark* note) { return note->GetRemarkAsText(); }, nullptr, "readonly text: string")
      .Property<Variant>(
          "remarkDate",
          [](Tv8Context*, TRemark* note) {
            const TDateTime date = note->GetRemarkDate();
            // A note without a date gives scripts an empty value, not the native marker for no
            // date.
            return IsNoDate(date) ? Variant() : Variant::FromDate(date);
          },
          nullptr, "readonly remarkDate: Date")
      .Function<void>("save", [](Tv8Context*, TRemark* note) { note->Save(); }, "save(): void")
      .Function<void>("delete", [](Tv8Context*, TRemark* note) { note->Delete(); }, "delete(): void");
}

void RegisterNotesChain(Tv8Engine& engine) {
  ScriptClassOf<TRemarks>(engine, "Notes")
      .New([](Tv8Context*, const std::string&, void*) -> TRemarks* {
        RaiseScriptRefusal("Cannot create Remarks on its own. Use record.remarks instead.");
      })
      .Function<RefPtr<TRemark>, std::string>(
          "add",
          [](Tv8Context*, TRemarks* notes, const std::string& text) {
            // The cast is unchecked and relies on this list making TRemark objects. The reference
            // is taken within the same statement, while the result of Add() is still alive.
            RefPtr<TRemark> note(static_cast<TRemark*>(notes->Add().get()));
            // The text is set before Save so that the first save already carries it; scripts need
            // no save() of their own after add.
            note->SetRemarkAsText(text);
            note->Save();
            return note;
          },
          "add(text: string): Note")
      .IndexedProperty<RefPtr<TRemark>>(
          [](Tv8Context*, TRemarks* notes, int32_t index) {
            // Valid indexes run from 0 to Count() - 1: with three notes, 2 gives the last one,
            // while 3 and -1 give null without reaching Get.
            return RefPtr<TRemark>(index >= 0 && index < notes->Count() ? notes->Get(index) : nullptr);
          },
          nullptr, [](Tv8Context*, TRemarks* notes) { return notes->Count(); },
          [](Tv8Context*, TRemarks* notes, int32_t index) {
            // Deleting outside the range does nothing and raises no error.
            if (index >= 0 && index < notes->Count()) notes->Delete(index);
          },
          "[Symbol.iterator](): Iterator<Note>")
      .TypeDefine("readonly length: number");
}

void RegisterRecordNotesMembers(TClassTemplateOf<TDataRecord>& cls) {
  cls.Property<RefPtr<TRemarks>>(
          "notes",
          [](Tv8Context*, TDataRecord* record) {
            // The record's one list of notes, read from the server once the record is stored;
            // none for a memory class.
            RefPtr<TRemarks> notes(dynamic_cast<TRemarks*>(record->GetRemarks()));
            // Runs at each read of the property, not once per record. A record that is new, or new
            // and deleted, skips it and hands out the list as it is.
            if (notes && !record->IsNew() && !record->IsNewDeleted()) notes->Open();
            return notes;
          },
          nullptr, "readonly notes: Notes");
}

}  // namespace velmoran
