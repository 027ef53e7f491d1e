// A small JSON reader that remembers the line of every value, so that a malformed model file is
// reported with its file and line.
#pragma once
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace lumora::json {

// A failure with the line it happened on (0 when no line applies).
class Error : public std::runtime_error {
 public:
  Error(int line, const std::string& message) : std::runtime_error(message), line_(line) {}
  int line() const { return line_; }

 private:
  int line_;
};

class Value {
 public:
  enum class Type { Null, Bool, Number, String, Array, Object };

  Type type() const { return type_; }
  int line() const { return line_; }
  bool isNull() const { return type_ == Type::Null; }
  bool isString() const { return type_ == Type::String; }
  bool isNumber() const { return type_ == Type::Number; }
  bool isBool() const { return type_ == Type::Bool; }
  bool isArray() const { return type_ == Type::Array; }
  bool isObject() const { return type_ == Type::Object; }
  const char* typeName() const;

  // Typed access; each throws an Error naming the value's line when the type does not fit.
  const std::string& str(const char* what) const;
  double number(const char* what) const;
  bool boolean(const char* what) const;
  // An unsigned integer of up to 64 bits; a fraction of zeros or an exponent may write it (2.0, 1e3).
  std::uint64_t unsignedInt(const char* what) const;
  const std::vector<Value>& array(const char* what) const;
  const std::vector<std::pair<std::string, Value>>& members(const char* what) const;

  // Member lookup of an object: null when absent (or when this is no object).
  const Value* find(const std::string& key) const;

  static Value parse(const std::string& text);  // throws Error

 private:
  friend class Parser;
  Type type_ = Type::Null;
  int line_ = 0;
  bool bool_ = false;
  double number_ = 0;
  std::string text_;  // string contents (UTF-8), or a number as written
  std::vector<Value> items_;
  std::vector<std::pair<std::string, Value>> members_;
};

}  // namespace lumora::json
