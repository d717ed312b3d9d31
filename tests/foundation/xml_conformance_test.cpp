// The XML reader over the XML conformance test suite (../shared/xmlconf):
// every case of XML 1.0 that needs no external entity is read through
// CXmlDocument, and what the reader accepts or refuses is checked against
// expat, the parser the suite is judged by here.
//
// - A well-formed case (valid or invalid) is never refused.
// - A case that is not well-formed is refused, unless the system's own
//   rules explain why it is read: raw control characters are read as they
//   stand (expat accepts the case once they are blanks), and a text that
//   names no encoding, has no byte-order mark and is no UTF-8 is Mac Roman
//   (expat accepts the case turned from Mac Roman into UTF-8).
// - A refused case says where (its line and column), or names the
//   encoding the reader does not read.
//
// Names are those of XML 1.0 up to its fourth edition, as expat reads them:
// the cases of the fifth edition alone are left out. The figures are
// printed, with the cases behind them.
#include <expat.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/path_name.h"
#include "foundation/xml_reader.h"
#include "platform/text_encoding.h"
#include "tests/support/test_support.h"

namespace {

struct Case {
  std::string id;
  std::string type;  // valid, invalid, not-wf, error
  std::string path;  // host path of the document
};

// The cases of the catalog and of the lists its entities include. The
// catalog's own parse follows the entities (the test reads them; the
// reader under test never reads an external entity).
class Catalog {
 public:
  explicit Catalog(const std::string& folder) : folder_(folder) {}

  bool Read(std::string* why) { return ReadFile(folder_ + "xmlconf.xml", nullptr, why); }
  const std::vector<Case>& cases() const { return cases_; }
  int missing() const { return missing_; }
  int outOfScope() const { return outOfScope_; }

 private:
  struct Level {
    std::string base;    // folder of the cases' URIs (ends in "/")
    std::string origin;  // folder of the list file itself
  };

  bool ReadFile(const std::string& path, XML_Parser parent, std::string* why, const char* context = nullptr) {
    const std::string text = gbtest::ReadTextFile(path);
    if (text.empty()) {
      *why = "cannot read " + path;
      return false;
    }
    XML_Parser parser = parent ? XML_ExternalEntityParserCreate(parent, context, nullptr) : XML_ParserCreate(nullptr);
    XML_SetUserData(parser, this);
    XML_SetElementHandler(parser, OnStart, OnEnd);
    XML_SetExternalEntityRefHandler(parser, OnExternal);
    origins_.push_back(path.substr(0, path.rfind('/') + 1));
    if (levels_.empty()) levels_.push_back({origins_.back(), origins_.back()});
    const bool ok = XML_Parse(parser, text.data(), int(text.size()), 1) == XML_STATUS_OK;
    if (!ok && why->empty())
      *why = path + ": line " + std::to_string(XML_GetCurrentLineNumber(parser)) + ": " +
             XML_ErrorString(XML_GetErrorCode(parser));
    origins_.pop_back();
    XML_ParserFree(parser);
    return ok;
  }

  static int XMLCALL OnExternal(XML_Parser parser, const XML_Char* context, const XML_Char*, const XML_Char* system,
                                const XML_Char*) {
    auto* self = static_cast<Catalog*>(XML_GetUserData(parser));
    if (!system || !context) return XML_STATUS_OK;  // the DTD: not needed
    std::string why;
    return self->ReadFile(self->origins_.back() + system, parser, &why, context) ? XML_STATUS_OK : XML_STATUS_ERROR;
  }

  static std::map<std::string, std::string> Attributes(const XML_Char** attributes) {
    std::map<std::string, std::string> out;
    for (int i = 0; attributes[i]; i += 2) out[attributes[i]] = attributes[i + 1];
    return out;
  }

  static void XMLCALL OnStart(void* data, const XML_Char* name, const XML_Char** attributes) {
    auto* self = static_cast<Catalog*>(data);
    const std::string element = name;
    auto values = Attributes(attributes);
    if (element == "TESTCASES") {
      Level level = self->levels_.back();
      level.base += values["xml:base"];
      level.origin = self->origins_.back();
      self->levels_.push_back(level);
    } else if (element == "TEST") {
      self->Add(values);
    }
  }

  static void XMLCALL OnEnd(void* data, const XML_Char* name) {
    auto* self = static_cast<Catalog*>(data);
    if (std::string(name) == "TESTCASES") self->levels_.pop_back();
  }

  static bool HasWord(const std::string& list, const std::string& word) {
    std::istringstream words(list);
    std::string each;
    while (words >> each)
      if (each == word) return true;
    return false;
  }

  void Add(std::map<std::string, std::string>& values) {
    const std::string recommendation = values.count("RECOMMENDATION") ? values["RECOMMENDATION"] : "XML1.0";
    const std::string entities = values.count("ENTITIES") ? values["ENTITIES"] : "none";
    const bool xml10 = recommendation.rfind("XML1.0", 0) == 0;
    const bool version10 = !values.count("VERSION") || HasWord(values["VERSION"], "1.0");
    const bool fourthEdition = !values.count("EDITION") || HasWord(values["EDITION"], "4");
    if (!xml10 || !version10 || !fourthEdition || entities != "none") {
      ++outOfScope_;
      return;
    }
    Case added{values["ID"], values["TYPE"], levels_.back().base + values["URI"]};
    if (!gbtest::FileExists(added.path)) {
      // A list whose base names no folder of the suite: its cases lie
      // beside the list.
      added.path = levels_.back().origin + values["URI"];
      if (!gbtest::FileExists(added.path)) {
        ++missing_;
        return;
      }
    }
    cases_.push_back(added);
  }

