/*
 * Stores an MX_config component's published properties as XML by way of the platform's binary
 * component stream. On save, writeToXml streams the component into memory and StreamToXml reads it
 * back as Object, Property, Items and Item elements whose Type holds the stream's value-type code.
 * On load, XmlToStream rebuilds a stream from the parsed tree for TReader, so both converters must
 * agree element for element. load and save add the file handling: a damaged or unreadable file
 * moves to "<name>.bak", and new text is written as "<name>.tmp" and swapped in.
 */
#include "common/base/mx_config.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <SysUtils.hpp>
#include <TypInfo.hpp>

#include "common/base/buffers.h"
#include "common/base/csv.h"
#include "common/base/files.h"
#include "common/base/xml.h"

namespace {

const TPublished<MX_config, TComponent> kPublished(u"MX_config", {});

const char* const kNames[] = {"Aktywny", "encoding", "Name", "Item", "Items", "Object", "Property", "Type", "version", "xml"};
constexpr int kNameCount = sizeof kNames / sizeof kNames[0];

// The process-wide decimal separator is '.' while a conversion runs.
class PointSeparator {
 public:
  // FloatToStr follows the global FormatSettings, so during the conversion a value prints as 1.5
  // even where the locale uses a comma; the destructor restores the separator also when the
  // conversion throws.
  PointSeparator() : saved_(FormatSettings.DecimalSeparator) { FormatSettings.DecimalSeparator = u'.'; }
  ~PointSeparator() { FormatSettings.DecimalSeparator = saved_; }
  PointSeparator(const PointSeparator&) = delete;
  PointSeparator& operator=(const PointSeparator&) = delete;

 private:
  char16_t saved_;
};

void indent(int depth) {
  for (int i = 0; i < depth; ++i) xmlPrintf("   ");
}

// Wide and UTF-8 stream strings go out as UTF-8; 8-bit strings, identifiers and set members go
// through AnsiString in the ANSI code page.
void writeUtf8(const UnicodeString& s) { xmlWriteText(s.toUtf8().c_str()); }
void writeAnsi(const UnicodeString& s) { xmlWriteText(AnsiString(s).c_str()); }
void writeFloat(double v) { xmlPrintf("%s", FloatToStr(v).toUtf8().c_str()); }

// --- binary component stream to XML -----------------------------------------------------

class StreamToXml {
 public:
  explicit StreamToXml(TReader& r) : r_(r) {}

  void object(int depth) {
    TFilerFlags flags;
    int pos = 0;
    r_.ReadPrefix(flags, pos);
    // The class name is dropped; XmlToStream writes the fixed text "Name" in its place.
    r_.ReadStr();  // class name
    std::string name = r_.ReadStr().toUtf8();
    xmlPutChar('\n');
    indent(depth);
    xmlPrintf("<Object");
    if (!name.empty()) xmlPrintf(" Name=\"%s\"", name.c_str());
    xmlPrintf(">\n");
    while (!r_.EndOfList()) property(depth + 1);
    r_.ReadListEnd();
    while (!r_.EndOfList()) object(depth + 1);
    r_.ReadListEnd();
    indent(depth);
    xmlPrintf("</Object>");
  }

 private:
  // A named property on a line of its own.
  void property(int depth) {
    std::string name = r_.ReadStr().toUtf8();
    indent(depth);
    // NextValue peeks at the type without consuming it, so value can still read it.
    xmlPrintf("<Property Name=\"%s\" Type=\"%d\">", name.c_str(), fileType(r_.NextValue()));
    value(depth);
    xmlPrintf("</Property>\n");
  }

  // UTF-8 strings are filed under the wide-string code; XmlToStream writes that code back as a
  // UTF-8 string.
  static int fileType(TValueType v) { return v == vaUTF8String ? vaWString : v; }

