#include "app/main_window.h"

#include <cstdio>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "app/app_preferences.h"
#include "app/application.h"
#include "app/project_file.h"
#include "app/project_selector.h"
#include "app/session.h"
#include "app/splash_dialog.h"
#include "builders/build_messages.h"
#include "builders/project_change_count.h"
#include "foundation/file_operations.h"
#include "foundation/string_buffer.h"
#include "foundation/system_queries.h"
#include "platform/launcher.h"
#include "platform/text_encoding.h"
#include "ui/file_dialog.h"
#include "ui/help.h"
#include "ui/message_box.h"
#include "ui/replace_dialog.h"
#include "ui/wait_cursor.h"

namespace {

enum {
  kErrorTitle = 10000,
  kWebPageAddress = 106,
  kWebPageFailedText = 107,
  kSettingsTabTitle = 150,
  kPropertiesTabTitle = 151,
  kInstallerTabTitle = 152,
  kOutputTabTitle = 195,
  kSavePromptTitle = 182,
  kSavePromptText = 183,
  kNotSavedText = 7010,
  kNewProjectNotSavedText = 7011,
  kUndoUnreadableText = 7050,
  kRedoUnreadableText = 7051,
  kUndoUnwritableText = 7052,
  kChangedOnDiskText = 7121,
  kUndoTooLargeText = 7122,
};

// The save prompt: Yes, Cancel, No with the caution icon.
constexpr UInt32 kSavePromptFlags = kBoxYesCancelNo | kBoxIconCaution;

constexpr MenuID kFileMenu = 1000;
constexpr MenuID kEditMenu = 1001;
constexpr MenuID kRecentProjectsMenu = 3000;
constexpr MenuID kRecentMoviesMenu = 3001;

constexpr UInt32 kToolBarSignature = FourCC("tBar");
constexpr UInt32 kTabsSignature = FourCC("tbSv");
constexpr UInt32 kStatusSignature = FourCC("sSta");

constexpr const char* kUntitledName = "Untitled";
constexpr const char* kUntitledFileName = "Untitled.gmx";

CPathName Absolute(const CPathName& path) {
  CPathName absolute(nullptr);
  absolute.SetFullPath(path);
  return absolute;
}

void PrintNotice(const std::string& text) { std::fprintf(stderr, "%s\n", plat::MacRomanToUtf8(text).c_str()); }

// The localized text with each "%s" in turn taken by one of `names`, whole
// and as they stand ('%' included).
std::string FillIn(int textNumber, std::initializer_list<std::string> names) {
  std::string text = CStringBuffer(textNumber).GetText();
  size_t at = 0;
  for (const std::string& name : names) {
    at = text.find("%s", at);
    if (at == std::string::npos) break;
    text.replace(at, 2, name);
    at += name.size();
  }
  return text;
}

// A stop box that names paths whole, however long (the boxes by number cut
// their texts short).
void ShowStopBoxNaming(WindowRef parent, int textNumber, std::initializer_list<std::string> names) {
  const std::string title = CStringBuffer(kErrorTitle).GetText();
  static_cast<void>(ShowMessageSheet(parent, kBoxOk | kBoxIconStop, title.c_str(), FillIn(textNumber, names).c_str()));
}

}  // namespace

CMainWindow::CMainWindow()
    : settings_(*this),
      properties_(*this),
      installer_(*this),
      output_(*this),
      list_(std::make_unique<CSaverDataList>()),
      projectPath_(nullptr),
      saverWorkPath_(nullptr),
      installerWorkPath_(nullptr) {}

CMainWindow::~CMainWindow() = default;

CTabPage* CMainWindow::Page(int index) {
  switch (index) {
    case 0:
      return &settings_;
    case 1:
      return &properties_;
    case 2:
      return &installer_;
    case 3:
      return &output_;
    default:
      return nullptr;
  }
}

