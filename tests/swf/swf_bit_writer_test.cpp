/*
 * Checks CSwfBitWriter three ways: against hand-worked byte strings, against CSwfReader reading
 * the bits back, and against BitByBitWriter, a packer that works one bit at a time, over random
 * runs of fields. The rules under test are these. Bits go most significant first. A byte filled by
 * bits stays pending until the next bit or byte write. Byte writes first pad pending bits with
 * zeros and then store little-endian. Bits of a field above 32 are zeros, or sign copies when
 * written signed. Tag headers are checked through EncodeTagHeader and the writer alike, and the
 * in-place BeginTag/EndTag path is checked against WriteTag with a scratch writer.
 */
#include "swf/swf_bit_writer.h"

#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

#include "platform/memory_handles.h"
#include "swf/swf_reader.h"
#include "swf/swf_unknown_tag.h"
#include "tests/swf/swf_test_movies.h"

using swftest::Bytes;

// Three bits 101 stay pending with no whole byte yet, so the count is 0; the flush pads them with
// zeros into 1010 0000, 0xA0.
TEST(SwfBitWriter, PacksBitsMostSignificantFirstAndKeepsAFullByteOpen) {
  CSwfBitWriter writer(4);
  writer.WriteBits(5, 3);
  EXPECT_EQ(writer.GetByteCount(), 0u);
  writer.FlushBits();
  EXPECT_EQ(writer.GetBytes(), Bytes({0xA0}));

  // Eight bits fill the partial byte but it stays pending until more comes.
  CSwfBitWriter full(4);
  // A byte filled by bits is kept open, not committed, so the count is still 0 while eight bits
  // are pending.
  full.WriteBits(0xFF, 8);
  EXPECT_EQ(full.GetByteCount(), 0u);
  EXPECT_EQ(full.GetPendingBits(), 8u);
  // The ninth bit commits 0xFF and starts a new byte; GetBytes shows that pending 1 padded as
  // 0x80.
  full.WriteBits(1, 1);
  EXPECT_EQ(full.GetByteCount(), 1u);
  EXPECT_EQ(full.GetBytes(), Bytes({0xFF, 0x80}));

  // Fields cross byte boundaries; bits above 32 are zeros.
  CSwfBitWriter mixed(4);
  mixed.WriteBits(0x3, 2);
  mixed.WriteBits(0x1FF, 9);
  // Worked: 11 and 1 1111 1111 give eleven ones; the 34-bit field gives two zeros, then 32 ones;
  // 45 bits in all pack as 0xFF, 111 00 111 = 0xE7, 24 ones, then five ones padded to 0xF8. The
  // zero-width write adds nothing.
  mixed.WriteBits(0xFFFFFFFF, 34);
  mixed.WriteBits(0, 0);
  EXPECT_EQ(mixed.GetBytes(), Bytes({0xFF, 0xE7, 0xFF, 0xFF, 0xFF, 0xF8}));
}

TEST(SwfBitWriter, ByteWritesFlushPendingBitsAndAreLittleEndian) {
  CSwfBitWriter writer(6);
  // The single pending bit is padded to 0x80 before the 16-bit value, which then lands low byte
  // first.
  writer.WriteBits(1, 1);
  writer.WriteU16(0x1234);
  // -2 as 16 bits is 0xFFFE, stored FE FF.
  writer.WriteS16(-2);
  writer.WriteU32(0xA1B2C3D4);
  writer.WriteU8(7);
  writer.AppendString("ab");
  writer.AppendByteList({9, 8});
  EXPECT_EQ(writer.AppendBytes(Bytes({1, 2, 3})), 3u);
  EXPECT_EQ(writer.GetBytes(), Bytes({0x80, 0x34, 0x12, 0xFE, 0xFF, 0xD4, 0xC3, 0xB2, 0xA1, 7, 'a',
                                      'b', 9, 8, 1, 2, 3}));
  // 17 bytes: the padded bit, 2 + 2 + 4 + 1 numeric bytes, then 2 + 2 + 3 appended ones.
  EXPECT_EQ(writer.GetByteCount(), 17u);
  EXPECT_EQ(writer.GetVersion(), 6);

  writer.Clear();
  EXPECT_EQ(writer.GetByteCount(), 0u);
  EXPECT_TRUE(writer.GetBytes().empty());
}

