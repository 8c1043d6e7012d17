/*
 * Builds compressed-bitmap archive entries from pictures and from picture files. Pixels of three
 * bytes may first be delta-coded against the previous pixel and run-length packed, and then always
 * pass through a dictionary packer that replaces repeated bytes with distance/length items grouped
 * under flag bytes. EncodeCompressedPicture tries all four stage combinations and keeps the
 * smallest entry. EncodePictureSource reads a .jpg (kept as it is after a decode check), .png or
 * .bmp, lays its alpha out as a mask in the chosen MaskForm arrangement and encodes picture and
 * mask.
 */
#include "gfx/picture_encoder.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>

#include "gfx/bmp_file.h"
#include "gfx/compressed_picture.h"
#include "gfx/jpeg_picture.h"

namespace glomix {
namespace {

// ---- Dictionary stage.

constexpr size_t kMaxDistance = 16384;
// Distances up to 32 with lengths 2 to 4 fit the one-byte item, distances up to 1024 with lengths
// up to 18 the two-byte item; anything else up to kMaxDistance takes three bytes.
constexpr size_t kShortMaxDistance = 32;
constexpr size_t kMediumMaxDistance = 1024;
constexpr size_t kMaxMatch = 4096;
constexpr int kMaxHashBits = 16;
constexpr int kChainDepth = 48;
// One literal run carries 9 to 40 bytes; its length is stored as run-9 in five bits above a low
// marker of 3.
constexpr size_t kMinLiteralRun = 9, kMaxLiteralRun = 40;

// Bits an item costs, its flag bit included.
constexpr int kLiteralBits = 9;
// Eight bits per output byte plus the flag bit, so one, two and three bytes cost 9, 17 and 25.
// Example: distance 100, length 10 costs 17 bits against 90 for literals, saving 73.
int MatchBits(size_t distance, size_t length) {
  if (distance <= kShortMaxDistance && length <= 4) return 9;
  if (distance <= kMediumMaxDistance && length <= 18) return 17;
  return 25;
}

// The longest length one item can carry for a match of `available` bytes at `distance`; 0 when
// no item fits.
size_t EncodableLength(size_t distance, size_t available) {
  // Above 255 the long item carries only 256, 1024 and 4096, so a longer match is cut to the
  // largest of these it covers: 300 available bytes give 256. Lengths 3 to 255 go as they are; two
  // bytes only at a short distance.
  if (available >= 4096) return 4096;
  if (available >= 1024) return 1024;
  if (available >= 256) return 256;
  if (available >= 3) return available;
  if (available == 2 && distance <= kShortMaxDistance) return 2;
  return 0;
}

struct Match {
  size_t distance = 0;
  size_t length = 0;  // as one item carries it
  int saving = 0;     // bits saved against literals
};

class DictionaryPacker {
 public:
  explicit DictionaryPacker(std::span<const uint8_t> data)
      : in_(data), hashBits_(HashBitsFor(data.size())), head_(size_t(1) << hashBits_, -1),
        previous_(data.size(), -1) {
    out_.reserve(data.size() / 2 + 64);
  }

  std::vector<uint8_t> Pack() {
    const size_t n = in_.size();
    size_t p = 0;
    Match current = FindMatch(p);
    while (p < n) {
      if (current.saving <= 0) {
        pending_.push_back(in_[p]);
        Insert(p);
        ++p;
        current = p < n ? FindMatch(p) : Match{};
        continue;
      }
      // Lazy step: a better match one byte later is worth a literal now.
      Insert(p);
      const Match next = p + 1 < n ? FindMatch(p + 1) : Match{};
      // The later match must win by more than the 9 bits the extra literal costs. Example: current
      // saving 20, next 30: 30 > 29, so in_[p] becomes a literal.
      if (next.saving > current.saving + kLiteralBits) {
        pending_.push_back(in_[p]);
        ++p;
        current = next;
        continue;
      }
      // Pending literals go out before the match so items stay in input order.
      FlushLiterals();
      EmitMatch(current);
      // Positions inside the match are still inserted so later searches can reach back into it; p
      // itself was inserted above.
      for (size_t i = p + 1; i < p + current.length; ++i) Insert(i);
      p += current.length;
      current = p < n ? FindMatch(p) : Match{};
    }
    FlushLiterals();
    return std::move(out_);
  }