bool CMainWindow::OnInit() {
  // A window in the standard background still works.
  if (GetSystemVersion() < 0x1000)
    static_cast<void>(SetThemeWindowBackground(GetWindowRef(), kThemeBrushDocumentWindowBackground, false));
  SetDocumentTitle(nullptr);

  if (toolBar_.Init(this, kToolBarSignature)) {
    toolBar_.SetItemMetrics(11, 100);
    toolBar_.AddIcon(1000, FourCC("iNew"));
    toolBar_.AddIcon(1001, FourCC("iOpn"));
    toolBar_.AddIcon(1002, FourCC("iSav"));
    toolBar_.AddIcon(1003, FourCC("iExs"));
    toolBar_.AddIcon(1005, FourCC("iHlp"));
    // Every command of the tool bar is in the menus too: a button that
    // cannot be made is left out, as the whole bar is when it cannot be.
    auto add = [this](UInt32 command, int icon) { static_cast<void>(toolBar_.AddItem(command, icon, "")); };
    add(kCommandNew, 0);
    add(kCommandOpen, 1);
    add(kCommandSave, 2);
    toolBar_.AddSeparator();
    add(kCommandBuild, 3);
    toolBar_.AddSeparator();
    add(kCommandHelp, 4);
  }
  // The tab pages, the status text and the menus are the window: without
  // any of them the window is not made.
  bool ready = AttachControl(kTabsSignature, &tabs_);
  for (int i = 0; i < 4; ++i) ready = Page(i)->Embed() && ready;
  const UInt32 titles[4] = {kSettingsTabTitle, kPropertiesTabTitle, kInstallerTabTitle, kOutputTabTitle};
  for (int i = 0; i < 4; ++i) ready = tabs_.SetPane(i, Page(i)->GetPane(), titles[i]) && ready;
  ready = tabs_.SelectTab(0) && ready;
  ready = AttachControl(kStatusSignature, &status_) && status_.Clear(true) && ready;
  ReloadPages();

  ready = editMenu_.Attach(kEditMenu) && ready;
  CAppPreferences& preferences = AppPreferences();
  MenuRef fileMenu = GetMenuHandle(kFileMenu);
  ready = recentProjects_.AttachSubmenu(fileMenu, 6, kRecentProjectsMenu, kFirstRecentProjectCommand) &&
          recentMovies_.AttachSubmenu(fileMenu, 7, kRecentMoviesMenu, kFirstRecentMovieCommand) && ready;
  recentProjects_.SetList(preferences.recentProjects);
  recentProjects_.RebuildMenu();
  recentMovies_.SetList(preferences.recentMovies);
  recentMovies_.RebuildMenu();
  // What saves of the recent projects that were stopped left beside them
  // goes at start.
  std::vector<CPathName> recent;
  recent.reserve(size_t(preferences.recentProjects.GetCount()));
  for (int i = 0; i < preferences.recentProjects.GetCount(); ++i)
    if (const CPathName* path = preferences.recentProjects.GetAt(i)) recent.push_back(*path);
  static_cast<void>(RemoveLeftoversOfStoppedSaves(recent));

  // Without a work folder (start-up has said so) these name nothing.
  if (!saverWorkPath_.SetInWorkFolder("ssu_tmp", true)) saverWorkPath_ = CPathName(nullptr);
  if (!installerWorkPath_.SetInWorkFolder("ssin_tmp", true)) installerWorkPath_ = CPathName(nullptr);

  NewDocument();
  Move(short(preferences.left), short(preferences.top));
  return ready;
}

bool CMainWindow::OnClose() {
  Quit();
  return true;
}

bool CMainWindow::OnReserved16() { return false; }

bool CMainWindow::OnReserved29(const CPathName* path) {
  if (!path) return false;
  const CPathName file = *path;
  const bool opened = SavePrompt() && OpenFile(file);
  NoteCommandOutcome(kCommandOpen, opened);
  return true;
}

void CMainWindow::RefuseUnheldName(const std::string& hostPath) {
  ShowStopBoxByIdNaming(GetWindowRef(), kErrorTitle, kUnheldTextMessage, plat::Utf8ToMacRomanLossy(hostPath), hostPath);
  NoteCommandOutcome(kCommandOpen, false);
}

// ---------------------------------------------------------------------------
// Pages and title

bool CMainWindow::ValidateAndStore(bool saving) {
  if (!settings_.ValidateAndStore(saving)) return false;
  for (int i = 1; i < 4; ++i)
    if (!Page(i)->ValidateAndStore(false)) return false;
  return true;
}

