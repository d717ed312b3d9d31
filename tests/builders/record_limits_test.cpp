// The writers of every record refuse what a field of the record cannot
// hold, and what the readers or the install would refuse, rather than write
// a count that wraps: a record at its field's limit goes in, one byte more
// is refused, naming the file, before anything of it is read. The large
// files are sparse, so that they cost neither disk nor time; a record at
// the limit of a word is written to /dev/null.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "builders/archive_file.h"
#include "builders/data_archive.h"
#include "builders/data_list.h"
#include "builders/install_items.h"
#include "builders/installer_archive.h"
#include "builders/installer_builder.h"
#include "builders/settings_document.h"
#include "foundation/xml_reader.h"
#include "tests/builders/archive_test_support.h"
#include "tests/builders/model_fixtures.h"
#include "tests/support/test_support.h"

namespace {

using gbtest::Bytes;

const char* CurrentTest() { return testing::UnitTest::GetInstance()->current_test_info()->name(); }

// A sparse file of `length` bytes, `head` first; its folder is made when
// missing.
std::string SparseFile(const std::string& path, u64 length, const Bytes& head = {}) {
  gbtest::MakeTempFolder(path.substr(gbtest::TestRoot().size(), path.rfind('/') - gbtest::TestRoot().size()));
  EXPECT_TRUE(gbtest::WriteSparseFile(path, length, head)) << path;
  return path;
}

class RecordLimits : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = gbtest::MakeTempFolder("record_limits/" + std::string(CurrentTest()));
    gbtest::FreshWorkSubfolder();
  }

  std::string folder_;
};

// Writes one named-file record for `source` after an end marker into
// `archive`; returns what Add reported.
u64 WriteNamedFile(const std::string& archive, const std::string& source, CArchiveWriteFailure& failure,
                   bool& closed) {
  CDataArchiveWriter writer;
  EXPECT_TRUE(writer.Open(CPathName(archive)));
  writer.Add(new CDataArchiveItem(), true);
  auto* item = new CDataArchiveNamedFileItem();
  item->SetPath(CPathName(source));
  const u64 written = writer.Add(item, true);
  failure = writer.GetFailure();
  closed = writer.Close();
  return written;
}

TEST_F(RecordLimits, ANamedFileRecordAtItsSizeWordsLimitGoesInAndOneByteMoreIsRefusedUnread) {
  // "big.bin": a blob and a seven-byte name, whose fields together the
  // size word counts.
  const u64 limit = kMaxArchiveRecordFields - NamedFileRecordFields(0, 7);
  ASSERT_EQ(limit, 0xFFFFFFFFu - 4 - 11);
  CArchiveWriteFailure failure;
  bool closed = false;

  // One byte more: refused, naming the file, and nothing of the record is
  // written (the archive keeps its end marker, and gets no trailer).
  const std::string over = SparseFile(folder_ + "over/big.bin", limit + 1);
  const std::string archive = folder_ + "out.scr";
  ASSERT_TRUE(gbtest::WriteFile(archive, std::string("MZ")));
  EXPECT_EQ(WriteNamedFile(archive, over, failure, closed), 0u);
  EXPECT_EQ(failure.error, fsDataTooBigErr);
  EXPECT_TRUE(failure.path.IsSamePath(CPathName(over)));
  EXPECT_FALSE(closed);
  EXPECT_EQ(gbtest::ReadFile(archive).size(), 2u + 8u);

  // At the limit: the record goes in whole, its size word full.
  const std::string at = SparseFile(folder_ + "at/big.bin", limit);
  EXPECT_EQ(WriteNamedFile("/dev/null", at, failure, closed), RecordLength(kMaxArchiveRecordFields));
  EXPECT_EQ(failure.error, noErr);
  EXPECT_TRUE(closed);
}

