// Any bytes as "exporter.xml". A document that reads gives a definition whose written document
// reads back to the same definition; one that does not read raises one of the errors the project
// load reports, and leaves the definition as it was.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <Classes.hpp>
#include <SysUtils.hpp>
#include <XMLDoc.hpp>

#include "exporter/exporter.h"

namespace {

std::string xmlOf(const exporter::Exporter& e) {
  TMemoryStream out;
  if (!saveObjectXml(e, out)) std::abort();
  return std::string(static_cast<const char*>(out.GetMemory()), static_cast<std::size_t>(out.GetSize()));
}

// The document with each run of "Id" lines of an id list sorted: a list's ids may come back in
// another order.
std::string normalised(const std::string& doc) {
  std::vector<std::string> run;
  std::string out;
  auto flush = [&] {
    std::sort(run.begin(), run.end());
    for (auto& l : run) out += l;
    run.clear();
  };
  for (std::size_t at = 0; at < doc.size();) {
    std::size_t end = doc.find('\n', at);
    end = end == std::string::npos ? doc.size() : end + 1;
    std::string line = doc.substr(at, end - at);
    at = end;
    if (line.find_first_not_of(' ') != std::string::npos && line.compare(line.find_first_not_of(' '), 4, "<Id>") == 0) {
      run.push_back(line);
      continue;
    }
    flush();
    out += line;
  }
  flush();
  return out;
}

// Reads the bytes into the definition; false when the read raised an error of bad input.
bool read(exporter::Exporter& e, const void* data, std::size_t size) {
  TMemoryStream in;
  if (size) in.WriteBuffer(data, static_cast<int>(size));
  in.SetPosition(0);
  try {
    loadObjectXml(e, in);
    return true;
  } catch (const EDOMParseError&) {
  } catch (const EConvertError&) {
  } catch (const EXmlError&) {
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 1 << 20) return 0;
  exporter::Exporter e;
  e.setDefaultOptions();
  const std::string before = xmlOf(e);
  if (!read(e, data, size)) {
    if (xmlOf(e) != before) std::abort();  // a failed read changed the definition
    return 0;
  }
  // What is written reads back. One pass may drop what a stored document cannot hold (points of
  // a gradient that carry nothing are not written); from then on the document stays the same.
  std::string doc = xmlOf(e);
  for (int pass = 0; pass < 2; ++pass) {
    exporter::Exporter back;
    if (!read(back, doc.data(), doc.size())) std::abort();
    const std::string again = xmlOf(back);
    if (pass == 1 && normalised(again) != normalised(doc)) {
      std::fprintf(stderr, "written:\n%s\nread back and written again:\n%s\n", doc.c_str(), again.c_str());
      std::abort();
    }
    doc = again;
  }
  return 0;
}