bool CMainWindow::StorePages() {
  for (int i = 0; i < 4; ++i)
    if (!Page(i)->StoreChanges()) return false;
  return true;
}

void CMainWindow::ReloadPages() {
  for (int i = 0; i < 4; ++i) Page(i)->Reload();
}

void CMainWindow::SetDocumentTitle(const char* name) {
  const std::string title = std::string("Glimmerbox: ") + (name && *name ? name : kUntitledName);
  // A title the window does not take leaves the one it shows.
  static_cast<void>(SetTitle(title.c_str()));
}

void CMainWindow::SetCurrentProject(const CPathName& path) {
  recentProjects_.AddFile(path, true);
  if (AppPreferences().displayFullSettingsPath)
    SetDocumentTitle(path.GetAbsolutePath(GetOutputPathStyle()).c_str());
  else
    SetDocumentTitle(path.GetName(false).c_str());
}

// ---------------------------------------------------------------------------
// Documents

bool CMainWindow::SavePrompt() {
  // What a page shows and the project does not hold yet is a change of the
  // project too; a text that cannot be taken has been reported.
  if (!StorePages()) return false;
  if (undo_.IsSaved()) return true;
  if (IsHeadless()) {
    // Nobody can be asked: the project file stays as it is, and the user
    // hears of the changes that were not kept.
    if (projectPath_.IsEmpty())
      PrintNotice(CStringBuffer(kNewProjectNotSavedText).GetText());
    else
      PrintNotice(FillIn(kNotSavedText, {projectPath_.GetAbsolutePath(GetOutputPathStyle())}));
    return true;
  }
  BringToFront();
  // An inactive window still gets its prompt.
  static_cast<void>(Activate());
  const UInt32 answer = ShowMessageBoxById(GetWindowRef(), kSavePromptFlags, kSavePromptTitle, kSavePromptText);
  if (answer == kAnswerOk) return Save();
  if (answer == kAnswerCancel) return false;
  return true;
}

void CMainWindow::NewDocument() {
  list_->Reset();
  projectPath_ = CPathName(nullptr);
  projectStamp_ = CFileStamp();
  SetDocumentTitle(nullptr);
  undo_.Clear();
  UpdateUndoMenu();
  ShowTab(0);
  // The pages must show the new project, or the next store would put the
  // old project's values into it.
  ReloadPages();
}

bool CMainWindow::OpenFile(const CPathName& path) {
  const CPathName absolute = Absolute(path);
  if (path.IsEmpty() || !path.Exists()) {
    ShowStopBoxNaming(GetWindowRef(), kProjectFileNotFound, {absolute.GetText()});
    return false;
  }
  CWaitCursor wait;
  // What saves of this project that were stopped left beside it goes.
  static_cast<void>(RemoveLeftoversOfStoppedSaves(absolute));
  // The file is read into a list of its own: a file that is refused leaves
  // the project in use as it was. The version read is the one the next save
  // may replace (a change while it is read shows then).
  auto read = std::make_unique<CSaverDataList>();
  std::string encoding, reason;
  CFileStamp stamp;
  const int result = ReadProjectFile(absolute, *read, &encoding, &reason, &stamp);
  if (result != kProjectFileDone) {
    // The reader's reason names the line and column, and may quote the file:
    // the path and the reason are given whole.
    if (result == kProjectFileCannotOpen && !reason.empty())
      ShowStopBoxNaming(GetWindowRef(), kProjectFileCannotOpenBecause,
                        {absolute.GetText(), plat::Utf8ToMacRomanLossy(reason)});
    else
      ShowStopBoxNaming(GetWindowRef(), result, {absolute.GetText(), encoding});
    return false;
  }
  list_ = std::move(read);
  undo_.Clear();
  undo_.MarkSaved();
  UpdateUndoMenu();
  projectPath_ = absolute;
  projectStamp_ = stamp;
  SetCurrentProject(absolute);
  ReloadPages();
  return true;
}

bool CMainWindow::OpenDialog() {
  CFileDialog dialog(CFileDialog::kOpenFile);
  dialog.AddTypeFilter(kProjectFileType, "");
  dialog.AddAllFilesFilter();
  CPathName chosen(nullptr);
  if (!dialog.Run(GetWindowRef(), chosen)) return false;
  return OpenFile(chosen);
}