  void value(int depth) {
    TValueType v = r_.NextValue();
    switch (v) {
      case vaNull:
      case vaNil:
      case vaFalse:
        r_.ReadValue();
        xmlPrintf("0");
        break;
      case vaTrue:
        r_.ReadValue();
        xmlPrintf("1");
        break;
      case vaList:
        // A list's items are unnamed Property elements, each with its own Type, nested one level
        // deeper; the closing indent lines up the parent's end tag.
        r_.ReadValue();
        while (!r_.EndOfList()) {
          xmlPutChar('\n');
          indent(depth + 1);
          xmlPrintf("<Property Type=\"%d\">", fileType(r_.NextValue()));
          value(depth + 1);
          xmlPrintf("</Property>");
        }
        r_.ReadListEnd();
        xmlPutChar('\n');
        indent(depth);
        break;
      case vaInt8:
      case vaInt16:
      case vaInt32: xmlPrintf("%d", r_.ReadInteger()); break;
      case vaInt64: xmlPrintf("%lld", static_cast<long long>(r_.ReadInt64())); break;
      case vaExtended:
      case vaDouble:
      case vaSingle:
      case vaCurrency:
      // All five floating kinds print as one decimal number; the Type attribute keeps which kind
      // it was.
      case vaDate: writeFloat(r_.ReadFloat()); break;
      case vaString:
      case vaLString: writeAnsi(r_.ReadString()); break;
      case vaWString:
      case vaUTF8String: writeUtf8(r_.ReadString()); break;
      case vaIdent:
        r_.ReadValue();
        writeAnsi(r_.ReadStr());
        break;
      case vaSet: {
        r_.ReadValue();
        bool first = true;
        // Members are read up to the empty name that ends the set and joined as "a, b".
        for (UnicodeString m = r_.ReadStr(); !m.IsEmpty(); m = r_.ReadStr()) {
          if (!first) xmlPrintf(", ");
          writeAnsi(m);
          first = false;
        }
        break;
      }
      case vaBinary: {
        r_.ReadValue();
        std::int32_t n = 0;
        r_.Read(&n, 4);
        // The 4-byte length must fit in what is left of the stream; a negative or larger length
        // stops with EReadError, which save swallows.
        if (n < 0 || n > r_.GetStream()->GetSize() - r_.GetPosition()) throw EReadError(u"Stream read error");
        for (std::int32_t i = 0; i < n; ++i) {
          std::uint8_t b;
          r_.Read(&b, 1);
          xmlPrintf("%02X", b);
        }
        break;
      }
      case vaCollection: collection(depth); break;
    }
  }

  void collection(int depth) {
    r_.ReadValue();
    xmlPutChar('\n');
    indent(depth + 1);
    xmlPrintf("<Items>");
    while (!r_.EndOfList()) {
      TValueType order = r_.NextValue();
      // The item's order number, when present, is consumed and not written.
      if (order == vaInt8 || order == vaInt16 || order == vaInt32) r_.ReadInteger();
      r_.ReadListBegin();
      xmlPutChar('\n');
      indent(depth + 2);
      xmlPrintf("<Item>\n");
      while (!r_.EndOfList()) property(depth + 3);
      r_.ReadListEnd();
      indent(depth + 2);
      xmlPrintf("</Item>");
    }
    r_.ReadListEnd();
    xmlPutChar('\n');
    indent(depth + 1);
    xmlPrintf("</Items>\n");
    indent(depth);
  }

  TReader& r_;
};

// --- XML to the binary component stream -------------------------------------------------

class XmlToStream {
 public:
  explicit XmlToStream(TWriter& w) : w_(w) {}

  void object(const Xml_Tree_Node* node) {
    // Empty flags and position 0, a fixed class name, then the component name from the Name
    // attribute (empty when absent).
    w_.WritePrefix(TFilerFlags(), 0);
    w_.WriteStr(u"Name");
    const char* name = node->attribute("Name");
    w_.WriteStr(UnicodeString(name ? name : ""));
    // Every Property child is written before any Object child, whatever their order in the file,
    // because the reader expects the property list first.
    for (const Xml_Tree_Node* c = node->firstChildNode(); c; c = c->nextSiblingNode())
      if (named(c, "Property")) property(c);
    w_.WriteListEnd();
    for (const Xml_Tree_Node* c = node->firstChildNode(); c; c = c->nextSiblingNode())
      if (named(c, "Object")) object(c);
    w_.WriteListEnd();
  }

 private:
  static bool named(const Xml_Tree_Node* n, const char* name) { return n->name() && std::strcmp(n->name(), name) == 0; }
  static const char* text(const Xml_Tree_Node* n) { return n->text() ? n->text() : ""; }

  // Only codes from vaNull through vaDouble in TValueType's order are accepted; an element with
  // any other Type is dropped.
  static bool known(int type) { return type >= vaNull && type <= vaDouble; }

