/*
 * Writes a WMF into a budgeted byte buffer. begin lays down the placeable and standard headers
 * with zeroed counts, emit appends records while tracking the largest one, and finish adds
 * META_EOF and patches in those counts. Slots mirror the file's object table: acquire reuses a
 * live equal definition or creates one, and references from selections keep an object alive. Calls
 * run begin, then records, then finish.
 */
#include "graphics/wmf_writer.h"

#include <algorithm>
#include <array>

#include "graphics/wmf.h"

namespace blocklab::graphics {

void WmfWriter::begin(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                      std::uint16_t units_per_inch) {
  const std::array<std::uint16_t, wmf::placeable::kChecksumWords> words{
      static_cast<std::uint16_t>(wmf::placeable::kKey & 0xFFFF),
      static_cast<std::uint16_t>(wmf::placeable::kKey >> 16),
      0,
      static_cast<std::uint16_t>(left),
      static_cast<std::uint16_t>(top),
      static_cast<std::uint16_t>(right),
      static_cast<std::uint16_t>(bottom),
      units_per_inch,
      0,
      0};
  // The checksum is the XOR of the ten words before it, and it is written right after them.
  std::uint16_t sum = 0;
  for (const std::uint16_t w : words) {
    out_.u16(w);
    sum ^= w;
  }
  out_.u16(sum);
  out_.u16(wmf::header::MEMORYMETAFILE);
  out_.u16(wmf::header::kWords);
  out_.u16(wmf::header::METAVERSION300);
  out_.u32(0);  // size, set by finish()
  out_.u16(0);  // objects, set by finish()
  out_.u32(0);  // largest record, set by finish()
  out_.u16(0);
}

std::vector<std::uint8_t> WmfWriter::finish() {
  emit(wmf::META_EOF, {});
  const std::size_t start = wmf::placeable::kBytes;
  // The size counts 16-bit words from the standard header onward and leaves out the placeable
  // header. For example, 100 bytes past start gives 50.
  out_.set_u32(start + wmf::header::kSizeWords,
               static_cast<std::uint32_t>((out_.size() - start) / 2));
  out_.set_u16(start + wmf::header::kObjects, static_cast<std::uint32_t>(slots_.size()));
  out_.set_u32(start + wmf::header::kMaxRecordWords, max_record_words_);
  return std::move(out_.bytes());
}

void WmfWriter::emit(std::uint16_t function, std::initializer_list<std::int32_t> words,
                     Bytes tail) {
  // Size in words is 3 for the size and function fields, plus one per parameter, plus the tail's
  // bytes rounded up. For example, a 5-byte tail adds 3 words.
  const std::size_t total = 3 + words.size() + (tail.size() + 1) / 2;
  max_record_words_ = std::max<std::uint32_t>(max_record_words_, static_cast<std::uint32_t>(total));
  out_.u32(static_cast<std::uint32_t>(total));
  out_.u16(function);
  for (const std::int32_t w : words) out_.u16(static_cast<std::uint32_t>(w) & 0xFFFF);
  out_.append(tail);
  // Padding the odd tail byte matches the rounding in total and keeps the next record
  // word-aligned.
  out_.pad_to(2);
}

void WmfWriter::emit(const WmfRecord& r) { emit(r.function(), {}, r.params()); }

int WmfWriter::acquire(const WmfRecord& definition) {
  for (std::size_t i = 0; i < slots_.size(); ++i)
    if (slots_[i].definition == definition) return static_cast<int>(i);
  const auto live = std::count_if(slots_.begin(), slots_.end(),
                                  [](const Slot& s) { return s.definition.has_value(); });
  // At 32 or more live objects, every unreferenced one is deleted, which frees low slots before
  // the search below.
  if (static_cast<std::size_t>(live) >= kMaxLiveObjects)
    for (std::size_t i = 0; i < slots_.size(); ++i)
      if (slots_[i].definition && slots_[i].refs == 0) remove(i);
  // The new object takes the lowest free slot, where WMF itself places it. A slot is appended only
  // if none is free.
  std::size_t i = 0;
  while (i < slots_.size() && slots_[i].definition) ++i;
  if (i == slots_.size()) slots_.emplace_back();
  emit(definition);
  slots_[i].definition = definition;
  return static_cast<int>(i);
}

void WmfWriter::select(int& current, int slot) {
  if (current == slot) return;
  emit(wmf::META_SELECTOBJECT, {slot});
  if (current >= 0) release(current);
  retain(slot);
  current = slot;
}

void WmfWriter::drop_unless_held(int slot) {
  if (slots_.at(static_cast<std::size_t>(slot)).refs == 0) remove(static_cast<std::size_t>(slot));
}

std::optional<int> WmfWriter::slot_of_source(std::uint64_t serial) const {
  for (std::size_t i = 0; i < slots_.size(); ++i)
    if (slots_[i].definition && slots_[i].source == serial) return static_cast<int>(i);
  return std::nullopt;
}

void WmfWriter::remove(std::size_t slot) {
  emit(wmf::META_DELETEOBJECT, {static_cast<std::int32_t>(slot)});
  // A default Slot clears the definition, source and refs, so the slot reads as free.
  slots_[slot] = Slot{};
}

}  // namespace blocklab::graphics