TEST(SwfBitWriter, AppendsOtherWritersBitExactOrAligned) {
  // A byte 0xFF and three pending bits 101, appended bit-exactly after one bit.
  auto source = [] {
    CSwfBitWriter other(4);
    other.WriteU8(0xFF);
    other.WriteBits(5, 3);
    return other;
  };
  CSwfBitWriter other = source();
  CSwfBitWriter empty(4);
  // Into an empty writer the bits land as they were: 0xFF, then 101 padded to 0xA0.
  empty.AppendBits(other);
  EXPECT_EQ(empty.GetBytes(), Bytes({0xFF, 0xA0}));
  EXPECT_EQ(other.GetPendingBits(), 0u) << "the source is left flushed";
  EXPECT_EQ(other.GetByteCount(), 2u);

  CSwfBitWriter shifted(4);
  shifted.WriteBits(1, 1);
  CSwfBitWriter second = source();
  // After one leading 1, the eleven bits shift by one place: 1 1111 1111 101 packs as 0xFF, then
  // 1101 padded, 0xD0.
  shifted.AppendBits(second);
  EXPECT_EQ(shifted.GetBytes(), Bytes({0xFF, 0xD0}));

  // The first n bits only.
  CSwfBitWriter third = source();
  CSwfBitWriter partial(4);
  // Eleven bits make one committed byte and three pending bits.
  partial.AppendBits(third, 11);
  EXPECT_EQ(partial.GetPendingBits(), 3u);
  EXPECT_EQ(partial.GetBytes(), Bytes({0xFF, 0xA0}));
  CSwfBitWriter clamped(4);
  // A count past what the source holds is cut to what it holds, so 1000 gives the same bytes.
  clamped.AppendBits(third, 1000);
  EXPECT_EQ(clamped.GetBytes(), Bytes({0xFF, 0xA0}));

  // Aligned concatenation pads the pending bits of both.
  CSwfBitWriter fourth = source();
  CSwfBitWriter aligned(4);
  aligned.WriteBits(1, 1);
  // AppendWriter pads the leading bit to 0x80, then adds the source's bytes with its 101 padded to
  // 0xA0.
  aligned.AppendWriter(fourth);
  EXPECT_EQ(aligned.GetBytes(), Bytes({0x80, 0xFF, 0xA0}));
}

TEST(SwfBitWriter, TagHeadersTakeTheShortFormUpTo62Bytes) {
  struct Case {
    u16 code;
    u32 length;
    bool forceLong;
    std::vector<u8> header;
  };
  // The short form is the little-endian word code << 6 | length. Length 0x3F marks the long form,
  // which is followed by a 32-bit length. Worked: code 9, length 3 gives 0x243, bytes 43 02; code
  // 2, length 62 gives BE 00; code 26, length 63 gives 0x6BF, then 3F 00 00 00.
  const Case cases[] = {
      {9, 3, false, Bytes({0x43, 0x02})},
      {26, 63, false, Bytes({0xBF, 0x06, 0x3F, 0x00, 0x00, 0x00})},
      {1, 0, false, Bytes({0x40, 0x00})},
      {0, 0, false, Bytes({0x00, 0x00})},
      {2, 62, false, Bytes({0xBE, 0x00})},
      {2, 62, true, Bytes({0xBF, 0x00, 0x3E, 0x00, 0x00, 0x00})},
      {12, 0, true, Bytes({0x3F, 0x03, 0x00, 0x00, 0x00, 0x00})},
      {1023, 0x12345678, false, Bytes({0xFF, 0xFF, 0x78, 0x56, 0x34, 0x12})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "code " << c.code << " length " << c.length);
    CSwfUnknownTag tag(c.code, 0);
    std::vector<u8> encoded;
    EncodeTagHeader(encoded, tag, c.length, c.forceLong);
    EXPECT_EQ(encoded, c.header);

    CSwfBitWriter writer(4);
    // The writer must first pad the pending bit into 0x80, then hold the same header.
    writer.WriteBits(1, 1);
    writer.WriteTagHeader(tag, c.length, c.forceLong);
    std::vector<u8> expected = Bytes({0x80});
    expected.insert(expected.end(), c.header.begin(), c.header.end());
    EXPECT_EQ(writer.GetBytes(), expected);
  }
}