TEST_F(RecordLimits, ARecordThatWouldWrapItsSizeWordIsRefused) {
  // The case that used to wrap: a blob its count word holds, whose record
  // with the name does not fit the size word.
  const std::string source = SparseFile(folder_ + "big.bin", 0xFFFFFFF3u);
  CArchiveWriteFailure failure;
  bool closed = false;
  EXPECT_EQ(WriteNamedFile(folder_ + "out.scr", source, failure, closed), 0u);
  EXPECT_EQ(failure.error, fsDataTooBigErr);
  EXPECT_FALSE(closed);

  // A settings record and a closing word check alike.
  CDataArchiveWriter writer;
  ASSERT_TRUE(writer.Open(CPathName(folder_ + "settings.scr")));
  auto* settings = new CDataArchiveSettingsItem();
  settings->SetPath(CPathName(SparseFile(folder_ + "ssc0.dat", kMaxArchiveRecordFields - 3)));
  EXPECT_EQ(writer.Add(settings, true), 0u);
  EXPECT_EQ(writer.GetFailure().error, fsDataTooBigErr);
  EXPECT_FALSE(writer.Close());
  CArchiveFileWriter words;
  ASSERT_TRUE(words.Open(CPathName(folder_ + "words.scr")));
  EXPECT_EQ(words.EndRecord(5, kMaxArchiveRecordFields + 1), 0u);
  EXPECT_EQ(words.GetFailure().error, fsDataTooBigErr);
  static_cast<void>(words.Close());
  EXPECT_TRUE(gbtest::ReadFile(folder_ + "words.scr").empty());
  u8 byte = 0;
  CArchiveFileWriter blob;
  ASSERT_TRUE(blob.Open(CPathName(folder_ + "blob.scr")));
  EXPECT_EQ(blob.WriteBlob(&byte, size_t(kMaxArchiveBlobLength) + 1), 0u);
  EXPECT_EQ(blob.GetFailure().error, fsDataTooBigErr);
  static_cast<void>(blob.Close());
}

TEST_F(RecordLimits, AFolderRecordRefusesWhatItsSizeWordCannotCountBeforeWritingIt) {
  // A folder "extras" holding one file, whose named-file record fits its own
  // size word but not the folder's beside the folder's name: one byte more
  // than the folder's entries may take. It is refused, naming the folder,
  // before the file is read.
  const u64 room = kMaxArchiveRecordFields - ArchiveStringField(6);
  const u64 length = room - RecordLength(NamedFileRecordFields(0, 7)) + 1;
  ASSERT_TRUE(ArchiveRecordFits(NamedFileRecordFields(length, 7)));
  SparseFile(folder_ + "extras/big.bin", length);
  CDataArchiveWriter writer;
  const std::string archive = folder_ + "out.exe";
  ASSERT_TRUE(writer.Open(CPathName(archive)));
  auto* folder = new CDataArchiveFolderItem();
  folder->SetPath(CPathName(folder_ + "extras/"));
  EXPECT_EQ(writer.Add(folder, true), 0u);
  EXPECT_EQ(writer.GetFailure().error, fsDataTooBigErr);
  EXPECT_TRUE(CPathName(writer.GetFailure().path).IsSameAs(CPathName(folder_ + "extras/")));
  EXPECT_FALSE(writer.Close());
  // Only the folder's leading end marker was written.
  EXPECT_EQ(gbtest::ReadFile(archive).size(), 8u);
}

TEST_F(RecordLimits, AnInstallerFileRecordRefusesAFileItsReadersWouldNotUnpack) {
  // The readers inflate no record past kMaxUncompressedBytes: a file one
  // byte longer is refused unread, naming it.
  const std::string source = SparseFile(folder_ + "Aquarium.scr", kMaxUncompressedBytes + 1);
  CInstallerArchiveWriter writer;
  ASSERT_TRUE(writer.Open(CPathName(folder_ + "Install.exe")));
  auto* item = new CInstallerFileItem();
  item->SetPath(CPathName(source));
  EXPECT_EQ(writer.Add(item, true), 0u);
  EXPECT_EQ(writer.GetFailure().error, fsDataTooBigErr);
  EXPECT_TRUE(writer.GetFailure().path.IsSamePath(CPathName(source)));
  EXPECT_FALSE(writer.Close());
}

