/*
 * Writes XML documents through the common library's XML output. xmlBeginFile and
 * xmlBeginPackedFile each make a FileOutput, open its replacement's temporary file and hand a
 * write callback, an end callback and the FileOutput to xmlBeginTarget. The end callback closes
 * the file, commits the replacement when every write succeeded, and deletes the FileOutput. The
 * element writers share one depth counter that indents each new line by two spaces per level, so
 * each open needs its matching close. xmlReadPackedFile parses the body behind a FILE_HEADER and
 * reports damaged files as Xml_Exception.
 */
#include "extras64/xml_writer.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <System.hpp>

#include "common/base/buffers.h"
#include "common/base/files.h"
#include "extras64/csv_file.h"
#include "extras64/file_header.h"
#include "extras64/file_layer.h"
#include "extras64/shell_helpers.h"

namespace {

// Counts tags opened and not yet closed. It is shared by all element writers, and only the open,
// close and empty-tag writers change it.
int depth = 0;

// A file output: the document goes to a temporary file beside the target, which replaces the
// target when everything was written.
struct FileOutput {
  explicit FileOutput(const WCHAR* path) : replacement(path) {}
  Mx_Replacement replacement;
  int handle = -1;
  // Cleared by any short write and checked at the end, so a partly written document never replaces
  // the target.
  bool ok = true;
  FILE_HEADER header;
};

void writePlain(void* context, const char* bytes, int length) {
  auto* out = static_cast<FileOutput*>(context);
  // A short write only marks failure; later writes still go out, and the end callback reports it.
  if (mxfWrite(out->handle, bytes, length) != length) out->ok = false;
}

// Whether the document replaced the target; else the target stays as it was.
bool endPlain(void* context) {
  auto* out = static_cast<FileOutput*>(context);
  mxfFlush(out->handle);
  // The handle is closed and the FileOutput deleted whether or not the commit happens, so the
  // context is gone after this call.
  const bool ok = mxfClose(out->handle) && out->ok && out->replacement.commit();
  delete out;
  return ok;
}

void writePacked(void* context, const char* bytes, int length) {
  auto* out = static_cast<FileOutput*>(context);
  if (fhWrite(out->handle, bytes, static_cast<std::uint64_t>(length)) != length) out->ok = false;
}

bool endPacked(void* context) {
  auto* out = static_cast<FileOutput*>(context);
  // Buffered data may still be unwritten here, so a failed flush counts as failure.
  if (!fhFlush(out->handle)) out->ok = false;
  fhClose(out->handle);
  const bool ok = out->ok && out->replacement.commit();
  delete out;
  return ok;
}

// Two spaces per open level: depth 3 gives six spaces. A negative depth, after more closes than
// opens, gives no indent.
int indent() { return depth > 0 ? depth * 2 : 0; }

void attributes(va_list pairs) {
  for (;;) {
    const int index = va_arg(pairs, int);
    if (index == -1) break;
    // Each pair is an int index followed by a const char* value; xmlAttribute writes a null value
    // as empty.
    xmlAttribute(index, va_arg(pairs, const char*));
  }
}

void beginTag(int index, va_list pairs) {
  // %*s with an empty string prints indent() spaces. Depth rises before the attributes, so
  // xmlEmptyTag and xmlEndEmpty lower it again.
  xmlPrintf("\n%*s<%s", indent(), "", xmlTagName(index));
  ++depth;
  attributes(pairs);
}

}  // namespace

bool xmlBeginFile(const WCHAR* path, const char* const* names, int count, XmlNameCallback nameOf, bool breaks) {
  auto* out = new FileOutput(path);
  // The file is opened, created anew and exclusive, only when the replacement is ready; otherwise
  // handle -1 deletes the output and nothing changes.
  out->handle = out->replacement.ready() ? mxfOpenShared(out->replacement.path(), MXF_WRITE | MXF_CREATEALWAYS, MXF_DENYALL) : -1;
  if (out->handle < 0) {
    delete out;
    return false;
  }
  // From here the output owns out, and endPlain deletes it.
  xmlBeginTarget(XmlTarget{1, breaks, writePlain, endPlain, out}, names, count, nameOf);
  return true;
}

