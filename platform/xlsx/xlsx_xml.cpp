#include "xlsx_xml.h"

#include <expat.h>

#include <exception>
#include <memory>

#include "xlsx_text.h"
#include "xlsx_zip.h"

namespace xlsx {

namespace {

struct Context {
  XML_Parser parser;
  XmlHandler* handler;
  std::exception_ptr error;
  bool doctype = false;
};

void stopWith(Context* c) {
  if (!c->error) c->error = std::current_exception();
  XML_StopParser(c->parser, XML_FALSE);
}

void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char** attrs) {
  auto* c = static_cast<Context*>(data);
  try {
    c->handler->start(localName(name), attrs);
  } catch (...) {
    stopWith(c);
  }
}

void XMLCALL onEnd(void* data, const XML_Char* name) {
  auto* c = static_cast<Context*>(data);
  try {
    c->handler->end(localName(name));
  } catch (...) {
    stopWith(c);
  }
}

void XMLCALL onText(void* data, const XML_Char* s, int len) {
  auto* c = static_cast<Context*>(data);
  try {
    c->handler->text(std::string_view(s, static_cast<std::size_t>(len)));
  } catch (...) {
    stopWith(c);
  }
}

// Parts of a package never declare a document type; refusing one keeps entity expansion out.
void XMLCALL onDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
  auto* c = static_cast<Context*>(data);
  c->doctype = true;
  XML_StopParser(c->parser, XML_FALSE);
}

struct ParserFree {
  void operator()(XML_ParserStruct* p) const { XML_ParserFree(p); }
};

}  // namespace

const char* attribute(const char** attrs, std::string_view name) {
  for (int i = 0; attrs[i]; i += 2)
    if (localName(attrs[i]) == name) return attrs[i + 1];
  return nullptr;
}

void parseXmlPart(const ZipArchive& zip, const std::string& part, XmlHandler& handler) {
  ZipArchive::Entry entry(zip, part);
  std::unique_ptr<XML_ParserStruct, ParserFree> parser(XML_ParserCreate(nullptr));
  if (!parser) throw PackageError{"out of memory while reading " + part};
  Context c{parser.get(), &handler, nullptr};
  XML_SetUserData(parser.get(), &c);
  XML_SetElementHandler(parser.get(), onStart, onEnd);
  XML_SetCharacterDataHandler(parser.get(), onText);
  XML_SetStartDoctypeDeclHandler(parser.get(), onDoctype);
  constexpr int kChunk = 256 * 1024;
  for (;;) {
    void* buf = XML_GetBuffer(parser.get(), kChunk);
    if (!buf) throw PackageError{"out of memory while reading " + part};
    std::size_t n = entry.read(buf, kChunk);
    if (XML_ParseBuffer(parser.get(), static_cast<int>(n), n == 0) != XML_STATUS_OK) {
      if (c.error) std::rethrow_exception(c.error);
      if (c.doctype) throw PackageError{"the part " + part + " declares a document type"};
      throw PackageError{"the part " + part + " is not well-formed XML (line " +
                         std::to_string(XML_GetCurrentLineNumber(parser.get())) + ": " +
                         XML_ErrorString(XML_GetErrorCode(parser.get())) + ")"};
    }
    if (n == 0) break;
  }
  entry.close();
}

}  // namespace xlsx
