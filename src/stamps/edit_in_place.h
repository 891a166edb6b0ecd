#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/page_store.h"

// Changes of a page's text made in the text's own buffer. A stamp walk over a page of hundreds
// of megabytes must not hold a second and third copy of it beside the one it read: the copy it
// makes is changed again where it lies.
namespace ts2 {

// Returns the length of text once edits, in text order and apart, are made.
std::size_t EditedSize(std::string_view text, const std::vector<TextEdit>& edits);

// Makes edits (in text order, none overlapping another) in text itself: every [at, at + length)
// becomes its edit's text. No other copy of text is made; a text that grows past its capacity
// is moved once, as any string that grows.
void EditInPlace(std::string& text, const std::vector<TextEdit>& edits);

// Tells whether text equals base with edits made, without making them.
bool EqualsEdited(std::string_view text, std::string_view base, const std::vector<TextEdit>& edits);

}  // namespace ts2
