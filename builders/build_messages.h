// Numbers of the status texts the builders write (Localizable.strings).
#pragma once

enum : int {
  kBuildingMacSaverMessage = 3020,
  kBuildingWinSaverMessage = 3021,
  kOutputKeptMessage = 3022,
  kBuildDoneMessage = 3023,
  kNoMovieMessage = 3024,
  kFileMissingMessage = 3025,
  kNameTakenMessage = 3026,
  kTemplateMissingMessage = 3027,
  kCannotWriteMessage = 3028,
  kCannotReadMessage = 3029,
  kCannotCopyMessage = 3030,
  kFolderNotReplacedMessage = 3031,
  kNoOutputFolderMessage = 3032,
  kPluginMissingMessage = 3033,
  kNoLanguagesMessage = 3034,
  kBadNameMessage = 3035,
  kNoWorkFolderMessage = 3036,
  kCannotPlaceMessage = 3037,
  kNoProjectMessage = 3039,
  kBuildingMacInstallerMessage = 3040,
  kBuildingWinInstallerMessage = 3041,
  kInstallerNameTakenMessage = 3042,
  kCannotCopyIntoMessage = 3043,
  kInstallerItemLeftOutMessage = 3044,
  kPictureLeftOutMessage = 3045,
  kTextLeftOutMessage = 3046,
  // Another build writes into the output folder: this one waits its turn.
  kWaitingForOtherBuildMessage = 3070,
  // The turn at the output folder cannot be had: the folder, and the
  // reason (FailureReason) when one can be told.
  kNoTurnMessage = 3071,
  kNoTurnBecauseMessage = 3072,
  // A project with sub-items: the Windows saver carries the main movie only.
  kWinSaverMainMovieOnlyMessage = 3131,
  // The steps of an installer: its screen saver, then its compressing with
  // the bytes done and the bytes to do.
  kMakingInstallerSaverMessage = 3132,
  kCompressingInstallerMessage = 3133,
  // The Windows saver packing its files: bytes done, bytes to do; and the
  // same for the saver of an installer.
  kPackingWinSaverMessage = 3134,
  kPackingInstallerSaverMessage = 3135,
  // The output file name messages of the project check.
  kBadOutputNameMessage = 3010,
  kOutputNameTooLongMessage = 3011,
  kSharedOutputPathMessage = 3012,
  kNoFolderForOutputMessage = 3013,
  // A name or path of the project file that Mac Roman cannot hold.
  kUnheldTextMessage = 3014,
  // A screen saver without a name.
  kNoSaverNameMessage = 3015,
  // A name that Windows cannot hold, of a Windows output or a file in one.
  kWindowsNameMessage = 3016,
  // A folder where an output holds files only.
  kFolderNotHeldMessage = 3017,
  // A folder nested deeper inside an extra folder than the outputs hold.
  kFolderTooDeepMessage = 3047,
  // A file (or folder) of the project larger than an output holds of it:
  // the file, the output and the most the output holds, in bytes.
  kFileTooLargeMessage = 3048,
  // The Windows screen saver larger than its installer holds of it.
  kSaverTooLargeForInstallerMessage = 3049,
  // A file found too large while an output was being written (it grew
  // after the check): the file and the output.
  kTooLargeWhileBuiltMessage = 3050,
  // An output that would take the place of what the build reads, or be
  // written inside a folder it reads.
  kOutputReplacesInputMessage = 3018,
  kOutputInsideInputMessage = 3019,
  // The work folder (TMPDIR) inside a folder the build reads: the work
  // folder and the input folder.
  kWorkFolderInsideInputMessage = 3130,
  // The first-generation saver and the projector.
  kNotAMovieMessage = 3060,
  kOutputExistsMessage = 3061,
  kProjectorNameTakenMessage = 3062,
  kPictureNotOpenedMessage = 3063,
  kIconLeftOutMessage = 3064,
  kMaskLeftOutMessage = 3065,
  kMaskNotMadeMessage = 3066,
  // A user's picture that did not open or opened damaged: the picture and,
  // for one too large, its size ("13400 x 13400").
  kPictureTooLargeMessage = 3110,
  kPictureDamagedLeftOutMessage = 3111,
  kPictureDamagedMessage = 3112,
  kPictureTooLargeToDrawMessage = 3113,
  kPictureCannotBeDrawnMessage = 3114,
  kMaskTooLargeMessage = 3115,
  kMaskDamagedMessage = 3116,
  kMaskDamagedLeftOutMessage = 3117,
  // The failures above that name an item, with the reason (FailureReason):
  // the item and the reason, the copies also the output.
  kCannotWriteBecauseMessage = 3170,
  kCannotPlaceBecauseMessage = 3171,
  kCannotCopyBecauseMessage = 3172,
  kCannotCopyIntoBecauseMessage = 3173,
  kCannotReadBecauseMessage = 3174,
  // The reasons.
  kDiskFullReason = 3175,
  kPermissionDeniedReason = 3176,
  kStickyFolderReason = 3177,
  kReadOnlyVolumeReason = 3178,
  kIsFolderReason = 3179,
  kSpecialFileReason = 3180,
  kLockedReason = 3181,
  kNotFoundReason = 3182,
  kFileTooLargeReason = 3183,
  // A file the build reads that changed each time it was read.
  kFileChangedReason = 3184,
  // No free inodes; a name too long for the volume, or one it does not
  // accept; a file past the process's file-size limit (the limit in
  // bytes); the place of an item's sidecar taken by another file (its
  // name); a volume without symbolic links.
  kInodesFullReason = 3190,
  kNameTooLongReason = 3191,
  kNameRefusedReason = 3192,
  kFileSizeLimitReason = 3193,
  kSidecarTakenReason = 3194,
  kLinksUnsupportedReason = 3195,
};
