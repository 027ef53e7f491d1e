// Windows-1250 <-> ISO-8859-2 for the six Polish letters the two code pages place differently
// (Ś Ź ś ź Ą ą); every other byte passes unchanged. Source and destination may be one buffer.
#pragma once
#include "common/base/codepage.h"

// In place up to the terminator; null for null.
char* w1250ToIso2(char* text);
// Each source byte up to and including the terminator.
char* w1250ToIso2Copy(char* destination, const char* source);
char* iso2ToW1250Copy(char* destination, const char* source);
// Exactly count bytes, no terminator.
char* w1250ToIso2Count(char* destination, const char* source, int count);
char* iso2ToW1250Count(char* destination, const char* source, int count);
