// The rule that tells a text key from a finished text: a text that survives the round trip
// through the ANSI code page is a key and is replaced by the viewer's translation of its ANSI
// form; any other text is already translated and stays.
#pragma once
#include <string>

#include <System.hpp>

namespace vcl_mx {

// True when the text survives the round trip; ansi then holds its ANSI form.
bool isKeyText(const String& text, std::string& ansi);
// The viewer's translation of a key text (for the plug-in), or the text itself.
String translateKeyText(int pluginId, const String& text);

}  // namespace vcl_mx
