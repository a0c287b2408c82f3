// Writing a WMF: its headers and records through the budgeted ByteWriter (metafile_writer.h), and
// its object table, where WMF puts each new object in the lowest free slot. The EMF-to-WMF
// converter writes through it; what a record says is the converter's business.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

#include "graphics/byte_reader.h"
#include "graphics/byte_writer.h"
#include "graphics/metafile_writer.h"

namespace blocklab::graphics {

// A WMF record's function and 16-bit parameters, put together before it is written, or kept as
// the definition of an object. Only the low 16 bits of each word are kept.
class WmfRecord {
 public:
  explicit WmfRecord(std::uint16_t function) { put16(bytes_, function); }
  WmfRecord& word(std::int32_t v) {
    put16(bytes_, static_cast<std::uint32_t>(v));
    return *this;
  }
  WmfRecord& words(std::initializer_list<std::int32_t> values) {
    for (const std::int32_t v : values) word(v);
    return *this;
  }
  WmfRecord& append(Bytes b) {
    bytes_.insert(bytes_.end(), b.begin(), b.end());
    return *this;
  }
  // A zero byte when the bytes so far end inside a word.
  WmfRecord& pad_to_word() {
    if (bytes_.size() % 2) bytes_.push_back(0);
    return *this;
  }
  std::uint16_t function() const { return le16(bytes_, 0); }
  Bytes params() const { return Bytes(bytes_).subspan(2); }
  std::size_t size() const { return bytes_.size(); }
  bool operator==(const WmfRecord&) const = default;

 private:
  std::vector<std::uint8_t> bytes_;
};

class WmfWriter {
 public:
  // Objects kept alive for reuse; past this many, those no selection names are deleted.
  static constexpr std::size_t kMaxLiveObjects = 32;

  explicit WmfWriter(std::size_t budget) : out_(budget) {}

  bool full() const { return out_.full(); }

  // The placeable header (a frame of left, top, right, bottom at units_per_inch) and the
  // standard header, whose counts finish() fills in.
  void begin(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
             std::uint16_t units_per_inch);
  // META_EOF, then the header's size, object count and largest record.
  std::vector<std::uint8_t> finish();

  void emit(std::uint16_t function, std::initializer_list<std::int32_t> words, Bytes tail = {});
  void emit(const WmfRecord& r);

  // The slot of a live object of this definition, or of a new one in the lowest free slot.
  int acquire(const WmfRecord& definition);
  // META_SELECTOBJECT of slot into the selection current (a slot, or -1 for none), unless it is
  // selected there already; a selection holds its object alive.
  void select(int& current, int slot);
  // Saved states hold their selections' objects alive too.
  void retain(int slot) { ++slots_.at(static_cast<std::size_t>(slot)).refs; }
  void release(int slot) { --slots_.at(static_cast<std::size_t>(slot)).refs; }
  // Deletes the object in slot unless a selection holds it.
  void drop_unless_held(int slot);

  // Pattern brushes are found again by the serial of the brush they were made from.
  std::optional<int> slot_of_source(std::uint64_t serial) const;
  void set_source(int slot, std::uint64_t serial) {
    slots_.at(static_cast<std::size_t>(slot)).source = serial;
  }

 private:
  struct Slot {
    std::optional<WmfRecord> definition;  // empty: the slot is free
    std::uint64_t source = 0;             // the serial of the pattern brush it was made from
    int refs = 0;                         // selections, current and saved, that name it
  };
  void remove(std::size_t slot);

  ByteWriter out_;
  std::vector<Slot> slots_;
  std::uint32_t max_record_words_ = 0;
};

}  // namespace blocklab::graphics
