// The players' settings document ("ssc0.dat" in a screen saver, "fp.dat"
// in a projector): an XML `windows` element whose attributes carry the
// list's run-time settings and whose `window` element describes the movie
// item, its sub-items nested inside. The writing and reading code lives in
// CDataList::WriteSettingsFile / ReadSettingsFile and the CSwfItem window
// element methods (settings_document.cpp).
//
// Each movie entry carries a check of the movie file: two random words R1
// and R2 (d1, d2), R1 AND the CRC-32 of the movie's first 1024 bytes (d4),
// R2 AND the movie's size (d5), and two random fillers (d3, d6).
#pragma once

#include <map>
#include <string>

#include "platform/mac_types.h"

class CPathName;
class CSwfItem;

// How many leading bytes of a movie its check covers.
constexpr u32 kSwfStampBytes = 1024;
// The movie's size in its check (d5) is one word: no document is written
// for a movie longer than it holds.
constexpr u64 kMaxSettingsMovieLength = 0xFFFFFFFFu;

// The one random source of the movie checks: words from 0 to 2147483647.
// Seeded from the clock on first use unless a seed was given.
void SeedSettingsRandom(u32 seed);
u32 NextSettingsRandomWord();

// The check of one movie: the CRC-32 of its first kSwfStampBytes bytes
// and its size, of one version of it.
struct CMovieStamp {
  u32 crc = 0;
  u32 size = 0;
};
// Of the movie bytes `head` begins with (their first kSwfStampBytes count),
// `length` bytes long.
CMovieStamp MovieStampOf(const void* head, size_t headLength, u64 length);

// The checks of the movies an output holds, by the names they have there
// (the document finds its movies by name beside it), made from the bytes
// the output holds: the document's check of a movie is then the check of
// the movie packed beside it, whatever the movie's file became meanwhile.
// A movie that the output does not hold is checked from its file.
using CMovieStamps = std::map<std::string, CMovieStamp>;
// The checks of the copies, in `folder`, of the movies of `root` and its
// sub-items, under their own names; a movie without a copy there has none.
CMovieStamps MovieStampsOfCopies(const CSwfItem* root, const CPathName& folder);