  // Its name when it has one, then its value; an element of a kind the stream lacks is left out.
  void property(const Xml_Tree_Node* n) { property(n, xmlAttributeInt(n, "Type", 0)); }
  void property(const Xml_Tree_Node* n, int type) {
    // The check comes before the name is written, so a dropped element leaves no name without a
    // value behind it.
    if (!known(type)) return;
    if (const char* name = n->attribute("Name")) w_.WriteStr(UnicodeString(name));
    value(n, static_cast<TValueType>(type));
  }

  void putInt32(std::int32_t v) {
    std::uint8_t b[4];
    // Little-endian, as the stream stores it: 300 becomes 2C 01 00 00.
    for (int i = 0; i < 4; ++i) b[i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i));
    w_.Write(b, 4);
  }

  // Bytes of the ANSI code page.
  void ansiString(const char* s) {
    std::size_t n = std::strlen(s);
    // Up to 255 bytes the length fits vaString's one-byte count; a 300-byte text goes as vaLString
    // with a 4-byte count.
    if (n <= 255) {
      w_.WriteValue(vaString);
      std::uint8_t len = static_cast<std::uint8_t>(n);
      w_.Write(&len, 1);
    } else {
      w_.WriteValue(vaLString);
      putInt32(static_cast<std::int32_t>(n));
    }
    if (n) w_.Write(s, static_cast<int>(n));
  }

  void value(const Xml_Tree_Node* n, TValueType type) {
    const char* t = text(n);
    switch (type) {
      case vaNull:
      case vaFalse:
      case vaTrue:
      case vaNil: w_.WriteValue(type); break;
      case vaList:
        w_.WriteListBegin();
        for (const Xml_Tree_Node* c = n->firstChildNode(); c; c = c->nextSiblingNode()) property(c);
        w_.WriteListEnd();
        break;
      case vaInt8:
      case vaInt16:
      // WriteInteger chooses the integer width from the value, not from the element's Type.
      case vaInt32: w_.WriteInteger(xmlTextToInt(t)); break;
      case vaInt64: {
        w_.WriteValue(vaInt64);
        long long v = std::strtoll(t, nullptr, 10);
        std::uint8_t b[8];
        for (int i = 0; i < 8; ++i) b[i] = static_cast<std::uint8_t>(static_cast<unsigned long long>(v) >> (8 * i));
        w_.Write(b, 8);
        break;
      }
      case vaExtended: w_.WriteFloat(xmlTextToDouble(t)); break;
      case vaDouble: w_.WriteDouble(xmlTextToDouble(t)); break;
      case vaSingle: w_.WriteSingle(static_cast<float>(xmlTextToDouble(t))); break;
      case vaCurrency: w_.WriteCurrency(xmlTextToDouble(t)); break;
      case vaDate: w_.WriteDate(TDateTime(xmlTextToDouble(t))); break;
      case vaString:
      case vaLString:
      case vaUTF8String: ansiString(t); break;
      case vaWString: {
        // The wide-string code, which StreamToXml uses for UTF-8 strings too, is written as a
        // UTF-8 string: the element's bytes with a 4-byte length.
        w_.WriteValue(vaUTF8String);
        std::size_t len = std::strlen(t);
        putInt32(static_cast<std::int32_t>(len));
        if (len) w_.Write(t, static_cast<int>(len));
        break;
      }
      case vaIdent: {
        w_.WriteValue(vaIdent);
        w_.WriteStr(UnicodeString(t));
        break;
      }
      case vaSet: set(t); break;
      case vaBinary: binary(t); break;
      case vaCollection: {
        w_.WriteValue(vaCollection);
        // The first child stands for Items; each of its children becomes one property list, with
        // no order number written.
        if (const Xml_Tree_Node* items = n->firstChildNode())
          for (const Xml_Tree_Node* item = items->firstChildNode(); item; item = item->nextSiblingNode()) value(item, vaList);
        w_.WriteListEnd();
        break;
      }
    }
  }

