// The designer's descriptions of the editable settings of attributes, fonts, font styles
// and margins: the script source of a function that, called with the object, answers an
// array of DesignProperty objects (a class of the base script built on Attribute).
//
// Threads: the engine's thread.
#pragma once

#include <string>
#include <vector>

namespace velmoran {

class TUIAttribute;

std::string AttributeDesignSource(TUIAttribute* attribute);
std::string MarginsDesignSource();
// The font's entries; the choices of "name" are the context's font choice list, made once
// per context from the font names (an empty entry "Default(Parent Font)" first).
std::string FontDesignSource(const std::vector<std::string>& fontNames);
std::string FontStyleDesignSource();

}  // namespace velmoran
