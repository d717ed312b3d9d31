/*
 * Tests the SWF compression functions: whole-movie conversion between the plain FWS form and the
 * zlib CWS form, the plain length read from a movie file, and the body inflater and deflater that
 * feed a byte sink. The test movies are built here. PlainMovie writes a length word that matches
 * its size, while CompressedMovie announces any length over a stream made by zlib's compress. That
 * lets inflation limits, cut or corrupt streams and mismatched headers be set up directly, and the
 * in-memory inflater be compared with the streaming one.
 */
#include "swf/swf_compression.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <random>

#include "foundation/path_name.h"
#include "tests/support/test_support.h"
#include "tests/swf/swf_test_movies.h"

using swftest::Bytes;

namespace {

// A plain movie of `size` bytes in all: the 8-byte start, then body bytes.
std::vector<u8> PlainMovie(size_t size, bool compressible, u32 seed) {
  // FWS and version 7, then a little-endian length word, filled in below once the size is known.
  std::vector<u8> movie = {'F', 'W', 'S', 7, 0, 0, 0, 0};
  std::mt19937 random(seed);
  while (movie.size() < size) movie.push_back(u8(compressible ? (movie.size() / 100) % 7 : random()));
  movie.resize(size);
  // The word counts the whole file, so 100 bytes give 100, 0, 0, 0.
  for (int i = 0; i < 4; ++i) movie[4 + i] = u8(u32(size) >> (8 * i));
  return movie;
}

std::vector<u8> CompressedMovie(const std::vector<u8>& body, u32 announcedLength) {
  std::vector<u8> movie = {'C', 'W', 'S', 6};
  // The announced length is written as given, whatever the stream expands to.
  for (int i = 0; i < 4; ++i) movie.push_back(u8(announcedLength >> (8 * i)));
  // compressBound gives room for the worst case; compress cuts size to what it used, and only that
  // much is kept.
  uLongf size = compressBound(uLong(body.size()));
  std::vector<u8> packed(size);
  EXPECT_EQ(compress(packed.data(), &size, body.data(), uLong(body.size())), Z_OK);
  movie.insert(movie.end(), packed.begin(), packed.begin() + long(size));
  return movie;
}

}  // namespace

TEST(SwfCompression, RoundTripsMoviesOfAnySize) {
  for (size_t size : {8, 9, 71, 72, 73, 135, 1000, 4097, 100003}) {
    for (bool compressible : {false, true}) {
      SCOPED_TRACE(testing::Message() << size << (compressible ? " compressible" : " random"));
      const std::vector<u8> plain = PlainMovie(size, compressible, u32(size));
      std::vector<u8> packed;
      ASSERT_TRUE(CompressSwfBytes(plain.data(), plain.size(), packed));
      EXPECT_EQ(std::string(packed.begin(), packed.begin() + 3), "CWS");
      // Only the signature changes; the version and the whole plain movie's length word are kept.
      EXPECT_TRUE(std::equal(packed.begin() + 3, packed.begin() + 8, plain.begin() + 3))
          << "version and length are copied";
      // Runs of 100 equal bytes shrink below a tenth once the movie is past 1000 bytes.
      if (compressible && size > 1000) {
        EXPECT_LT(packed.size(), plain.size() / 10);
      }

      // The body is one ordinary zlib stream.
      std::vector<u8> inflated(size);
      uLongf inflatedSize = uLongf(size - 8);
      // zlib's own uncompress over everything after byte 8 must give back exactly the plain body.
      ASSERT_EQ(uncompress(inflated.data(), &inflatedSize, packed.data() + 8,
                           uLong(packed.size() - 8)),
                Z_OK);
      EXPECT_EQ(inflatedSize, size - 8);
      EXPECT_TRUE(std::equal(plain.begin() + 8, plain.end(), inflated.begin()));

      std::vector<u8> back;
      ASSERT_TRUE(DecompressSwfBytes(packed.data(), packed.size(), back));
      EXPECT_EQ(back, plain);
    }
  }
}

TEST(SwfCompression, RefusesOtherForms) {
  const std::vector<u8> plain = PlainMovie(100, true, 1);
  std::vector<u8> packed;
  ASSERT_TRUE(CompressSwfBytes(plain.data(), plain.size(), packed));
  // Changing C to Z gives an LZMA start, which neither direction accepts.
  std::vector<u8> lzma = packed;
  lzma[0] = 'Z';
  std::vector<u8> out = {1, 2, 3};
  EXPECT_FALSE(CompressSwfBytes(packed.data(), packed.size(), out)) << "already compressed";
  // A failed call leaves the output empty rather than holding its old bytes.
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(DecompressSwfBytes(plain.data(), plain.size(), out)) << "already plain";
  EXPECT_FALSE(DecompressSwfBytes(lzma.data(), lzma.size(), out)) << "LZMA";
  EXPECT_FALSE(CompressSwfBytes(lzma.data(), lzma.size(), out));
  // Seven bytes fall short of the 8-byte start.
  EXPECT_FALSE(DecompressSwfBytes(packed.data(), 7, out)) << "shorter than its start";
  EXPECT_FALSE(CompressSwfBytes(plain.data(), 7, out));
  EXPECT_FALSE(CompressSwfBytes(nullptr, 100, out));
}

