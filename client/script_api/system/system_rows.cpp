/*
 * Supplies the table that ties the script classes of this group to their native classes and to the
 * functions that add their members. The rows hold only names and addresses, so building the table
 * registers nothing; that happens when its reader calls the functions. Two rows also carry a
 * function that returns interface text for the script type declarations.
 */
#include "client/script_api/system/system_rows.h"

#include "client/script_api/chain/interface_declarations.h"
#include "client/script_api/system/environment_js.h"
#include "client/script_api/system/file_js.h"
#include "client/script_api/system/generator_js.h"
#include "client/script_api/system/library_js.h"
#include "client/script_api/system/object_localization_js.h"
#include "client/script_api/system/os_js.h"
#include "client/script_api/system/path_js.h"
#include "client/script_api/system/storage_js.h"
#include "client/script_api/system/timer_js.h"
#include "client/script_api/system/zip_js.h"

namespace velmoran {

namespace {

// The options of the file dialogs.
std::string ObjectLocalizationDeclaration(const TClassTemplate&) {
  // To a type checker `boolean | true` is plain `boolean` and `string | ''` plain `string`, so the
  // second half of these unions informs the reader and restricts nothing. The list leaves the
  // interface without a closing brace, as the one for Certificate does; keep to that when adding
  // members.
  return FixedInterface({"declare interface BrowseOptions {",
                         "  open?: boolean | true;",
                         "  save?: boolean | false;",
                         "  title?: string | '';",
                         "  directory?: string | '';",
                         "  file?: string | '';",
                         "  promptOverwrite?: boolean | true;",
                         "  pickFolders?: boolean | false;",
                         "  disableDirectoryChange?: boolean | false;",
                         "  pathMustExist?: boolean | false;",
                         "  fileMustExist?: boolean | false;",
                         "  showHidden?: boolean | false;",
                         "  hideReadOnly?: boolean | false;",
                         "  multiSelect?: boolean | true;",
                         "  addToRecent?: boolean | true;",
                         "  filter?: string[] | ['Text files (*.txt)|*.TXT', 'All files(*.*)|*.*' ];",
                         "  selectFilter?: string | '';"});
}

// The certificates of Environment.certificates are records of the server's certificate
// class, whose generated declaration belongs to the class; the type only names them.
std::string EnvironmentDeclaration(const TClassTemplate&) {
  return FixedInterface({"declare interface Certificate {"});
}

}  // namespace

// The second entry is empty throughout, as none of these classes extends another. The script name
// is repeated in the register function, for example "Timer" here and in RegisterTimerChain, so a
// renaming must change both. A fifth entry is needed only where a class brings interface text of
// its own.
std::vector<TScriptClassRow> SystemClassRows() {
  return {
      {"OS", "", &kNative<TOSJS>, &RegisterOSChain},
      {"Environment", "", &kNative<TEnvironmentJS>, &RegisterEnvironmentChain, &EnvironmentDeclaration},
      {"LocalStorage", "", &kNative<TLocalStorageJS>, &RegisterLocalStorageChain},
      {"SessionStorage", "", &kNative<TSessionStorageJS>, &RegisterSessionStorageChain},
      {"ServerStorage", "", &kNative<TServerStorageJS>, &RegisterServerStorageChain},
      {"__path", "", &kNative<TPathJS>, &RegisterPathChain},
      {"__file", "", &kNative<TFileJS>, &RegisterFileChain},
      {"Zip", "", &kNative<TZipJS>, &RegisterZipChain},
      {"Library", "", &kNative<TLibraryJS>, &RegisterLibraryChain},
      {"LibraryMethod", "", &kNative<TLibraryMethodJS>, &RegisterLibraryMethodChain},
      {"Timer", "", &kNative<TTimerJS>, &RegisterTimerChain},
      {"Generator", "", &kNative<TSystemGeneratorJS>, &RegisterGeneratorChain},
      {"Generators", "", &kGeneratorsNative, &RegisterGeneratorsChain},
      {"ObjectLocalization", "", &kNative<TObjectLocalizationJS>, &RegisterObjectLocalizationChain,
       &ObjectLocalizationDeclaration},
  };
}

}  // namespace velmoran