TEST(SwfBitWriter, WritesRecordsAndPatchesOnlyWrittenBytes) {
  CSwfBitWriter writer(4);
  // A null record writes nothing.
  writer.WriteRecord(nullptr);
  EXPECT_EQ(writer.GetByteCount(), 0u);

  CSwfUnknownTag tag(9, 0);
  const u8 body[] = {1, 2, 3};
  tag.SetData(body, 3);
  writer.WriteRecord(&tag);
  EXPECT_EQ(writer.GetBytes(), Bytes({0x43, 0x02, 1, 2, 3}));

  // PatchU32 overwrites four bytes already written, here bytes 1 to 4 of the five, low byte first.
  EXPECT_TRUE(writer.PatchU32(1, 0x0A0B0C0D));
  EXPECT_EQ(writer.GetBytes(), Bytes({0x43, 0x0D, 0x0C, 0x0B, 0x0A}));
  // Offset 2 would reach past the fifth byte, and 0xFFFFFFFE plus 4 passes the top of 32 bits;
  // both are refused, and the bytes checked below stay as they were.
  EXPECT_FALSE(writer.PatchU32(2, 0));
  EXPECT_FALSE(writer.PatchU32(0xFFFFFFFE, 0));

  const u8 block[] = {7, 8, 9};
  Handle handle = plat::NewHandleFromBytes(block, 3);
  Handle empty = NewHandle(0);
  // The pending bit becomes 0x80 before the handle's bytes; the empty handle and the null one add
  // nothing.
  writer.WriteBits(1, 1);
  writer.AppendHandle(handle);
  writer.AppendHandle(empty);
  writer.AppendHandle(nullptr);
  EXPECT_EQ(writer.GetBytes(), Bytes({0x43, 0x0D, 0x0C, 0x0B, 0x0A, 0x80, 7, 8, 9}));
  DisposeHandle(handle);
  DisposeHandle(empty);

  writer.Reserve(1000);
  EXPECT_GE(writer.GetCapacity(), 1000u);
  writer.SetStripSound(1);
  EXPECT_EQ(writer.GetStripSound(), 1);
}

namespace {

// The bytes hold the bits given, first bit first, and nothing more.
::testing::AssertionResult HoldsBits(const std::vector<u8>& bytes, const std::vector<int>& expected) {
  // n bits fill (n + 7) / 8 bytes, so 45 bits need 6; any other size means stray or missing bytes.
  if (bytes.size() != (expected.size() + 7) / 8)
    return ::testing::AssertionFailure() << bytes.size() << " bytes for " << expected.size() << " bits";
  // Bit i is in byte i / 8, counted from the top bit down.
  for (size_t i = 0; i < expected.size(); ++i)
    if (((bytes[i / 8] >> (7 - i % 8)) & 1) != expected[i]) return ::testing::AssertionFailure() << "bit " << i;
  return ::testing::AssertionSuccess();
}

// A reader over the bytes.
void LoadReader(CSwfReader& reader, const std::vector<u8>& bytes) {
  // The reader loads from a writer, so the bytes are copied into one first.
  CSwfBitWriter copy(8);
  copy.AppendBytes(bytes);
  ASSERT_TRUE(reader.LoadFromWriter(copy));
}

}  // namespace

