// UTF-16 <-> UTF-8 through the code-page API (code page 65001).
#pragma once
#include <string>

std::string utf8Of(const std::u16string& text);
std::u16string utf16Of(const char* utf8);