  // Members split at commas, each trimmed of blanks and control characters.
  void set(const char* t) {
    w_.WriteValue(vaSet);
    char* copy = strDup(t);
    Csv_Buffer csv(',');
    csv.split(copy);
    for (int i = 0; i < csv.count(); ++i) {
      const char* b = csv.field(i);
      const char* e = b + std::strlen(b);
      while (b < e && static_cast<unsigned char>(*b) <= 32) ++b;
      while (e > b && static_cast<unsigned char>(e[-1]) <= 32) --e;
      if (e > b) w_.WriteStr(UnicodeString(std::string(b, e).c_str()));
    }
    std::free(copy);
    // The empty name ends the set, as StreamToXml's reading loop expects.
    w_.WriteStr(UnicodeString());
  }

  // Two hexadecimal digits a byte.
  void binary(const char* t) {
    std::string bytes;
    auto digit = [](char c) -> int {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      if (c >= 'A' && c <= 'F') return c - 'A' + 10;
      return -1;
    };
    // Pairs are read until a character is missing or not hexadecimal: "0AFF1" gives 0A FF, and
    // "0AZZ10" gives only 0A.
    for (const char* p = t; p[0] && p[1]; p += 2) {
      int hi = digit(p[0]), lo = digit(p[1]);
      if (hi < 0 || lo < 0) break;
      bytes.push_back(static_cast<char>(hi * 16 + lo));
    }
    w_.WriteValue(vaBinary);
    putInt32(static_cast<std::int32_t>(bytes.size()));
    if (!bytes.empty()) w_.Write(bytes.data(), static_cast<int>(bytes.size()));
  }

  TWriter& w_;
};

// Every missing folder of a file's path, from the top.
void createFolderOf(const String& filePath) {
  const std::u16string& p = filePath.str();
  std::size_t last = p.find_last_of(u"\\/");
  if (last == std::u16string::npos || last == 0) return;
  // Creation starts past "C:\" of a drive path or, for "\\server\share\...", past the separator
  // after the share; when the path has no separator after its second part, start wraps to 0 and
  // nothing is created, as for "\\server\f.xml".
  std::size_t start = (p.size() > 2 && p[1] == u':') ? 3 : 1;
  if (p.size() > 2 && p[0] == u'\\' && p[1] == u'\\') start = p.find_first_of(u"\\/", p.find_first_of(u"\\/", 2) + 1) + 1;
  for (std::size_t i = start; i <= last && i != 0; ++i) {
    // Each prefix ending before a separator, up to the file's folder, is created when missing:
    // "C:\a\b\f.xml" gives "C:\a" then "C:\a\b".
    if (i == last || p[i] == u'\\' || p[i] == u'/') {
      std::u16string folder = p.substr(0, i);
      if (GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES) CreateDirectoryW(folder.c_str(), nullptr);
    }
  }
}

// The whole buffer into a new file under the given name; false when any of it failed.
bool writeWhole(const String& path, const MxBuff& buffer) {
  int h = mxfOpen(path.c_str(), MXF_TEXT | MXF_CREATEALWAYS | MXF_WRITE);
  if (h < 0) return false;
  int put = mxfWrite(h, buffer.data, buffer.length);
  bool closed = mxfClose(h);
  // A short write and a failed close both count as failure; save then deletes the temporary file.
  return put == buffer.length && closed;
}

}  // namespace

// No owner; a null name becomes empty, and load and save then do nothing.
MX_config::MX_config(const WCHAR* fileName) : TComponent(nullptr), fileName_(fileName ? fileName : u"") {}

MX_config::~MX_config() = default;

// Loading here rather than in the constructor lets the virtual readFromXml and afterLoad reach the
// most-derived overrides with their fields built.
void MX_config::AfterConstruction() {
  TComponent::AfterConstruction();
  load();
}

void MX_config::BeforeDestruction() {
  // Saving before the base teardown keeps the derived parts alive while their properties are
  // streamed.
  save();
  TComponent::BeforeDestruction();
}