 private:
  // Small inputs get a small table: clearing it is most of the work for a tiny picture.
  static int HashBitsFor(size_t size) {
    // Example: 1000 bytes give 10 bits (1024 heads); inputs over 32768 bytes stay at 16.
    int bits = 8;
    while (bits < kMaxHashBits && (size_t(1) << bits) < size) ++bits;
    return bits;
  }
  uint32_t HashAt(size_t p) const {
    const uint32_t v = in_[p] | in_[p + 1] << 8 | in_[p + 2] << 16;
    return (v * 2654435761u) >> (32 - hashBits_);
  }
  // Each position is inserted once, in order, so chains run from the nearest position back.
  void Insert(size_t p) {
    // The hash reads three bytes, so the last two positions are never inserted; inserted_ drops
    // repeated calls, keeping each position in at most once.
    if (p + 2 >= in_.size() || inserted_ > p) return;
    const uint32_t h = HashAt(p);
    previous_[p] = head_[h];
    head_[h] = int32_t(p);
    inserted_ = p + 1;
  }
  size_t MatchLength(size_t from, size_t p, size_t limit) const {
    size_t length = 0;
    while (length < limit && in_[from + length] == in_[p + length]) ++length;
    return length;
  }
  void Consider(size_t distance, size_t length, Match* best) const {
    const size_t carried = EncodableLength(distance, length);
    if (carried == 0) return;
    // Example: distance 5, length 2 saves 18 - 9 = 9 bits.
    const int saving = int(carried) * kLiteralBits - MatchBits(distance, carried);
    if (saving > best->saving) *best = {distance, carried, saving};
  }

  Match FindMatch(size_t p) const {
    Match best;
    const size_t limit = std::min(kMaxMatch, in_.size() - p);
    if (limit < 2) return best;
    // Near distances are tried one by one: they are the only ones that take two-byte matches.
    const size_t nearest = std::min(kShortMaxDistance, p);
    for (size_t d = 1; d <= nearest; ++d) {
      if (in_[p - d] != in_[p] || in_[p - d + 1] != in_[p + 1]) continue;
      Consider(d, MatchLength(p - d, p, limit), &best);
      if (best.length == kMaxMatch) return best;
    }
    if (limit < 3) return best;
    int depth = kChainDepth;
    for (int32_t candidate = head_[HashAt(p)]; candidate >= 0 && depth-- > 0;
         candidate = previous_[candidate]) {
      const size_t distance = p - size_t(candidate);
      if (distance > kMaxDistance) break;
      // These distances were already tried in the near loop.
      if (distance <= kShortMaxDistance) continue;
      // A candidate that differs at the current best length cannot be longer than the best, so
      // that one byte is checked before a full compare; the probe stays below limit.
      const size_t probe = std::min(best.length, limit - 1);
      if (in_[candidate + probe] != in_[p + probe]) continue;
      Consider(distance, MatchLength(candidate, p, limit), &best);
      if (best.length == kMaxMatch) break;
    }
    return best;
  }