TEST(SwfBitWriter, BitFieldsOfEveryWidthReadBackBitForBit) {
  // Fields of 0 to 40 bits at every offset, written in runs and read back
  // signed and unsigned; each bit is checked against a plain bit list.
  std::mt19937 random(5);
  std::vector<int> expected;
  std::vector<std::pair<u32, u32>> fields;
  CSwfBitWriter writer(8);
  for (int i = 0; i < 3000; ++i) {
    // Widths run from 0 to 40: those above 32 test the zero fill above the value, and 0 tests an
    // empty field.
    const u32 count = random() % 41;
    const u32 value = u32(random());
    writer.WriteBits(value, count);
    // Expected bits are listed top first, with each bit above 31 a zero.
    for (u32 bit = count; bit-- > 0;) expected.push_back(bit < 32 ? int((value >> bit) & 1) : 0);
    fields.emplace_back(value, count);
  }
  const std::vector<u8>& bytes = writer.GetBytes();
  ASSERT_TRUE(HoldsBits(bytes, expected));

  CSwfReader reader;
  LoadReader(reader, bytes);
  for (const auto& [value, count] : fields) {
    if (count > 32) {
      // A wide field reads as its leading zero bits, then the 32-bit value.
      reader.ReadBits(u16(count - 32), false);
      EXPECT_EQ(reader.ReadBits(32, false), value);
      continue;
    }
    // Width 32 takes the full mask, since 1u << 32 is undefined.
    const u32 mask = count == 32 ? ~0u : (1u << count) - 1;
    // Odd widths are read signed and even ones unsigned, so both reader paths meet every bit
    // offset.
    const u32 read = reader.ReadBits(u16(count), count % 2 == 1);
    EXPECT_EQ(read & mask, value & mask);
    // A set top bit must read back with every bit above the field set as well.
    if (count % 2 == 1 && count < 32 && ((value >> (count - 1)) & 1)) {
      EXPECT_EQ(read | mask, ~0u) << "sign-extended";
    }
  }
  EXPECT_FALSE(reader.HasOverrun());
  // Past the data a field reads as zeros.
  reader.AlignByte();
  EXPECT_EQ(reader.ReadBits(12, false), 0u);
  EXPECT_TRUE(reader.HasOverrun());
}

TEST(SwfBitWriter, SignedFieldsWiderThan32BitsCarryTheirSignAbove) {
  // Each field behind 3 bits, so that it spans bytes; the bits above the
  // value's 32 are copies of its sign, and the field reads back whole.
  for (const u32 count : {33u, 40u, 64u, 100u}) {
    for (const s32 value : {-5, -1, 0, 7, INT32_MIN, INT32_MAX}) {
      SCOPED_TRACE(std::to_string(count) + " bits of " + std::to_string(value));
      CSwfBitWriter writer(8);
      writer.WriteBits(5, 3);
      writer.WriteSignedBits(value, count);
      writer.FlushBits();
      std::vector<int> expected = {1, 0, 1};
      // Bits above 32 repeat the sign: ones for a negative value, zeros otherwise.
      for (u32 bit = count; bit-- > 0;) expected.push_back(bit < 32 ? int((u32(value) >> bit) & 1) : value < 0);
      const std::vector<u8>& bytes = writer.GetBytes();
      ASSERT_TRUE(HoldsBits(bytes, expected));

      CSwfReader reader;
      LoadReader(reader, bytes);
      EXPECT_EQ(reader.ReadBits(3, false), 5u);
      // Reading count bits signed drops the sign copies and gives the 32-bit value back.
      EXPECT_EQ(s32(reader.ReadBits(u16(count), true)), value);
      EXPECT_FALSE(reader.HasOverrun());
    }
  }
  // Up to 32 bits a signed field is its low bits.
  CSwfBitWriter narrow(8);
  // -2 in four bits is 1110, padded to 0xE0.
  narrow.WriteSignedBits(-2, 4);
  narrow.FlushBits();
  EXPECT_EQ(narrow.GetBytes(), Bytes({0xE0}));
}

