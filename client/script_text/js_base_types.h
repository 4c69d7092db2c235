// JSGenerate_BaseTypes: the base script that every script context evaluates first, and its
// TypeScript declarations for developers.
//
// The script begins with "'use strict';" and declares the enumeration classes that scripts
// and the generated data-class scripts use (AttributeKind, ImageKind, AttributeValueType,
// AttributeRawType, ApplicationType, DataClassFlags, ClassFieldVisibility, AttributeText,
// DesignProperty, DesignPropertyValueType, Align, Alignment, VerticalAlignment, SortingOrder,
// SummaryKind, SummaryPosition, WhereOperator, SortOrder, FileAttribute, LogAction), each
// member a static class field, then the utility functions __queryGetClassSafe and
// __safeBoolToString, and ends with a comment line of 82 asterisks. AttributeSpace,
// Attribute, __class and __record are script classes of the script interface, registered
// before the script runs.
//
// The declarations hold one "declare class" per class, in the same order, with one
// "static readonly" line per member; the utility functions are not declared.
#pragma once

#include <string>

namespace velmoran {

// Replaces `script`; fills `declarations` only when asked for them, else leaves it as it is.
void JSGenerate_BaseTypes(std::string& script, std::string& declarations, bool with_declarations);

}  // namespace velmoran