  void BeginItem(bool command) {
    // Every eighth item opens a new flag byte placed before that item's bytes; flagAt_ keeps its
    // position so the next seven items can set their bits.
    if (itemCount_ % 8 == 0) {
      flagAt_ = out_.size();
      out_.push_back(0);
    }
    // Bit 7 belongs to the group's first item; a set bit marks a match or literal run, a clear bit
    // one literal byte.
    if (command) out_[flagAt_] |= uint8_t(0x80 >> (itemCount_ % 8));
    ++itemCount_;
  }
  void EmitMatch(const Match& m) {
    BeginItem(true);
    const size_t d = m.distance - 1;
    if (m.distance <= kShortMaxDistance && m.length <= 4) {
      // Example: distance 3, length 4 gives 2<<2 | 2 = 0x0A. The top bit stays clear and the low
      // bits never reach 3, which marks a literal run.
      out_.push_back(uint8_t(d << 2 | (m.length - 2)));
    } else if (m.distance <= kMediumMaxDistance && m.length <= 18) {
      // First byte 0x80 to 0xBF holds the high six bits of distance-1, the second its low four
      // bits above length-3. Example: distance 100, length 10 gives 0x86, 0x37.
      out_.push_back(uint8_t(0x80 | d >> 4));
      out_.push_back(uint8_t((d & 0x0F) << 4 | (m.length - 3)));
    } else {
      const uint8_t lengthCode = m.length == 4096   ? 0xFF
                                 : m.length == 1024 ? 0xFE
                                 : m.length == 256  ? 0xFD
                                                    : uint8_t(m.length - 3);
      // First byte 0xC0 to 0xFF holds the high six bits of distance-1, then its low byte, then the
      // length code, where 0xFD to 0xFF stand for 256, 1024 and 4096.
      out_.push_back(uint8_t(0xC0 | d >> 8));
      out_.push_back(uint8_t(d & 0xFF));
      out_.push_back(lengthCode);
    }
  }
  void FlushLiterals() {
    size_t i = 0;
    const size_t n = pending_.size();
    // Example: 45 pending bytes give one run of 40 and five single literals; 50 give runs of 40
    // and 10.
    while (n - i >= kMinLiteralRun) {
      const size_t run = std::min(kMaxLiteralRun, n - i);
      BeginItem(true);
      // A run of 40 writes (31 << 2) | 3 = 0x7F.
      out_.push_back(uint8_t((run - kMinLiteralRun) << 2 | 3));
      out_.insert(out_.end(), pending_.begin() + i, pending_.begin() + i + run);
      i += run;
    }
    for (; i < n; ++i) {
      BeginItem(false);
      out_.push_back(pending_[i]);
    }
    pending_.clear();
  }