bool xmlBeginPackedFile(const WCHAR* path, int type, const char* const* names, int count, const char* tag,
                        const char* description, int version) {
  auto* out = new FileOutput(path);
  initFileHeader(&out->header, type, version, tag);
  out->handle = out->replacement.ready() ? fhOpenBuffered(out->replacement.path(), fhCompressed, MXF_READWRITE | MXF_CREATEALWAYS, 0) : -1;
  if (out->handle < 0) {
    delete out;
    return false;
  }
  if (description) setFileDescription(&out->header.description[0][0], description);
  // The header goes first, so the document starts sizeof(FILE_HEADER) bytes in, where
  // xmlReadPackedFile looks for it; a short write marks failure, but the document is still
  // written.
  if (fhWrite(out->handle, &out->header, sizeof out->header) != static_cast<std::int64_t>(sizeof out->header))
    out->ok = false;
  xmlBeginTarget(XmlTarget{2, false, writePacked, endPacked, out}, names, count, nullptr);
  return true;
}

bool xmlReadPackedFile(Xml_Tree* tree, const WCHAR* path) {
  const int fh = fhOpenBuffered(path, fhCompressed, MXF_READ, 0);
  if (fh < 0) {
    // A file that opens but whose body does not inflate is damaged, not missing.
    const int plain = mxfOpenShared(path, MXF_READ, MXF_DENYNONE);
    if (plain < 0) return false;
    mxfClose(plain);
    throw Xml_Exception("The packed file is damaged\n");
  }
  const std::uint64_t size = fhSize(fh);
  const std::uint8_t* image = fhAddress(fh, 0);
  // The first two bytes must be the magic number's low and high bytes, and the body must fit the
  // int length that xmlParseBuffer takes.
  if (size < sizeof(FILE_HEADER) || !image || image[0] != (kFileHeaderMagic & 0xFF) || image[1] != (kFileHeaderMagic >> 8) ||
      size - sizeof(FILE_HEADER) > 0x7FFFFFFF) {
    fhClose(fh);
    throw Xml_Exception("Not a packed XML file\n");
  }
  bool ok = false;
  try {
    ok = xmlParseBuffer(tree, reinterpret_cast<const char*>(image) + sizeof(FILE_HEADER),
                        static_cast<int>(size - sizeof(FILE_HEADER)));
  } catch (const Xml_Exception&) {
    // A header that does not fit the file, or a cleared compressed flag, left the body packed:
    // that is what is wrong, not the document.
    FILE_HEADER header;
    // image comes from the open handle, so the header is copied before fhClose.
    std::memcpy(&header, image, sizeof header);
    fhClose(fh);
    if (static_cast<std::uint64_t>(fileHeaderSize(&header)) > size) throw Xml_Exception("The packed file's header points past its end\n");
    if (!(header.flags & kCompressedFlag)) throw Xml_Exception("The packed file is not marked as compressed\n");
    // When neither case is found, the parse error itself is rethrown.
    throw;
  } catch (...) {
    // Any other exception still closes the handle.
    fhClose(fh);
    throw;
  }
  fhClose(fh);
  return ok;
}

int xmlDepth() { return depth; }

void xmlOpenTag(int index) {
  xmlPrintf("\n%*s<%s>", indent(), "", xmlTagName(index));
  ++depth;
}

void xmlCloseTagLine(int index) {
  xmlPutChar('\n');
  --depth;
  // Depth is lowered before the closing tag, so it lines up with its opening tag: with depth 2
  // inside, the close tag gets 2 spaces.
  xmlPrintf("%*s</%s>", indent(), "", xmlTagName(index));
}

void xmlCloseTag(int index) {
  // Closes on the same line, as after text content, with no indent.
  xmlPrintf("</%s>", xmlTagName(index));
  --depth;
}

void xmlBeginTag(int index, ...) {
  va_list pairs;
  va_start(pairs, index);
  beginTag(index, pairs);
  va_end(pairs);
}

