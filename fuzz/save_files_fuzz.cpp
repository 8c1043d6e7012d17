// Saved games and the system and recollection files from arbitrary bytes: a slot is either
// refused or decodes to contents that encode and decode again to the same fields (the page lines
// too, long ones included); the system data merge takes any file; the recollection file, read as
// a Shift-JIS or a UTF-8 game reads it, writes back to what it read.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

#include "player/save_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace glomix;
  const std::span<const uint8_t> bytes(data, size);

  // Short inputs are spread over a whole slot so that the record words are reached too.
  std::vector<uint8_t> slotBytes(kSlotFileSize, 0);
  for (size_t i = 0; i < size; ++i) slotBytes[(i * 7919) % kSlotFileSize] = data[i];
  for (std::span<const uint8_t> candidate : {bytes, std::span<const uint8_t>(slotBytes)}) {
    auto slot = std::make_unique<SlotContents>();
    std::string error;
    if (!DecodeSlot(candidate, slot.get(), &error)) {
      if (error.empty()) std::abort();
      continue;
    }
    const std::vector<uint8_t> again = EncodeSlot(*slot);
    auto back = std::make_unique<SlotContents>();
    if (again.size() < kSlotFileSize || !DecodeSlot(again, back.get(), &error)) std::abort();
    if (back->Record != slot->Record || back->LoadedScriptName != slot->LoadedScriptName ||
        back->CallStackNames != slot->CallStackNames || back->SpriteSetText != slot->SpriteSetText ||
        back->PageText != slot->PageText || back->PageColors != slot->PageColors ||
        back->Snapshots.Text != slot->Snapshots.Text) {
      std::abort();
    }
  }

  BitBank<1024> e;
  BitBank<4000> cg;
  BitBank<2000> r;
  BitBank<81920> marks;
  int32_t sprites = 0;
  bool rebuilt = false;
  const std::vector<uint8_t> system = MergeSystemData(bytes, {&e, &cg, &r, &marks}, &sprites, true, &rebuilt);
  if (system.size() != kSystemFileSize) std::abort();
  // What was written merges back without a rebuild.
  MergeSystemData(system, {&e, &cg, &r, &marks}, &sprites, false, &rebuilt);
  if (rebuilt) std::abort();

  // "kaiso.dat" in either encoding of the game: what is read is written back and read the same.
  for (TextEncoding encoding : {TextEncoding::ShiftJis, TextEncoding::Utf8}) {
    const RecollectionData recollection = DecodeRecollection(bytes, encoding);
    const std::vector<uint8_t> written = EncodeRecollection(recollection, encoding);
    if (written.size() != kRecollectionFileSize) std::abort();
    const RecollectionData back = DecodeRecollection(written, encoding);
    if (back.Slots != recollection.Slots || back.SlotNames != recollection.SlotNames) std::abort();
  }
  return 0;
}
