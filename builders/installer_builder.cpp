/*
 * Keeps the installer's tree of install items and its four settings words, and moves them to and
 * from the XML install script. WriteInstallFiles writes each item's data files and then the
 * script, recording the first failure through Fail. LoadScriptFile clears the builder and rebuilds
 * the settings and items from a script; Install loads the script from the installer's resources
 * and installs each item in order. Clear resets the data-file counter, so names restart with each
 * load.
 */
#include "builders/installer_builder.h"

#include "foundation/xml_reader.h"
#include "foundation/xml_writer.h"

bool CInstallerSettings::GetBundleFileName(CPathName& path) { return path.SetToBundleResource("icd0.dat"); }

CInstallerBuilder::CInstallerBuilder() { Clear(); }

CInstallerBuilder::~CInstallerBuilder() { Clear(); }

void CInstallerBuilder::Clear() {
  ResetInstallDataFileCounter();
  items.clear();
  hasPictureBitmap = hasReadMeFile = hasLicenseFile = false;
  settings.steps = 0;
  settings.min_os_version = 0;
  settings.silent = 0;
  settings.run_end_script = 0;
}

CInstallItem* CInstallerBuilder::AppendItem(CInstallItem* item) {
  // A null item is not stored, and null is returned.
  if (item) items.emplace_back(item);
  return item;
}

CInstallFolder* CInstallerBuilder::FindFolderByName(const char* name) const {
  // Top-level items are searched in order, and the first one that finds the name gives the result.
  for (const auto& item : items)
    if (CInstallFolder* found = item->FindFolderByName(name)) return found;
  return nullptr;
}

CInstallFile* CInstallerBuilder::FindFileByName(const char* name) const {
  for (const auto& item : items)
    if (CInstallFile* found = item->FindFileByName(name)) return found;
  return nullptr;
}

int CInstallerBuilder::CountItems() const {
  int count = 0;
  for (const auto& item : items) count += item->CountItems();
  return count;
}

bool CInstallerBuilder::WriteInstallFiles(const CPathName& folder) {
  outputFolder = folder;
  failure = noErr;
  // Reset here so that Fail keeps the first failure of this write and not of an earlier one.
  failedPath = otherFailedPath = CPathName(nullptr);
  // The data files come first: a fork that does not compress is stored raw,
  // and the script written afterwards says so.
  CPathName failed(nullptr);
  CPathName into = folder;
  // Without the trailing separator, the comparison with a failed file's parent folder below would
  // not match.
  into.RemoveTrailingSeparator();
  for (const auto& item : items) {
    OSErr readError = noErr;
    if (item->WriteDataFiles(folder, &failed, &readError)) continue;
    // An oversized fork is reported as such, whether it was being read or written.
    if (readError == fsDataTooBigErr) return Fail(fsDataTooBigErr, failed);
    // What failed is a data file being written, or a source being read.
    const bool writing = CPathName(failed.GetParentFolder(false)).IsSameAs(into);
    // A failed path whose parent is the output folder is a data file being written, giving
    // wrPermErr; any other path is a source, and its read error is mapped.
    return Fail(writing ? OSErr(wrPermErr) : SourceReadError(failed, readError), failed);
  }
  CPathName script(nullptr);
  if (!script.SetInFolder("installer.dat", folder) || !WriteScript(script)) return Fail(wrPermErr, script);
  return true;
}

bool CInstallerBuilder::WriteScript(const CPathName& path) const {
  CXmlWriter writer;
  if (!writer.Open(path, CXmlWriteOptions(), true)) return false;
  // The casts pick the unsigned or signed number output, so min_os_version keeps its sign.
  writer << "<installer " << "steps=\"" << static_cast<unsigned long>(settings.steps) << "\" min_os_version=\""
         << static_cast<long>(settings.min_os_version) << "\" silent=\"" << static_cast<unsigned long>(settings.silent)
         << "\" run_end_script=\"" << static_cast<unsigned long>(settings.run_end_script) << "\" >\n";
  for (const auto& item : items) item->WriteXml(writer);
  writer << "</installer>\n";
  return writer.Close();
}

bool CInstallerBuilder::LoadScript() {
  CPathName script(nullptr);
  if (!GetInstallResource("installer.dat", script)) {
    // Cleared so that no items or settings of an earlier load remain.
    Clear();
    return false;
  }
  return LoadScriptFile(script);
}

namespace {

// The element itself when it is named `name`, else its first child of that name.
[[nodiscard]] bool FindElement(const CXmlNode& root, const char* name, CXmlNode& found) {
  // A root element that is itself "installer" is used directly.
  if (root.GetNameString() == name) return found.SetFromNode(root);
  CXmlNodeList list;
  root.GetChildren(list);
  for (int i = 0; i < list.GetCount(); ++i) {
    CXmlNode child;
    if (list.GetAt(i, child) && child.GetNameString() == name) return found.SetFromNode(child);
  }
  return false;
}

}  // namespace

bool CInstallerBuilder::LoadScriptFile(const CPathName& path) {
  // Cleared first, so a settings attribute the script lacks stays 0.
  Clear();
  CXmlDocument document;
  CXmlNode root;
  CXmlNode installer;
  if (!document.Open(path) || !document.GetRootNode(root) || !FindElement(root, "installer", installer)) return false;
  CXmlElementInfo info;
  if (!installer.GetElementInfo(info)) return false;
  // An attribute that is missing leaves the value passed in.
  auto number = [&info](const char* name, long current) {
    CXmlNode value;
    return info.FindAttribute(name, value) ? value.GetInteger(current) : current;
  };
  settings.steps = u32(number("steps", settings.steps));
  settings.min_os_version = s32(number("min_os_version", settings.min_os_version));
  settings.silent = u32(number("silent", settings.silent));
  settings.run_end_script = u32(number("run_end_script", settings.run_end_script));
  CXmlNodeList list;
  installer.GetChildren(list);
  for (int i = 0; i < list.GetCount(); ++i) {
    CXmlNode child;
    // Children other than "install_item" are skipped.
    if (!list.GetAt(i, child) || child.GetNameString() != "install_item") continue;
    // The item is appended before parsing, so a parse failure clears the whole tree rather than
    // leaving it half loaded.
    if (!AppendItem(new CInstallItem())->ParseXml(child)) {
      Clear();
      return false;
    }
  }
  return true;
}

bool CInstallerBuilder::Install() {
  if (progressCallback) progressCallback(kInstallStarted, progressUserWord);
  // The script and every data file come from the installer as it was when
  // the install began.
  const CInstallResources resources;
  ClearInstallFailure();
  bool installed = LoadScript();
  for (const auto& item : items) {
    // A script that fails to load skips every item; otherwise the first item that fails stops the
    // rest.
    if (!installed) break;
    installed = item->Install(CPathName(nullptr));
  }
  // Sent whether or not the install succeeded.
  if (progressCallback) progressCallback(kInstallFinished, progressUserWord);
  return installed;
}
