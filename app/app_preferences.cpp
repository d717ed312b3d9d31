/*
 * Holds the run's one CAppPreferences object, reads it from the preferences store and writes back
 * only the values that differ from known_, the snapshot taken by SetDefaults, Load or a fully
 * written Save. Tables of member pointers pair each store key with its field, so Load and Save
 * walk the same keys in the same way. The recent lists are written inside MergeAtClose, folded
 * together with what the store holds as it closes. CPreferencesDialog copies three switches from
 * the object in OnInit and copies them back on OK, and its check-now button runs
 * RunUpdateCheckWithReport.
 */
#include "app/app_preferences.h"

#include <cstring>

#include "app/app_version.h"
#include "foundation/preferences.h"
#include "foundation/update_check.h"
#include "ui/message_box.h"
#include "ui/wait_cursor.h"

namespace {

// Preferences keys.
struct WindowKey {
  const char* name;
  SInt32 CAppPreferences::*field;
  // Points at the matching member of the last-stored snapshot, so Save can compare each window
  // field with what the store last held.
  SInt32 CAppPreferences::Settings::*known;
};
constexpr WindowKey kWindowKeys[] = {
    {"main_window_x", &CAppPreferences::left, &CAppPreferences::Settings::left},
    {"main_window_y", &CAppPreferences::top, &CAppPreferences::Settings::top},
    {"main_window_width", &CAppPreferences::width, &CAppPreferences::Settings::width},
    {"main_window_height", &CAppPreferences::height, &CAppPreferences::Settings::height},
};
constexpr const char* kKeyProjectCommand = "project_command";
struct RecentKey {
  const char* name;
  CRecentFileList CAppPreferences::*list;
};
constexpr RecentKey kRecentKeys[] = {
    {"recent_projects", &CAppPreferences::recentProjects},
    {"recent_swfs", &CAppPreferences::recentMovies},
};
constexpr const char* kKeyFullPath = "display_full_settings_path";
constexpr const char* kKeyCheckUpdates = "check_software_updates";
constexpr const char* kKeyAlwaysOverwrite = "always_overwrite";

// The words of the project command, by value.
constexpr const char* kProjectCommandWords[] = {"new_from_swf", "new", "open"};

constexpr UInt32 kUpdateSwitch = FourCC("cUpd");
constexpr UInt32 kCheckNowButton = FourCC("bUpd");
constexpr UInt32 kOverwriteSwitch = FourCC("cOvr");
constexpr UInt32 kFullPathSwitch = FourCC("cPth");

enum {
  kErrorTitle = 10000,
  kCannotReachText = 10011,
  kLatestText = 10012,
  kNewerText = 10013,
  kUpdateTitle = 10014,
};

// Built with the defaults before any Load, and AppPreferences hands out this instance.
CAppPreferences gAppPreferences;

}  // namespace

CAppPreferences& AppPreferences() { return gAppPreferences; }

CAppPreferences::CAppPreferences() { SetDefaults(); }

void CAppPreferences::SetDefaults() {
  left = 50;
  top = 50;
  width = 400;
  height = 400;
  projectCommand = kProjectCommandNewFromMovie;
  displayFullSettingsPath = false;
  recentProjects.Clear();
  recentMovies.Clear();
  alwaysOverwrite = false;
  checkSoftwareUpdates = true;
  for (UInt32& colour : colours) colour = 0xFFFFFF;
  // The snapshot becomes the defaults, so a later Save writes only the values that differ from
  // them.
  known_ = Current();
}

CAppPreferences::Settings CAppPreferences::Current() const {
  return Settings{left, top, width, height, projectCommand, displayFullSettingsPath, alwaysOverwrite,
                  checkSoftwareUpdates};
}

bool CAppPreferences::Load() {
  CPreferences store;
  const bool opened = store.Open(kAppPreferencesDomain, CPreferences::kScopeCurrentUserAnyHost);
  // Path and error are taken before the open result is checked, so a caller can still name the
  // file when opening fails.
  storePath = store.GetStorePath();
  storeError = store.GetFileError();
  if (!opened) return false;
  storeDamage = store.GetDamage();
  for (const WindowKey& key : kWindowKeys) store.GetInt(key.name, this->*key.field);
  char word[64];
  // An unknown word, or one that does not fit the 64-byte buffer, leaves projectCommand as it was.
  if (store.GetString(kKeyProjectCommand, word, sizeof(word))) {
    for (SInt32 value = 0; value < 3; ++value)
      if (std::strcmp(word, kProjectCommandWords[value]) == 0) projectCommand = value;
  }
  for (const RecentKey& key : kRecentKeys) (this->*key.list).LoadFromPreferences(store, key.name);
  store.GetBool(kKeyFullPath, displayFullSettingsPath);
  store.GetBool(kKeyCheckUpdates, checkSoftwareUpdates);
  store.GetBool(kKeyAlwaysOverwrite, alwaysOverwrite);
  // Values that stay unchanged from here are never rewritten, so another instance's later values
  // for them survive this run's Save.
  known_ = Current();
  return true;
}