bool CMainWindow::Save() {
  if (!ValidateAndStore(true)) return false;
  if (projectPath_.IsEmpty()) return SaveWithDialog(kUntitledFileName);
  // A copy: the save replaces the stamp it compares with.
  const CFileStamp seen = projectStamp_;
  if (!WriteProject(projectPath_, seen, false)) return false;
  recentProjects_.GetList(AppPreferences().recentProjects);
  return true;
}

bool CMainWindow::SaveAs() {
  if (!ValidateAndStore(true)) return false;
  const std::string name = projectPath_.Exists() ? projectPath_.GetName(false) : std::string(kUntitledFileName);
  return SaveWithDialog(name.c_str());
}

bool CMainWindow::SaveWithDialog(const char* defaultName) {
  CFileDialog dialog(CFileDialog::kSaveFile);
  dialog.SetDefaultName(defaultName);
  dialog.SetExtension(kProjectExtension);
  dialog.AddTypeFilter(kProjectFileType, "");
  dialog.AddAllFilesFilter();
  CPathName chosen(nullptr);
  if (!dialog.Run(GetWindowRef(), chosen)) return false;
  // The dialog asked before replacing a file: the version it asked about
  // may be replaced, and another is asked about again. What the project
  // reads is never replaced by its project file.
  const CPathName absolute = Absolute(chosen);
  const CFileStamp asked = ReadFileVersion(absolute);
  const CPathName input = FindInputReplacedBySave(*list_, absolute);
  if (!input.IsEmpty()) {
    ShowStopBoxNaming(GetWindowRef(), kProjectFileReplacesInput, {absolute.GetText(), input.GetText()});
    return false;
  }
  if (!WriteProject(chosen, asked, true)) return false;
  recentProjects_.GetList(AppPreferences().recentProjects);
  return true;
}

bool CMainWindow::MayReplaceChangedFile(const CPathName& path, bool chosen) {
  BringToFront();
  static_cast<void>(Activate());
  // A file chosen in the save dialog is asked about as the dialog asked.
  if (chosen) return CReplaceDialog(path, false).Ask(GetWindowRef()) == kReplaceYes;
  const std::string title = CStringBuffer(kSavePromptTitle).GetText();
  const std::string text = FillIn(kChangedOnDiskText, {path.GetAbsolutePath(GetOutputPathStyle())});
  return ShowMessageSheet(GetWindowRef(), kBoxOkCancel | kBoxIconCaution, title.c_str(), text.c_str()) == kAnswerOk;
}

bool CMainWindow::WriteProject(const CPathName& path, const CFileStamp& seen, bool chosen) {
  std::optional<CWaitCursor> wait(std::in_place);
  const CPathName absolute = Absolute(path);
  CProjectSave save;
  save.seen = &seen;
  // The question shows the arrow; the watch comes back for the rest of the save.
  save.mayReplace = [&] {
    wait.reset();
    const bool replace = MayReplaceChangedFile(absolute, chosen);
    wait.emplace();
    return replace;
  };
  const int result = WriteProjectFile(*list_, absolute, &save);
  if (result == kProjectFileKept) return false;
  if (result == kProjectFileNoTurn) {
    ShowStopBoxNaming(GetWindowRef(), result, {absolute.GetText(), std::to_string(save.turnError)});
    return false;
  }
  if (!save.reason.empty() && (result == kProjectFileCannotCreate || result == kProjectFileWriteFailed)) {
    ShowStopBoxNaming(GetWindowRef(),
                      result == kProjectFileCannotCreate ? kProjectFileCannotCreateBecause : kProjectFileWriteFailedBecause,
                      {absolute.GetText(), save.reason});
    return false;
  }
  if (result != kProjectFileDone) {
    ShowStopBoxNaming(GetWindowRef(), result, {absolute.GetText()});
    return false;
  }
  undo_.MarkSaved();
  projectStamp_ = save.written;
  projectPath_ = absolute;
  SetCurrentProject(absolute);
  return true;
}

