#include "platform/xml_tree.h"

// Debian's expat is built with DTD support (parameter entities and the
// bound on entity expansion); its header declares that part only when the
// program asks for it.
#define XML_DTD
#include <expat.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <unordered_map>

#include "platform/file_ops.h"
#include "platform/text_encoding.h"

namespace plat {

const XmlAttribute* XmlTreeNode::FindAttribute(std::string_view attributeName) const {
  for (const XmlAttribute& attribute : attributes)
    if (attribute.name == attributeName) return &attribute;
  return nullptr;
}

namespace {

[[nodiscard]] bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

[[nodiscard]] bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

[[nodiscard]] bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A control character that XML allows nowhere (all below 0x20 but tab, line
// feed and carriage return; 0 is refused on its own).
[[nodiscard]] bool IsForbiddenControl(u32 c) { return c >= 1 && c < 0x20 && c != '\t' && c != '\n' && c != '\r'; }

// A character as UTF-8; nothing for a number that names none.
void AppendUtf8(u32 c, std::string& out) {
  u8 bytes[4];
  const size_t length = EncodeCodePoint(c, kCFStringEncodingUTF8, bytes);
  out.append(reinterpret_cast<const char*>(bytes), length);
}

// Where `offset` is in a text: "line L, column C", lines ended by LF, CR LF
// or a lone CR, columns counted in characters from 1.
std::string Where(std::string_view text, size_t offset) {
  size_t line = 1, column = 1;
  for (size_t i = 0; i < offset && i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n' || (c == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) {
      ++line, column = 1;
    } else if (c != '\r' && (u8(c) & 0xC0) != 0x80) {
      ++column;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

enum class Encoding { kUnnamed, kUtf8, kAscii, kLatin1, kMacRoman, kUtf16, kUtf16Le, kUtf16Be };

// The names a declaration may give the encodings the parser reads (compared
// without regard to case).
constexpr struct {
  const char* name;
  Encoding encoding;
} kEncodingNames[] = {
    {"UTF-8", Encoding::kUtf8},          {"UTF8", Encoding::kUtf8},
    {"US-ASCII", Encoding::kAscii},      {"ASCII", Encoding::kAscii},
    {"ANSI_X3.4-1968", Encoding::kAscii}, {"ANSI_X3.4-1986", Encoding::kAscii},
    {"ISO646-US", Encoding::kAscii},     {"us", Encoding::kAscii},
    {"IBM367", Encoding::kAscii},        {"cp367", Encoding::kAscii},
    {"csASCII", Encoding::kAscii},       {"iso-ir-6", Encoding::kAscii},
    {"ISO-8859-1", Encoding::kLatin1},   {"ISO_8859-1", Encoding::kLatin1},
    {"ISO8859-1", Encoding::kLatin1},    {"ISO8859_1", Encoding::kLatin1},
    {"latin1", Encoding::kLatin1},       {"latin-1", Encoding::kLatin1},
    {"l1", Encoding::kLatin1},           {"iso-ir-100", Encoding::kLatin1},
    {"IBM819", Encoding::kLatin1},       {"CP819", Encoding::kLatin1},
    {"csISOLatin1", Encoding::kLatin1},  {"macintosh", Encoding::kMacRoman},
    {"mac", Encoding::kMacRoman},        {"csMacintosh", Encoding::kMacRoman},
    {"x-mac-roman", Encoding::kMacRoman}, {"MacRoman", Encoding::kMacRoman},
    {"UTF-16", Encoding::kUtf16},        {"UTF-16LE", Encoding::kUtf16Le},
    {"UTF-16BE", Encoding::kUtf16Be},
};

[[nodiscard]] bool EncodingOfName(std::string_view name, Encoding* encoding) {
  for (const auto& known : kEncodingNames) {
    if (name.size() == std::strlen(known.name) &&
        std::equal(name.begin(), name.end(), known.name, [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        })) {
      *encoding = known.encoding;
      return true;
    }
  }
  return false;
}

// The longest encoding name that is shown as it stands.
constexpr size_t kMaxEncodingName = 64;

// What the XML declaration at the start of `text` says of the encoding:
// false when there is a declaration whose encoding cannot be made out;
// `name` is left empty when there is no declaration or it names no
// encoding. Only the encoding is looked at, to know how to read the bytes:
// the parser reads the declaration by its grammar afterwards.
[[nodiscard]] bool ReadDeclaredEncoding(std::string_view text, std::string* name, std::string* message) {
  name->clear();
  size_t start = 0;
  if (text.compare(start, 5, "<?xml") != 0) return true;
  start += 5;
  if (start < text.size() && !IsSpace(text[start]) && text[start] != '?') return true;  // "<?xml-stylesheet"
  const size_t end = text.find("?>", start);
  if (end == std::string_view::npos) return true;  // the parser refuses it
  const std::string_view declaration = text.substr(start, end - start);
  for (size_t at = declaration.find("encoding"); at != std::string_view::npos;
       at = declaration.find("encoding", at + 1)) {
    if (at == 0 || !IsSpace(declaration[at - 1])) continue;
    size_t i = at + 8;
    while (i < declaration.size() && IsSpace(declaration[i])) ++i;
    if (i >= declaration.size() || declaration[i] != '=') continue;
    ++i;
    while (i < declaration.size() && IsSpace(declaration[i])) ++i;
    const size_t close = i < declaration.size() && (declaration[i] == '"' || declaration[i] == '\'')
                             ? declaration.find(declaration[i], i + 1)
                             : std::string_view::npos;
    if (close == std::string_view::npos) {
      *message = Where(text, start + at) + ": the encoding of the XML declaration is not quoted";
      return false;
    }
    const std::string_view value = declaration.substr(i + 1, close - i - 1);
    bool wellFormed = !value.empty() && value.size() <= kMaxEncodingName && IsAsciiLetter(value[0]);
    for (char c : value)
      wellFormed = wellFormed && (IsAsciiLetter(c) || IsDigit(c) || c == '.' || c == '_' || c == '-');
    if (!wellFormed) {
      *message = Where(text, start + at) + ": the XML declaration names no encoding";
      return false;
    }
    name->assign(value);
    return true;
  }
  return true;
}

// Where the first byte that is no part of a UTF-8 character is; npos when
// every byte is. ASCII goes eight bytes at a time.
size_t FindBadUtf8(std::string_view text) {
  const u8* p = reinterpret_cast<const u8*>(text.data());
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    if (i + 8 <= n) {
      uint64_t word;
      std::memcpy(&word, p + i, 8);
      if ((word & 0x8080808080808080ull) == 0) {
        i += 8;
        continue;
      }
    }
    const u8 lead = p[i];
    if (lead < 0x80) {
      ++i;
      continue;
    }
    size_t length = 0;
    u8 low = 0x80, high = 0xBF;  // the second byte's range
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;   // no overlong form
      if (lead == 0xED) high = 0x9F;  // no surrogate
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;  // nothing beyond U+10FFFF
    } else {
      return i;
    }
    if (n - i < length || p[i + 1] < low || p[i + 1] > high) return i;
    for (size_t k = 2; k < length; ++k)
      if ((p[i + k] & 0xC0) != 0x80) return i;
    i += length;
  }
  return std::string_view::npos;
}

// The characters of an XML declaration in EBCDIC, as ASCII: the letters,
// digits and marks that every EBCDIC code page holds at the same places;
// any other byte becomes 0x01, which no declaration holds.
char EbcdicDeclarationCharacter(u8 byte) {
  if (byte >= 0x81 && byte <= 0x89) return char('a' + (byte - 0x81));
  if (byte >= 0x91 && byte <= 0x99) return char('j' + (byte - 0x91));
  if (byte >= 0xA2 && byte <= 0xA9) return char('s' + (byte - 0xA2));
  if (byte >= 0xC1 && byte <= 0xC9) return char('A' + (byte - 0xC1));
  if (byte >= 0xD1 && byte <= 0xD9) return char('J' + (byte - 0xD1));
  if (byte >= 0xE2 && byte <= 0xE9) return char('S' + (byte - 0xE2));
  if (byte >= 0xF0 && byte <= 0xF9) return char('0' + (byte - 0xF0));
  switch (byte) {
    case 0x40: return ' ';
    case 0x05: return '\t';
    case 0x0D: return '\r';
    case 0x15:
    case 0x25: return '\n';
    case 0x4B: return '.';
    case 0x4C: return '<';
    case 0x60: return '-';
    case 0x6D: return '_';
    case 0x6E: return '>';
    case 0x6F: return '?';
    case 0x7D: return '\'';
    case 0x7E: return '=';
    case 0x7F: return '"';
    default: return '\x01';
  }
}

// The encoding an EBCDIC document (one that begins "<?xm" in EBCDIC) names
// in its declaration, or "EBCDIC" when it names none that can be made out.
std::string EbcdicEncodingName(std::string_view data) {
  constexpr size_t kMaxDeclaration = 512;
  std::string declaration;
  for (size_t i = 0; i < data.size() && i < kMaxDeclaration; ++i) {
    declaration += EbcdicDeclarationCharacter(u8(data[i]));
    if (declaration.size() >= 2 && declaration.compare(declaration.size() - 2, 2, "?>") == 0) break;
  }
  std::string name, message;
  if (!ReadDeclaredEncoding(declaration, &name, &message) || name.empty()) return "EBCDIC";
  return name;
}

// UTF-16 in the given byte order as UTF-8; false, with the message, for an
// odd length or a surrogate without its other half.
[[nodiscard]] bool Utf16ToUtf8(std::string_view bytes, bool bigEndian, std::string* out, std::string* message) {
  auto unit = [&](size_t i) {
    const u32 first = u8(bytes[i]), second = u8(bytes[i + 1]);
    return bigEndian ? (first << 8) | second : (second << 8) | first;
  };
  out->clear();
  out->reserve(bytes.size() / 2 * 3);
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    u32 c = unit(i);
    if (c >= 0xD800 && c <= 0xDBFF && i + 3 < bytes.size() && unit(i + 2) >= 0xDC00 && unit(i + 2) <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
      i += 2;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      *message = Where(*out, out->size()) + ": the document is not valid UTF-16";
      return false;
    }
    AppendUtf8(c, *out);
  }
  if (bytes.size() % 2 != 0) {
    *message = Where(*out, out->size()) + ": the document ends in the middle of a UTF-16 character";
    return false;
  }
  return true;
}

// Bytes of a one-byte encoding as UTF-8.
void SingleBytesToUtf8(std::string_view bytes, bool macRoman, std::string* out) {
  const size_t high = size_t(std::count_if(bytes.begin(), bytes.end(), [](char c) { return u8(c) >= 0x80; }));
  out->clear();
  out->reserve(bytes.size() + 2 * high);
  for (size_t i = 0; i < bytes.size();) {
    // ASCII in one piece.
    const size_t start = i;
    while (i < bytes.size() && u8(bytes[i]) < 0x80) ++i;
    out->append(bytes.data() + start, i - start);
    if (i < bytes.size()) {
      const u8 c = u8(bytes[i++]);
      AppendUtf8(macRoman ? u32(MacRomanToUnicode(c)) : u32(c), *out);
    }
  }
}

// What is left to know of a text taken as UTF-8: nothing (it was made UTF-8
// here), or what it is when it turns out to be no UTF-8. Expat refuses any
// byte that is no part of a UTF-8 character, so the text is looked at only
// when expat refuses it.
enum class Utf8Check { kNone, kElseMacRoman, kElseRefused };

// The document's text in UTF-8, as the parser reads it: `*text` is the
// document's own bytes (less a byte-order mark) when they are to be read as
// UTF-8, else `*converted`; `*unchecked` (with `*why` for its message) says
// what the text is if it turns out to be no UTF-8. False, with the error
// filled, when the document is not in an encoding the parser reads, or not
// in the one it names.
[[nodiscard]] bool DecodeDocument(std::string_view data, bool systemRules, std::string* converted,
                                  std::string_view* text, Utf8Check* unchecked, std::string* why,
                                  XmlParseError* error) {
  *unchecked = Utf8Check::kNone;
  auto starts = [&](std::string_view prefix) { return data.substr(0, prefix.size()) == prefix; };
  // What the first bytes tell: a byte-order mark, or a first character
  // "<" (or the declaration's "<?") in a form of more than one byte.
  Encoding marked = Encoding::kUnnamed;
  size_t mark = 0;
  if (starts("\xEF\xBB\xBF")) {
    marked = Encoding::kUtf8, mark = 3;
  } else if (starts(std::string_view("\x00\x00\xFE\xFF", 4)) || starts(std::string_view("\xFF\xFE\x00\x00", 4)) ||
             starts(std::string_view("\x00\x00\x00<", 4)) || starts(std::string_view("<\x00\x00\x00", 4))) {
    error->encoding = "UTF-32";
    error->message = "the document is in UTF-32, an encoding the reader does not read";
    return false;
  } else if (starts("\x4C\x6F\xA7\x94")) {  // "<?xm" in EBCDIC
    error->encoding = EbcdicEncodingName(data);
    error->message = "the document is in the encoding \"" + error->encoding + "\", which the reader does not read";
    return false;
  } else if (starts("\xFE\xFF")) {
    marked = Encoding::kUtf16Be, mark = 2;
  } else if (starts("\xFF\xFE")) {
    marked = Encoding::kUtf16Le, mark = 2;
  } else if (data.size() >= 2 && data[0] != 0 && data[1] == 0) {
    marked = Encoding::kUtf16Le;
  } else if (data.size() >= 2 && data[0] == 0 && data[1] != 0) {
    marked = Encoding::kUtf16Be;
  }
  data.remove_prefix(mark);
  const bool utf16 = marked == Encoding::kUtf16Le || marked == Encoding::kUtf16Be;
  if (utf16) {
    if (!Utf16ToUtf8(data, marked == Encoding::kUtf16Be, converted, &error->message)) return false;
    *text = *converted;
  } else {
    *text = data;
  }

  // A document has one byte-order mark at most: what follows it is the
  // document, whose declaration comes first.
  if (text->substr(0, 3) == "\xEF\xBB\xBF") {
    error->message = "line 1, column 1: the document begins with a second byte-order mark";
    return false;
  }
  std::string name;
  if (!ReadDeclaredEncoding(*text, &name, &error->message)) return false;
  Encoding declared = marked;
  if (!name.empty() && !EncodingOfName(name, &declared)) {
    error->encoding = name;
    error->message = "the document is in the encoding \"" + name + "\", which the reader does not read";
    return false;
  }
  // A byte-order mark and a declaration must agree; a document in UTF-16
  // may call itself "UTF-16" or name its own byte order.
  bool agrees = true;
  if (!name.empty()) {
    if (utf16)
      agrees = declared == Encoding::kUtf16 || declared == marked;
    else if (marked == Encoding::kUtf8)
      agrees = declared == Encoding::kUtf8;
    else
      agrees = declared != Encoding::kUtf16 && declared != Encoding::kUtf16Le && declared != Encoding::kUtf16Be;
  }
  if (!agrees) {
    error->message = marked == Encoding::kUnnamed
                         ? "line 1, column 1: the document declares the encoding \"" + name +
                               "\" but is not written in it"
                         : std::string("line 1, column 1: the document is written in ") + (utf16 ? "UTF-16" : "UTF-8") +
                               " (as its first bytes show) but declares the encoding \"" + name + "\"";
    return false;
  }
  switch (declared) {
    case Encoding::kUnnamed:
      // Text that names no encoding is UTF-8 when it is, else (by the
      // system's rules) Mac Roman.
      *unchecked = systemRules ? Utf8Check::kElseMacRoman : Utf8Check::kElseRefused;
      *why = "and it names no other encoding";
      return true;
    case Encoding::kUtf16:
    case Encoding::kUtf16Le:
    case Encoding::kUtf16Be:
      return true;
    case Encoding::kUtf8:
      *unchecked = Utf8Check::kElseRefused;
      *why = name.empty() ? "as its byte-order mark says" : "as it declares";
      return true;
    case Encoding::kAscii: {
      const auto bad = std::find_if(text->begin(), text->end(), [](char c) { return u8(c) >= 0x80; });
      if (bad == text->end()) return true;
      char byte[8];
      std::snprintf(byte, sizeof byte, "0x%02X", unsigned(u8(*bad)));
      error->message = Where(*text, size_t(bad - text->begin())) + ": the byte " + byte + " is not " + name +
                       ", as the document declares";
      return false;
    }
    case Encoding::kLatin1:
    case Encoding::kMacRoman:
      // The text is the document's own bytes here: only UTF-16 was
      // converted before, and it names no one-byte encoding.
      SingleBytesToUtf8(*text, declared == Encoding::kMacRoman, converted);
      *text = *converted;
      return true;
  }
  return true;
}

// How much the entities of a document may add to what its tree holds: this
// many times the document's own size, and this much more.
constexpr size_t kExpansionFactor = 8;
constexpr size_t kExpansionAllowance = size_t(1) << 20;
// The deepest nesting of entities within entities: in an attribute value,
// in text and among parameter entities alike.
constexpr int kMaxEntityNesting = 64;
// The most attributes the DOCTYPE may declare for one element: expat
// checks each declaration against the element's earlier ones, and adds the
// defaults to every start tag of the element one by one.
constexpr size_t kMaxDeclaredAttributes = 256;

// The predefined entities.
[[nodiscard]] bool PredefinedEntity(std::string_view name, char* value) {
  static const struct {
    const char* name;
    char value;
  } kPredefined[] = {{"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"apos", '\''}, {"quot", '"'}};
  for (const auto& entity : kPredefined) {
    if (name == entity.name) {
      *value = entity.value;
      return true;
    }
  }
  return false;
}

// The number of the character reference "&#...;" or "&#x...;" at text[at];
// false when there is none. Values beyond Unicode are held at 0x110000.
[[nodiscard]] bool ReadCharacterReference(std::string_view text, size_t at, u32* value, bool* hex, size_t* length) {
  if (text.compare(at, 2, "&#") != 0) return false;
  size_t i = at + 2;
  *hex = i < text.size() && text[i] == 'x';
  if (*hex) ++i;
  const size_t digits = i;
  u32 number = 0;
  for (; i < text.size() && text[i] != ';'; ++i) {
    const char c = text[i];
    u32 digit = 0;
    if (IsDigit(c))
      digit = u32(c - '0');
    else if (*hex && c >= 'a' && c <= 'f')
      digit = u32(c - 'a' + 10);
    else if (*hex && c >= 'A' && c <= 'F')
      digit = u32(c - 'A' + 10);
    else
      return false;
    number = number > 0x10FFFF ? 0x110000 : number * (*hex ? 16 : 10) + digit;
  }
  if (i == digits || i >= text.size()) return false;
  *value = number;
  *length = i + 1 - at;
  return true;
}

// Builds the tree from expat's reports. The document's text in UTF-8 is
// `source_`; expat reads a copy of it in its own buffer, in which the
// control characters XML allows nowhere are blanks (and, for property
// lists, references to them name a tab), so that what expat reports as the
// document's own text is taken from `source_`, where they are as written.
class Builder {
 public:
  Builder(std::string_view source, const XmlParseLimits& limits)
      : source_(source), limits_(limits), budget_(source.size() * kExpansionFactor + kExpansionAllowance) {}
  ~Builder() {
    if (parser_) XML_ParserFree(parser_);
  }
  Builder(const Builder&) = delete;
  Builder& operator=(const Builder&) = delete;

  [[nodiscard]] std::unique_ptr<XmlTreeNode> Run(std::string* message);

 private:
  // Handlers, with the builder as their user data.
  static void XMLCALL OnStart(void* data, const XML_Char* name, const XML_Char** attributes);
  static void XMLCALL OnEnd(void* data, const XML_Char* name);
  static void XMLCALL OnText(void* data, const XML_Char* text, int length);
  static void XMLCALL OnCDataStart(void* data);
  static void XMLCALL OnCDataEnd(void* data);
  static void XMLCALL OnEntity(void* data, const XML_Char* name, int parameter, const XML_Char* value, int length,
                               const XML_Char* base, const XML_Char* system, const XML_Char* publicId,
                               const XML_Char* notation);
  static void XMLCALL OnAttributeList(void* data, const XML_Char* element, const XML_Char* attribute,
                                      const XML_Char* type, const XML_Char* defaultValue, int required);
  static void XMLCALL OnSkipped(void* data, const XML_Char* name, int parameter);
  static int XMLCALL OnExternal(XML_Parser parser, const XML_Char* context, const XML_Char* base,
                                const XML_Char* system, const XML_Char* publicId);

  // Stops the parse with the message, placed at expat's current event.
  void Fail(const std::string& what);
  std::string Placed(XML_Parser parser, const std::string& what) const;
  // Takes what entities and attribute defaults add to the tree from the
  // budget; false, and the parse stopped saying why, when it is spent.
  [[nodiscard]] bool Charge(size_t bytes,
                            const char* why = "the document's entities expand to more than a document of its size may hold");
  [[nodiscard]] XmlTreeNode* AddChild(XmlNodeKind kind);
  void FlushText();
  // Where expat's current event begins in the document (its '<' or '&');
  // npos when it cannot say.
  size_t EventOffset() const;
  void AppendCharacter(u32 value, bool hex, std::string& out) const;
  void AppendReference(size_t at, std::string& out) const;
  void StartElement(const char* name, const char** attributes);
  [[nodiscard]] bool ValueAsWritten(std::string_view raw, std::string& out);
  [[nodiscard]] bool ExpandInAttribute(std::string_view replacement, std::string& out, size_t limit, int depth);
  [[nodiscard]] bool AppendAttributeReference(std::string_view text, bool written, size_t limit, int depth, size_t& i,
                                              std::string& out);
  [[nodiscard]] bool IsTokenized(const char* element, const char* attribute) const;
  [[nodiscard]] bool Undeclared(std::string_view name);
  [[nodiscard]] size_t EntityIndex(char kind, std::string_view name);
  void DeclareEntity(char kind, std::string_view name, std::string_view replacement);
  void PrepareBuffer(char* buffer) const;

  XML_Parser parser_ = nullptr;
  const std::string_view source_;
  const XmlParseLimits& limits_;
  const char* buffer_ = nullptr;  // expat's copy of source_
  size_t nodes_ = 0;
  size_t budget_;  // what entities and attribute defaults may still add to the tree
  bool failed_ = false;
  std::string message_;
  std::vector<XmlTreeNode*> stack_;
  std::string pendingText_;
  bool pendingSignificant_ = false;  // the pending text holds more than white space as written
  bool inCData_ = false;
  std::string cdata_;
  bool unreadDeclarations_ = false;  // an external DTD subset or parameter entity was left unread
  std::unordered_map<std::string, std::string> entities_;  // internal general entities
  std::set<std::string> tokenized_;                        // "element\0attribute" declared other than CDATA
  std::unordered_map<std::string, size_t> declaredAttributes_;  // attributes declared per element
  // How deep each entity's references reach, known from the declarations
  // as they come: an entity is 1 deeper than the deepest one its
  // replacement text refers to. An entity's users are those that refer to
  // it, so that an entity declared after its users makes them deeper.
  struct EntityNesting {
    int depth = 0;  // 0 while it is not declared
    std::vector<size_t> users;
  };
  std::unordered_map<std::string, size_t> entityIndex_;  // "&name" or "%name"
  std::vector<EntityNesting> nesting_;
};

// "line L, column C: what", at "text"": where expat's current event (or
// error) is, with the text that begins there.
std::string Builder::Placed(XML_Parser parser, const std::string& what) const {
  std::string message = "line " + std::to_string(XML_GetCurrentLineNumber(parser)) + ", column " +
                        std::to_string(XML_GetCurrentColumnNumber(parser) + 1) + ": " + what;
  const XML_Index index = XML_GetCurrentByteIndex(parser);
  if (index < 0 || size_t(index) >= source_.size()) return message;
  // Up to 16 characters of the line, control characters as '?'.
  constexpr size_t kQuoted = 16;
  std::string quoted;
  size_t characters = 0;
  for (size_t i = size_t(index); i < source_.size(); ++i) {
    const char c = source_[i];
    const bool starts = (u8(c) & 0xC0) != 0x80;
    if (starts && (c == '\n' || c == '\r' || ++characters > kQuoted)) break;
    quoted += u8(c) < 0x20 ? '?' : c;
  }
  return message + ", at \"" + quoted + "\"";
}

void Builder::Fail(const std::string& what) {
  if (failed_) return;
  failed_ = true;
  message_ = Placed(parser_, what);
  XML_StopParser(parser_, XML_FALSE);
}

bool Builder::Charge(size_t bytes, const char* why) {
  if (bytes <= budget_) {
    budget_ -= bytes;
    return true;
  }
  Fail(why);
  return false;
}

XmlTreeNode* Builder::AddChild(XmlNodeKind kind) {
  const size_t proportional = limits_.bytesPerNode > 0 ? source_.size() / limits_.bytesPerNode : 0;
  if (++nodes_ > std::max(limits_.maxNodes, proportional)) {
    Fail("too many nodes");
    return nullptr;
  }
  auto child = std::make_unique<XmlTreeNode>();
  child->kind = kind;
  XmlTreeNode* raw = child.get();
  stack_.back()->children.push_back(std::move(child));
  return raw;
}

// Text between markup collects across comments and processing instructions
// and becomes one node when the next element, end tag or CDATA section
// comes; white space alone, as written, is dropped.
void Builder::FlushText() {
  if (pendingText_.empty()) return;
  const bool significant = pendingSignificant_;
  pendingSignificant_ = false;
  if (!significant) {
    pendingText_.clear();
    return;
  }
  XmlTreeNode* node = AddChild(XmlNodeKind::kText);
  if (!node) return;
  node->text = std::move(pendingText_);
  pendingText_.clear();
}

size_t Builder::EventOffset() const {
  const XML_Index index = XML_GetCurrentByteIndex(parser_);
  return index < 0 || size_t(index) >= source_.size() ? std::string_view::npos : size_t(index);
}

// The character of a reference the document writes, by its rules.
void Builder::AppendCharacter(u32 value, bool hex, std::string& out) const {
  if (limits_.systemRules && hex && value <= 0xFF)
    AppendUtf8(MacRomanToUnicode(u8(value)), out);
  else
    AppendUtf8(value, out);
}

// The character of the reference at source_[at].
void Builder::AppendReference(size_t at, std::string& out) const {
  u32 value = 0;
  bool hex = false;
  size_t length = 0;
  if (ReadCharacterReference(source_, at, &value, &hex, &length)) AppendCharacter(value, hex, out);
}

void XMLCALL Builder::OnText(void* data, const XML_Char* text, int length) {
  auto* self = static_cast<Builder*>(data);
  if (self->failed_ || length <= 0) return;
  std::string& target = self->inCData_ ? self->cdata_ : self->pendingText_;
  const size_t count = size_t(length);
  const uintptr_t start = reinterpret_cast<uintptr_t>(self->buffer_), at = reinterpret_cast<uintptr_t>(text);
  if (at >= start && at - start < self->source_.size()) {
    // The document's own text: taken from the source, where control
    // characters are as written.
    const std::string_view written = self->source_.substr(at - start, count);
    target.append(written);
    if (!self->pendingSignificant_ && !self->inCData_)
      self->pendingSignificant_ = std::any_of(written.begin(), written.end(), [](char c) { return !IsSpace(c); });
    return;
  }
  // A line end, a reference, or the text of an entity. Where it stands in
  // the document is asked only when it matters: for whether the pending
  // text is white space as written, and for a character that a reference
  // may name by the document's rules (one of U+0080 to U+00FF, which a
  // hexadecimal reference names in Mac Roman; a tab, which stands for a
  // control character in a property list).
  if (!self->Charge(count)) return;
  const u8 lead = u8(text[0]);
  const bool byRules = (self->limits_.systemRules && count == 2 && (lead == 0xC2 || lead == 0xC3)) ||
                       (self->limits_.controlReferences && count == 1 && lead == '\t');
  if (!byRules && (self->inCData_ || self->pendingSignificant_)) {
    target.append(text, count);
    return;
  }
  const size_t event = self->EventOffset();
  if (event != std::string_view::npos && self->source_[event] == '&') {
    if (!self->inCData_) self->pendingSignificant_ = true;
    if (byRules && event + 1 < self->source_.size() && self->source_[event + 1] == '#') {
      self->AppendReference(event, target);
      return;
    }
  }
  target.append(text, count);
}

void XMLCALL Builder::OnCDataStart(void* data) {
  auto* self = static_cast<Builder*>(data);
  if (self->failed_) return;
  self->FlushText();
  self->inCData_ = true;
  self->cdata_.clear();
}

void XMLCALL Builder::OnCDataEnd(void* data) {
  auto* self = static_cast<Builder*>(data);
  self->inCData_ = false;
  if (self->failed_ || self->cdata_.empty()) return;
  XmlTreeNode* node = self->AddChild(XmlNodeKind::kCData);
  if (node) node->text = std::move(self->cdata_);
  self->cdata_.clear();
}

bool Builder::IsTokenized(const char* element, const char* attribute) const {
  if (tokenized_.empty()) return false;
  std::string key = element;
  key += '\0';
  key += attribute;
  return tokenized_.count(key) != 0;
}

// An entity's replacement text in an attribute value, as XML normalises it:
// each white-space character a blank, references resolved. What entities
// add to a value may not pass the budget: `limit` is the size `out` may
// reach.
bool Builder::ExpandInAttribute(std::string_view replacement, std::string& out, size_t limit, int depth) {
  if (depth > kMaxEntityNesting) {
    Fail("entities nested too deeply");
    return false;
  }
  for (size_t i = 0; i < replacement.size(); ++i) {
    if (out.size() > limit) {
      static_cast<void>(Charge(budget_ + 1));
      return false;
    }
    const char c = replacement[i];
    if (c == '&') {
      if (!AppendAttributeReference(replacement, false, limit, depth, i, out)) return false;
      continue;
    }
    out += IsSpace(c) ? ' ' : c;
  }
  return true;
}

// The reference at text[i] in an attribute value: a character reference (by
// the document's rules when the document writes it, else as XML says), a
// predefined entity or one the document declares. `i` moves to its ';'.
bool Builder::AppendAttributeReference(std::string_view text, bool written, size_t limit, int depth, size_t& i,
                                       std::string& out) {
  u32 value = 0;
  bool hex = false;
  size_t length = 0;
  if (ReadCharacterReference(text, i, &value, &hex, &length)) {
    if (written)
      AppendCharacter(value, hex, out);
    else
      AppendUtf8(value, out);
    i += length - 1;
    return true;
  }
  const size_t semicolon = text.find(';', i);
  if (semicolon == std::string_view::npos) {
    Fail("a '&' begins no reference");
    return false;
  }
  const std::string_view name = text.substr(i + 1, semicolon - i - 1);
  i = semicolon;
  char predefined = 0;
  if (PredefinedEntity(name, &predefined)) {
    out += predefined;
    return true;
  }
  const auto found = entities_.find(std::string(name));
  if (found == entities_.end()) return Undeclared(name);
  return ExpandInAttribute(found->second, out, limit, depth + 1);
}

// An attribute value from its text as the document writes it (between the
// quotes), by the document's rules: with them, a tab is kept and line ends
// are dropped; without, each is a blank as XML says. Control characters
// stand for themselves.
bool Builder::ValueAsWritten(std::string_view raw, std::string& out) {
  out.clear();
  out.reserve(raw.size());
  for (size_t i = 0; i < raw.size(); ++i) {
    // What stands for itself, in one piece.
    const size_t plain = i;
    while (i < raw.size() && raw[i] != '&' && raw[i] != '\n' && raw[i] != '\r' && raw[i] != '\t') ++i;
    out.append(raw.data() + plain, i - plain);
    if (i == raw.size()) break;
    const char c = raw[i];
    if (c == '\n' || c == '\r') {
      const bool pair = c == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n';
      if (!limits_.systemRules) out += ' ';
      if (pair) ++i;
      continue;
    }
    if (c == '\t') {
      out += limits_.systemRules ? '\t' : ' ';
      continue;
    }
    const size_t before = out.size();
    if (!AppendAttributeReference(raw, true, before + budget_, 0, i, out) || !Charge(out.size() - before))
      return false;
  }
  return true;
}

void XMLCALL Builder::OnStart(void* data, const XML_Char* name, const XML_Char** attributes) {
  auto* self = static_cast<Builder*>(data);
  if (!self->failed_) self->StartElement(name, attributes);
}

void Builder::StartElement(const char* name, const char** attributes) {
  FlushText();
  if (failed_) return;
  if (stack_.size() > limits_.maxDepth) return Fail("elements nested too deeply");
  XmlTreeNode* element = AddChild(XmlNodeKind::kElement);
  if (!element) return;
  element->name = name;
  size_t count = 0;
  while (attributes[count]) count += 2;
  std::vector<XmlAttribute>& held = element->attributes;
  held.resize(count / 2);
  for (size_t k = 0; k < held.size(); ++k) held[k].name = attributes[2 * k];
  stack_.push_back(element);

  const size_t at = EventOffset();
  size_t k = 0;
  // Attributes the DOCTYPE adds come after those the tag writes. Each
  // element has its own copies of them: they are charged as entities are.
  const size_t specified = size_t(std::max(XML_GetSpecifiedAttributeCount(parser_), 0)) / 2;
  if (specified < held.size()) {
    size_t bytes = 0;
    for (size_t d = specified; d < held.size(); ++d)
      bytes += sizeof(XmlAttribute) + held[d].name.size() + std::strlen(attributes[2 * d + 1]);
    if (!Charge(bytes, "the defaults its DOCTYPE declares add more to the document than a document of its size may hold"))
      return;
  }
  if (at != std::string_view::npos && buffer_[at] == '<') {
    // The values as the tag writes them: expat has read the tag as
    // well-formed, so it is taken apart here by its quotes alone. Only a
    // value that holds a reference, a tab, a line end or a control
    // character differs from expat's.
    const size_t end = source_.size();
    size_t i = at + 1;
    for (; k < specified && k < held.size(); ++k) {
      while (i < end && buffer_[i] != '"' && buffer_[i] != '\'') ++i;
      const char* close =
          i < end ? static_cast<const char*>(std::memchr(buffer_ + i + 1, buffer_[i], end - i - 1)) : nullptr;
      if (!close) break;
      const std::string_view raw = source_.substr(i + 1, size_t(close - buffer_) - i - 1);
      i = size_t(close - buffer_) + 1;
      const bool plain = std::none_of(raw.begin(), raw.end(), [](char c) { return c == '&' || u8(c) < 0x20; });
      if (!plain && !ValueAsWritten(raw, held[k].value)) return;
      // A value the DOCTYPE declares of another type than CDATA is XML's
      // alone (its blanks collapsed).
      if (plain || IsTokenized(name, attributes[2 * k])) held[k].value = attributes[2 * k + 1];
    }
  } else if (at != std::string_view::npos) {
    // An element of an entity's text: what it holds is the entity's (less
    // the defaults, charged above).
    size_t bytes = sizeof(XmlTreeNode) + element->name.size();
    for (size_t a = 0; a < std::min(count, 2 * specified); ++a)
      bytes += sizeof(XmlAttribute) / 2 + std::strlen(attributes[a]);
    if (!Charge(bytes)) return;
  }
  for (; k < held.size(); ++k) held[k].value = attributes[2 * k + 1];
}

void XMLCALL Builder::OnEnd(void* data, const XML_Char*) {
  auto* self = static_cast<Builder*>(data);
  if (self->failed_) return;
  self->FlushText();
  if (self->stack_.size() > 1) self->stack_.pop_back();
}

void XMLCALL Builder::OnEntity(void* data, const XML_Char* name, int parameter, const XML_Char* value, int length,
                               const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*) {
  auto* self = static_cast<Builder*>(data);
  if (self->failed_) return;
  const std::string_view replacement = value ? std::string_view(value, size_t(std::max(length, 0))) : "";
  self->DeclareEntity(parameter ? '%' : '&', name, replacement);
  // External and unparsed entities have no value: a reference to one is
  // refused, by expat or as a skipped or external entity below.
  if (parameter || !value || self->failed_) return;
  self->entities_.emplace(name, std::string(replacement));
}

size_t Builder::EntityIndex(char kind, std::string_view name) {
  std::string key(1, kind);
  key += name;
  const auto [found, added] = entityIndex_.emplace(std::move(key), nesting_.size());
  if (added) nesting_.emplace_back();
  return found->second;
}

// Expat expands an entity within an entity by calling itself, once per
// level: how deep a reference would go is known before any is expanded,
// from the replacement texts as the declarations come, and a declaration
// that would let a reference go deeper than the bound stops the parse.
// Every reference a text may hold counts ("&name;" and "%name;"), whether
// expat expands it there or not. An entity that refers to itself is left
// to expat, which refuses the reference; one that refers to itself through
// others grows deeper with each round and is refused here. Each entity
// grows deeper at most the bound's number of times, so the work is in
// proportion to the references.
void Builder::DeclareEntity(char kind, std::string_view name, std::string_view replacement) {
  const size_t self = EntityIndex(kind, name);
  if (nesting_[self].depth != 0) return;  // the first declaration holds
  int depth = 0;
  for (size_t i = 0; i < replacement.size(); ++i) {
    const char c = replacement[i];
    if ((c != '&' && c != '%') || i + 1 >= replacement.size() || replacement[i + 1] == '#') continue;
    size_t end = i + 1;
    while (end < replacement.size() && !IsSpace(replacement[end]) &&
           std::strchr(";&%<>\"'", replacement[end]) == nullptr)
      ++end;
    if (end == i + 1 || end >= replacement.size() || replacement[end] != ';') continue;
    const size_t used = EntityIndex(c, replacement.substr(i + 1, end - i - 1));
    i = end;
    if (used == self) continue;
    std::vector<size_t>& users = nesting_[used].users;
    if (users.empty() || users.back() != self) users.push_back(self);
    depth = std::max(depth, nesting_[used].depth);
  }
  std::vector<size_t> deeper{self};
  nesting_[self].depth = depth + 1;
  while (!deeper.empty()) {
    const size_t entity = deeper.back();
    deeper.pop_back();
    const int reach = nesting_[entity].depth;
    if (reach > kMaxEntityNesting) return Fail("entities nested too deeply");
    for (const size_t user : nesting_[entity].users) {
      if (nesting_[user].depth > reach) continue;
      nesting_[user].depth = reach + 1;
      deeper.push_back(user);
    }
  }
}

void XMLCALL Builder::OnAttributeList(void* data, const XML_Char* element, const XML_Char* attribute,
                                      const XML_Char* type, const XML_Char*, int) {
  auto* self = static_cast<Builder*>(data);
  if (self->failed_) return;
  if (++self->declaredAttributes_[element] > kMaxDeclaredAttributes)
    return self->Fail("the DOCTYPE declares more than " + std::to_string(kMaxDeclaredAttributes) +
                      " attributes for the element \"" + element + "\"");
  if (std::strcmp(type, "CDATA") == 0) return;
  std::string key = element;
  key += '\0';
  key += attribute;
  self->tokenized_.insert(key);
}

void XMLCALL Builder::OnSkipped(void* data, const XML_Char* name, int parameter) {
  auto* self = static_cast<Builder*>(data);
  if (!parameter) static_cast<void>(self->Undeclared(name));
}

// A reference to a general entity the document does not declare, where XML
// lets it pass (the DOCTYPE refers to parameter entities): when part of the
// DOCTYPE was left unread, the entity may be declared there, and the
// document cannot be read without it; else it is declared nowhere and
// stands for no text.
bool Builder::Undeclared(std::string_view name) {
  if (!unreadDeclarations_) return true;
  Fail("the entity \"" + std::string(name) +
       "\" is not declared in the document, and its DOCTYPE refers to an external one, which is never read");
  return false;
}

int XMLCALL Builder::OnExternal(XML_Parser parser, const XML_Char* context, const XML_Char*, const XML_Char* system,
                                const XML_Char*) {
  // The external DTD subset and external parameter entities (no context)
  // are left unread, as a parser that does not validate may; their
  // declarations are then unknown. An external general entity would be
  // part of the text: the document is refused.
  auto* self = static_cast<Builder*>(XML_GetUserData(parser));
  if (!context) {
    self->unreadDeclarations_ = true;
    return XML_STATUS_OK;
  }
  if (!self->failed_) {
    self->failed_ = true;
    self->message_ = self->Placed(parser, std::string("the entity in \"") + (system ? system : "") +
                                              "\" is external, and external entities are never read");
  }
  return XML_STATUS_ERROR;
}

// Expat's copy of the source: control characters XML allows nowhere become
// blanks, and for property lists a reference to one becomes a reference to
// a tab (same length); the text handlers read what they stood for from the
// source. The XML declaration is read by its grammar alone: a control
// character in it stays, for expat to refuse.
void Builder::PrepareBuffer(char* buffer) const {
  const size_t n = source_.size();
  std::memcpy(buffer, source_.data(), n);
  size_t i = 0;
  const char next = n > 5 ? source_[5] : '\0';
  const bool nameGoesOn = IsAsciiLetter(next) || IsDigit(next) || u8(next) >= 0x80 ||
                          (next != '\0' && std::strchr("-_.:", next) != nullptr);
  // "<?xml" and no more of a name: the declaration (not "<?xml-stylesheet").
  if (source_.substr(0, 5) == "<?xml" && n > 5 && !nameGoesOn) {
    const size_t close = source_.find("?>", 5);
    i = close == std::string_view::npos ? n : close;
  }
  while (i < n) {
    if (i + 8 <= n) {
      uint64_t word;
      std::memcpy(&word, buffer + i, 8);
      // No byte below 0x20 among the eight.
      if (((word - 0x2020202020202020ull) & ~word & 0x8080808080808080ull) == 0) {
        i += 8;
        continue;
      }
    }
    if (IsForbiddenControl(u8(buffer[i]))) buffer[i] = ' ';
    ++i;
  }
  if (!limits_.controlReferences) return;
  for (const char* at = static_cast<const char*>(std::memchr(buffer, '&', n)); at;
       at = static_cast<const char*>(std::memchr(at + 1, '&', size_t(buffer + n - at - 1)))) {
    u32 value = 0;
    bool hex = false;
    size_t length = 0;
    const size_t offset = size_t(at - buffer);
    if (!ReadCharacterReference(std::string_view(buffer, n), offset, &value, &hex, &length) ||
        !IsForbiddenControl(value))
      continue;
    // "&#" [x] digits ";": the digits become 0...09.
    char* digits = buffer + offset + (hex ? 3 : 2);
    char* semicolon = buffer + offset + length - 1;
    std::fill(digits, semicolon, '0');
    semicolon[-1] = '9';
  }
}

std::unique_ptr<XmlTreeNode> Builder::Run(std::string* message) {
  const size_t n = source_.size();
  if (n > size_t(INT_MAX)) {
    *message = "document too large";
    return nullptr;
  }
  parser_ = XML_ParserCreate("UTF-8");
  if (!parser_) {
    *message = "the XML parser cannot be made";
    return nullptr;
  }
  XML_SetUserData(parser_, this);
  XML_SetElementHandler(parser_, OnStart, OnEnd);
  XML_SetCharacterDataHandler(parser_, OnText);
  XML_SetCdataSectionHandler(parser_, OnCDataStart, OnCDataEnd);
  XML_SetEntityDeclHandler(parser_, OnEntity);
  XML_SetAttlistDeclHandler(parser_, OnAttributeList);
  XML_SetSkippedEntityHandler(parser_, OnSkipped);
  XML_SetExternalEntityRefHandler(parser_, OnExternal);
  // Parameter entities of the internal subset are expanded; external ones
  // go to OnExternal, which reads none.
  XML_SetParamEntityParsing(parser_, XML_PARAM_ENTITY_PARSING_ALWAYS);
  // Entities in attribute values are expanded by expat before any handler
  // sees them: its own bound holds them to what this tree allows.
  XML_SetBillionLaughsAttackProtectionActivationThreshold(parser_, kExpansionAllowance);
  XML_SetBillionLaughsAttackProtectionMaximumAmplification(parser_, float(kExpansionFactor + 1));

  auto document = std::make_unique<XmlTreeNode>();
  stack_.push_back(document.get());
  void* buffer = XML_GetBuffer(parser_, int(std::max<size_t>(n, 1)));
  if (!buffer) {
    *message = "document too large";
    return nullptr;
  }
  buffer_ = static_cast<const char*>(buffer);
  PrepareBuffer(static_cast<char*>(buffer));
  const bool parsed = XML_ParseBuffer(parser_, int(n), XML_TRUE) == XML_STATUS_OK;
  if (parsed && !failed_) FlushText();
  if (parsed && !failed_) return document;
  if (failed_) {
    *message = message_;
    return nullptr;
  }
  *message = Placed(parser_, XML_ErrorString(XML_GetErrorCode(parser_)));
  return nullptr;
}

}  // namespace

std::unique_ptr<XmlTreeNode> ParseXmlTree(std::string_view data, XmlParseError* error,
                                          const XmlParseLimits& limits) {
  XmlParseError local;
  XmlParseError& result = error ? *error : local;
  result = XmlParseError();
  if (data.size() > limits.maxBytes) {
    result.message = "document too large";
    return nullptr;
  }
  std::string converted, why;
  std::string_view text;
  Utf8Check unchecked = Utf8Check::kNone;
  if (!DecodeDocument(data, limits.systemRules, &converted, &text, &unchecked, &why, &result)) return nullptr;
  if (const void* zero = std::memchr(text.data(), 0, text.size())) {
    result.message = Where(text, size_t(static_cast<const char*>(zero) - text.data())) + ": the document holds a 0 byte";
    return nullptr;
  }
  {
    Builder builder(text, limits);
    std::unique_ptr<XmlTreeNode> tree = builder.Run(&result.message);
    if (tree || unchecked == Utf8Check::kNone) return tree;
  }
  // Refused: perhaps for being no UTF-8.
  const size_t bad = FindBadUtf8(text);
  if (bad == std::string_view::npos) return nullptr;
  if (unchecked == Utf8Check::kElseRefused) {
    result.message = Where(text, bad) + ": the document is not valid UTF-8, " + why;
    return nullptr;
  }
  // The text is the document's own bytes here (no conversion made it).
  SingleBytesToUtf8(text, true, &converted);
  Builder builder(converted, limits);
  return builder.Run(&result.message);
}

std::unique_ptr<XmlTreeNode> ParseXmlFile(const std::string& hostPath, XmlParseError* error,
                                          const XmlParseLimits& limits) {
  std::string bytes;
  int fileError = 0;
  if (!ReadRegularFile(hostPath, limits.maxBytes, &bytes, &fileError)) {
    if (error) {
      error->fileError = fileError;
      error->message = std::string("cannot read the file: ") + std::strerror(fileError);
    }
    return nullptr;
  }
  return ParseXmlTree(bytes, error, limits);
}

}  // namespace plat
