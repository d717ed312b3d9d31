#include "platform/file_refs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/test_support.h"

TEST(FileRefs, NameExistingItemsCanonically) {
  std::string folder = gbtest::MakeTempFolder("refs/a");
  gbtest::MakeTempFolder("refs/b");
  ASSERT_TRUE(gbtest::WriteFile(folder + "f.txt", "x"));
  ASSERT_EQ(symlink((folder + "f.txt").c_str(), (folder + "link").c_str()), 0);

  FSRef direct, roundabout, link, trailing;
  ASSERT_EQ(plat::MakeFsRef(folder + "f.txt", &direct), noErr);
  ASSERT_EQ(plat::MakeFsRef(gbtest::TestRoot() + "refs/b/../a//f.txt", &roundabout), noErr);
  EXPECT_EQ(roundabout.path, direct.path);
  EXPECT_TRUE(plat::SameFsRef(direct, roundabout));
  ASSERT_EQ(plat::MakeFsRef(folder, &trailing), noErr);
  EXPECT_EQ(trailing.path + "/", folder);
  // A link is named itself, not the item it points at.
  ASSERT_EQ(plat::MakeFsRef(folder + "link", &link), noErr);
  EXPECT_EQ(link.path, folder + "link");
  EXPECT_FALSE(plat::SameFsRef(link, direct));
  FSRef up;
  ASSERT_EQ(plat::MakeFsRef(folder + "..", &up), noErr);
  EXPECT_EQ(up.path + "/", gbtest::TestRoot() + "refs/");
}

TEST(FileRefs, MissingItemsAndFoldersAreTold) {
  std::string folder = gbtest::MakeTempFolder("refs/missing");
  ASSERT_TRUE(gbtest::WriteFile(folder + "file", "x"));
  const struct {
    std::string path;
    OSErr expected;
  } cases[] = {
      {folder + "nothing", fnfErr},
      {folder + "no/thing", dirNFErr},
      {folder + "file/thing", dirNFErr},
      {"", paramErr},
  };
  for (const auto& c : cases) {
    FSRef ref;
    ref.path = "stale";
    EXPECT_EQ(plat::MakeFsRef(c.path, &ref), c.expected) << c.path;
    EXPECT_FALSE(plat::IsValidFsRef(ref));
  }
}

TEST(FileRefs, SpecsNameOneItemInAnExistingFolder) {
  std::string folder = gbtest::MakeTempFolder("refs/spec");
  ASSERT_TRUE(gbtest::WriteFile(folder + "file", "x"));
  FSRef parent, file;
  ASSERT_EQ(plat::MakeFsRef(folder, &parent), noErr);
  ASSERT_EQ(plat::MakeFsRef(folder + "file", &file), noErr);

  FSSpec spec;
  ASSERT_EQ(plat::MakeFsSpec(parent, "new.rsrc", &spec), noErr);
  EXPECT_EQ(spec.name, "new.rsrc");
  FSRef ref;
  EXPECT_EQ(plat::FsRefFromSpec(spec, &ref), fnfErr);
  ASSERT_EQ(plat::MakeFsSpec(parent, "file", &spec), noErr);
  ASSERT_EQ(plat::FsRefFromSpec(spec, &ref), noErr);
  EXPECT_TRUE(plat::SameFsRef(ref, file));

  for (const std::string& hostile : {std::string(), std::string("."), std::string(".."), std::string("a/b"),
                                     std::string("../../etc"), std::string("a\0/b", 4)})
    EXPECT_EQ(plat::MakeFsSpec(parent, hostile, &spec), bdNamErr) << hostile;
  EXPECT_EQ(plat::MakeFsSpec(file, "x", &spec), dirNFErr);
}

// Each failure of the host keeps its own result code, so that its message
// can give the true reason: what the volume shows tells a full disk from
// one without free inodes, and the process's limit a file past it.
TEST(FileRefs, HostFailuresKeepTheirOwnReasons) {
  const std::string folder = gbtest::MakeTempFolder("refs-reasons");
  const struct {
    int error;
    OSErr result;
  } plain[] = {{ENOSPC, dskFulErr},          {EDQUOT, dskFulErr},     {ENAMETOOLONG, errFSNameTooLong},
               {EILSEQ, nameRefusedErr},     {EFBIG, fileTooBigErr},  {EINVAL, paramErr},
               {EROFS, wPrErr},              {EACCES, permErr}};
  for (const auto& c : plain) EXPECT_EQ(plat::ErrnoToOSErr(c.error), c.result) << c.error;
  // Making an item: a name the volume does not take, and a volume that
  // makes no links.
  EXPECT_EQ(plat::ErrnoToOSErrAt(EINVAL, folder + "a:b"), nameRefusedErr);
  EXPECT_EQ(plat::ErrnoToOSErrAt(ENOSPC, folder + "new"), dskFulErr);  // inodes to spare here
  for (const int error : {EPERM, EOPNOTSUPP, ENOSYS})
    EXPECT_EQ(plat::LinkErrnoToOSErr(error, folder + "link"), linksUnsupportedErr) << error;
  EXPECT_EQ(plat::LinkErrnoToOSErr(EEXIST, folder + "link"), dupFNErr);
  {
    gbtest::FullDisk limited(4096);
    ASSERT_TRUE(limited.IsSet());
    EXPECT_EQ(plat::ErrnoToOSErr(EFBIG), fileSizeLimitErr);
  }

  // A volume whose inodes are used up while it has room for their data.
  const std::string volume = gbtest::MakeTempFolder("refs-reasons-inodes");
  const gbtest::TmpfsVolume mounted(volume, "nr_inodes=8");
  if (!mounted.IsMounted()) GTEST_SKIP() << "no volume of few inodes can be mounted here";
  int made = 0;
  while (made < 64 && mkdir((volume + std::to_string(made)).c_str(), 0755) == 0) ++made;
  ASSERT_LT(made, 64);
  ASSERT_EQ(errno, ENOSPC);
  EXPECT_EQ(plat::ErrnoToOSErrAt(ENOSPC, volume + "one-more"), dirFulErr);
  EXPECT_EQ(plat::ErrnoToOSErrAt(ENOSPC, volume + "0/below/one-more"), dirFulErr);
}