bool CMainWindow::Quit() {
  if (!SavePrompt()) return false;
  CAppPreferences& preferences = AppPreferences();
  // A window whose bounds cannot be read leaves the stored ones as they are.
  int left = 0, top = 0, width = 0, height = 0;
  if (GetPosition(&left, &top)) {
    preferences.left = left;
    preferences.top = top;
  }
  if (GetSize(&width, &height)) {
    preferences.width = width;
    preferences.height = height;
  }
  recentProjects_.GetList(preferences.recentProjects);
  recentMovies_.GetList(preferences.recentMovies);
  QuitApplicationEventLoop();
  return true;
}

// ---------------------------------------------------------------------------
// Undo and redo

bool CMainWindow::ApplyEdit(const std::function<void(CSaverDataList&)>& change) {
  ResetProjectChangeCount();
  auto snapshot = std::make_unique<CUndoSnapshot>(list_.get());
  const bool before = snapshot->SaveBefore();
  change(*list_);
  if (TakeProjectChangeCount(true) == 0) return false;
  if (before && snapshot->SaveAfter()) {
    undo_.Add(std::move(snapshot));
    undoLost_ = false;
  } else {
    // The change stays, but nothing leads back from it: neither undo nor
    // redo may cross it. The user hears of it when steps are lost, or when
    // undo stops working; while it stays out of work, Undo is off.
    const bool tooLarge = ReadFileStamp(snapshot->GetBeforePath()).size > MaxProjectFileSize() ||
                          ReadFileStamp(snapshot->GetAfterPath()).size > MaxProjectFileSize();
    snapshot.reset();
    const bool stepsLost = undo_.GetCount() > 0;
    undo_.Cut();
    if (stepsLost || !undoLost_)
      ShowCautionBoxById(GetWindowRef(), kErrorTitle, tooLarge ? kUndoTooLargeText : kUndoUnwritableText);
    undoLost_ = true;
  }
  UpdateUndoMenu();
  return true;
}

bool CMainWindow::Undo() {
  // A text typed and not taken yet is the latest change: undo takes it back.
  if (!StorePages() || !undo_.CanUndo()) return false;
  const bool undone = undo_.Undo();
  if (!undone) ShowStopBoxById(GetWindowRef(), kErrorTitle, kUndoUnreadableText);
  ReloadPages();
  UpdateUndoMenu();
  return undone;
}

bool CMainWindow::Redo() {
  if (!StorePages() || !undo_.CanRedo()) return false;
  const bool redone = undo_.Redo();
  if (!redone) ShowStopBoxById(GetWindowRef(), kErrorTitle, kRedoUnreadableText);
  ReloadPages();
  UpdateUndoMenu();
  return redone;
}

void CMainWindow::UpdateUndoMenu() {
  // Without the Edit menu (the window is not made then) there is nothing to update.
  if (!editMenu_.EnableCommand(kCommandUndo, undo_.CanUndo())) return;
  static_cast<void>(editMenu_.EnableCommand(kCommandRedo, undo_.CanRedo()));
}

void CMainWindow::ShowTab(int index) {
  // A tab that cannot be shown leaves the page that is up.
  static_cast<void>(tabs_.SelectTab(index));
}

// ---------------------------------------------------------------------------
// Starting a project

void CMainWindow::RunProjectSelector() {
  Hide();
  CAppPreferences& preferences = AppPreferences();
  CProjectSelectorDialog selector(preferences);
  if (RunModalDialog(selector, "IDD_PROJECT_SELECTOR", CProjectSelectorDialog::kUserValue) ==
      SInt32(kHICommandOK)) {
    switch (preferences.projectCommand) {
      case kProjectCommandNewFromMovie:
        // No movie taken: the user cancelled, or was told why it was refused.
        static_cast<void>(StartFromMovie());
        break;
      case kProjectCommandNew:
        ReloadPages();
        break;
      case kProjectCommandOpen:
        Show();
        // Nothing opened: the user cancelled, or was told why it did not open.
        static_cast<void>(OpenDialog());
        break;
      default:
        break;
    }
  }
  Show();
}

bool CMainWindow::StartFromMovie() {
  const bool taken = settings_.ChooseMovie(true);
  ReloadPages();
  return taken;
}

