#include "audio/ogg_decode.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace glomix {

namespace {

// The entry as a stream for libvorbisfile's callbacks.
struct MemoryStream {
  std::span<const uint8_t> data;
  int64_t pos = 0;
};

size_t StreamRead(void* buffer, size_t size, size_t count, void* source) {
  auto* stream = static_cast<MemoryStream*>(source);
  const int64_t available = std::max<int64_t>(0, int64_t(stream->data.size()) - stream->pos);
  if (size == 0 || count == 0 || available == 0) return 0;
  // Bytes, as asked for: size x count, without overflowing the product.
  const size_t wanted = count > SIZE_MAX / size ? SIZE_MAX : size * count;
  const size_t bytes = std::min<size_t>(wanted, size_t(available));
  std::memcpy(buffer, stream->data.data() + stream->pos, bytes);
  stream->pos += int64_t(bytes);
  return bytes;
}

int StreamSeek(void* source, ogg_int64_t offset, int origin) {
  auto* stream = static_cast<MemoryStream*>(source);
  int64_t base = 0;
  if (origin == SEEK_CUR) base = stream->pos;
  else if (origin == SEEK_END) base = int64_t(stream->data.size());
  else if (origin != SEEK_SET) return -1;
  if ((offset < 0 && base + offset < 0) || (offset > 0 && offset > INT64_MAX - base)) return -1;
  stream->pos = base + offset;
  // The new position; libvorbisfile only tells -1 (failure) apart.
  return int(std::min<int64_t>(stream->pos, INT32_MAX));
}

int StreamClose(void*) { return 0; }

long StreamTell(void* source) { return long(static_cast<MemoryStream*>(source)->pos); }

// Beyond 30000 bytes, trailing 4-byte groups of zeros are cut, scanning back from the group 4
// bytes before the end but never below half the buffer; the length ends where the scan stops.
size_t SilenceTrimmedLength(const std::vector<uint8_t>& pcm) {
  const size_t size = pcm.size();
  if (size <= 30000) return size;
  size_t offset = size - 4;
  auto zeroGroup = [&](size_t at) { return (pcm[at] | pcm[at + 1] | pcm[at + 2] | pcm[at + 3]) == 0; };
  while (offset > size / 2 && zeroGroup(offset)) offset -= 4;
  return offset;
}

}  // namespace

std::optional<DecodedSound> DecodeOgg(std::span<const uint8_t> entry) {
  MemoryStream stream{entry, 0};
  OggVorbis_File file;
  const ov_callbacks callbacks = {StreamRead, StreamSeek, StreamClose, StreamTell};
  if (ov_open_callbacks(&stream, &file, nullptr, 0, callbacks) < 0) return std::nullopt;

  const vorbis_info* info = ov_info(&file, -1);
  if (!info || info->channels <= 0 || info->rate <= 0) {
    ov_clear(&file);
    return std::nullopt;
  }
  const uint64_t channels = uint64_t(info->channels);
  DecodedSound sound;
  sound.Format = WaveFormat::Pcm16(uint16_t(channels), uint32_t(info->rate));

  // The frame count comes from the last page's granule position, which a damaged stream can
  // inflate; the buffer therefore grows with what the stream really decodes.
  const int64_t total = ov_pcm_total(&file, -1);
  uint64_t frames = uint64_t(std::clamp<int64_t>(total, 0, int64_t(1) << 40));
  uint64_t space = (channels + 2) * frames;
  const size_t frameBytes = size_t(channels) * 2;
  const size_t chunk = frameBytes * 4096;
  std::vector<uint8_t>& pcm = sound.Pcm;
  size_t produced = 0;
  int bitstream = 0;
  while (produced < space) {
    const size_t want = size_t(std::min<uint64_t>(space - produced, chunk));
    if (pcm.size() < produced + want) {
      pcm.resize(size_t(std::min<uint64_t>(space, std::max(produced + want, pcm.size() * 2))));
    }
    const long got = ov_read(&file, reinterpret_cast<char*>(pcm.data() + produced), int(want),
                             /*bigendianp=*/0, /*word=*/2, /*sgned=*/1, &bitstream);
    if (got <= 0) break;
    produced += size_t(got);
  }
  // A stream that ends before the frames it claims has that many frames.
  if (produced < space && produced < frames * frameBytes) {
    frames = produced / frameBytes;
    space = (channels + 2) * frames;
  }
  pcm.resize(size_t(space));  // zero-filled past what was decoded
  pcm.resize(SilenceTrimmedLength(pcm));
  ov_clear(&file);
  return sound;
}

}  // namespace glomix