namespace {

// The writer's bit packing done one bit at a time, as the layout describes
// it: the standard the writer's faster packing is held to.
struct BitByBitWriter {
  std::vector<u8> bytes;
  u8 partial = 0;
  // Bits used in partial, 0 to 8; 8 is a full byte still open, as in the writer.
  u32 position = 0;

  void WriteBits(u32 value, u32 count) {
    for (u32 i = count; i-- > 0;) {
      // A full byte is pushed only when another bit arrives, the writer's rule of keeping a full
      // byte pending.
      if (position == 8) {
        bytes.push_back(partial);
        partial = 0;
        position = 0;
      }
      // Bits above 32 stay zero.
      if (i < 32 && ((value >> i) & 1)) partial |= u8(0x80 >> position);
      ++position;
    }
  }
  void WriteU8(u8 value) {
    // A full or partial byte is pushed, padded, before the aligned byte; with no bits pending
    // nothing extra is pushed.
    if (position) bytes.push_back(partial);
    partial = 0;
    position = 0;
    bytes.push_back(value);
  }
};

}  // namespace

TEST(SwfBitWriter, PacksFieldsOfAnyWidthAsBitByBitPackingDoes) {
  std::mt19937 random(11);
  for (int round = 0; round < 500; ++round) {
    CSwfBitWriter writer(6);
    BitByBitWriter reference;
    for (int step = 0; step < 40; ++step) {
      // About one step in six is a byte write, which pads pending bits in the middle of a run.
      if (random() % 6 == 0) {
        const u8 byte = u8(random());
        writer.WriteU8(byte);
        reference.WriteU8(byte);
        continue;
      }
      // One field in five is up to 39 bits wide and the rest up to 11, so both wide and narrow
      // packing are exercised.
      const u32 count = random() % 5 == 0 ? random() % 40 : random() % 12;
      const u32 value = u32(random());
      writer.WriteBits(value, count);
      reference.WriteBits(value, count);
      // Pending bits and committed bytes must agree after every field, not only at the end.
      ASSERT_EQ(writer.GetPendingBits(), reference.position) << "round " << round;
      ASSERT_EQ(writer.GetByteCount(), reference.bytes.size()) << "round " << round;
    }
    // A last byte write flushes both, so the whole packed output is compared.
    reference.WriteU8(0);
    writer.WriteU8(0);
    ASSERT_EQ(writer.GetBytes(), reference.bytes) << "round " << round;
  }
}

TEST(SwfBitWriter, TagsWrittenInPlaceMatchTagsWrittenThroughAScratchWriter) {
  // Bodies around the short form's limit, with and without the long form
  // forced, after pending bits of what came before.
  for (const u32 length : {0u, 1u, 61u, 62u, 63u, 64u, 1000u}) {
    for (const bool forceLong : {false, true}) {
      SCOPED_TRACE(testing::Message() << "length " << length << (forceLong ? " long" : ""));
      CSwfUnknownTag tag(26, 0);
      std::vector<u8> body(length);
      for (u32 i = 0; i < length; ++i) body[i] = u8(i * 7);

      CSwfBitWriter scratchWay(6);
      // Three bits are pending before the tag, so the header's padding is part of the comparison.
      scratchWay.WriteBits(5, 3);
      CSwfBitWriter scratch(6);
      scratch.AppendBytes(body);
      scratch.WriteBits(1, 1);
      const u32 grew = scratchWay.WriteTag(tag, scratch, forceLong);

      CSwfBitWriter inPlace(6);
      inPlace.WriteBits(5, 3);
      // The mark from BeginTag is handed back to EndTag, which closes the tag over the body
      // written in between; both its return and the bytes must match WriteTag's.
      const u32 mark = inPlace.BeginTag();
      inPlace.AppendBytes(body);
      inPlace.WriteBits(1, 1);
      EXPECT_EQ(inPlace.EndTag(tag, mark, forceLong), grew);
      EXPECT_EQ(inPlace.GetBytes(), scratchWay.GetBytes());
    }
  }
}
