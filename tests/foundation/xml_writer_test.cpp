/*
 * Tests the XML writer: which declaration it writes, how it escapes text, how it formats numbers
 * and base64, how it writes paths, when Open refuses a file, and that Close reports a failed
 * write. Each document goes through WriteDocument, which opens a fresh file, runs a lambda of
 * writes, closes it, and checks the writer's CRC-32 against the bytes on disk. A last test covers
 * decoding base64 into a fixed buffer.
 */
#include "foundation/xml_writer.h"


#include <string>

#include <gtest/gtest.h>

#include "foundation/crc32.h"
#include "foundation/finder_info.h"
#include "tests/support/test_support.h"

namespace {

// The returned path ends in a separator, so callers append a bare file name.
std::string Folder() { return gbtest::MakeTempFolder("xml_writer"); }

// Writes a document through `write` and returns the file's text. The
// writer's checksum is that of every byte of the file, whichever way it was
// written.
template <typename Write>
std::string WriteDocument(const std::string& name, const CXmlWriteOptions& options, Write write) {
  std::string path = Folder() + name;
  CXmlWriter writer;
  EXPECT_TRUE(writer.Open(CPathName(path), options, true));
  write(writer);
  EXPECT_TRUE(writer.Close());
  std::string text = gbtest::ReadTextFile(path);
  u32 checksum = 0;
  EXPECT_TRUE(ComputeCrc32(text.data(), text.size(), checksum));
  EXPECT_EQ(writer.GetChecksum(), checksum) << text;
  return text;
}

// A short declaration gets a matching closing tag when the document is closed. The full "<?xml ...
// ?>" form gets none. With writeHeader off, no declaration is written whatever fullDeclaration
// says.
TEST(XmlWriter, WritesEitherDeclarationAndItsEnd) {
  struct Case {
    bool full, header;
    const char* expected;
  } cases[] = {
      {false, true, "<xml version=\"1.0\">\n<a />\n\n</xml>\n"},
      {true, true, "<?xml version=\"1.0\" ?>\n<a />\n\n"},
      {false, false, "<a />\n\n"},
      {true, false, "<a />\n\n"},
  };
  for (const Case& c : cases) {
    CXmlWriteOptions options;
    options.fullDeclaration = c.full;
    options.writeHeader = c.header;
    EXPECT_EQ(WriteDocument("decl.xml", options, [](CXmlWriter& w) { w.BeginElement("a", true); }),
              c.expected);
  }
}

// Each byte of 0x80 or above becomes its own character reference, so the UTF-8 pair C4 80 gives
// two references, not one. Tab passes through unchanged, while LF and CR become references. The
// file holds the default header, the escaped text, then a newline and the closing tag.
TEST(XmlWriter, EscapesMarkupLineEndsAndHighBytes) {
  struct Case {
    const char* text;
    const char* written;
  } cases[] = {
      {"a<b & \"c\"", "a&lt;b &amp; &quot;c&quot;"},
      {"it's > x", "it&apos;s &gt; x"},
      {"\xE9", "&#xe9;"},
      {"\xC4\x80\xFF", "&#xc4;&#x80;&#xff;"},
      {"tab\there", "tab\there"},
      {"l\nf\rc", "l&#x0a;f&#x0d;c"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CXmlWriter::Escape(c.text), c.written) << c.text;
    std::string file = WriteDocument("esc.xml", CXmlWriteOptions(),
                                     [&](CXmlWriter& w) { w.WriteEscaped(c.text); });
    EXPECT_EQ(file, std::string("<xml version=\"1.0\">\n") + c.written + "\n</xml>\n");
  }
}

// 'A' and unsigned char 'B' are written as characters, not numbers. The chained WriteUnsigned
// calls give "78" with no separator. WriteBase64 returns the count of characters written: three
// bytes give four, and two bytes give four including one '=' pad.
TEST(XmlWriter, WritesNumbersBooleansCharactersAndBase64) {
  CXmlWriteOptions options;
  options.writeHeader = 0;
  std::string file = WriteDocument("numbers.xml", options, [](CXmlWriter& w) {
    w.WriteBool(true);
    w.WriteText(" ");
    w.WriteBool(false);
    w << " " << 'A' << static_cast<unsigned char>('B') << " " << static_cast<unsigned short>(65535)
      << " " << -5L << " " << 4000000000UL << " " << static_cast<short>(-2) << " " << 1.5 << " "
      << 0.25f << " " << -9000000000LL << " ";
    w.WriteUnsigned(7).WriteUnsigned(8);
    w.WriteText(" ");
    EXPECT_EQ(w.WriteBase64("Man"), 4u);
    w.WriteText(" ");
    const unsigned char bytes[] = {0xFF, 0x00};
    EXPECT_EQ(w.WriteBase64(bytes, 2), 4u);
    // A null string writes nothing; the final newline comes from Close.
    w.WriteText(nullptr);
  });
  EXPECT_EQ(file, "true false AB 65535 -5 4000000000 -2 1.5 0.25 -9000000000 78 TWFu /wA=\n");
}

// Relative paths are taken from the document's folder, so a file there gives "./m.swf". A file in
// the test root, one level up, gives "../other.swf".
TEST(XmlWriter, WritesPathsRelativeOrAbsolute) {
  std::string folder = Folder();
  gbtest::MakeTempFolder("xml_writer/m");
  CXmlWriteOptions options;
  options.writeHeader = 0;
  options.relativePaths = 1;
  std::string relative = WriteDocument("doc.gmx", options, [&](CXmlWriter& w) {
    w.WritePath(CPathName(folder + "m.swf"));
    w.WriteText("|");
    // AppendPath escapes the path like text ("&" becomes "&amp;") and returns the writer, so
    // writes can be chained.
    w.AppendPath(CPathName(folder + "m/c&d.swf")).WriteText("|");
    w.WritePath(CPathName(gbtest::TestRoot() + "other.swf"));
  });
  EXPECT_EQ(relative, "./m.swf|./m/c&amp;d.swf|../other.swf\n");
  options.relativePaths = 0;
  std::string absolute = WriteDocument("doc.gmx", options, [&](CXmlWriter& w) {
    w.WritePath(CPathName(folder + "m.swf"));
  });
  EXPECT_EQ(absolute, folder + "m.swf\n");
}

TEST(XmlWriter, OpenRefusesExistingFilesUnlessReplacingAndFolders) {
  std::string folder = Folder();
  std::string path = folder + "exists.xml";
  ASSERT_TRUE(gbtest::WriteFile(path, "keep me"));
  CXmlWriter writer;
  // Without replace, an existing file is refused and its contents are left as they were.
  EXPECT_FALSE(writer.Open(CPathName(path), CXmlWriteOptions(), false));
  EXPECT_EQ(gbtest::ReadTextFile(path), "keep me");
  EXPECT_FALSE(writer.Open(CPathName(folder), CXmlWriteOptions(), true));
  EXPECT_FALSE(writer.Open(CPathName(folder + "missing/x.xml"), CXmlWriteOptions(), true));
  // Writes to a writer that is not open go nowhere.
  writer.WriteText("lost");
  // Closing a writer that never opened still reports success.
  EXPECT_TRUE(writer.Close());

  CXmlWriteOptions options;
  options.type = FourCC("TEXT");
  options.creator = FourCC("GBox");
  ASSERT_TRUE(writer.Open(CPathName(path), options, true));
  writer.BeginElement("e", false);
  EXPECT_TRUE(writer.Close());
  writer.WriteText("after close");
  // BeginElement with false leaves the tag open ("<e "), and nothing is written after Close.
  EXPECT_EQ(gbtest::ReadTextFile(path), "<xml version=\"1.0\">\n<e \n</xml>\n");
  // The file carries the options' type and creator.
  FSRef ref;
  ASSERT_TRUE(CPathName(path).GetFsRef(&ref));
  OSType creator = 0, type = 0;
  ASSERT_TRUE(GetFsRefTypeCreator(&ref, &creator, &type));
  EXPECT_EQ(type, FourCC("TEXT"));
  EXPECT_EQ(creator, FourCC("GBox"));
}

TEST(XmlWriter, CloseReportsAFailedWrite) {
  std::string path = Folder() + "full.xml";
  bool opened = false, closed = true;
  {
    // The disk is limited to 4096 bytes while 20,000 are written. Open still succeeds, and the
    // failure shows up only at Close.
    gbtest::FullDisk full(4096);
    ASSERT_TRUE(full.IsSet());
    CXmlWriter writer;
    opened = writer.Open(CPathName(path), CXmlWriteOptions(), true);
    std::string chunk(1000, 'x');
    for (int i = 0; i < 20; ++i) writer.WriteText(chunk.c_str());
    closed = writer.Close();
  }
  ASSERT_TRUE(opened);
  EXPECT_FALSE(closed);
}

TEST(XmlWriter, DecodesBase64IntoABoundedBuffer) {
  unsigned char out[3] = {};
  EXPECT_EQ(DecodeBase64Into("TWFu", 4, out, sizeof out), 3u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 3), "Man");
  unsigned char small[2] = {7, 7};
  // When the output buffer is too small, the decode returns 0 and leaves the buffer untouched.
  EXPECT_EQ(DecodeBase64Into("TWFu", 4, small, sizeof small), 0u);
  EXPECT_EQ(small[0], 7);
}

}  // namespace