  std::span<const uint8_t> in_;
  int hashBits_;
  std::vector<int32_t> head_;
  std::vector<int32_t> previous_;
  size_t inserted_ = 0;
  std::vector<uint8_t> out_;
  std::vector<uint8_t> pending_;
  size_t flagAt_ = 0;
  size_t itemCount_ = 0;
};

// ---- Run-length stage.

constexpr size_t kMaxCopy = 128;
constexpr size_t kMaxRepeats = 8192;

void FlushCopies(std::span<const uint8_t> data, size_t from, size_t to, std::vector<uint8_t>* out) {
  while (from < to) {
    const size_t count = std::min(kMaxCopy, to - from);
    // A copy block is count-1 (0 to 127, top bit clear) followed by that many bytes.
    out->push_back(uint8_t(count - 1));
    out->insert(out->end(), data.begin() + from, data.begin() + from + count);
    from += count;
  }
}

}  // namespace

std::vector<uint8_t> PackDictionary(std::span<const uint8_t> data) {
  return DictionaryPacker(data).Pack();
}

std::vector<uint8_t> PackRunLength(std::span<const uint8_t> data) {
  std::vector<uint8_t> out;
  out.reserve(data.size() / 2 + 16);
  const size_t n = data.size();
  size_t copyFrom = 0, p = 0;
  // Each position tries repeats of units of 1 to 4 bytes; a position without a worthwhile repeat
  // is left for the next copy block.
  while (p < n) {
    // The unit size whose repeats cover the most bytes for their cost.
    size_t bestUnit = 0, bestCover = 0;
    long bestGain = 0;
    for (size_t unit = 1; unit <= 4; ++unit) {
      if (p + 2 * unit > n) break;
      const size_t limit = std::min(n - p, kMaxRepeats * unit);
      size_t m = unit;
      while (m < limit && data[p + m] == data[p + m - unit]) ++m;
      const size_t cover = m / unit * unit;
      // A repeat costs 2 + unit bytes; the bytes it covers would otherwise cost about one each.
      const long gain = long(cover) - long(2 + unit) - 1;
      if (cover >= 2 * unit && gain > bestGain) {
        bestGain = gain;
        bestUnit = unit;
        bestCover = cover;
      }
    }
    if (bestUnit == 0) {
      ++p;
      continue;
    }
    FlushCopies(data, copyFrom, p, &out);
    // repeats counts units after the first, up to 8191: five high bits go in the first byte beside
    // unit-1 in bits 5 and 6, eight low bits in the second. Example: unit 2 covering 10 bytes
    // gives 0xA0, 0x04.
    const size_t repeats = bestCover / bestUnit - 1;
    out.push_back(uint8_t(0x80 | (bestUnit - 1) << 5 | repeats >> 8));
    out.push_back(uint8_t(repeats & 0xFF));
    out.insert(out.end(), data.begin() + p, data.begin() + p + bestUnit);
    p += bestCover;
    copyFrom = p;
  }
  FlushCopies(data, copyFrom, n, &out);
  return out;
}

std::vector<uint8_t> DeltaEncode(std::span<const uint8_t> data) {
  std::vector<uint8_t> out(data.begin(), data.end());
  // The difference is taken from the unchanged input, so each byte becomes its change from the
  // byte three places back; the first three stay as they are.
  for (size_t i = 3; i < out.size(); ++i) out[i] = uint8_t(data[i] - data[i - 3]);
  return out;
}

std::vector<uint8_t> EncodeCompressedPictureWithStages(const Surface& picture, uint8_t flags) {
  // A picture past the limits gives an empty entry.
  if (picture.width > kMaxPictureSide || picture.height > kMaxPictureSide ||
      uint64_t(picture.width) * picture.height > kMaxPicturePixels)
    return {};
  flags &= kRunLengthStageFlag | kDeltaStageFlag;
  // Stages run delta, run-length, dictionary, so undoing them goes in reverse.
  std::vector<uint8_t> bytes = flags & kDeltaStageFlag ? DeltaEncode(picture.pixels)
                                                      : std::vector<uint8_t>(picture.pixels.begin(), picture.pixels.end());
  uint32_t runLengthLength = 0;
  if (flags & kRunLengthStageFlag) {
    bytes = PackRunLength(bytes);
    // The run-length output size goes into the header; it stays 0 when the stage is off.
    runLengthLength = uint32_t(bytes.size());
  }
  const std::vector<uint8_t> packed = PackDictionary(bytes);
  std::vector<uint8_t> entry(kCompressedHeaderSize);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) entry[at + i] = uint8_t(v >> (8 * i));
  };
  // Flags sit at byte 2, the packed length at 4, the run-length length at 8, and width and height
  // as 16-bit little-endian values at 12 and 14.
  entry[2] = flags;
  entry[3] = 3;
  put32(4, uint32_t(packed.size()));
  put32(8, runLengthLength);
  entry[12] = uint8_t(picture.width), entry[13] = uint8_t(picture.width >> 8);
  entry[14] = uint8_t(picture.height), entry[15] = uint8_t(picture.height >> 8);
  entry.insert(entry.end(), packed.begin(), packed.end());
  return entry;
}

std::vector<uint8_t> EncodeCompressedPicture(const Surface& picture) {
  std::vector<uint8_t> smallest;
  for (uint8_t flags : {uint8_t(0), kRunLengthStageFlag, kDeltaStageFlag,
                        uint8_t(kRunLengthStageFlag | kDeltaStageFlag)}) {
    std::vector<uint8_t> entry = EncodeCompressedPictureWithStages(picture, flags);
    if (entry.empty()) return {};
    // A strictly smaller entry is needed to replace the kept one, so a tie keeps the earlier
    // combination.
    if (smallest.empty() || entry.size() < smallest.size()) smallest = std::move(entry);
  }
  return smallest;
}

bool ParseMaskForm(std::string_view text, MaskForm* form) {
  // Unknown text returns false and leaves `form` unchanged.
  if (text.empty()) *form = MaskForm::None;
  else if (text == "separate") *form = MaskForm::Separate;
  else if (text == "side") *form = MaskForm::SideBySide;
  else if (text == "stacked") *form = MaskForm::Stacked;
  else return false;
  return true;
}

