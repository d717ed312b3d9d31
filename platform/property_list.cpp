/*
 * Reads and writes XML property lists as trees of PlistValue: booleans, integers, reals, strings,
 * dates, data, arrays and dictionaries. ParsePropertyList builds an XML tree and then ParseValue
 * walks the single element under <plist>, recursing through arrays and dictionaries.
 * SerializePropertyList walks a value back into tab-indented text that the parser reads again.
 * Files are read with the parser's default byte cap. They are written by WriteFileAtomically,
 * which fills a file beside the target, named with this process's owner token, and renames it over
 * the target. BundleInfoString reads one string entry from the application bundle's Info.plist.
 */
#include "platform/property_list.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/base64.h"
#include "platform/file_ops.h"
#include "platform/owners.h"
#include "platform/roots.h"
#include "platform/text_encoding.h"
#include "platform/xml_tree.h"

namespace plat {

// Each factory sets its type and only the member that type uses; the other members keep their
// default values.
PlistValue PlistValue::Boolean(bool value) {
  PlistValue v;
  v.type_ = Type::kBoolean;
  v.boolean_ = value;
  return v;
}

PlistValue PlistValue::Integer(int64_t value) {
  PlistValue v;
  v.type_ = Type::kInteger;
  v.integer_ = value;
  return v;
}

PlistValue PlistValue::Real(double value) {
  PlistValue v;
  v.type_ = Type::kReal;
  v.real_ = value;
  return v;
}

PlistValue PlistValue::String(const std::string& utf8) {
  PlistValue v;
  v.type_ = Type::kString;
  v.text_ = utf8;
  return v;
}

PlistValue PlistValue::Data(const std::vector<uint8_t>& bytes) {
  PlistValue v;
  v.type_ = Type::kData;
  v.data_ = bytes;
  return v;
}

PlistValue PlistValue::Date(const std::string& text) {
  PlistValue v;
  v.type_ = Type::kDate;
  v.text_ = text;
  return v;
}

PlistValue PlistValue::Array() {
  PlistValue v;
  v.type_ = Type::kArray;
  return v;
}

// A default-constructed value is an empty dictionary, because Find, Set and Remove treat that type
// as a dictionary.
PlistValue PlistValue::Dictionary() { return PlistValue(); }

// Returns null for a value that is not a dictionary and for a missing key; otherwise the pointer
// points into entries_.
const PlistValue* PlistValue::Find(const std::string& key) const {
  if (type_ != Type::kDictionary) return nullptr;
  auto found = entries_.find(key);
  return found == entries_.end() ? nullptr : &found->second;
}

// On a value that is not a dictionary this does nothing; an existing key's value is replaced.
void PlistValue::Set(const std::string& key, const PlistValue& value) {
  if (type_ == Type::kDictionary) entries_[key] = value;
}

void PlistValue::Remove(const std::string& key) {
  if (type_ == Type::kDictionary) entries_.erase(key);
}

bool PlistValue::operator==(const PlistValue& other) const {
  if (type_ != other.type_) return false;
  switch (type_) {
    case Type::kBoolean: return boolean_ == other.boolean_;
    case Type::kInteger: return integer_ == other.integer_;
    // NaN counts as equal to NaN, so a NaN real that is written ("nan" by %.17g) and read back
    // compares equal to the original.
    case Type::kReal: return real_ == other.real_ || (std::isnan(real_) && std::isnan(other.real_));
    case Type::kString:
    case Type::kDate: return text_ == other.text_;
    case Type::kData: return data_ == other.data_;
    case Type::kArray: return items_ == other.items_;
    case Type::kDictionary: return entries_ == other.entries_;
  }
  return false;
}

namespace {

// The text content of an element: its text (the tree resolves references)
// and CDATA children; false when it has element children.
[[nodiscard]] bool ContentOf(const XmlTreeNode& element, std::string* out) {
  std::string text;
  for (const auto& child : element.children) {
    if (child->kind != XmlNodeKind::kText && child->kind != XmlNodeKind::kCData) return false;
    text += child->text;
  }
  // Swapping only on success leaves *out untouched when an element child makes the call fail.
  out->swap(text);
  return true;
}

// "  42\n" gives "42"; a text of white space alone gives an empty string.
std::string Trimmed(const std::string& text) {
  size_t start = text.find_first_not_of(" \t\n\r");
  if (start == std::string::npos) return std::string();
  size_t end = text.find_last_not_of(" \t\n\r");
  return text.substr(start, end - start + 1);
}

[[nodiscard]] bool ParseValue(const XmlTreeNode& node, PlistValue* out, std::string* message);

// Children are taken in pairs, a <key> and then its value. This relies on the tree dropping
// white-space-only text between elements. A repeated key keeps its last value, and <dict/> gives
// an empty dictionary.
[[nodiscard]] bool ParseDictionary(const XmlTreeNode& node, PlistValue* out, std::string* message) {
  PlistValue dictionary = PlistValue::Dictionary();
  const auto& children = node.children;
  for (size_t i = 0; i < children.size(); i += 2) {
    const XmlTreeNode& keyNode = *children[i];
    std::string key;
    if (!keyNode.IsElement() || keyNode.name != "key" || !ContentOf(keyNode, &key)) {
      *message = "a dictionary entry has no <key>";
      return false;
    }
    if (i + 1 >= children.size()) {
      *message = "the key \"" + key + "\" has no value";
      return false;
    }
    PlistValue value;
    if (!ParseValue(*children[i + 1], &value, message)) return false;
    dictionary.Set(key, value);
  }
  *out = std::move(dictionary);
  return true;
}

bool ParseValue(const XmlTreeNode& node, PlistValue* out, std::string* message) {
  if (!node.IsElement()) {
    *message = "text where a value should be";
    return false;
  }
  const std::string& name = node.name;
  if (name == "dict") return ParseDictionary(node, out, message);
  if (name == "array") {
    PlistValue array = PlistValue::Array();
    for (const auto& child : node.children) {
      PlistValue item;
      if (!ParseValue(*child, &item, message)) return false;
      array.items().push_back(std::move(item));
    }
    *out = std::move(array);
    return true;
  }
  // A <true> or <false> that has content is not read as a boolean; it falls through and ends as an
  // unknown element.
  if ((name == "true" || name == "false") && node.children.empty()) {
    *out = PlistValue::Boolean(name == "true");
    return true;
  }
  std::string content;
  if (!ContentOf(node, &content)) {
    *message = "bad content in <" + name + ">";
    return false;
  }
  if (name == "string") {
    *out = PlistValue::String(content);
    return true;
  }
  if (name == "date") {
    *out = PlistValue::Date(Trimmed(content));
    return true;
  }
  if (name == "data") {
    std::vector<uint8_t> bytes;
    if (!DecodeBase64(content.data(), content.size(), &bytes)) {
      *message = "bad base64 in <data>";
      return false;
    }
    *out = PlistValue::Data(bytes);
    return true;
  }
  std::string number = Trimmed(content);
  char* stop = nullptr;
  // errno is cleared first so that an ERANGE seen below comes from this strtoll and not from an
  // earlier call.
  errno = 0;
  if (name == "integer") {
    // Example: "12x" leaves stop at 'x' and fails; "9223372036854775808" sets ERANGE and fails;
    // "-7" gives -7.
    long long value = number.empty() ? 0 : std::strtoll(number.c_str(), &stop, 10);
    if (number.empty() || *stop || errno == ERANGE) {
      *message = "bad <integer> \"" + number + "\"";
      return false;
    }
    *out = PlistValue::Integer(value);
    return true;
  }
  if (name == "real") {
    // ERANGE is not checked for reals, so "1e999" is read as infinity. strtod also takes forms
    // such as "nan" and "inf".
    double value = number.empty() ? 0 : std::strtod(number.c_str(), &stop);
    if (number.empty() || *stop) {
      *message = "bad <real> \"" + number + "\"";
      return false;
    }
    *out = PlistValue::Real(value);
    return true;
  }
  *message = "unknown element <" + name + ">";
  return false;
}

// Example: " " becomes "&#32;", "a\rb" becomes "a&#13;b", and a tab or newline stays literal
// unless the whole text is white space.
std::string EscapeText(const std::string& text) {
  // A reader drops text that is only white space, so such a text is written
  // as character references.
  bool allSpace = text.find_first_not_of(" \t\n\r") == std::string::npos;
  std::string out;
  for (char c : text) {
    unsigned char u = static_cast<unsigned char>(c);
    // Carriage returns would be lost to line-end normalisation; other
    // control characters have no literal form in XML.
    if (allSpace || (u < 0x20 && c != '\t' && c != '\n')) {
      out += "&#" + std::to_string(u) + ";";
    } else if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else {
      out += c;
    }
  }
  return out;
}

// Each nesting level adds one tab.
void Indent(int depth, std::string* out) { out->append(size_t(depth), '\t'); }

// Every value begins with its indentation and ends with a newline. A dictionary's keys sit at the
// same depth as their values, and an empty array or dictionary is written as a self-closing
// element.
void SerializeValue(const PlistValue& value, int depth, std::string* out) {
  Indent(depth, out);
  switch (value.type()) {
    case PlistValue::Type::kBoolean:
      *out += value.boolean() ? "<true/>\n" : "<false/>\n";
      break;
    case PlistValue::Type::kInteger:
      *out += "<integer>" + std::to_string(value.integer()) + "</integer>\n";
      break;
    case PlistValue::Type::kReal: {
      char buffer[64];
      // Seventeen significant digits are enough for any double to read back exactly; 0.1 is
      // written as 0.10000000000000001.
      std::snprintf(buffer, sizeof buffer, "%.17g", value.real());
      *out += std::string("<real>") + buffer + "</real>\n";
      break;
    }
    case PlistValue::Type::kString:
      *out += "<string>" + EscapeText(value.text()) + "</string>\n";
      break;
    case PlistValue::Type::kDate:
      *out += "<date>" + EscapeText(value.text()) + "</date>\n";
      break;
    case PlistValue::Type::kData:
      *out += "<data>" + EncodeBase64(value.data().data(), value.data().size()) + "</data>\n";
      break;
    case PlistValue::Type::kArray:
      if (value.items().empty()) {
        *out += "<array/>\n";
        break;
      }
      *out += "<array>\n";
      for (const PlistValue& item : value.items()) SerializeValue(item, depth + 1, out);
      Indent(depth, out);
      *out += "</array>\n";
      break;
    case PlistValue::Type::kDictionary:
      if (value.entries().empty()) {
        *out += "<dict/>\n";
        break;
      }
      *out += "<dict>\n";
      for (const auto& [key, item] : value.entries()) {
        Indent(depth + 1, out);
        *out += "<key>" + EscapeText(key) + "</key>\n";
        SerializeValue(item, depth + 1, out);
      }
      Indent(depth, out);
      *out += "</dict>\n";
      break;
  }
}

}  // namespace

std::string SerializePropertyList(const PlistValue& value) {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n";
  SerializeValue(value, 0, &out);
  out += "</plist>\n";
  return out;
}

// message may be null; the local string then takes the explanation.
bool ParsePropertyList(const std::string& text, PlistValue* out, std::string* message) {
  std::string local;
  std::string& why = message ? *message : local;
  XmlParseError error;
  // The writer above writes control characters as references; a property
  // list is read as XML alone.
  XmlParseLimits limits;
  limits.controlReferences = true;
  limits.systemRules = false;
  std::unique_ptr<XmlTreeNode> document = ParseXmlTree(text, &error, limits);
  if (!document) {
    why = error.message;
    return false;
  }
  // The document's first child is the root element.
  const XmlTreeNode& root = *document->children.front();
  // Exactly one value must sit under <plist>, so <plist/> and a list holding two top-level values
  // are both rejected.
  if (root.name != "plist" || root.children.size() != 1) {
    why = "not a property list";
    return false;
  }
  PlistValue value;
  if (!ParseValue(*root.children.front(), &value, &why)) return false;
  *out = std::move(value);
  return true;
}

// fileError is 0 when the file was read but its content failed to parse, which lets a caller tell
// a file error from a bad list.
bool ReadPropertyListFile(const std::string& hostPath, PlistValue* out, int* fileError, std::string* message) {
  std::string text;
  int error = 0;
  // The read is capped at the XML parser's default byte limit, so nothing larger than the parser
  // would take is read in.
  if (!ReadRegularFile(hostPath, XmlParseLimits().maxBytes, &text, &error)) {
    if (fileError) *fileError = error;
    return false;
  }
  if (fileError) *fileError = 0;
  return ParsePropertyList(text, out, message);
}

bool WriteFileAtomically(const std::string& path, const std::string& bytes, int* fileError) {
  // Through a link to the file it leads to: replaced by a file, the link
  // would leave that file with the old content. A link that leads nowhere
  // yet makes the file it names.
  std::string hostPath = path;
  if (GetItemKind(path) == ItemKind::link) {
    if (const OSErr followed = FollowLinkChain(path, &hostPath, true); followed != noErr) {
      // FollowLinkChain's errors are mapped to errno values: a missing item gives ENOENT, permErr
      // gives EACCES, and anything else gives ELOOP.
      if (fileError) *fileError = followed == fnfErr || followed == dirNFErr ? ENOENT
                                  : followed == permErr                      ? EACCES
                                                                             : ELOOP;
      return false;
    }
  }
  struct stat replaced;
  // Only an existing regular file counts as replaced, and only then are its owner, group and mode
  // copied onto the new file.
  const bool replacing = lstat(hostPath.c_str(), &replaced) == 0 && S_ISREG(replaced.st_mode);
  size_t slash = hostPath.rfind('/');
  // Example: "a/b.plist" gives folder "a/" with its slash, name "b.plist" and prefix ".b.plist-".
  // A bare name gives an empty folder, which is searched as ".".
  std::string folder = slash == std::string::npos ? std::string() : hostPath.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
  // The new content goes under a name of this process's own ("." + name +
  // "-<token>-<n>"): what a write that was killed left is known by it and
  // removed by the next write beside it, once its process is gone.
  const std::string prefix = "." + name + "-";
  // The count of removed items is not needed here.
  static_cast<void>(RemoveItemsOfGoneOwners(folder.empty() ? std::string(".") : folder, prefix));
  std::string temporary;
  int error = 0;
  int fd = -1;
  // O_EXCL refuses an existing name, and EEXIST moves on to the next numbered name, for up to 100
  // tries. Any other error stops at once. Mode 0600 keeps the content private until the copied
  // mode is applied.
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    temporary = folder + NewOwnedName(prefix);
    fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    if (fileError) *fileError = errno;
    return false;
  }
  // If the copied owner and mode cannot be set, the write stops with EPERM and the temporary file
  // is removed.
  if (replacing && SetOwnerAndMode(temporary, replaced.st_uid, replaced.st_gid, replaced.st_mode) != noErr)
    error = EPERM;
  size_t done = 0;
  while (!error && done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    // A write cut short by a signal is retried; a write of zero bytes is treated as EIO so the
    // loop cannot spin.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? errno : EIO;
      break;
    }
    done += size_t(n);
  }
  // The data is flushed before the rename, so the name never leads to a file whose content has not
  // reached the disk.
  if (!error && fsync(fd) != 0) error = errno;
  if (close(fd) != 0 && !error) error = errno;
  // The rename swaps the new file in under the target's name in one step, so readers see either
  // the old content or the new.
  if (!error && rename(temporary.c_str(), hostPath.c_str()) != 0) error = errno;
  // After any failure the temporary file is removed; the target stays as it was.
  if (error) unlink(temporary.c_str());
  if (fileError) *fileError = error;
  return error == 0;
}

bool WritePropertyListFile(const std::string& hostPath, const PlistValue& value, int* fileError) {
  return WriteFileAtomically(hostPath, SerializePropertyList(value), fileError);
}

// Returns an empty string when the file cannot be read or parsed, when the key is missing, or when
// its value is not a string. A root that is no dictionary makes Find return null.
std::string BundleInfoString(const std::string& key) {
  PlistValue info;
  int fileError = 0;
  if (!ReadPropertyListFile(ApplicationBundle() + "Contents/Info.plist", &info, &fileError))
    return std::string();
  const PlistValue* value = info.Find(key);
  return value && value->type() == PlistValue::Type::kString ? value->text() : std::string();
}

}  // namespace plat
