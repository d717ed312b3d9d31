/*
 * Keeps one application's preferences in a property-list file under the preferences root, either
 * per user or per user and host. Open picks the file and reads it into values_. Setters and
 * RemoveKey only record changes in pending_, where a missing value means a removal, and merge
 * callbacks go in merges_. Getters look at pending_ before values_. Synchronize, which Close and
 * the destructor run, rereads the file during a turn at its folder, runs the merges, lays the
 * pending changes over what it read and writes the result; a file that reads but does not parse,
 * or is not a dictionary, is renamed aside first.
 */
#include "foundation/preferences.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/file_ops.h"
#include "platform/forks.h"
#include "platform/host_paths.h"
#include "platform/owners.h"
#include "platform/roots.h"
#include "platform/property_list.h"
#include "platform/text_encoding.h"

namespace {

using plat::PlistValue;

// The test seam (see preferences.h).
void (*beforeWrite)() = nullptr;

// As many damaged copies of one store as are kept beside it.
constexpr int kMaxDamagedCopies = 1000;

// Creates the folder and the folders above it (mode 0700 for new ones):
// noErr, or why it cannot be made.
[[nodiscard]] OSErr MakeFolders(const std::string& folder) {
  // Each prefix ending in '/' (after the leading one) and then the whole path are made in turn:
  // for "/a/b/" that is "/a/" and then "/a/b/". EEXIST is passed over, so existing folders are
  // fine, and a non-folder sitting at the full path is caught by the stat below.
  std::string partial;
  for (size_t i = 0; i < folder.size(); ++i) {
    partial += folder[i];
    if ((folder[i] == '/' && i > 0) || i + 1 == folder.size()) {
      if (mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return plat::ErrnoToOSErr(errno);
    }
  }
  struct stat info;
  if (stat(folder.c_str(), &info) != 0) return plat::ErrnoToOSErr(errno);
  return S_ISDIR(info.st_mode) ? noErr : dirNFErr;
}

// Sets a store file that does not parse aside, beside it, under the first
// free name of "<file>.damaged", "<file>.damaged-2" ...: never over an
// earlier copy. A link is followed to the file it leads to, which goes.
[[nodiscard]] OSErr SetDamagedFileAside(const std::string& storePath) {
  std::string file = storePath;
  // The rename works on the link's final target, so the damaged file itself is moved and the link
  // is not.
  if (plat::GetItemKind(storePath) == plat::ItemKind::link) {
    if (const OSErr followed = plat::FollowLinkChain(storePath, &file); followed != noErr) return followed;
  }
  const std::string name = plat::HostItemName(file) + ".damaged";
  // dupFNErr means the name is taken, so the next one is tried; any other result, success or
  // failure, ends the search. After 1000 taken names it gives up with dupFNErr.
  for (int n = 1; n <= kMaxDamagedCopies; ++n) {
    const OSErr renamed = plat::RenameItem(file, n == 1 ? name : name + "-" + std::to_string(n));
    if (renamed != dupFNErr) return renamed;
  }
  return dupFNErr;
}

// The domain of the running application: the bundle identifier, else the
// executable's name.
std::string CurrentApplicationDomain() {
  std::string identifier = plat::BundleInfoString("CFBundleIdentifier");
  if (!identifier.empty()) return identifier;
  char buffer[PATH_MAX];
  // readlink does not terminate the buffer, hence the explicit length. With no '/' in the path,
  // rfind gives npos, and npos + 1 wraps to 0, which keeps the whole string.
  ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (length <= 0) return "glimmerbox";
  std::string path(buffer, size_t(length));
  return path.substr(path.rfind('/') + 1);
}

// A domain must be a plain file name: no folders, nothing hidden.
[[nodiscard]] bool IsUsableDomain(const std::string& domain) {
  // The domain becomes part of the store's file name, so a '/' or a leading '.' (which also rules
  // out "..") is refused.
  return !domain.empty() && domain.size() < 200 && domain.find('/') == std::string::npos &&
         domain[0] != '.';
}

std::string HostName() {
  char name[256] = "";
  // The array starts zeroed and at most size - 1 bytes are asked for, so the name stays terminated
  // even when cut short.
  if (gethostname(name, sizeof name - 1) != 0 || !name[0]) return "localhost";
  std::string host = name;
  // A '/' would turn the per-host file name into a folder path, so it becomes '_'.
  for (char& c : host)
    if (c == '/') c = '_';
  return host;
}

[[nodiscard]] bool ReadsAsInt32(const PlistValue& value, SInt32* out) {
  if (value.type() == PlistValue::Type::kInteger) {
    if (value.integer() < INT32_MIN || value.integer() > INT32_MAX) return false;
    *out = SInt32(value.integer());
    return true;
  }
  if (value.type() == PlistValue::Type::kReal) {
    double real = value.real();
    // The negated range test also refuses NaN, and a real counts only if it is whole: 3.0 gives 3,
    // while 3.5 and 3e9 are refused.
    if (!(real >= INT32_MIN && real <= INT32_MAX) || std::floor(real) != real) return false;
    *out = SInt32(real);
    return true;
  }
  return false;
}

[[nodiscard]] bool ReadsAsDouble(const PlistValue& value, double* out) {
  if (value.type() == PlistValue::Type::kReal) {
    *out = value.real();
    return true;
  }
  if (value.type() == PlistValue::Type::kInteger) {
    *out = double(value.integer());
    return true;
  }
  return false;
}

}  // namespace

CPreferences::CPreferences() = default;

CPreferences::~CPreferences() {
  // Pending changes are written; a failure stays as the last error, which
  // nobody reads any more once the store is gone.
  static_cast<void>(Close());
}

bool CPreferences::Open(const char* applicationId, int scope) {
  // Only the two scopes are accepted; anything else fails before an open store is touched.
  if (scope != kScopeAnyUserCurrentHost && scope != kScopeCurrentUserAnyHost) return false;
  if (open_) {
    // Writes what is pending (a failure is kept as the last error); a clean
    // store simply lets go.
    static_cast<void>(Close());
    open_ = false;
  }
  // A given identifier is taken as Mac Roman and converted; without one, the running application's
  // domain is used.
  std::string domain = applicationId ? plat::MacRomanToUtf8(applicationId) : CurrentApplicationDomain();
  if (!IsUsableDomain(domain)) return false;
  const std::string& root = plat::PreferencesRoot();
  // For domain "app" and host "box", the per-host file is <root>ByHost/app.box.plist and the
  // per-user one is <root>app.plist.
  storePath_ = scope == kScopeCurrentUserAnyHost
                   ? root + domain + ".plist"
                   : root + "ByHost/" + domain + "." + HostName() + ".plist";
  values_ = PlistValue::Dictionary();
  pending_.clear();
  merges_.clear();
  dirty_ = false;
  // With nothing pending this only reads: a missing file gives an empty store, while an unreadable
  // one leaves the store closed.
  if (!Synchronize()) return false;
  open_ = true;
  return true;
}

bool CPreferences::Close() {
  // A store with nothing pending is left as it is and returns false; lastError_ is set only when a
  // write fails.
  if (!open_ || !dirty_) return false;
  bool synchronized = Synchronize();
  if (!synchronized) lastError_ = kErrorSynchronize;
  open_ = false;
  dirty_ = false;
  pending_.clear();
  merges_.clear();
  values_ = PlistValue::Dictionary();
  return synchronized;
}

// Records the reason and returns false, so Synchronize can end with return FileFailed(...).
bool CPreferences::FileFailed(OSErr error) {
  fileError_ = error;
  return false;
}

void CPreferences::SetBeforeWriteHookForTesting(void (*hook)()) { beforeWrite = hook; }

bool CPreferences::Synchronize() {
  fileError_ = noErr;
  damage_.clear();
  // Merges count as changes: a store with only merges still makes its folders, takes the folder
  // turn and writes.
  const bool writing = !pending_.empty() || !merges_.empty();
  // Changes are written over what the file holds when they are written:
  // another process that writes its own changes at the same moment waits
  // for its turn at the folder, so that it reads these and neither write
  // takes the other's back.
  plat::FolderTurn turn;
  if (writing) {
    const std::string folder = storePath_.substr(0, storePath_.rfind('/') + 1);
    if (const OSErr made = MakeFolders(folder); made != noErr) return FileFailed(made);
    // A turn that cannot be had stops the write (another process may be
    // writing its changes at the same moment), saying why.
    if (const OSErr taken = turn.Take(folder); taken != noErr) return FileFailed(taken);
  }
  PlistValue stored;
  int fileError = 0;
  bool damaged = false;
  if (!plat::ReadPropertyListFile(storePath_, &stored, &fileError, &damage_)) {
    // A read error of 0 means the file was read but did not parse. A missing file or folder is
    // treated as an empty store, and any other error stops here.
    if (fileError == 0) {
      damaged = true;
    } else if (fileError != ENOENT && fileError != ENOTDIR) {
      return FileFailed(plat::ErrnoToOSErr(fileError));
    }
    stored = PlistValue::Dictionary();
  } else if (stored.type() != PlistValue::Type::kDictionary) {
    damaged = true;
    damage_ = "not a dictionary";
    stored = PlistValue::Dictionary();
  }
  values_ = std::move(stored);
  if (writing) {
    // The merges read what the file holds now, under the changes pending.
    std::vector<std::function<void(CPreferences&)>> merges;
    // Swapped out first, so each merge runs once; whatever the merges store lands in pending_
    // before pending_ is applied below.
    merges.swap(merges_);
    for (const auto& merge : merges) merge(*this);
    PlistValue next = values_;
    // pending_ holds either a value to set or nullopt for a removal. They are applied to a copy,
    // so values_ stays as read if the write fails.
    for (const auto& [key, value] : pending_) {
      if (value)
        next.Set(key, *value);
      else
        next.Remove(key);
    }
    // Done only once the new content is ready, just before the write, so the damaged file is kept
    // beside the new one.
    if (damaged) {
      if (const OSErr aside = SetDamagedFileAside(storePath_); aside != noErr) return FileFailed(aside);
    }
    if (beforeWrite) beforeWrite();
    int writeError = 0;
    if (!plat::WritePropertyListFile(storePath_, next, &writeError))
      return FileFailed(plat::ErrnoToOSErr(writeError));
    values_ = std::move(next);
  }
  // Reached only on success. After a failed write the pending changes stay for the next
  // Synchronize, though the merges have already run.
  pending_.clear();
  return true;
}

const PlistValue* CPreferences::Find(const char* key) const {
  if (!open_ || !key) return nullptr;
  std::string name = plat::MacRomanToUtf8(key);
  auto change = pending_.find(name);
  // A pending change wins over the stored value, and a pending removal hides it.
  if (change != pending_.end()) return change->second ? &*change->second : nullptr;
  return values_.Find(name);
}

bool CPreferences::Store(const char* key, SInt32 keyError, const PlistValue& value) {
  // A null key records the caller's own error code; a closed store fails without setting one.
  if (!key) {
    lastError_ = keyError;
    return false;
  }
  if (!open_) return false;
  pending_[plat::MacRomanToUtf8(key)] = value;
  dirty_ = true;
  return true;
}

bool CPreferences::MergeAtClose(std::function<void(CPreferences&)> merge) {
  if (!open_ || !merge) return false;
  merges_.push_back(std::move(merge));
  dirty_ = true;
  return true;
}

bool CPreferences::HasKey(const char* key) const { return Find(key) != nullptr; }

bool CPreferences::RemoveKey(const char* key) {
  if (!key) {
    lastError_ = kErrorRemoveKey;
    return false;
  }
  if (!open_) return false;
  pending_[plat::MacRomanToUtf8(key)] = std::nullopt;
  dirty_ = true;
  return true;
}

bool CPreferences::GetBool(const char* key, bool& value) const {
  const PlistValue* stored = Find(key);
  if (!stored || stored->type() != PlistValue::Type::kBoolean) return false;
  value = stored->boolean();
  return true;
}

bool CPreferences::SetBool(const char* key, bool value) {
  return Store(key, kErrorBoolKey, PlistValue::Boolean(value));
}

bool CPreferences::GetInt(const char* key, SInt32& value) const {
  const PlistValue* stored = Find(key);
  return stored && ReadsAsInt32(*stored, &value);
}

bool CPreferences::GetLong(const char* key, SInt32& value) const { return GetInt(key, value); }

bool CPreferences::SetInt(const char* key, SInt32 value) {
  return Store(key, kErrorIntKey, PlistValue::Integer(value));
}

bool CPreferences::SetLong(const char* key, SInt32 value) { return SetInt(key, value); }

bool CPreferences::GetFloat(const char* key, float& value) const {
  double real = 0;
  if (!GetDouble(key, real)) return false;
  value = float(real);
  return true;
}

bool CPreferences::SetFloat(const char* key, float value) {
  return Store(key, kErrorFloatKey, PlistValue::Real(double(value)));
}

bool CPreferences::GetDouble(const char* key, double& value) const {
  const PlistValue* stored = Find(key);
  return stored && ReadsAsDouble(*stored, &value);
}

bool CPreferences::SetDouble(const char* key, double value) {
  return Store(key, kErrorFloatKey, PlistValue::Real(value));
}

bool CPreferences::GetString(const char* key, char* buffer, size_t size) const {
  if (!buffer || size == 0) return false;
  const PlistValue* stored = Find(key);
  if (!stored || stored->type() != PlistValue::Type::kString) return false;
  std::string text = plat::Utf8ToMacRomanLossy(stored->text());
  // Copies at most size - 1 bytes and always terminates, so a long value comes back cut short but
  // the call still returns true.
  size_t n = std::min(text.size(), size - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = 0;
  return true;
}

bool CPreferences::GetString(const char* key, std::string& value) const {
  const PlistValue* stored = Find(key);
  if (!stored || stored->type() != PlistValue::Type::kString) return false;
  // Because of c_str(), the copy stops at the first NUL byte the conversion yields.
  value = plat::Utf8ToMacRomanLossy(stored->text()).c_str();
  return true;
}

bool CPreferences::SetString(const char* key, const char* value) {
  if (key && !value) {
    lastError_ = kErrorStringValue;
    return false;
  }
  return Store(key, kErrorStringKey, PlistValue::String(value ? plat::MacRomanToUtf8(value) : ""));
}

size_t CPreferences::GetData(const char* key, void* buffer, size_t maxSize) const {
  const PlistValue* stored = Find(key);
  if (!buffer || !stored || stored->type() != PlistValue::Type::kData) return 0;
  const std::vector<uint8_t>& bytes = stored->data();
  // A buffer that is too small gives 0, the same as empty data.
  if (bytes.size() > maxSize) return 0;
  if (!bytes.empty()) std::memcpy(buffer, bytes.data(), bytes.size());
  return bytes.size();
}

bool CPreferences::SetData(const char* key, const void* bytes, size_t n) {
  // A null pointer is allowed only when n is 0, which stores empty data.
  if (!bytes && n) return false;
  const UInt8* begin = static_cast<const UInt8*>(bytes);
  return Store(key, kErrorDataKey, PlistValue::Data(std::vector<uint8_t>(begin, begin + n)));
}

size_t CPreferences::GetDataUnbounded(const char* key, std::vector<UInt8>& bytes) const {
  const PlistValue* stored = Find(key);
  if (!stored || stored->type() != PlistValue::Type::kData) return 0;
  bytes = stored->data();
  return bytes.size();
}

bool CPreferences::GetFsRef(const char* key, FSRef& ref) const {
  const PlistValue* stored = Find(key);
  // An FSRef is kept as its path string; an empty string reads as absent.
  if (!stored || stored->type() != PlistValue::Type::kString || stored->text().empty()) return false;
  return plat::MakeFsRef(stored->text(), &ref) == noErr;
}

bool CPreferences::SetFsRef(const char* key, const FSRef& ref) {
  // An invalid ref fails without setting lastError_; a null key falls through to Store, which
  // records kErrorDataKey.
  if (key && !plat::IsValidFsRef(ref)) return false;
  return Store(key, kErrorDataKey, PlistValue::String(ref.path));
}