void ArrangeMaskedPicture(const RgbaImage& image, MaskForm form, Surface* picture, Surface* mask) {
  const int w = image.width, h = image.height;
  // SideBySide puts the mask to the right of the colours in the same rows, Stacked below them,
  // Separate in its own surface; None drops the alpha.
  const int columns = form == MaskForm::SideBySide ? 2 * w : w;
  const int rows = form == MaskForm::Stacked ? 2 * h : h;
  picture->Resize(columns, rows);
  if (form == MaskForm::Separate) mask->Resize(w, h);
  for (int y = 0; y < h; ++y) {
    const uint8_t* src = image.pixels.data() + size_t(y) * w * 4;
    uint8_t* colour = picture->Row(y);
    uint8_t* alpha = form == MaskForm::SideBySide ? colour + size_t(w) * 3
                     : form == MaskForm::Stacked  ? picture->Row(y + h)
                     : form == MaskForm::Separate ? mask->Row(y)
                                                  : nullptr;
    for (int x = 0; x < w; ++x, src += 4) {
      // Colours are written in blue, green, red order.
      colour[3 * x] = src[2];
      colour[3 * x + 1] = src[1];
      colour[3 * x + 2] = src[0];
      // Alpha fills all three bytes of the mask pixel.
      if (alpha) alpha[3 * x] = alpha[3 * x + 1] = alpha[3 * x + 2] = src[3];
    }
  }
}

bool EncodePictureSource(const std::filesystem::path& source, MaskForm form, EncodedPicture* out,
                         std::string* error) {
  std::string extension = source.extension().string();
  // The extension is matched without regard to case.
  for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
  // Both entries are cleared first, so any failure leaves them empty.
  out->entry.clear();
  out->maskEntry.clear();
  if (extension == ".jpg" || extension == ".jpeg") {
    if (form != MaskForm::None) {
      *error = "a JPEG picture has no transparency to keep as a mask";
      return false;
    }
    std::ifstream in(source, std::ios::binary);
    if (!in) {
      *error = "cannot open " + source.string();
      return false;
    }
    // The file's bytes become the entry unchanged; the decode below only checks them.
    out->entry.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    Surface check;
    if (!DecodeJpegPicture(out->entry, check)) {
      *error = source.string() + " is not a readable JPEG file";
      return false;
    }
    return true;
  }
  RgbaImage image;
  std::string why;
  bool read = false;
  if (extension == ".png") read = ReadPng(source.string(), image, &why);
  else if (extension == ".bmp") read = ReadBmp(source.string(), image, &why);
  else why = "pictures must be .png, .bmp or .jpg";
  if (!read) {
    *error = source.string() + ": " + why;
    return false;
  }
  // The widest side of the arranged picture: a 500 x 300 image side by side is 1000 wide.
  const int largest = form == MaskForm::SideBySide ? image.width * 2
                      : form == MaskForm::Stacked  ? image.height * 2
                                                   : std::max(image.width, image.height);
  if (std::max({image.width, image.height, largest}) > kMaxPictureSide) {
    *error = source.string() + ": the picture is larger than " + std::to_string(kMaxPictureSide) +
             " pixels on a side";
    return false;
  }
  // Layouts that put the mask in the same surface double its pixel count.
  if (uint64_t(image.width) * image.height * (form == MaskForm::None || form == MaskForm::Separate ? 1 : 2) >
      kMaxPicturePixels) {
    *error = source.string() + ": the picture has more than " + std::to_string(kMaxPicturePixels) + " pixels";
    return false;
  }
  Surface picture, mask;
  ArrangeMaskedPicture(image, form, &picture, &mask);
  out->entry = EncodeCompressedPicture(picture);
  // A separate mask is encoded on its own, with its own choice of stages.
  if (form == MaskForm::Separate) out->maskEntry = EncodeCompressedPicture(mask);
  return true;
}

}  // namespace glomix