// ---------------------------------------------------------------------------
// Commands

bool CMainWindow::OnCommand(UInt32 command, EventRef*) {
  if (recentProjects_.GetPathForCommand(command)) {
    NoteCommandOutcome(kCommandOpen, OpenRecentProject(command));
    return true;
  }
  if (recentMovies_.GetPathForCommand(command)) {
    TakeRecentMovie(command);
    return true;
  }
  return RunCommand(command);
}

bool CMainWindow::OpenRecentProject(UInt32 command) {
  // A copy: opening reorders the list the path lives in.
  const CPathName path = *recentProjects_.GetPathForCommand(command);
  return SavePrompt() && OpenFile(path);
}

bool CMainWindow::TakeRecentMovie(UInt32 command) {
  const CPathName path = *recentMovies_.GetPathForCommand(command);
  return settings_.SetMovie(path, false);
}

bool CMainWindow::RunCommand(UInt32 command) {
  switch (command) {
    case kCommandWebPage:
      // A page that does not open has been reported to the user.
      static_cast<void>(ShowWebPage());
      return true;
    case kCommandAbout:
      ShowAbout();
      return true;
    case kCommandHelp:
      // A missing document was reported at start-up; one that does not open
      // (no viewer) leaves the window as it is.
      static_cast<void>(ShowHelp(nullptr, nullptr));
      return true;
    case kCommandBuild:
      NoteCommandOutcome(kCommandBuild, Build());
      return true;
    case kCommandSettingsTab:
      ShowTab(0);
      return true;
    case kCommandPropertiesTab:
      ShowTab(1);
      return true;
    case kCommandInstallerTab:
      ShowTab(2);
      return true;
    case kCommandOutputTab:
      ShowTab(3);
      return true;
    case kCommandNew:
      if (SavePrompt()) {
        NewDocument();
        RunProjectSelector();
      }
      return true;
    case kCommandOpen:
      NoteCommandOutcome(kCommandOpen, SavePrompt() && OpenDialog());
      return true;
    case kCommandSave:
      NoteCommandOutcome(kCommandSave, Save());
      return true;
    case kCommandSaveAs:
      NoteCommandOutcome(kCommandSaveAs, SaveAs());
      return true;
    case kCommandPreferences:
      RunPreferences();
      return true;
    case kCommandQuit:
      Quit();
      return true;
    case kCommandUndo:
      // Nothing to undo, or the user was told why not.
      static_cast<void>(Undo());
      return true;
    case kCommandRedo:
      static_cast<void>(Redo());
      return true;
    default:
      return false;
  }
}

SInt32 CMainWindow::RunModalDialog(CDialogWindow& dialog, const char* layout, SInt32 userValue) {
  // While it is up the dialog receives the commands of the menus.
  CApplication* application = GetApplication();
  if (application) application->SetModalDialog(&dialog);
  const SInt32 result = dialog.DoModal(GetApplicationNib(), layout, GetWindowRef(), userValue);
  if (application) application->SetModalDialog(nullptr);
  return result;
}

bool CMainWindow::ShowWebPage() {
  char address[256];
  if (!GetLocalizedCString(kWebPageAddress, address, sizeof(address)) || !plat::OpenUrl(address)) {
    ShowStopBoxById(GetWindowRef(), kErrorTitle, kWebPageFailedText);
    return false;
  }
  return true;
}

bool CMainWindow::ShowAbout() {
  CAboutDialog about;
  about.GetParameters().textTop = 20;
  RunModalDialog(about, "IDD_ABOUT", 0);
  return true;
}

bool CMainWindow::RunPreferences() {
  CAppPreferences& preferences = AppPreferences();
  CPreferencesDialog dialog(preferences);
  if (RunModalDialog(dialog, "IDD_PREFS", CPreferencesDialog::kUserValue) != SInt32(kHICommandOK)) return false;
  recentProjects_.SetMaxCount(preferences.recentProjects.GetMaximum(), true);
  recentMovies_.SetMaxCount(preferences.recentMovies.GetMaximum(), true);
  // The title follows the full-path switch at once.
  if (!projectPath_.IsEmpty()) SetCurrentProject(projectPath_);
  return true;
}