bool CAppPreferences::Save() {
  // Before the store: its merge below sets it until the store is closed.
  bool stored = true;
  CPreferences store;
  const bool opened = store.Open(kAppPreferencesDomain, CPreferences::kScopeCurrentUserAnyHost);
  storePath = store.GetStorePath();
  storeError = store.GetFileError();
  if (!opened) return false;
  for (const WindowKey& key : kWindowKeys)
    if (this->*key.field != known_.*key.known) stored = store.SetInt(key.name, this->*key.field) && stored;
  // Other instances of the application may store their recent files since
  // these were read, and while this one stores its own: the lists are
  // merged with what the store holds as it is written, under its turn, so
  // that theirs are kept, behind the files of this run.
  stored = store.MergeAtClose([&](CPreferences& now) {
    for (const RecentKey& key : kRecentKeys) {
      CRecentFileList& list = this->*key.list;
      // Folds in the entries the store holds now, before this run's list replaces them.
      list.MergeStored(now, key.name);
      stored = list.SaveToPreferences(now, key.name) && stored;
    }
  }) && stored;
  if (displayFullSettingsPath != known_.displayFullSettingsPath)
    stored = store.SetBool(kKeyFullPath, displayFullSettingsPath) && stored;
  // The range check keeps the table index in bounds, so a value outside 0 to 2 is never written.
  if (projectCommand != known_.projectCommand && projectCommand >= 0 && projectCommand <= 2)
    stored = store.SetString(kKeyProjectCommand, kProjectCommandWords[projectCommand]) && stored;
  if (checkSoftwareUpdates != known_.checkSoftwareUpdates)
    stored = store.SetBool(kKeyCheckUpdates, checkSoftwareUpdates) && stored;
  if (alwaysOverwrite != known_.alwaysOverwrite) stored = store.SetBool(kKeyAlwaysOverwrite, alwaysOverwrite) && stored;
  // Closing writes the store; a store that could not be written is no
  // success. What could be stored is written even when a value was refused.
  const bool closed = store.Close();
  // Read again because Close is what writes the file, and its error replaces the one from opening.
  storeError = store.GetFileError();
  const bool written = closed && stored;
  // The snapshot moves only on full success, so after a failed Save the next Save retries every
  // changed value.
  if (written) known_ = Current();
  return written;
}

void RunUpdateCheckWithReport(WindowRef parent) {
  CWaitCursor wait;
  CUpdateCheck check;
  // A false result means the service could not be reached, which is a different report from "no
  // newer version".
  if (!check.Check(kAppProductCode, kAppVersionMajor, kAppVersionMinor))
    ShowStopBoxById(parent, kErrorTitle, kCannotReachText);
  else if (check.IsNewerAvailable())
    ShowStopBoxById(parent, kUpdateTitle, kNewerText);
  else
    ShowStopBoxById(parent, kUpdateTitle, kLatestText);
}

CPreferencesDialog::CPreferencesDialog(CAppPreferences& preferences) : preferences_(&preferences) {}

CPreferencesDialog::~CPreferencesDialog() = default;

bool CPreferencesDialog::OnInit() {
  // A box that is missing keeps its setting as it is (OK stores only the
  // boxes that are there).
  bool ready = AttachControl(kUpdateSwitch, &updateCheck_) && ShowUpdateSwitch();
  ready = AttachControl(kCheckNowButton, &checkNow_) && ready;
  ready = AttachControl(kOverwriteSwitch, &alwaysOverwrite_) &&
          alwaysOverwrite_.SetCheck(preferences_->alwaysOverwrite, true) && ready;
  ready = AttachControl(kFullPathSwitch, &fullPath_) &&
          fullPath_.SetCheck(preferences_->displayFullSettingsPath, true) && ready;
  return ready;
}

bool CPreferencesDialog::OnCommand(UInt32 command, EventRef*) {
  if (command == kHICommandOK) {
    StoreUpdateSwitch();
    // A control that was not attached has no ControlRef, so its preference keeps its old value.
    if (alwaysOverwrite_.GetControlRef()) preferences_->alwaysOverwrite = alwaysOverwrite_.GetCheck();
    if (fullPath_.GetControlRef()) preferences_->displayFullSettingsPath = fullPath_.GetCheck();
    EndDialog(SInt32(kHICommandOK));
    return true;
  }
  if (command == kHICommandCancel) {
    EndDialog(SInt32(kHICommandCancel));
    return true;
  }
  if (command == kCheckNowButton) {
    RunUpdateCheckWithReport(GetWindowRef());
    return true;
  }
  // False leaves any other command for the next handler.
  return false;
}

bool CPreferencesDialog::ShowUpdateSwitch() { return updateCheck_.SetCheck(preferences_->checkSoftwareUpdates, true); }

bool CPreferencesDialog::StoreUpdateSwitch() {
  if (updateCheck_.GetControlRef()) preferences_->checkSoftwareUpdates = updateCheck_.GetCheck();
  // Returns the field, which is still the old value when the switch was not attached.
  return preferences_->checkSoftwareUpdates;
}
