// Search patterns typed by the user, turned into wide regular expressions.
#pragma once
#include <memory>

#include <boost/regex.hpp>

#include <System.hpp>

enum PatternAnchor { Contains = 0, StartsWith = 1, EndsWith = 2, AsIs = 3 };

// Builds the expression of a pattern: a wildcard pattern (`*` any run, `?` any character, `#` a
// digit, `@` a letter, blanks any white space, `\*` and `\?` literal) is rewritten into a
// regular expression; with isRegex the pattern is compiled as it stands. Never throws: an
// invalid pattern gives an expression in the failed state, which finds nothing.
boost::wregex* makePatternRegex(const String& pattern, bool caseSensitive, bool wholeWord, bool isRegex,
                                int anchor);

// Replaces every match of the pattern (case-sensitive, Perl syntax) by the format ("$0" the
// match, "\\" a backslash). An invalid pattern leaves the text unchanged.
String replaceByPattern(const String& text, const String& pattern, const String& format);

// A search of the whole text in which a match anywhere counts. False without an expression,
// for an expression in the failed state and when the search gives up.
bool searchPattern(const boost::wregex* expression, const String& text);

// The expression text that makePatternRegex compiles for the pattern.
String makePatternText(const String& pattern, bool wholeWord, bool isRegex, int anchor);