  std::string folder_;
  std::vector<Level> levels_;
  std::vector<std::string> origins_;
  std::vector<Case> cases_;
  int missing_ = 0;
  int outOfScope_ = 0;
};

// Expat's verdict on a document, with the external entities it names left
// unread (the internal subset is read whole).
bool ExpatAccepts(const std::string& bytes) {
  XML_Parser parser = XML_ParserCreate(nullptr);
  XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_ALWAYS);
  XML_SetExternalEntityRefHandler(parser, [](XML_Parser, const XML_Char*, const XML_Char*, const XML_Char*,
                                             const XML_Char*) -> int { return XML_STATUS_OK; });
  const bool ok = XML_Parse(parser, bytes.data(), int(bytes.size()), 1) == XML_STATUS_OK;
  XML_ParserFree(parser);
  return ok;
}

bool IsUtf16(const std::string& bytes) {
  if (bytes.size() < 2) return false;
  const unsigned char a = bytes[0], b = bytes[1];
  return (a == 0xFE && b == 0xFF) || (a == 0xFF && b == 0xFE) || (a == 0 && b != 0) || (a != 0 && b == 0);
}

// Whether the document's XML declaration names an encoding.
bool NamesEncoding(const std::string& bytes) {
  if (bytes.compare(0, 5, "<?xml") != 0) return false;
  const size_t end = bytes.find("?>");
  const std::string declaration = bytes.substr(0, end);
  for (size_t at = declaration.find("encoding"); at != std::string::npos; at = declaration.find("encoding", at + 1))
    if (at > 0 && (declaration[at - 1] == ' ' || declaration[at - 1] == '\t' || declaration[at - 1] == '\n' ||
                   declaration[at - 1] == '\r'))
      return true;
  return false;
}

// The document as the system's rules read it: control characters other
// than tab, line feed and carriage return as blanks, and a text that names
// no encoding, has no byte-order mark and is no UTF-8 turned from Mac Roman
// into UTF-8.
std::string AsTheSystemReadsIt(std::string bytes) {
  auto control = [](unsigned c) { return c >= 1 && c < 0x20 && c != 9 && c != 10 && c != 13; };
  if (IsUtf16(bytes)) {
    const bool bigEndian = (unsigned char)bytes[0] == 0xFE || bytes[0] == 0;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
      const size_t high = bigEndian ? i : i + 1, low = bigEndian ? i + 1 : i;
      if (bytes[high] == 0 && control((unsigned char)bytes[low])) bytes[low] = ' ';
    }
    return bytes;
  }
  for (char& c : bytes)
    if (control((unsigned char)c)) c = ' ';
  const bool marked = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0;
  if (!marked && !NamesEncoding(bytes) && !plat::IsValidUtf8(bytes)) bytes = plat::MacRomanToUtf8(bytes);
  return bytes;
}

TEST(XmlConformance, TheSuiteIsReadAsXmlDefinesItOrAsTheSystemsRulesExplain) {
  const std::string shared = gbtest::SharedFolder();
  if (shared.empty() || !gbtest::FileExists(shared + "xmlconf/xmlconf.xml"))
    GTEST_SKIP() << "the conformance suite is not in ../shared/xmlconf";
  Catalog catalog(shared + "xmlconf/");
  std::string why;
  ASSERT_TRUE(catalog.Read(&why)) << why;
  // The suite as it is holds some 1300 such cases; far fewer means the
  // catalog was misread.
  ASSERT_GT(catalog.cases().size(), 1000u);
  EXPECT_EQ(catalog.missing(), 0);

  int wellFormed = 0, notWellFormed = 0, accepted = 0, explained = 0;
  std::vector<std::string> unexplained, refused, unplaced;
  for (const Case& c : catalog.cases()) {
    if (c.type == "error") continue;
    const bool wf = c.type != "not-wf";
    (wf ? wellFormed : notWellFormed)++;
    CXmlDocument document;
    const bool read = document.Open(CPathName(c.path.c_str()));
    if (read && !wf) {
      ++accepted;
      const std::string bytes = gbtest::ReadTextFile(c.path);
      if (ExpatAccepts(AsTheSystemReadsIt(bytes)))
        ++explained;
      else
        unexplained.push_back(c.id);
    }
    if (!read && wf) refused.push_back(c.id + " (" + document.GetError() + ")");
    if (!read && document.GetUnreadEncoding().empty() && document.GetError().rfind("line ", 0) != 0)
      unplaced.push_back(c.id + " (" + document.GetError() + ")");
  }
  std::printf("xmlconf: %d well-formed and %d not well-formed cases (%d out of scope); not well-formed accepted: "
              "%d (%d explained, %zu unexplained); well-formed refused: %zu\n",
              wellFormed, notWellFormed, catalog.outOfScope(), accepted, explained, unexplained.size(),
              refused.size());
  auto list = [](const std::vector<std::string>& ids) {
    std::string text;
    for (const std::string& id : ids) text += "\n  " + id;
    return text;
  };
  EXPECT_TRUE(unexplained.empty()) << "not well-formed, accepted:" << list(unexplained);
  EXPECT_TRUE(refused.empty()) << "well-formed, refused:" << list(refused);
  EXPECT_TRUE(unplaced.empty()) << "refused without saying where:" << list(unplaced);
}

}  // namespace