// A movie file's plain length: the header's word for a compressed movie
// (whatever its stream holds), the file's own length for a plain one.
TEST(SwfCompression, PlainLengthOfAMovieFile) {
  const std::string folder = gbtest::MakeTempFolder("swf_plain_length");
  const std::vector<u8> plain = PlainMovie(100, true, 1);
  std::vector<u8> claimsMore = plain;
  // Worked: the word now reads 0xF3 = 243 while the file is 100 bytes, and 100 is what is
  // reported.
  claimsMore[4] = 0xF3;  // the word says otherwise: the file's length counts
  const struct {
    const char* what;
    std::vector<u8> bytes;
    bool movie;
    u64 length;
  } cases[] = {
      {"plain", plain, true, 100},
      {"plain, its word wrong", claimsMore, true, 100},
      {"compressed", CompressedMovie({1, 2, 3}, 0xFFFFFFF3u), true, 0xFFFFFFF3u},
      {"compressed, its header cut", {'C', 'W', 'S', 6, 1, 2}, false, 0},
      {"LZMA", {'Z', 'W', 'S', 13, 100, 0, 0, 0}, false, 0},
      {"no movie", {'G', 'I', 'F', '8', '9', 'a', 0, 0}, false, 0},
      {"empty", {}, false, 0},
  };
  for (const auto& c : cases) {
    const std::string path = folder + "/m.swf";
    ASSERT_TRUE(gbtest::WriteFile(path, c.bytes)) << c.what;
    u64 length = 0;
    // The result says whether a movie start was found; the length is compared only then.
    EXPECT_EQ(GetPlainSwfLength(CPathName(path.c_str()), length), c.movie) << c.what;
    if (c.movie) {
      EXPECT_EQ(length, c.length) << c.what;
    }
  }
  u64 length = 0;
  // A folder path and a missing file are both refused.
  EXPECT_FALSE(GetPlainSwfLength(CPathName((folder + "/").c_str()), length)) << "a folder";
  EXPECT_FALSE(GetPlainSwfLength(CPathName((folder + "/missing.swf").c_str()), length)) << "missing";
}

TEST(SwfCompression, ExpansionStopsAtTheAnnouncedLength) {
  // Ten megabytes of zeros announced as a movie of 1000 bytes.
  const std::vector<u8> zeros(10 << 20, 0);
  std::vector<u8> out;
  // Worked: 10 MiB of zeros announced as 1000 bytes give exactly 1000, the 8-byte start included;
  // a capacity under 1 MiB shows the excess was never stored.
  ASSERT_TRUE(DecompressSwfBytes(CompressedMovie(zeros, 1000).data(),
                                 CompressedMovie(zeros, 1000).size(), out));
  EXPECT_EQ(out.size(), 1000u);
  EXPECT_LT(out.capacity(), 1u << 20);

  // The output sink sees no more than the limit either.
  size_t seen = 0;
  const std::vector<u8> bomb = CompressedMovie(zeros, 0xFFFFFFFF);
  // With a limit of 4095, the sink is handed 4095 body bytes in all, although the header allows
  // 0xFFFFFFFF.
  EXPECT_TRUE(InflateSwfBody(MemorySwfSource(bomb.data() + 8, bomb.size() - 8),
                             [&seen](const u8*, size_t n) {
                               seen += n;
                               return true;
                             },
                             4095));
  EXPECT_EQ(seen, 4095u);

  // A length below the start itself leaves the start alone.
  const std::vector<u8> tiny = CompressedMovie(zeros, 3);
  // An announced length of 3 is below the 8-byte start, so only the start comes out.
  ASSERT_TRUE(DecompressSwfBytes(tiny.data(), tiny.size(), out));
  EXPECT_EQ(out.size(), 8u);

  // A stream that ends before the announced length gives what it holds.
  const std::vector<u8> body(500, 7);
  const std::vector<u8> longer = CompressedMovie(body, 100000);
  ASSERT_TRUE(DecompressSwfBytes(longer.data(), longer.size(), out));
  // Worked: 500 body bytes announced as 100000 give 8 + 500 = 508, and the call still succeeds.
  EXPECT_EQ(out.size(), 508u);
}

