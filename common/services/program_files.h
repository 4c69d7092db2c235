// The folder of the files that the program reads at run time: the definition files of the
// bootstrap classes and the field files. In the build tree they lie next to the program; an
// installed program keeps them in its data folder, which lies at a fixed place relative to
// the program's folder (<prefix>/bin/ and <prefix>/share/velmoran/), so that an installed
// tree can move as a whole.
#pragma once

#include <string>

namespace velmoran {

// The data folder of an installed program relative to the program's folder, with a final
// "/" ("../share/velmoran/"); the install rules of the build decide it.
const char* InstalledProgramFilesFolder();

// The folder for a program in `applicationDir` (which ends with "/"), with a final "/":
// the installed data folder when it exists as a folder, else `applicationDir` itself.
std::string ProgramFilesDirOf(const std::string& applicationDir);

// The folder for the running program (Environment().ApplicationDir()).
std::string ProgramFilesDir();

}  // namespace velmoran