void MX_config::load(const WCHAR* fileName) {
  if (fileName && *fileName) fileName_ = fileName;
  keepAtSave_ = false;
  notKeptReason_ = NotKept::none;
  notKeptError_ = 0;
  // With no file there, afterLoad is not run and the properties keep their current values.
  if (fileName_.IsEmpty() || !IsFile(fileName_.c_str(), 0)) return;
  try {
    Xml_Tree tree(kNames, kNameCount);
    tree.keepLeadingBlanks = true;
    bool parsed = false, damaged = false;
    try {
      parsed = xmlParseFile(&tree, fileName_.c_str());
      // Held by another program: kept at the save, which writes this run's values in its place.
      keepAtSave_ = !parsed;
    } catch (const Xml_Exception&) {
      damaged = true;
    }
    if (parsed && tree.root()) damaged = !readFromXml(tree.root());
    // Kept for the user: the save writes the values of this run in its place. When it cannot be
    // kept (a read-only backup is there), the save tries once more and otherwise leaves it.
    const String backup = fileName_ + u".bak";
    // The damaged file is moved over any earlier backup; when that fails, the error and reason are
    // recorded and keepAtSave_ makes the save try the move again.
    if (damaged && !MoveFileExW(fileName_.c_str(), backup.c_str(), MOVEFILE_REPLACE_EXISTING)) {
      notKeptError_ = GetLastError();
      keepAtSave_ = true;
      const DWORD backupAttributes = GetFileAttributesW(backup.c_str());
      // An existing backup names the cause by its read-only attribute; with no backup,
      // ERROR_ACCESS_DENIED is read as an unwritable folder.
      if (backupAttributes != INVALID_FILE_ATTRIBUTES)
        notKeptReason_ = backupAttributes & FILE_ATTRIBUTE_READONLY ? NotKept::backupReadOnly : NotKept::backupNotReplaced;
      else if (notKeptError_ == ERROR_ACCESS_DENIED)
        notKeptReason_ = NotKept::folderNotWritable;
      else
        notKeptReason_ = NotKept::other;
    }
  } catch (...) {
  }
  try {
    // Runs also after an unreadable or damaged file, and its exceptions are swallowed like the
    // load's.
    afterLoad();
  } catch (...) {
  }
}

void MX_config::save(const WCHAR* fileName) {
  // A different name drops the keep state, which described the old file.
  if (fileName && *fileName && fileName_ != fileName) {
    fileName_ = fileName;
    keepAtSave_ = false;
    notKeptReason_ = NotKept::none;
  }
  if (fileName_.IsEmpty()) return;
  try {
    createFolderOf(fileName_);
    MxBuff buffer;
    // The global XML encoding is switched for this write and restored on both paths, and
    // xmlEndWrite closes the buffer output also when writeToXml throws.
    int savedEncoding = xmlEncoding();
    setXmlEncoding(0);
    xmlBeginBuffer(&buffer);
    try {
      writeToXml(0);
    } catch (...) {
      xmlEndWrite();
      setXmlEncoding(savedEncoding);
      throw;
    }
    xmlEndWrite();
    setXmlEncoding(savedEncoding);
    String temporary = fileName_ + u".tmp";
    if (writeWhole(temporary, buffer)) {
      if (keepAtSave_) {
        String backup = fileName_ + u".bak";
        if (MoveFileExW(fileName_.c_str(), backup.c_str(), MOVEFILE_REPLACE_EXISTING)) keepAtSave_ = false;
      }
      // When the move failed, the file is left as it is and this run's values are discarded; a
      // failed swap likewise removes only the temporary file.
      if (keepAtSave_ || !replaceWithFlushed(temporary.c_str(), fileName_.c_str()))
        DeleteFileW(temporary.c_str());
    } else {
      DeleteFileW(temporary.c_str());
    }
  } catch (...) {
  }
}

bool MX_config::readFromXml(Xml_Tree_Node* root) {
  if (!root) return true;
  TMemoryStream stream;
  {
    // The writer lives in its own scope so its destructor flushes the buffered bytes into the
    // stream before the reader starts.
    TWriter w(&stream, 4096);
    w.WriteSignature();
    XmlToStream(w).object(root);
  }
  stream.SetPosition(0);
  TReader r(&stream, 4096);
  // Every read error is marked handled so the reader skips what it cannot apply, such as an
  // unknown property; an exception that still escapes gives false.
  r.OnError = [](TReader*, const UnicodeString&, bool& handled) { handled = true; };
  try {
    r.ReadRootComponent(this);
  } catch (...) {
    // Such as a root named with no valid component name: nothing after it was read.
    return false;
  }
  return true;
}

void MX_config::writeToXml(int depth) {
  TMemoryStream stream;
  {
    TWriter w(&stream, 4096);
    w.WriteRootComponent(this);
  }
  stream.SetPosition(0);
  TReader r(&stream, 4096);
  PointSeparator point;
  r.ReadSignature();
  StreamToXml(r).object(depth);
}