TEST(SwfCompression, CorruptOrCutStreamsFail) {
  std::vector<u8> body(5000);
  std::mt19937 random(7);
  for (u8& b : body) b = u8(random() % 16);
  const std::vector<u8> good = CompressedMovie(body, 5008);
  std::vector<u8> out;
  ASSERT_TRUE(DecompressSwfBytes(good.data(), good.size(), out));

  // With half the stream, inflation ends early; the call fails and out is emptied.
  const std::vector<u8> cut(good.begin(), good.begin() + long(good.size() / 2));
  EXPECT_FALSE(DecompressSwfBytes(cut.data(), cut.size(), out));
  EXPECT_TRUE(out.empty());

  std::vector<u8> corrupt = good;
  corrupt[8] ^= 0xFF;  // the zlib stream header
  EXPECT_FALSE(DecompressSwfBytes(corrupt.data(), corrupt.size(), out));
  std::vector<u8> flipped = good;
  // Every seventh byte from 20, sparing the last 10, is flipped, and the damaged stream must fail
  // rather than expand.
  for (size_t i = 20; i < flipped.size() - 10; i += 7) flipped[i] ^= 0x5A;
  EXPECT_FALSE(DecompressSwfBytes(flipped.data(), flipped.size(), out));
  const std::vector<u8> empty = CompressedMovie({}, 100);
  const std::vector<u8> headerOnly(empty.begin(), empty.begin() + 8);
  // A start with no stream after it fails.
  EXPECT_FALSE(DecompressSwfBytes(headerOnly.data(), headerOnly.size(), out));

  // A sink that refuses its bytes fails the conversion.
  auto refuse = [](const u8*, size_t) { return false; };
  // A sink that returns false fails inflation and deflation alike.
  EXPECT_FALSE(InflateSwfBody(MemorySwfSource(good.data() + 8, good.size() - 8), refuse, 100000));
  EXPECT_FALSE(DeflateSwfBody(MemorySwfSource(body.data(), body.size()), refuse));
}

TEST(SwfCompression, ExpansionInMemoryGivesWhatTheStreamGives) {
  // Bodies that expand a little and a lot, expanded whole and cut at every
  // kind of limit: in place into a vector and through the byte sink alike.
  std::mt19937 random(3);
  for (const size_t size : {size_t(0), size_t(1), size_t(5000), size_t(300000)}) {
    std::vector<u8> body(size);
    // Two bytes in three cycle through a to g and every third is random, so the bodies compress,
    // but not to nothing.
    for (size_t i = 0; i < size; ++i) body[i] = i % 3 ? u8('a' + i % 7) : u8(random());
    const std::vector<u8> movie = CompressedMovie(body, u32(size + 8));
    // The limits are none, one byte, half, the exact size, past it, and the largest 32-bit value.
    for (const u64 limit : {u64(0), u64(1), u64(size / 2), u64(size), u64(size + 100), u64(0xFFFFFFFF)}) {
      SCOPED_TRACE(testing::Message() << "size " << size << " limit " << limit);
      std::vector<u8> streamed;
      const bool streamOk = InflateSwfBody(MemorySwfSource(movie.data() + 8, movie.size() - 8),
                                           [&streamed](const u8* bytes, size_t n) {
                                             streamed.insert(streamed.end(), bytes, bytes + n);
                                             return true;
                                           },
                                           limit);
      // InflateSwfBytes appends after bytes already there, so the vector starts with 1, 2, and the
      // streamed result gets the same prefix before the comparison.
      std::vector<u8> inPlace = Bytes({1, 2});
      EXPECT_EQ(InflateSwfBytes(movie.data() + 8, movie.size() - 8, inPlace, limit), streamOk);
      streamed.insert(streamed.begin(), {1, 2});
      EXPECT_EQ(inPlace, streamed);
      // No more than the smaller of the limit and the body is ever added.
      EXPECT_LE(inPlace.size(), 2 + std::min<u64>(limit, size));
    }
  }
  // Cut or corrupt input fails in place as it does streamed.
  std::vector<u8> body(100000);
  for (u8& byte : body) byte = u8(random() % 4);
  const std::vector<u8> movie = CompressedMovie(body, 100008);
  std::vector<u8> out;
  // Half the compressed body fails in place, as it does streamed.
  EXPECT_FALSE(InflateSwfBytes(movie.data() + 8, (movie.size() - 8) / 2, out, 100000));
  std::vector<u8> corrupt(movie.begin() + 8, movie.end());
  // Flipping the first byte breaks the zlib stream header.
  corrupt[0] ^= 0xFF;
  out.clear();
  EXPECT_FALSE(InflateSwfBytes(corrupt.data(), corrupt.size(), out, 100000));
}
