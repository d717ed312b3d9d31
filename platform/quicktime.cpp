/*
 * Keeps each still picture as a one-frame movie: a MovieRecord owns a 32-bit world holding the
 * frame, and the Movie handle is a pointer to that record. A movie is made either by copying
 * caller pixels into a new world or by adopting a world. Drawing takes two calls: StartMovie or
 * UpdateMovie marks a draw as due, and MoviesTask later copies the frame into the port at the
 * movie box. Every accessor accepts a null movie and then returns zero, null or an empty value.
 */
#include "platform/quicktime.h"

#include <cstring>
#include <new>

// State of one movie, created by NewStillPictureMovieFromWorld and freed by DisposeMovie together
// with its frame world.
struct MovieRecord {
  GWorldPtr frame = nullptr;
  int width = 0;  // the picture's own size
  int height = 0;
  // Where the frame lands in the port; CopyBits scales the frame's bounds to fit it.
  Rect box;
  // Null means "draw into whatever world is current when MoviesTask runs".
  CGrafPtr port = nullptr;
  bool active = false;
  // Set by StartMovie and UpdateMovie, cleared by MoviesTask, and set again when its copy fails.
  bool updatePending = false;
  TimeValue time = 0;
  OSType codec = 0;
  std::string codecName;
  // Worked out once at creation by scanning the frame's alpha bytes.
  bool hasAlpha = false;
};

namespace {

// The count lives in a function-local static, so it starts at zero on first use whatever the order
// of static initialisation.
int& Clients() {
  static int clients = 0;
  return clients;
}

}  // namespace

OSErr EnterMovies() {
  ++Clients();
  return noErr;
}

void ExitMovies() {
  // An unmatched ExitMovies leaves the count at zero rather than making it negative.
  if (Clients() > 0) --Clients();
}

int MoviesClientCount() { return Clients(); }

Movie NewStillPictureMovie(const UInt8* argb, int width, int height, SInt32 rowBytes, OSType codec,
                           const std::string& codecName) {
  // Width and height must fit the SInt16 fields of a Rect. Each source row needs at least four
  // bytes per pixel; for example, width 100 needs rowBytes of 400 or more. Because width is at
  // most 32767, the multiplication cannot overflow.
  if (!argb || width <= 0 || height <= 0 || width > 32767 || height > 32767 ||
      rowBytes < SInt32(width) * 4)
    return nullptr;
  Rect bounds = MakeRect(0, 0, SInt16(width), SInt16(height));
  GWorldPtr frame = nullptr;
  if (NewGWorld(&frame, 32, &bounds) != noErr) return nullptr;
  PixMapPtr map = GetGWorldPixMap(frame);
  // Rows are copied one at a time because the world's row stride can differ from the caller's
  // rowBytes; only width*4 bytes of each row are taken.
  for (int y = 0; y < height; ++y)
    std::memcpy(GetPixBaseAddr(map) + size_t(y) * size_t(GetPixRowBytes(map)), argb + size_t(y) * size_t(rowBytes),
                size_t(width) * 4);
  return NewStillPictureMovieFromWorld(frame, width, height, codec, codecName);
}

Movie NewStillPictureMovieFromWorld(GWorldPtr frame, int width, int height, OSType codec,
                                    const std::string& codecName) {
  PixMapPtr map = GetGWorldPixMap(frame);
  // The record is allocated only for a 32-bit world of a valid size; a failed nothrow new also
  // gives null.
  auto* movie = map && map->pixelSize == 32 && width > 0 && height > 0 && width <= 32767 && height <= 32767
                    ? new (std::nothrow) MovieRecord
                    : nullptr;
  if (!movie) {
    // The world is adopted even on failure, so the caller must never dispose it after this call.
    DisposeGWorld(frame);
    return nullptr;
  }
  movie->frame = frame;
  movie->width = width;
  movie->height = height;
  // The frame's own size, which may be smaller than the picture's width and height that are kept
  // for the box.
  const int frameWidth = map->bounds.right - map->bounds.left, frameHeight = map->bounds.bottom - map->bounds.top;
  for (int y = 0; y < frameHeight && !movie->hasAlpha; ++y) {
    const UInt8* row = GetPixBaseAddr(map) + size_t(y) * size_t(GetPixRowBytes(map));
    // The first byte of each four-byte pixel is alpha; the scan stops at the first value that is
    // not 0xFF.
    for (int x = 0; x < frameWidth && !movie->hasAlpha; ++x) movie->hasAlpha = row[size_t(x) * 4] != 0xFF;
  }
  movie->box = MakeRect(0, 0, SInt16(width), SInt16(height));
  movie->codec = codec;
  movie->codecName = codecName;
  return movie;
}

void DisposeMovie(Movie movie) {
  if (!movie) return;
  DisposeGWorld(movie->frame);
  delete movie;
}

void GetMovieBox(Movie movie, Rect* box) {
  if (box) *box = movie ? movie->box : Rect();
}

void SetMovieBox(Movie movie, const Rect* box) {
  if (movie && box) movie->box = *box;
}

void GetMovieGWorld(Movie movie, CGrafPtr* port) {
  if (port) *port = movie ? movie->port : nullptr;
}

void SetMovieGWorld(Movie movie, CGrafPtr port) {
  if (movie) movie->port = port;
}

void SetMovieActive(Movie movie, Boolean active) {
  if (movie) movie->active = active;
}

Boolean GetMovieActive(Movie movie) { return movie && movie->active; }

// The requested time is ignored.
void SetMovieTimeValue(Movie movie, TimeValue) {
  // A still picture has one moment.
  if (movie) movie->time = 0;
}

TimeValue GetMovieTime(Movie movie) { return movie ? movie->time : 0; }
TimeValue GetMovieDuration(Movie) { return 0; }
TimeScale GetMovieTimeScale(Movie movie) { return movie ? kStillMovieTimeScale : 0; }

void GoToBeginningOfMovie(Movie movie) {
  if (movie) movie->time = 0;
}

void StartMovie(Movie movie) {
  if (movie) movie->updatePending = true;
}

// Any existing movie counts as done at once, since it has no duration to play.
Boolean IsMovieDone(Movie movie) { return movie != nullptr; }

void UpdateMovie(Movie movie) {
  if (movie) movie->updatePending = true;
}

void MoviesTask(Movie movie, long) {
  // Nothing is drawn until the movie is active and a draw has been requested.
  if (!movie || !movie->active || !movie->updatePending) return;
  movie->updatePending = false;
  CGrafPtr port = movie->port;
  // With no port set, the world current at this moment is used.
  if (!port) GetGWorld(&port);
  PixMapPtr target = GetGWorldPixMap(port);
  // Only 32-bit targets are drawn to; for any other target the request is dropped and not kept
  // due.
  if (!target || target->pixelSize != 32) return;
  PixMapPtr frame = GetGWorldPixMap(movie->frame);
  // A frame that could not be drawn stays due.
  if (CopyBits(frame, target, &frame->bounds, &movie->box, srcCopy, nullptr) != noErr) movie->updatePending = true;
}

OSType GetStillPictureCodec(Movie movie) { return movie ? movie->codec : 0; }

std::string GetStillPictureCodecName(Movie movie) { return movie ? movie->codecName : std::string(); }

void GetStillPictureSize(Movie movie, int* width, int* height) {
  if (width) *width = movie ? movie->width : 0;
  if (height) *height = movie ? movie->height : 0;
}

bool StillPictureHasAlpha(Movie movie) { return movie && movie->hasAlpha; }