void xmlOpenTagAttrs(int index, ...) {
  va_list pairs;
  va_start(pairs, index);
  beginTag(index, pairs);
  va_end(pairs);
  xmlPutChar('>');
}

void xmlEmptyTag(int index, ...) {
  va_list pairs;
  va_start(pairs, index);
  beginTag(index, pairs);
  va_end(pairs);
  // Depth was raised for the attributes; an empty tag has no content, so it is lowered at once.
  --depth;
  xmlPrintf("/>");
}

// Ends a tag begun by xmlBeginTag that will have content; depth stays raised until a close call.
void xmlEndTagOpen() { xmlPutChar('>'); }

void xmlEndEmpty() {
  // Ends a tag begun by xmlBeginTag as empty and undoes its depth increase.
  --depth;
  xmlPrintf("/>");
}

void xmlAttribute(int index, const char* text) {
  xmlPrintf(" %s=\"", xmlTagName(index));
  xmlWriteAttributeText(text ? text : "");
  xmlPutChar('"');
}

void xmlAttributeUnicode(int index, const UnicodeString& text) { xmlAttribute(index, ansiOf(text)); }

void xmlQuoted(const char* text) {
  xmlPutChar('"');
  xmlWriteText(text ? text : "");
  xmlPutChar('"');
}

void xmlQuotedLine(const char* text) {
  xmlQuoted(text);
  xmlPutChar('\n');
}

void xmlTextElement(int index, const char* text) {
  const char* name = xmlTagName(index);
  // Text elements leave depth alone: the open tag, the text and the close tag stay on one line.
  xmlPrintf("\n%*s<%s>", indent(), "", name);
  xmlWriteText(text ? text : "");
  xmlPrintf("</%s>", name);
}

void xmlTextElementUnicode(int index, const UnicodeString& text) { xmlTextElement(index, ansiOf(text)); }

void xmlTextLine(const char* text) {
  // Null or empty text writes nothing, not even the line break.
  if (!text || !*text) return;
  xmlWriteText(text);
  xmlPutChar('\n');
}

// The CDATA text goes out as it is, through %s, without escaping.
void xmlCData(const char* text) { xmlPrintf("\n%*s<![CDATA[%s]]>", indent(), "", text ? text : ""); }

void xmlCDataBase64(const void* bytes, int count) {
  MxBuff* base64 = encodeBase64(bytes, count);
  // %.*s prints exactly length bytes, since the Base64 buffer need not end in a zero; a failed
  // encoding writes an empty CDATA section.
  xmlPrintf("\n%*s<![CDATA[%.*s]]>", indent(), "", base64 ? base64->length : 0,
            base64 && base64->data ? reinterpret_cast<const char*>(base64->data) : "");
  delete base64;
}

void xmlRaw(const char* format, ...) {
  if (!format) return;
  va_list ap, ap2;
  va_start(ap, format);
  // vsnprintf uses up a va_list, so a copy is kept for the second pass: the first measures n
  // characters, the second fills n + 1 bytes, the zero included.
  va_copy(ap2, ap);
  const int n = std::vsnprintf(nullptr, 0, format, ap);
  va_end(ap);
  if (n > 0) {
    std::string text(static_cast<std::size_t>(n) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, ap2);
    // Passing the text through %.*s keeps any % in it from being read as a format.
    xmlPrintf("%.*s", n, text.c_str());
  }
  va_end(ap2);
}

namespace {
const char* const* fillNames(const char** names, int count, const char* (*nameOf)(int)) {
  if (names && nameOf) {
    // Only count - 1 names come from the callback; names[count - 1] stays as the caller set it.
    for (int i = 0; i < count - 1; ++i) names[i] = nameOf(i);
  }
  return names;
}
}  // namespace

Xml_Tree::Xml_Tree(const char** names, int count, const char* (*nameOf)(int index))
    : Xml_Tree(fillNames(names, count, nameOf), count) {
  // Trees built this way keep the leading blanks of text.
  keepLeadingBlanks = true;
}
