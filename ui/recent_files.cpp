#include "ui/recent_files.h"

#include <strings.h>

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// What tells two entries apart: their absolute paths, case ignored (as
// strcasecmp ignores it).
std::string CaseFolded(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return text;
}

// Which of a row of places are taken, and how many of them lie before a
// place (a Fenwick tree: both in a time in proportion to the logarithm of
// the places).
class TakenPlaces {
 public:
  explicit TakenPlaces(size_t places) : tree_(places + 1, 0) {}
  void Change(size_t place, int by) {
    for (size_t i = place + 1; i < tree_.size(); i += i & (~i + 1)) tree_[i] += by;
  }
  size_t TakenBefore(size_t place) const {
    long count = 0;
    for (size_t i = place; i > 0; i -= i & (~i + 1)) count += tree_[i];
    return size_t(count);
  }

 private:
  std::vector<long> tree_;
};

}  // namespace

CRecentFileList::~CRecentFileList() {
  Clear();
}

void CRecentFileList::Clear() {
  for (CPathName* path : entries_) delete path;
  entries_.clear();
  maximum_ = kDefaultMaximum;
  used_.clear();
}

CPathName* CRecentFileList::GetAt(int index) const {
  if (index < 0 || size_t(index) >= entries_.size()) return nullptr;
  return entries_[size_t(index)];
}

size_t CRecentFileList::Searched() const { return std::min<size_t>(entries_.size(), maximum_); }

bool CRecentFileList::AddFile(const CPathName& path) {
  const std::string text = path.GetAbsolutePath(GetOutputPathStyle());
  std::erase_if(used_, [&](const std::string& used) { return strcasecmp(used.c_str(), text.c_str()) == 0; });
  used_.push_back(text);
  Insert(path);
  return true;
}

void CRecentFileList::Insert(const CPathName& path) {
  const std::string text = path.GetAbsolutePath(GetOutputPathStyle());
  CPathName* kept = nullptr;
  for (size_t i = 0; i < Searched(); ++i) {
    CPathName* entry = entries_[i];
    if (strcasecmp(entry->GetAbsolutePath(GetOutputPathStyle()).c_str(), text.c_str()) != 0) continue;
    if (entry == &path)
      kept = entry;
    else
      delete entry;
    entries_.erase(entries_.begin() + long(i));
    break;
  }
  if (!kept) {
    kept = new CPathName();
    kept->SetPath(text.c_str());
  }
  entries_.insert(entries_.begin(), kept);
}

void CRecentFileList::InsertAll(const std::vector<std::string>& texts) {
  // The list with the new entries in front, in places: the entries of now
  // take the places behind the new ones, in their order; the new ones the
  // places in front of them, each in front of those before it. A place
  // that is emptied stays empty.
  const size_t added = texts.size(), present = entries_.size();
  std::vector<CPathName*> places(added + present, nullptr);
  TakenPlaces taken(places.size());
  // The places of each path's entries, its frontmost entry last: the only
  // one an insertion may take out.
  std::unordered_map<std::string, std::vector<size_t>> placesOf;
  for (size_t i = present; i-- > 0;) {
    const size_t place = added + i;
    places[place] = entries_[i];
    taken.Change(place, 1);
    placesOf[CaseFolded(entries_[i]->GetAbsolutePath(GetOutputPathStyle()))].push_back(place);
  }
  for (size_t j = 0; j < added; ++j) {
    std::vector<size_t>& same = placesOf[CaseFolded(texts[j])];
    // Moved to the front when it is among the first `maximum` entries.
    if (!same.empty() && taken.TakenBefore(same.back()) < maximum_) {
      delete places[same.back()];
      places[same.back()] = nullptr;
      taken.Change(same.back(), -1);
      same.pop_back();
    }
    const size_t place = added - 1 - j;
    places[place] = new CPathName();
    places[place]->SetPath(texts[j].c_str());
    taken.Change(place, 1);
    same.push_back(place);
  }
  entries_.clear();
  for (CPathName* entry : places)
    if (entry) entries_.push_back(entry);
}

CRecentFileList& CRecentFileList::Assign(const CRecentFileList& other) {
  // Copy first: the other list may be this one.
  std::vector<std::string> texts;
  texts.reserve(other.entries_.size());
  for (const CPathName* path : other.entries_) {
    CPathName full;
    full.SetFullPath(*path);
    texts.push_back(full.GetAbsolutePath(GetOutputPathStyle()));
  }
  const UInt32 maximum = other.maximum_;
  std::vector<std::string> used = other.used_;
  Clear();
  maximum_ = maximum;
  used_ = std::move(used);
  InsertAll(texts);
  return *this;
}

bool CRecentFilesMenu::AttachSubmenu(MenuRef parent, int itemIndex, MenuID menuId, UInt32 firstCommand) {
  if (!menu_.Create(menuId, "tt")) return false;
  firstCommand_ = firstCommand;
  return SetMenuItemHierarchicalMenu(parent, MenuItemIndex((itemIndex + 1) % 65536), menu_.GetMenuRef()) == noErr;
}

void CRecentFilesMenu::GetList(CRecentFileList& list) const { list.Assign(list_); }
void CRecentFilesMenu::SetList(const CRecentFileList& list) { list_.Assign(list); }

CPathName* CRecentFilesMenu::GetPathForCommand(UInt32 command) const {
  const UInt32 count = UInt32(menu_.GetItemCount());
  if (command < firstCommand_ || command - firstCommand_ >= count) return nullptr;
  return list_.GetAt(int(command - firstCommand_));
}

void CRecentFilesMenu::SetMaxCount(UInt32 maximum, bool rebuild) {
  list_.SetMaximum(maximum);
  if (rebuild) RebuildMenu();
}

bool CRecentFilesMenu::AddFile(const CPathName& path, bool rebuild) {
  list_.AddFile(path);
  if (rebuild) RebuildMenu();
  return true;
}

void CRecentFilesMenu::RebuildMenu() {
  // Without a menu to empty there is none to fill.
  if (!menu_.DeleteAllItems()) return;
  const int shown = std::min<int>(list_.GetCount(), int(std::min<UInt32>(list_.GetMaximum(), 0x7FFFFFFF)));
  for (int i = 0; i < shown; ++i) {
    const std::string text = list_.GetAt(i)->GetAbsolutePath(GetOutputPathStyle());
    menu_.AppendItem(firstCommand_ + UInt32(i), text.c_str(), 0, 0, false);
  }
}
