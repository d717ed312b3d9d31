// Fuzz target of the players' settings document ("ssc0.dat", "fp.dat"):
// any bytes are read or refused with a read status, and what is read is
// written, read again and written to the same document (the movie checks
// drawn from one seeded random source each time). The movie "clip.swf"
// lies beside the document, so that its check can be made. A document may
// read with a window name, title or picture name that Mac Roman cannot
// hold; the writer refuses such a list, writing nothing.
//
// Seeds: settings documents our writer makes, and one of them with a
// window name that Mac Roman cannot hold.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "builders/data_list.h"
#include "builders/saver_data_list.h"
#include "builders/settings_document.h"
#include "builders/swf_item.h"
#include "platform/text_encoding.h"
#include "tests/fuzz/fuzz_samples.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

void MakeSeeds(gbfuzz::SeedWriter& seeds) {
  const std::string folder = gbfuzz::SandboxFolder("seeds");
  CSaverDataList list;
  gbfuzz::FillSampleProject(list, folder);
  SeedSettingsRandom(7);
  gbfuzz::Check(list.WriteSettingsFile(CPathName(folder + "ssc0.dat")), "a settings document cannot be written");
  seeds.AddFile(folder + "ssc0.dat");
  // The sub-item's name as a Cyrillic letter (U+049B) in UTF-8.
  std::vector<uint8_t> bytes = gbfuzz::ReadHostFile(folder + "ssc0.dat");
  std::string text(bytes.begin(), bytes.end());
  const std::string name = "window_name=\"second\"";
  const size_t at = text.find(name);
  gbfuzz::Check(at != std::string::npos, "the sample document has no sub-item name");
  seeds.Add(text.replace(at, name.size(), "window_name=\"\xD2\x9B\""));
  CDataList projector;
  gbfuzz::Check(projector.WriteSettingsFile(CPathName(folder + "fp.dat")), "a settings document cannot be written");
  seeds.AddFile(folder + "fp.dat");
}

// Whether a window of the list has a name, title or picture name that
// Mac Roman cannot hold.
bool LosesCharacters(CSaverDataList& list) {
  std::vector<const CHeldText*> texts;
  std::vector<const CPathName*> pictures;
  list.GetRootItem()->GetWindowTexts(texts, pictures);
  for (const CHeldText* text : texts)
    if (text->LosesCharacters()) return true;
  for (const CPathName* picture : pictures)
    if (picture->LosesCharacters()) return true;
  return false;
}

// Writes the list's document with the random source seeded afresh; false
// when the writer refuses the list, as it must one that loses characters,
// and then no document is there.
bool WriteDocument(CSaverDataList& list, const std::string& path) {
  static_cast<void>(std::remove(path.c_str()));
  SeedSettingsRandom(1);
  const bool written = list.WriteSettingsFile(CPathName(path));
  gbfuzz::Check(written != LosesCharacters(list), written ? "a settings document that loses characters is written"
                                                          : "a settings document that was read cannot be written");
  if (!written) gbfuzz::Check(!gbfuzz::FileExists(path), "a refused settings document is written");
  return written;
}

// Whether a movie of the list is one of the given files (host paths, which
// exist): a document may name any file as its movie, the copy the target
// writes it to among them, and each copy then carries the stamp of that
// file as it was before the copy was written (by design), so such a copy
// may not read back and copies differ.
bool NamesOneOf(const CSaverDataList& list, const std::string& folder, const std::vector<std::string>& files) {
  std::vector<std::string> resolved;
  for (const std::string& file : files) {
    char* real = realpath(file.c_str(), nullptr);
    if (real) resolved.emplace_back(real);
    std::free(real);
  }
  std::vector<const CSwfItem*> items = {list.GetRootItem()};
  for (size_t i = 0; i < items.size(); ++i)
    for (int k = 0; k < items[i]->GetSubItemCount(); ++k)
      if (const CSwfItem* sub = items[i]->GetSubItem(k)) items.push_back(sub);
  for (const CSwfItem* item : items) {
    if (item->GetSwfFile().IsEmpty()) continue;
    std::string movie = plat::ToHostPath(item->GetSwfFile().GetString());
    if (movie.empty()) continue;
    if (movie[0] != '/') movie = folder + movie;
    char* real = realpath(movie.c_str(), nullptr);
    const bool named = real && std::find(resolved.begin(), resolved.end(), std::string(real)) != resolved.end();
    std::free(real);
    if (named) return true;
  }
  return false;
}

}  // namespace

FUZZ_SEEDS(MakeSeeds);

int gbfuzz::TestOneInput(const uint8_t* data, size_t size) {
  static const std::string folder = [] {
    const std::string work = gbfuzz::SandboxFolder("work");
    gbfuzz::WriteSampleMovie(work + "clip.swf");
    return work;
  }();
  gbfuzz::WriteHostFile(folder + "ssc0.dat", data, size);
  // The copies are there (empty, as a missing movie stamps) from the start,
  // so that the document's movies can be compared with them.
  const std::string written = folder + "written.dat", rewritten = folder + "rewritten.dat";
  gbfuzz::WriteHostFile(written, std::string());
  gbfuzz::WriteHostFile(rewritten, std::string());
  CSaverDataList list;
  if (list.ReadSettingsFile(CPathName(folder + "ssc0.dat"))) {
    const bool namesACopy = NamesOneOf(list, folder, {written, rewritten});
    if (WriteDocument(list, written)) {
      CSaverDataList again;
      const bool readAgain = again.ReadSettingsFile(CPathName(written));
      gbfuzz::Check(readAgain || namesACopy, "a settings document written back cannot be read");
      if (readAgain) {
        gbfuzz::Check(WriteDocument(again, rewritten), "a settings document written back cannot be written");
        gbfuzz::Check(gbfuzz::ReadHostFile(written) == gbfuzz::ReadHostFile(rewritten) || namesACopy,
                      "a settings document written back reads back with other values");
      }
    }
  }
  gbfuzz::CheckSandbox();
  return 0;
}
