// A small XML tree parser of the host layer, over expat.
//
// It reads a whole document into a tree of elements, attributes, text and
// CDATA sections, as XML 1.0 defines it (names as in its fourth edition),
// or refuses it: every document that is not well-formed is refused with a
// message that says where ("line 3, column 7: mismatched tag"). Comments,
// processing instructions, the declaration and the DOCTYPE are not kept;
// text that is only white space as written is dropped. Entity and character
// references are resolved: texts and attribute values are handed on as the
// characters they stand for, in UTF-8. The internal subset is read by its
// grammar; its general entities are expanded where they are used. An
// external entity is never read: a document that needs one (a reference to
// an external entity, or to one that an unread external part of its DOCTYPE
// may declare) is refused. A reference that XML lets pass to an entity
// declared nowhere (in a DOCTYPE that refers to parameter entities, all of
// them read) stands for no text.
// Line ends are normalised (CR LF and a lone CR become LF).
//
// Besides XML, the rules of the system's own documents, as the XML writer
// writes them (XmlParseLimits::systemRules, on unless asked otherwise):
// - a hexadecimal character reference up to 0xFF ("&#xe9;") names that
//   byte of Mac Roman, the application's encoding ("&#xe9;" is "È"); a
//   decimal reference, and a hexadecimal one above 0xFF, is the Unicode
//   character XML says;
// - in an attribute value a tab written as it stands is kept and line ends
//   written as they stand are dropped (a line feed written as a reference
//   is kept), where XML would make each a blank;
// - a document that names no encoding and is no UTF-8 is Mac Roman.
// And always: control characters written as they stand (which XML allows
// nowhere) are read as they stand, in texts and attribute values.
//
// Encodings: a document that names none and has no byte-order mark is
// UTF-8 when its bytes are UTF-8, and (a rule of the system's documents)
// Mac Roman when they are not. A
// document that names one, in its declaration or by a byte-order mark, is
// read in it: UTF-8, US-ASCII, ISO-8859-1, Mac Roman ("macintosh") and
// UTF-16 (little- or big-endian, with its mark or as declared).
// Bytes that are not what the document declares, a declaration that its
// byte-order mark contradicts, and any other encoding are refused; the error
// names an encoding the parser does not read (a document whose first bytes
// show UTF-32 is "UTF-32"; one whose first bytes show EBCDIC is in the
// encoding its declaration names, or "EBCDIC").
//
// The short root `<xml version="1.0">` that the system's own documents begin
// with is an ordinary element here. Documents over a size, nesting depth or
// node count limit (one that grows with the document's size) are refused,
// and so are documents whose entities and attribute defaults add more than
// a few times the document's own size to the tree, whose entities nest more
// than 64 deep (known from the declarations, before any is expanded), or
// whose DOCTYPE declares more than 256 attributes for one element, so a
// hostile file cannot exhaust memory, stack or time. The XML declaration comes first, after one
// byte-order mark at most, and is read by its grammar alone (a control
// character in it is refused).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

enum class XmlNodeKind { kDocument, kElement, kText, kCData };

struct XmlAttribute {
  std::string name;
  std::string value;  // its characters, references resolved (UTF-8)
};

struct XmlTreeNode {
  XmlNodeKind kind = XmlNodeKind::kDocument;
  std::string name;                     // element name ("" for other kinds)
  std::string text;                     // content of a text or CDATA node (UTF-8)
  std::vector<XmlAttribute> attributes;  // in document order
  std::vector<std::unique_ptr<XmlTreeNode>> children;

  [[nodiscard]] bool IsElement() const { return kind == XmlNodeKind::kElement; }
  // The attribute of that name, or null.
  [[nodiscard]] const XmlAttribute* FindAttribute(std::string_view attributeName) const;
};

struct XmlParseLimits {
  size_t maxBytes = size_t(64) << 20;
  size_t maxDepth = 256;
  // Nodes: this many, or one for every `bytesPerNode` bytes of the document
  // when that is more, so that a larger document may hold more while what
  // a document costs stays in proportion to its size. The system's writers
  // spend more than 16 bytes on every node they write.
  size_t maxNodes = 250000;
  size_t bytesPerNode = 16;
  // References to the control characters XML 1.0 does not allow (&#1; to
  // &#x1F;, all but tab, line feed and carriage return) are read as those
  // characters: the property-list store writes them. References to 0, to
  // surrogates, to U+FFFE, U+FFFF and beyond U+10FFFF are refused all the
  // same.
  bool controlReferences = false;
  // The rules of the system's own documents (above); off, a document is
  // read as XML alone (property lists).
  bool systemRules = true;
};

struct XmlParseError {
  int fileError = 0;     // errno of a file that could not be read, 0 otherwise
  std::string message;   // what went wrong, with the line and column for bad content
  std::string encoding;  // the encoding the document is in when the parser does not read it, "" otherwise
};

// Parses a document held in memory. The result is the document node: its one
// element child is the root element. Null on failure, with `error` filled
// when given.
[[nodiscard]] std::unique_ptr<XmlTreeNode> ParseXmlTree(std::string_view data, XmlParseError* error = nullptr,
                                          const XmlParseLimits& limits = XmlParseLimits());

// Reads a regular file (host path) and parses it. A missing file, a folder, a
// device or a file over the size limit is refused without reading it.
[[nodiscard]] std::unique_ptr<XmlTreeNode> ParseXmlFile(const std::string& hostPath,
                                          XmlParseError* error = nullptr,
                                          const XmlParseLimits& limits = XmlParseLimits());

}  // namespace plat
