// The lists a grantee hands out: the data classes the logged user may read and the saved
// searches, each made and opened once and then kept; and new saved searches.
#include "client/records/classes/data_classes.h"
#include "client/records/grantees/grantee.h"
#include "client/records/searches/search.h"

namespace velmoran {

TDataClasses* TGrantee::GetDataClasses() {
  if (!fDataClasses) {
    RefPtr<TDataClasses> classes(New<TDataClasses>(RecordSession(), false));
    classes->Open();
    fDataClasses = RefPtr<TDataRecords>(classes.get());
  }
  return static_cast<TDataClasses*>(fDataClasses.get());
}

TDataClasses* TGrantee::BuiltDataClasses() const { return static_cast<TDataClasses*>(fDataClasses.get()); }

void TGrantee::ReleaseDataClasses() { fDataClasses = nullptr; }

TSearches* TGrantee::GetSearches() {
  if (!fSearches) {
    RefPtr<TSearches> searches(New<TSearches>(RecordSession()));
    searches->Open();
    fSearches = RefPtr<TDataRecords>(searches.get());
  }
  return static_cast<TSearches*>(fSearches.get());
}

RefPtr<TSearch> TGrantee::CreateSearch() {
  // The list finds the session's search class (and refuses a session without one).
  RefPtr<TSearches> of(New<TSearches>(RecordSession()));
  RefPtr<TSearch> search(New<TSearch>(RecordSession(), AsDataClassInterface(of->DataClass()), nullptr));
  search->InitDefaultValues();
  return search;
}

}  // namespace velmoran
