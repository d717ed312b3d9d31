// The most recently used files, bounded by a maximum, kept in the
// preferences; and the submenu that shows such a list with consecutive
// command ids.
//
// In a list the newest path is first. Assign reverses the order, so the copy
// the application stores is oldest first. The list is never cut in memory:
// only its first min(count, maximum) entries are searched, shown and saved.
//
// A list remembers the files added to it (AddFile) since it was made or
// cleared, which Assign carries over: as the application stores its list,
// other instances of it may have stored their own (MergeStored).
#pragma once

#include <string>
#include <vector>

#include "foundation/path_name.h"
#include "ui/menu.h"

class CPreferences;

class CRecentFileList {
 public:
  static constexpr UInt32 kDefaultMaximum = 5;

  CRecentFileList() = default;
  ~CRecentFileList();
  CRecentFileList(const CRecentFileList&) = delete;
  CRecentFileList& operator=(const CRecentFileList&) = delete;

  void Clear();
  // The path at the index; null outside 0 .. count - 1.
  CPathName* GetAt(int index) const;
  int GetCount() const { return int(entries_.size()); }
  UInt32 GetMaximum() const { return maximum_; }
  void SetMaximum(UInt32 maximum) { maximum_ = maximum; }

  // Moves the path (by its absolute text, ignoring case, among the first
  // `maximum` entries) or adds it to the front, and remembers it as used.
  // Always true.
  bool AddFile(const CPathName& path);
  // This list becomes the other's maximum and paths in reverse order (also
  // when the other is this list).
  CRecentFileList& Assign(const CRecentFileList& other);

  // "<key>_max" and "<key>_1" ... "<key>_<n>", key 1 the last entry; numbered
  // keys beyond the saved ones are removed, so a shorter list stays short.
  // False when a value could not be stored (the store keeps why).
  [[nodiscard]] bool SaveToPreferences(CPreferences& preferences, const char* key) const;
  // Reads the maximum and then the numbered keys up to the first absent one,
  // adding (to the front) each path that exists.
  bool LoadFromPreferences(CPreferences& preferences, const char* key);
  // For the list held oldest first, as the application stores it, just
  // before it is saved, in the store's merge (CPreferences::MergeAtClose),
  // where the store shows what its file holds as it is written: the list
  // becomes what the store holds under `key` (read as LoadFromPreferences
  // reads it, so that what other instances of the application saved stays),
  // with the files used in this run moved to the newest end in the order
  // they were last used. The maximum stays this list's.
  void MergeStored(CPreferences& preferences, const char* key);

 private:
  size_t Searched() const;
  // AddFile without remembering the path as used.
  void Insert(const CPathName& path);
  // Insert of each of the absolute paths in turn, in a time in proportion
  // to the entries and the paths (times the logarithm of their number).
  void InsertAll(const std::vector<std::string>& texts);

  std::vector<CPathName*> entries_;
  UInt32 maximum_ = kDefaultMaximum;
  // The absolute paths added in this run, each once, the last used last.
  std::vector<std::string> used_;
};

class CRecentFilesMenu {
 public:
  CRecentFilesMenu() = default;

  // Makes the submenu and hangs it on item `itemIndex` (0-based) of `parent`.
  [[nodiscard]] bool AttachSubmenu(MenuRef parent, int itemIndex, MenuID menuId, UInt32 firstCommand);
  void GetList(CRecentFileList& list) const;
  void SetList(const CRecentFileList& list);
  // The path of a command of this menu, null for any other command.
  CPathName* GetPathForCommand(UInt32 command) const;
  void SetMaxCount(UInt32 maximum, bool rebuild);
  bool AddFile(const CPathName& path, bool rebuild);
  void RebuildMenu();

  const CRecentFileList& GetFileList() const { return list_; }
  CMenu& GetMenu() { return menu_; }
  UInt32 GetFirstCommand() const { return firstCommand_; }

 private:
  UInt32 firstCommand_ = 5000;
  CRecentFileList list_;
  CMenu menu_;
};
