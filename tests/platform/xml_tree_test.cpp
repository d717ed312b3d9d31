#include "platform/xml_tree.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/test_support.h"

namespace {

using plat::ParseXmlTree;
using plat::XmlNodeKind;
using plat::XmlParseError;
using plat::XmlParseLimits;
using plat::XmlTreeNode;

const XmlTreeNode& Root(const std::unique_ptr<XmlTreeNode>& document) {
  return *document->children.front();
}

TEST(XmlTree, ReadsElementsAttributesTextAndCData) {
  auto document = ParseXmlTree(
      "<?xml version=\"1.0\" ?>\n"
      "<!DOCTYPE doc [ <!ENTITY x \"y>\"> ]>\n"
      "<!-- leading comment -->\n"
      "<doc a=\"1\" b='two \"q\"' c = \"it's\">\n"
      "  <item name=\"x\"/>\n"
      "  <note>hello <?pi skipped?>world</note>\n"
      "  <raw><![CDATA[<b>&amp;</b>]]></raw>\n"
      "</doc>\n");
  ASSERT_TRUE(document);
  ASSERT_EQ(document->children.size(), 1u);
  const XmlTreeNode& root = Root(document);
  EXPECT_EQ(root.name, "doc");
  ASSERT_EQ(root.attributes.size(), 3u);
  EXPECT_EQ(root.attributes[0].name, "a");
  EXPECT_EQ(root.attributes[1].value, "two \"q\"");
  EXPECT_EQ(root.FindAttribute("c")->value, "it's");
  EXPECT_EQ(root.FindAttribute("missing"), nullptr);
  // White-space-only text between the elements is dropped.
  ASSERT_EQ(root.children.size(), 3u);
  EXPECT_EQ(root.children[0]->name, "item");
  EXPECT_TRUE(root.children[0]->children.empty());
  const XmlTreeNode& note = *root.children[1];
  ASSERT_EQ(note.children.size(), 1u);
  EXPECT_EQ(note.children[0]->kind, XmlNodeKind::kText);
  EXPECT_EQ(note.children[0]->text, "hello world");
  const XmlTreeNode& raw = *root.children[2];
  ASSERT_EQ(raw.children.size(), 1u);
  EXPECT_EQ(raw.children[0]->kind, XmlNodeKind::kCData);
  EXPECT_EQ(raw.children[0]->text, "<b>&amp;</b>");
}

TEST(XmlTree, ResolvesReferencesAndNormalisesLineEnds) {
  auto document = ParseXmlTree(
      "<xml version=\"1.0\">\r\n<e v=\"a&#x0a;b&amp;lt;&#233;\">x&lt;y&#xe9;&#233;\r\nz\rw</e>\r\n</xml>\r\n");
  ASSERT_TRUE(document);
  const XmlTreeNode& root = Root(document);
  // The system's own short root is an ordinary element.
  EXPECT_EQ(root.name, "xml");
  EXPECT_EQ(root.FindAttribute("version")->value, "1.0");
  const XmlTreeNode& e = *root.children.front();
  // Resolved once; "&#xe9;" is Mac Roman's 0xE9 ("\u00C8"), "&#233;" Unicode's.
  EXPECT_EQ(e.FindAttribute("v")->value, "a\nb&lt;\xC3\xA9");
  EXPECT_EQ(e.children.front()->text, "x<y\xC3\x88\xC3\xA9\nz\nw");
}

// Without a declared encoding, bytes that are no UTF-8 are Mac Roman; a
// UTF-8 byte-order mark says the bytes are UTF-8, and they must be.
TEST(XmlTree, ReadsUndeclaredTextAsUtf8OrMacRoman) {
  auto marked = ParseXmlTree("\xEF\xBB\xBF<r\xC3\xA9 k=\"\xC3\xA9\">\xC3\xA9</r\xC3\xA9>");
  ASSERT_TRUE(marked);
  EXPECT_EQ(Root(marked).name, "r\xC3\xA9");
  EXPECT_EQ(Root(marked).attributes[0].value, "\xC3\xA9");
  auto macRoman = ParseXmlTree("<r k=\"\x8E\">\x8E\xA5</r>");
  ASSERT_TRUE(macRoman);
  EXPECT_EQ(Root(macRoman).attributes[0].value, "\xC3\xA9");
  EXPECT_EQ(Root(macRoman).children[0]->text, "\xC3\xA9\xE2\x80\xA2");
  XmlParseError error;
  EXPECT_FALSE(ParseXmlTree("\xEF\xBB\xBF<r>\n\x8E</r>", &error));
  EXPECT_EQ(error.message, "line 2, column 1: the document is not valid UTF-8, as its byte-order mark says");
  // Read as XML alone (property lists), such a document is refused.
  XmlParseLimits xmlAlone;
  xmlAlone.systemRules = false;
  EXPECT_FALSE(ParseXmlTree("<r>\x8E</r>", &error, xmlAlone));
  EXPECT_EQ(error.message, "line 1, column 4: the document is not valid UTF-8, and it names no other encoding");
}

TEST(XmlTree, RefusesMalformedAndTruncatedDocuments) {
  const char* cases[] = {
      "",
      "   \n",
      "<!-- only a comment -->",
      "<a>",
      "<a><b></a>",
      "<a></b>",
      "</a>",
      "<a x=\"1></a>",
      "<a x=1></a>",
      "<a x></a>",
      "<a x=\"1\"y=\"2\"></a>",
      "<a x=\"1\" x=\"2\"></a>",
      "<a x=\"<\"></a>",
      "<a><!-- never closed </a>",
      "<a><![CDATA[ never closed </a>",
      "<a><?pi never closed </a>",
      "<a/><b/>",
      "text<a/>",
      "<a/>text",
      "<1a/>",
      "<a",
      "<a b=\"c\"",
      "<!DOCTYPE a [ <!ENTITY x \"y\"> <a/>",
      "<a></a><!DOCTYPE a>",
      "<![CDATA[x]]><a/>",
  };
  for (const char* text : cases) {
    XmlParseError error;
    EXPECT_FALSE(ParseXmlTree(text, &error)) << text;
    EXPECT_FALSE(error.message.empty()) << text;
  }
  XmlParseError error;
  EXPECT_FALSE(ParseXmlTree(std::string("<a>\0</a>", 8), &error));
  EXPECT_FALSE(ParseXmlTree("<a>\n\n<b></c></a>", &error));
  EXPECT_EQ(error.message, "line 3, column 6: mismatched tag, at \"c></a>\"");
}

// UTF-16 of an ASCII or Latin-1 text, in either byte order.
std::string Utf16(const std::string& latin1, bool bigEndian) {
  std::string out;
  for (char c : latin1) {
    const char units[2] = {bigEndian ? '\0' : c, bigEndian ? c : '\0'};
    out.append(units, 2);
  }
  return out;
}

// An ASCII text in EBCDIC (IBM037): letters, digits, blank and the marks
// of markup; anything else becomes EBCDIC's substitute character.
std::string Ebcdic(const std::string& ascii) {
  static const std::string marks = " .<-_>?'=\"/\n";
  static const std::string ebcdicMarks = "\x40\x4B\x4C\x60\x6D\x6E\x6F\x7D\x7E\x7F\x61\x25";
  std::string out;
  for (char c : ascii) {
    if (std::isalpha(static_cast<unsigned char>(c))) {
      const int letter = std::tolower(static_cast<unsigned char>(c)) - 'a';
      const int base = letter < 9 ? 0x81 : letter < 18 ? 0x91 - 9 : 0xA2 - 18;
      out += char(base + letter + (std::isupper(static_cast<unsigned char>(c)) ? 0x40 : 0));
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      out += char(0xF0 + (c - '0'));
    } else {
      const size_t mark = marks.find(c);
      out += mark == std::string::npos ? '\x3F' : ebcdicMarks[mark];
    }
  }
  return out;
}

// A document that names its encoding is read in it and handed on as UTF-8;
// one that names none is UTF-8 when it is, else Mac Roman (0xE9 is "\u00C8").
TEST(XmlTree, ReadsTheEncodingADocumentNames) {
  const std::string body = "<r\xE9 v=\"caf\xE9\">\xE9t\xE9\r\n</r\xE9>";
  const std::string utf8Body = "<r\xC3\xA9 v=\"caf\xC3\xA9\">\xC3\xA9t\xC3\xA9\r\n</r\xC3\xA9>";
  const std::string utf16Declaration = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>";
  const struct {
    const char* what;
    std::string bytes;
    bool converted;  // else read as Mac Roman
  } cases[] = {
      {"no declaration", body, false},
      {"a declaration without an encoding", "<?xml version=\"1.0\" ?>" + body, false},
      {"the short root of the system's own documents", "<xml version=\"1.0\" encoding=\"ISO-8859-1\">" + body + "</xml>",
       false},
      {"ISO-8859-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n" + body, true},
      {"latin1 in single quotes", "<?xml version='1.0' encoding='latin1' standalone='yes'?>" + body, true},
      {"another alias, another case", "<?xml version=\"1.0\" encoding = \"iso_8859-1\" ?>" + body, true},
      {"UTF-8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + utf8Body, true},
      {"utf-8 by its byte-order mark", "\xEF\xBB\xBF" + utf8Body, true},
      {"both", "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>" + utf8Body, true},
      {"Mac Roman", "<?xml version=\"1.0\" encoding=\"macintosh\"?><r\x8E v=\"caf\x8E\">\x8Et\x8E\r</r\x8E>", true},
      {"UTF-16LE by its mark", "\xFF\xFE" + Utf16(body, false), true},
      {"UTF-16BE by its mark", "\xFE\xFF" + Utf16(body, true), true},
      {"UTF-16 declared, with its mark", "\xFE\xFF" + Utf16(utf16Declaration + body, true), true},
      {"UTF-16LE declared, without a mark",
       Utf16("<?xml version=\"1.0\" encoding=\"UTF-16LE\"?>" + body, false), true},
      {"UTF-16BE declared, without a mark",
       Utf16("<?xml version=\"1.0\" encoding=\"UTF-16BE\"?>" + body, true), true},
  };
  for (const auto& c : cases) {
    XmlParseError error;
    auto document = ParseXmlTree(c.bytes, &error);
    ASSERT_TRUE(document) << c.what << ": " << error.message;
    const XmlTreeNode* root = &Root(document);
    if (root->name == "xml") root = root->children.front().get();
    const std::string e = c.converted ? "\xC3\xA9" : "\xC3\x88";
    EXPECT_EQ(root->name, "r" + e) << c.what;
    EXPECT_EQ(root->FindAttribute("v")->value, "caf" + e) << c.what;
    std::string text = e;
    text += "t" + e + "\n";
    EXPECT_EQ(root->children.front()->text, text) << c.what;
  }
  // Characters beyond the first plane come through UTF-16 whole.
  auto emoji = ParseXmlTree(std::string("\xFF\xFE<\0r\0>\0\x3D\xD8\x00\xDE<\0/\0r\0>\0", 20));
  ASSERT_TRUE(emoji);
  EXPECT_EQ(Root(emoji).children.front()->text, "\xF0\x9F\x98\x80");
}

// A document in an encoding the parser does not read is refused, and the
// error names the encoding; so is one whose bytes are not what it says.
TEST(XmlTree, RefusesEncodingsItDoesNotReadAndBytesThatAreNotWhatTheDocumentSays) {
  const std::string root = "<r v=\"x\"/>";
  const struct {
    const char* what;
    std::string bytes;
    const char* encoding;  // named in the error as unread
    const char* message;   // part of the message
  } cases[] = {
      {"Shift_JIS", "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>" + root, "Shift_JIS", "\"Shift_JIS\""},
      {"windows-1252", "<?xml version='1.0' encoding='windows-1252'?>" + root, "windows-1252", "windows-1252"},
      {"UTF-32 by its mark", std::string("\xFF\xFE\0\0<\0\0\0r\0\0\0/\0\0\0>\0\0\0", 20), "UTF-32", "UTF-32"},
      {"UTF-32 without a mark", std::string("<\0\0\0r\0\0\0/\0\0\0>\0\0\0", 16), "UTF-32", "UTF-32"},
      {"EBCDIC, named", Ebcdic("<?xml version='1.0' encoding=\"IBM037\"?>\n" + root), "IBM037", "\"IBM037\""},
      {"EBCDIC, named in another case", Ebcdic("<?xml version=\"1.0\" encoding=\"ebcdic-cp-us\" ?>" + root),
       "ebcdic-cp-us", "ebcdic-cp-us"},
      {"EBCDIC, no name", Ebcdic("<?xml version=\"1.0\"?>" + root), "EBCDIC", "\"EBCDIC\""},
      {"a UTF-8 document that is not", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r v=\"caf\xE9\"/>", "",
       "line 2, column 10: the document is not valid UTF-8"},
      {"a mark of UTF-8 on other bytes, declared", "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n\xE9",
       "", "line 3, column 1: the document is not valid UTF-8"},
      {"a US-ASCII document that is not", "<?xml version=\"1.0\" encoding=\"US-ASCII\"?><r v=\"\xE9\"/>", "",
       "the byte 0xE9 is not US-ASCII"},
      {"a mark of UTF-8 and another encoding", "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + root,
       "", "declares the encoding \"ISO-8859-1\""},
      {"a mark of UTF-16 and another encoding",
       "\xFF\xFE" + Utf16("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + root, false), "",
       "declares the encoding \"ISO-8859-1\""},
      {"UTF-16LE declared in big-endian", "\xFE\xFF" + Utf16("<?xml version=\"1.0\" encoding=\"UTF-16LE\"?>" + root, true),
       "", "UTF-16LE"},
      {"UTF-16 declared in single bytes", "<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + root, "",
       "is not written in it"},
      {"UTF-16 cut in a character", "\xFF\xFE" + Utf16(root, false) + "x", "", "UTF-16"},
      {"half a surrogate pair", std::string("\xFF\xFE<\0r\0>\0\x3D\xD8<\0/\0r\0>\0", 18), "", "not valid UTF-16"},
      {"an encoding that is no name", "<?xml version=\"1.0\" encoding=\"caf\xC3\xA9\"?>" + root, "",
       "names no encoding"},
      {"an encoding not quoted", "<?xml version=\"1.0\" encoding=latin1?>" + root, "", "not quoted"},
      {"a declaration with an encoding after the start", "<r/><?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", "",
       "line 1, column 5"},
      {"a declaration after white space", "\n <?xml version='1.0' encoding='latin1'?>" + root, "",
       "line 2, column 2: XML or text declaration not at start of entity"},
  };
  for (const auto& c : cases) {
    XmlParseError error;
    EXPECT_FALSE(ParseXmlTree(c.bytes, &error)) << c.what;
    EXPECT_EQ(error.encoding, c.encoding) << c.what;
    EXPECT_NE(error.message.find(c.message), std::string::npos) << c.what << ": " << error.message;
  }
  // A later declaration is refused too, also one that names no encoding.
  XmlParseError error;
  EXPECT_FALSE(ParseXmlTree("<r><?xml version=\"1.0\"?></r>", &error));
  EXPECT_EQ(error.message.rfind("line 1, column 4: ", 0), 0u) << error.message;
}

// Every "&#" of a text or attribute value begins a character reference to a
// character XML allows: nothing else can end or garble a text further up.
TEST(XmlTree, RefusesCharacterReferencesXmlDoesNotAllow) {
  const char* refused[] = {
      "&#x0;", "&#0;", "&#x00000;", "&#x1;", "&#8;", "&#xB;", "&#x0c;", "&#x1F;", "&#xD800;", "&#xDFFF;",
      "&#xFFFE;", "&#xFFFF;", "&#x110000;", "&#1114112;", "&#xFFFFFFFFFFFFFFFF;", "&#99999999999999999999;",
      "&#x;", "&#;", "&#x41zz;", "&#12a;", "&#x41", "&#65", "&#xzz and then;", "&#-1;", "&# 65;", "&#X41;",
  };
  for (const char* reference : refused) {
    for (const std::string& text :
         {"<r>\n<e v=\"a" + std::string(reference) + "b\"/></r>", "<r>\n<e>a" + std::string(reference) + "b</e></r>",
          "<r>\n<e>a<!-- --> " + std::string(reference) + "</e></r>"}) {
      XmlParseError error;
      EXPECT_FALSE(ParseXmlTree(text, &error)) << text;
      EXPECT_EQ(error.message.rfind("line 2, column ", 0), 0u) << error.message;
    }
  }
  const struct {
    const char* reference;
    const char* character;  // UTF-8
  } allowed[] = {
      {"&#x9;", "\t"},
      {"&#xA;", "\n"},
      {"&#x0d;", "\r"},
      {"&#32;", " "},
      {"&#x7F;", "\x7F"},
      {"&#xe9;", "\xC3\x88"},  // Mac Roman's 0xE9
      {"&#233;", "\xC3\xA9"},  // Unicode's
      {"&#xFF;", "\xCB\x87"},  // Mac Roman's 0xFF
      {"&#x100;", "\xC4\x80"},
      {"&#xD7FF;", "\xED\x9F\xBF"},
      {"&#xE000;", "\xEE\x80\x80"},
      {"&#xFFFD;", "\xEF\xBF\xBD"},
      {"&#x10000;", "\xF0\x90\x80\x80"},
      {"&#x10FFFF;", "\xF4\x8F\xBF\xBF"},
      {"&#1114111;", "\xF4\x8F\xBF\xBF"},
      {"&#65;", "A"},
      {"&#x000000000000000000000000000041;", "A"},
  };
  for (const auto& c : allowed) {
    const std::string text = "<r v=\"" + std::string(c.reference) + "\">" + c.reference + "</r>";
    XmlParseError error;
    auto document = ParseXmlTree(text, &error);
    ASSERT_TRUE(document) << text << ": " << error.message;
    EXPECT_EQ(Root(document).FindAttribute("v")->value, c.character) << c.reference;
    // Text that a reference wrote is kept, white space or not.
    ASSERT_EQ(Root(document).children.size(), 1u) << c.reference;
    EXPECT_EQ(Root(document).children[0]->text, c.character) << c.reference;
  }
  // Read as XML alone, every reference is the Unicode character.
  XmlParseLimits xmlAlone;
  xmlAlone.systemRules = false;
  auto unicode = ParseXmlTree("<r v=\"&#xe9;\">&#xe9;</r>", nullptr, xmlAlone);
  ASSERT_TRUE(unicode);
  EXPECT_EQ(Root(unicode).FindAttribute("v")->value, "\xC3\xA9");
  EXPECT_EQ(Root(unicode).children[0]->text, "\xC3\xA9");
  // CDATA holds no references.
  auto cdata = ParseXmlTree("<r><![CDATA[&#x0;&#]]>&#x26;#x0;</r>");
  ASSERT_TRUE(cdata);
  EXPECT_EQ(Root(cdata).children[0]->text, "&#x0;&#");
  EXPECT_EQ(Root(cdata).children[1]->text, "&#x0;");
  // The property-list store writes control characters as references: they
  // pass when asked, references to 0 and to no character never do.
  XmlParseLimits controls;
  controls.controlReferences = true;
  auto referred = ParseXmlTree("<r v=\"&#1;&#x1f;\">&#1;&#x1F;&#9;<![CDATA[&#1;]]></r>", nullptr, controls);
  ASSERT_TRUE(referred);
  EXPECT_EQ(Root(referred).FindAttribute("v")->value, "\x01\x1F");
  EXPECT_EQ(Root(referred).children[0]->text, "\x01\x1F\t");
  EXPECT_EQ(Root(referred).children[1]->text, "&#1;");
  for (const char* text : {"<r>&#0;</r>", "<r>&#xD800;</r>", "<r>&#xFFFF;</r>", "<r>&#x;</r>"})
    EXPECT_FALSE(ParseXmlTree(text, nullptr, controls)) << text;
}

// Markup XML forbids is refused, with where it is.
TEST(XmlTree, RefusesMarkupXmlForbids) {
  const struct {
    const char* what;
    std::string text;
    const char* where;  // the message's beginning
  } cases[] = {
      {"a '&' that begins no reference", "<r>\na & b</r>", "line 2, column 4: "},
      {"a '&' in a value", "<r a=\"x&y\"/>", "line 1, column 10: "},
      {"an entity declared nowhere", "<r>\n&f;</r>", "line 2, column 1: undefined entity"},
      {"an entity declared nowhere, in a value", "<r src=\"&f;\"/>", "line 1, column 1: undefined entity"},
      {"\"]]>\" in text", "<r>a]]>b</r>", "line 1, column 7: "},
      {"\"--\" inside a comment", "<r><!-- a -- b --></r>", "line 1, column 13: "},
      {"a comment that ends in \"--->\"", "<r><!-- a ---></r>", "line 1, column 13: "},
      {"two DOCTYPEs", "<!DOCTYPE r>\n<!DOCTYPE r>\n<r/>", "line 2, column 1: "},
      {"a DOCTYPE inside the root", "<r><!DOCTYPE r></r>", "line 1, column 6: "},
      {"a name that starts with a combining mark", "<\xCC\x81r/>", "line 1, column 2: "},
      {"an attribute name that starts with a combining mark", "<r \xCC\x81" "a=\"1\"/>", "line 1, column 4: "},
      {"a declaration after the root", "<r/>\n<?xml version=\"1.0\"?>", "line 2, column 1: "},
      {"a declaration inside the root", "<r><?xml version=\"1.0\"?></r>", "line 1, column 4: "},
      {"a declaration after a blank", " <?xml version=\"1.0\"?><r/>", "line 1, column 2: "},
      {"a declaration after two byte-order marks", "\xEF\xBB\xBF\xEF\xBB\xBF<?xml version=\"1.0\"?><r/>",
       "line 1, column 1: "},
      {"a declaration after two byte-order marks, in UTF-16",
       std::string("\xFF\xFE\xFF\xFE<\0?\0x\0m\0l\0 \0v\0=\0'\0" "1\0'\0?\0>\0<\0r\0/\0>\0", 38), "line 1, column 1: "},
      {"a control character in the declaration", "<?xml\x01version=\"1.0\" encoding=\"ISO-8859-1\"?><r/>",
       "line 1, column 6: "},
      {"a control character later in the declaration", "<?xml version=\"1.0\"\x01encoding=\"ISO-8859-1\"?><r/>",
       "line 1, column 20: "},
      {"a declaration with no blank before the encoding", "<?xml version=\"1.0\"encoding=\"UTF-8\"?><r/>",
       "line 1, column 20: XML declaration not well-formed"},
      {"a declaration without a version", "<?xml encoding=\"UTF-8\"?><r/>", "line 1, column 7: "},
      {"a declaration out of order", "<?xml encoding=\"UTF-8\" version=\"1.0\"?><r/>", "line 1, column 7: "},
      {"a declaration that is neither standalone nor not", "<?xml version=\"1.0\" standalone=\"maybe\"?><r/>",
       "line 1, column "},
      {"an element declaration without content", "<!DOCTYPE r [\n<!ELEMENT r>\n]><r/>", "line 2, column 12: syntax error"},
      {"an entity declaration without a value", "<!DOCTYPE r [<!ENTITY e>]><r/>", "line 1, column 24: syntax error"},
      {"an entity declaration with more after its value", "<!DOCTYPE r [<!ENTITY e \"a\" more>]><r/>",
       "line 1, column 29: "},
      {"an attribute list declaration without a default", "<!DOCTYPE r [<!ATTLIST r a CDATA>]><r/>",
       "line 1, column 33: "},
      {"text inside the DOCTYPE", "<!DOCTYPE r [ some words ]><r/>", "line 1, column 15: "},
      {"a DOCTYPE never closed", "<!DOCTYPE r [<!-- it's a note --><r/>", "line 1, column 34: "},
      {"an entity whose text is not well-formed", "<!DOCTYPE r [<!ENTITY e \"<b>\">]><r>&e;</r>", "line 1, column 36: "},
      {"an entity that refers to itself", "<!DOCTYPE r [<!ENTITY e \"&e;\">]><r>&e;</r>",
       "line 1, column 36: recursive entity reference"},
      {"a '<' that an entity puts in a value", "<!DOCTYPE r [<!ENTITY e \"&#60;\">]><r a=\"&e;\"/>", "line 1, column "},
  };
  for (const auto& c : cases) {
    XmlParseError error;
    EXPECT_FALSE(ParseXmlTree(c.text, &error)) << c.what;
    EXPECT_EQ(error.message.rfind(c.where, 0), 0u) << c.what << ": " << error.message;
  }
}

// The DOCTYPE's internal subset is read by its grammar: comments, processing
// instructions and quoted literals hold what they like; its general
// entities are expanded where they are used, its attribute defaults added.
TEST(XmlTree, ReadsTheInternalSubsetByItsGrammar) {
  struct Expected {
    const char* what;
    std::string text;
    std::string value;  // of the attribute "a" of the root
    std::string content;  // the root's first text
  };
  const std::string doctype = "<!DOCTYPE r [<!ENTITY f \"caf&#233;.txt\"> <!ENTITY d \"&f;/&f;\">\n";
  const Expected cases[] = {
      {"an apostrophe in a comment", "<!DOCTYPE r [<!-- the user's note -->]>\n<r a=\"1\">x</r>", "1", "x"},
      {"an apostrophe in a processing instruction", "<!DOCTYPE r [<?note it's?>]><r a=\"1\">x</r>", "1", "x"},
      {"markup characters in literals", "<!DOCTYPE r [<!ENTITY e \"]>'\"> <!ENTITY g '\"&lt;'>]><r a=\"&e;\">&g;</r>",
       "]>'", "\"<"},
      {"an entity", doctype + "]><r a=\"&f;\">&f;</r>", "caf\xC3\xA9.txt", "caf\xC3\xA9.txt"},
      {"an entity of entities", doctype + "]><r a=\"&d;\">&d;</r>", "caf\xC3\xA9.txt/caf\xC3\xA9.txt",
       "caf\xC3\xA9.txt/caf\xC3\xA9.txt"},
      {"an entity beside references", doctype + "]><r a=\"&amp;f;=&f;&#xe9;\">&amp;f;=&f;&#xe9;</r>",
       "&f;=caf\xC3\xA9.txt\xC3\x88", "&f;=caf\xC3\xA9.txt\xC3\x88"},
      {"white space in an entity of a value", "<!DOCTYPE r [<!ENTITY w \"a&#9;b&#10;c\">]><r a=\"&w;\">&w;</r>",
       "a b c", "a\tb\nc"},
      {"an entity a parameter entity declares", "<!DOCTYPE r [<!ENTITY % p \"<!ENTITY e 'x'>\"> %p;]><r a=\"&e;\">&e;</r>",
       "x", "x"},
      {"an attribute's default", "<!DOCTYPE r [<!ATTLIST r a CDATA \"given\">]><r>x</r>", "given", "x"},
      {"an attribute declared of another type than CDATA, as XML normalises it",
       "<!DOCTYPE r [<!ATTLIST r a NMTOKENS #IMPLIED>]><r a=\" x\n\t y&#32;\">x</r>", "x y", "x"},
      {"the first of two declarations", "<!DOCTYPE r [<!ENTITY e \"1\"><!ENTITY e \"2\">]><r a=\"&e;\">&e;</r>", "1",
       "1"},
      {"an entity declared nowhere, where XML lets it pass",
       "<!DOCTYPE r [<!ENTITY % p \"<!ENTITY e 'x'>\"> %p;]><r a=\"1&g;\">1&g;</r>", "1", "1"},
      {"an external DTD, not needed", "<!DOCTYPE r SYSTEM \"/nowhere/r.dtd\"><r a=\"1\">x</r>", "1", "x"},
  };
  for (const auto& c : cases) {
    XmlParseError error;
    auto document = ParseXmlTree(c.text, &error);
    ASSERT_TRUE(document) << c.what << ": " << error.message;
    const XmlTreeNode& root = Root(document);
    ASSERT_NE(root.FindAttribute("a"), nullptr) << c.what;
    EXPECT_EQ(root.FindAttribute("a")->value, c.value) << c.what;
    ASSERT_FALSE(root.children.empty()) << c.what;
    EXPECT_EQ(root.children[0]->text, c.content) << c.what;
  }
  // An entity's elements are the document's.
  auto elements = ParseXmlTree("<!DOCTYPE r [<!ENTITY e \"<b c='&#233;'>&#xe9;</b>\">]><r>&e;&e;</r>");
  ASSERT_TRUE(elements);
  ASSERT_EQ(Root(elements).children.size(), 2u);
  EXPECT_EQ(Root(elements).children[1]->name, "b");
  // The entity's own references are XML's: Unicode.
  EXPECT_EQ(Root(elements).children[1]->FindAttribute("c")->value, "\xC3\xA9");
  EXPECT_EQ(Root(elements).children[1]->children[0]->text, "\xC3\xA9");
}

// Entities nested within entities are bounded before expat expands any: a
// declaration that would let a reference go deeper than 64 levels stops
// the parse, in text, in attribute values and among parameter entities
// alike, whichever order the entities are declared in. Expat expands a
// level by calling itself: the deep chains would exhaust the stack.
TEST(XmlTree, EntitiesNestedBeyondTheBoundAreRefusedBeforeTheyAreExpanded) {
  // A chain of `levels` entities, each the one before: the last one's
  // references reach `levels` deep. Parameter entities name the one before
  // through a character reference ("&#37;p1;" is "%p1;" once declared).
  auto chain = [](int levels, bool parameter, bool backwards) {
    std::vector<std::string> declarations;
    declarations.push_back(parameter ? "<!ENTITY % p0 \"<!ENTITY g 'x'>\">" : "<!ENTITY e0 \"x\">");
    for (int i = 1; i < levels; ++i)
      declarations.push_back(parameter ? "<!ENTITY % p" + std::to_string(i) + " \"&#37;p" + std::to_string(i - 1) + ";\">"
                                       : "<!ENTITY e" + std::to_string(i) + " \"&e" + std::to_string(i - 1) + ";\">");
    if (backwards) std::reverse(declarations.begin(), declarations.end());
    std::string text = "<!DOCTYPE r [";
    for (const std::string& declaration : declarations) text += declaration + "\n";
    return text;
  };
  const struct {
    const char* what;
    bool parameter;
    bool backwards;  // each entity declared before the one it refers to
    std::string use;  // after the chain; "@" stands for the last entity's number
  } cases[] = {
      {"in text", false, false, "]><r>&e@;</r>"},
      {"in text, declared backwards", false, true, "]><r>&e@;</r>"},
      {"in an attribute value", false, false, "]><r a=\"&e@;\"/>"},
      {"in an attribute's default", false, false, "<!ATTLIST r a CDATA \"&e@;\">]><r/>"},
      {"as parameter entities", true, false, "%p@;]><r>&g;</r>"},
      {"as parameter entities in an entity's value", true, false,
       "<!ENTITY % w \"<!ENTITY h '&#37;p@;'>\">%w;]><r/>"},
  };
  for (const auto& c : cases) {
    auto document = [&](int levels) {
      std::string use = c.use;
      use.replace(use.find('@'), 1, std::to_string(levels - 1));
      return chain(levels, c.parameter, c.backwards) + use;
    };
    XmlParseError error;
    EXPECT_TRUE(ParseXmlTree(document(c.parameter ? 63 : 64), &error)) << c.what << ": " << error.message;
    for (const int levels : {65, 100000}) {
      EXPECT_FALSE(ParseXmlTree(document(levels), &error)) << c.what << ", " << levels;
      EXPECT_EQ(error.message.rfind("line ", 0), 0u) << c.what << ": " << error.message;
      EXPECT_NE(error.message.find(": entities nested too deeply"), std::string::npos) << c.what << ": " << error.message;
    }
  }
  // Entities that refer to each other grow deeper without end: refused,
  // used or not. One that refers to itself is left to expat, which refuses
  // the reference.
  XmlParseError error;
  EXPECT_FALSE(ParseXmlTree("<!DOCTYPE r [<!ENTITY a \"&b;\">\n<!ENTITY b \"x&a;\">]><r/>", &error));
  EXPECT_EQ(error.message.rfind("line 2, column 12: entities nested too deeply", 0), 0u) << error.message;
  EXPECT_FALSE(ParseXmlTree("<!DOCTYPE r [<!ENTITY e \"&e;\">]><r>&e;</r>", &error));
  EXPECT_NE(error.message.find("recursive entity reference"), std::string::npos) << error.message;
  // Many entities that refer to the same ones are no deeper for it.
  std::string wide = "<!DOCTYPE r [<!ENTITY e0 \"x\"><!ENTITY e1 \"&e0;&e0;\">";
  for (int i = 0; i < 5000; ++i) wide += "<!ENTITY w" + std::to_string(i) + " \"&e1;&e0;\">";
  EXPECT_TRUE(ParseXmlTree(wide + "]><r>&w4999;</r>", &error)) << error.message;
}

// What the DOCTYPE's attribute defaults add to every element is charged to
// the budget entities expand into: a large default on many elements is
// refused; defaults within the budget are read.
TEST(XmlTree, AttributeDefaultsAreChargedAsEntitiesAre) {
  auto document = [](size_t defaultSize, int elements) {
    std::string text = "<!DOCTYPE r [<!ATTLIST e a CDATA \"" + std::string(defaultSize, 'v') + "\">]><r>";
    for (int i = 0; i < elements; ++i) text += "<e/>";
    return text + "</r>";
  };
  XmlParseError error;
  auto read = ParseXmlTree(document(4096, 200), &error);
  ASSERT_TRUE(read) << error.message;
  EXPECT_EQ(Root(read).children.size(), 200u);
  EXPECT_EQ(Root(read).children[199]->FindAttribute("a")->value.size(), 4096u);
  // One copy of a large default is well within the budget.
  EXPECT_TRUE(ParseXmlTree(document(1 << 20, 1), &error)) << error.message;
  for (const int elements : {10, 2000}) {
    EXPECT_FALSE(ParseXmlTree(document(1 << 20, elements), &error)) << elements;
    EXPECT_EQ(error.message.rfind("line 1, column ", 0), 0u) << error.message;
    EXPECT_NE(error.message.find("defaults its DOCTYPE declares"), std::string::npos) << error.message;
  }
  // Empty defaults cost their attributes all the same.
  std::string many = "<!DOCTYPE r [<!ATTLIST e";
  for (int i = 0; i < 200; ++i) many += " a" + std::to_string(i) + " CDATA \"\"";
  many += ">]><r>";
  for (int i = 0; i < 5000; ++i) many += "<e/>";
  EXPECT_FALSE(ParseXmlTree(many + "</r>", &error));
  EXPECT_NE(error.message.find("defaults its DOCTYPE declares"), std::string::npos) << error.message;
}

// Expat checks each attribute declared for an element against those
// declared before and adds the defaults to each of its tags: the
// attributes one element may have declared are bounded, and a DOCTYPE
// that declares more is refused at once, saying so.
TEST(XmlTree, AttributesDeclaredForOneElementAreBounded) {
  auto declared = [](int count, int elements) {
    std::string text = "<!DOCTYPE r [";
    for (int e = 0; e < elements; ++e)
      for (int i = 0; i < count; ++i)
        text += "<!ATTLIST e" + std::to_string(e) + " a" + std::to_string(i) + " CDATA \"" + std::to_string(i) + "\">\n";
    return text + "]><r><e0/></r>";
  };
  XmlParseError error;
  auto read = ParseXmlTree(declared(256, 4), &error);
  ASSERT_TRUE(read) << error.message;
  EXPECT_EQ(Root(read).children[0]->attributes.size(), 256u);
  for (const int count : {257, 100000}) {
    EXPECT_FALSE(ParseXmlTree(declared(count, 1), &error)) << count;
    EXPECT_EQ(error.message.rfind("line 257, column ", 0), 0u) << error.message;
    EXPECT_NE(error.message.find(": the DOCTYPE declares more than 256 attributes for the element \"e0\""),
              std::string::npos) << error.message;
  }
}

// An external entity is never read: a document that needs one is refused,
// and says so.
TEST(XmlTree, NeverReadsAnExternalEntity) {
  const std::string folder = gbtest::MakeTempFolder("xml_external");
  ASSERT_TRUE(gbtest::WriteFile(folder + "secret.txt", "secret"));
  ASSERT_TRUE(gbtest::WriteFile(folder + "r.dtd", "<!ENTITY e \"declared\">"));
  const std::string cases[] = {
      "<!DOCTYPE r [<!ENTITY e SYSTEM \"" + folder + "secret.txt\">]><r>&e;</r>",
      "<!DOCTYPE r [<!ENTITY e SYSTEM \"file://" + folder + "secret.txt\">]><r>&e;</r>",
      "<!DOCTYPE r SYSTEM \"" + folder + "r.dtd\"><r>&e;</r>",
      "<!DOCTYPE r SYSTEM \"" + folder + "r.dtd\"><r a=\"&e;\"/>",
      "<!DOCTYPE r SYSTEM \"" + folder + "r.dtd\" [<!ATTLIST r a NMTOKEN #IMPLIED>]><r a=\"&e;\"/>",
      "<!DOCTYPE r [<!ENTITY % p SYSTEM \"" + folder + "r.dtd\"> %p;]><r>&e;</r>",
      // Declared after a parameter entity that is not read: not read either.
      "<!DOCTYPE r [<!ENTITY % p SYSTEM \"" + folder + "r.dtd\"> %p; <!ENTITY e \"x\">]><r>&e;</r>",
  };
  for (const std::string& text : cases) {
    XmlParseError error;
    EXPECT_FALSE(ParseXmlTree(text, &error)) << text;
    EXPECT_NE(error.message.find("never read"), std::string::npos) << text << ": " << error.message;
    EXPECT_EQ(error.message.find("secret\""), std::string::npos) << error.message;
  }
}

// An element of many attributes is checked for a name given twice, the
// last or the first (how its time grows is xml_benchmark's ManyAttributes,
// scripts/bench).
TEST(XmlTree, ManyAttributesAreCheckedForANameGivenTwice) {
  auto element = [](size_t count, const char* last) {
    std::string text = "<r";
    for (size_t i = 0; i < count; ++i) text += " attribute" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
    return text + last + "/>";
  };
  const size_t count = 32000;
  EXPECT_TRUE(ParseXmlTree(element(4 * count, "")));
  // The name given twice is still found, last or first.
  XmlParseError error;
  EXPECT_FALSE(ParseXmlTree(element(4 * count, "\n attribute7=\"again\""), &error));
  EXPECT_EQ(error.message, "line 2, column 2: duplicate attribute, at \"attribute7=\"agai\"");
  EXPECT_FALSE(ParseXmlTree("<r a=\"1\" b=\"2\" a=\"3\" b=\"4\"/>", &error));
  EXPECT_EQ(error.message, "line 1, column 16: duplicate attribute, at \"a=\"3\" b=\"4\"/>\"");
}

TEST(XmlTree, RefusesDocumentsOverTheLimits) {
  XmlParseLimits limits;
  limits.maxDepth = 8;
  auto nested = [](int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += "<e>";
    text += "<leaf/>";
    for (int i = 0; i < depth; ++i) text += "</e>";
    return text;
  };
  EXPECT_TRUE(ParseXmlTree(nested(7), nullptr, limits));   // leaf at depth 8
  EXPECT_FALSE(ParseXmlTree(nested(8), nullptr, limits));  // leaf at depth 9
  // The default depth limit holds against a very deep document without
  // exhausting the stack.
  XmlParseError error;
  EXPECT_FALSE(ParseXmlTree(nested(100000), &error));
  EXPECT_NE(error.message.find("deep"), std::string::npos);

  limits = XmlParseLimits();
  limits.maxNodes = 10;
  std::string many = "<r>";
  for (int i = 0; i < 9; ++i) many += "<i/>";
  EXPECT_TRUE(ParseXmlTree(many + "</r>", nullptr, limits));  // ten nodes
  EXPECT_FALSE(ParseXmlTree(many + "<i/></r>", nullptr, limits));

  limits = XmlParseLimits();
  limits.maxBytes = 16;
  EXPECT_FALSE(ParseXmlTree("<r>0123456789abcdef</r>", nullptr, limits));

  // Past the count, a document may hold a node for every 16 of its bytes:
  // a larger document may hold more, a dense one no more than its size
  // allows.
  limits = XmlParseLimits();
  limits.maxNodes = 10;
  std::string spacious = "<r>", dense = "<r>";
  for (int i = 0; i < 99; ++i) {
    spacious += "<item name=\"n\" />\n";  // 18 bytes a node
    dense += "<i/>";
  }
  EXPECT_TRUE(ParseXmlTree(spacious + "</r>", nullptr, limits));
  XmlParseError denseError;
  EXPECT_FALSE(ParseXmlTree(dense + "</r>", &denseError, limits));
  EXPECT_NE(denseError.message.find("too many nodes"), std::string::npos) << denseError.message;
}

TEST(XmlTree, ReadsFilesAndRefusesWhatIsNoRegularFile) {
  std::string folder = gbtest::MakeTempFolder("xml_tree");
  ASSERT_TRUE(gbtest::WriteFile(folder + "doc.xml", "<a><b/></a>"));
  auto document = plat::ParseXmlFile(folder + "doc.xml");
  ASSERT_TRUE(document);
  EXPECT_EQ(Root(document).children.front()->name, "b");

  XmlParseError error;
  EXPECT_FALSE(plat::ParseXmlFile(folder + "missing.xml", &error));
  EXPECT_EQ(error.fileError, ENOENT);
  EXPECT_FALSE(plat::ParseXmlFile(folder, &error));
  EXPECT_EQ(error.fileError, EISDIR);
  XmlParseLimits small;
  small.maxBytes = 4;
  EXPECT_FALSE(plat::ParseXmlFile(folder + "doc.xml", &error, small));
  EXPECT_EQ(error.fileError, EFBIG);
  EXPECT_FALSE(plat::ParseXmlFile("/dev/null", &error));
  EXPECT_EQ(error.fileError, EINVAL);
}

}  // namespace