TEST_F(RecordLimits, InflatingTakesDataUpToItsLimitAndNoMore) {
  // Data that inflates to exactly the limit comes out whole; a byte more is
  // refused, whatever the data is like.
  const size_t limit = 5000;
  const struct {
    const char* what;
    Bytes (*make)(size_t length);
  } kinds[] = {
      {"repeated", [](size_t length) { return Bytes(length, 'a'); }},
      {"incompressible",
       [](size_t length) {
         Bytes bytes(length);
         u32 state = 12345;
         for (u8& byte : bytes) byte = u8((state = state * 1103515245u + 12345u) >> 24);
         return bytes;
       }},
  };
  for (const auto& kind : kinds) {
    for (size_t length : {limit - 1, limit, limit + 1}) {
      const Bytes data = kind.make(length);
      const Bytes packed = gbtest::ZlibCompress(data);
      std::vector<u8> out;
      const bool inflated = UncompressBuffer(packed.data(), packed.size(), out, limit);
      EXPECT_EQ(inflated, length <= limit) << kind.what << " " << length;
      EXPECT_EQ(out, inflated ? data : Bytes()) << kind.what << " " << length;
    }
  }
}

TEST_F(RecordLimits, DataFilesAreNotWrittenForForksTheInstallWouldNotMake) {
  const std::string source = SparseFile(folder_ + "big.bin", kMaxInstalledForkLength + 1);
  CInstallerBuilder builder;
  CInstallItem* item = AddInstallItem(builder, CInstallItem::kScreenSaver, CInstallItem::kCurrentUser);
  AddInstallFile(builder, CPathName(source), item);
  const std::string resources = gbtest::MakeTempFolder("record_limits/" + std::string(CurrentTest()) + "/Resources");
  EXPECT_FALSE(builder.WriteInstallFiles(CPathName(resources)));
  EXPECT_EQ(builder.GetFailure(), fsDataTooBigErr);
  EXPECT_TRUE(builder.GetFailedPath().IsSamePath(CPathName(source)));
  EXPECT_FALSE(gbtest::FileExists(resources + "data1.dat"));
  EXPECT_FALSE(gbtest::FileExists(resources + "installer.dat"));
}

TEST_F(RecordLimits, TheSettingsDocumentHoldsAMovieAsLongAsItsCheckWordAndNoLonger) {
  const Bytes movie = gbtest::ReadFile(modeltest::WriteMovie(folder_ + "small.swf"));
  for (const u64 length : {kMaxSettingsMovieLength, kMaxSettingsMovieLength + 1}) {
    const std::string path = SparseFile(folder_ + "fish.swf", length, movie);
    CDataList list;
    ASSERT_TRUE(list.GetRootItem()->SetSwfFile(CPathName(path)));
    const std::string document = folder_ + "ssc0.dat";
    static_cast<void>(CPathName(document).Delete());
    const bool written = list.WriteSettingsFile(CPathName(document));
    EXPECT_EQ(written, length <= kMaxSettingsMovieLength) << length;
    if (!written) {
      EXPECT_FALSE(gbtest::FileExists(document));
      continue;
    }
    // The size word holds the whole length: d5 is d2 itself.
    CDataList reader;
    ASSERT_TRUE(reader.ReadSettingsFile(CPathName(document)));
    const std::string text = gbtest::ReadTextFile(document);
    const auto value = [&text](const char* name) {
      const size_t at = text.find(std::string(" ") + name + "=\"");
      return at == std::string::npos ? std::string() : text.substr(at + 5, text.find('"', at + 5) - at - 5);
    };
    EXPECT_EQ(value("d5"), value("d2"));
  }
}

}  // namespace
