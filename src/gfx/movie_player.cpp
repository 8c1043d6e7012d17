#include "gfx/movie_player.h"

#include <algorithm>
#include <deque>
#include <vector>

#include "audio/mixer.h"
#include "audio/slot_stream.h"
#include "gfx/movie_libraries.h"

namespace glomix {
namespace {

// The sound is kept this far ahead of the play position; video packets read on the way wait in
// a queue of at most kMaxQueuedPackets and kMaxQueuedBytes (a file whose sound lags far behind
// its pictures only loses sound, never memory).
constexpr uint32_t kSoundLeadMs = 500;
constexpr size_t kMaxQueuedPackets = 512;
constexpr size_t kMaxQueuedBytes = size_t(64) << 20;
constexpr int64_t kFallbackFrameMs = 40;

// What the container may open: the movie file and nothing else.
struct OnlyTheMovie {
  std::string url;  // "file:" and the movie's path
  decltype(&::avio_open2) open = nullptr;
};

// The container may open nothing but the movie file itself: a playlist or a reference inside
// it naming another file or an address is refused.
int OpenOnlyTheMovie(AVFormatContext* s, AVIOContext** pb, const char* url, int flags, AVDictionary** options) {
  const auto* allowed = static_cast<const OnlyTheMovie*>(s->opaque);
  if (!allowed || allowed->url != url || (flags & AVIO_FLAG_WRITE)) return AVERROR(EPERM);
  return allowed->open(pb, url, flags, &s->interrupt_callback, options);
}

AVCodecContext* OpenDecoder(const MovieLibraries& av, AVStream* stream) {
  const AVCodec* codec = av.avcodec_find_decoder(stream->codecpar->codec_id);
  if (!codec) return nullptr;
  AVCodecContext* context = av.avcodec_alloc_context3(codec);
  if (!context) return nullptr;
  // A damaged frame is reported rather than concealed, so that the movie can end cleanly.
  context->err_recognition |= AV_EF_EXPLODE;
  context->thread_type = FF_THREAD_SLICE;  // no extra frame delay, the same frames every run
  context->thread_count = 0;
  context->pkt_timebase = stream->time_base;
  if (av.avcodec_parameters_to_context(context, stream->codecpar) < 0 || av.avcodec_open2(context, codec, nullptr) < 0) {
    av.avcodec_free_context(&context);
    return nullptr;
  }
  return context;
}

}  // namespace

struct MoviePlayer::Decoder {
  explicit Decoder(const MovieLibraries& libraries) : av(libraries) {}
  const MovieLibraries& av;
  OnlyTheMovie movie;
  AVFormatContext* format = nullptr;
  AVCodecContext* video = nullptr;
  AVCodecContext* audio = nullptr;
  int videoIndex = -1, audioIndex = -1;
  SwsContext* scaler = nullptr;
  SwrContext* resampler = nullptr;
  AVChannelLayout resamplerLayout{};
  int resamplerFormat = -1, resamplerRate = 0;
  AVFrame* frame = nullptr;
  AVFrame* latest = nullptr;  // the newest decoded picture not shown yet
  AVPacket* packet = nullptr;
  struct Queued {
    AVPacket* packet;
    int64_t ms;
  };
  std::deque<Queued> videoQueue;
  size_t queuedBytes = 0;
  int64_t lastVideoMs = 0, frameMs = kFallbackFrameMs;
  int64_t originMs = 0;  // the container's start time: movie time 0
  int64_t endMs = 0;     // the latest end of any packet seen
  uint32_t startedAt = 0;
  bool demuxDone = false, videoFlushed = false, audioFlushed = false;

  SlotStream sound;
  uint32_t soundRate = 0;
  bool soundPlaced = false;
  uint64_t soundNext = 0;  // the stream frame the next decoded sound goes to
  std::vector<int16_t> resampled;

  ~Decoder() {
    sound.Stop();
    for (Queued& q : videoQueue) av.av_packet_free(&q.packet);
    av.sws_freeContext(scaler);
    av.swr_free(&resampler);
    av.av_channel_layout_uninit(&resamplerLayout);
    av.av_frame_free(&frame);
    av.av_frame_free(&latest);
    av.av_packet_free(&packet);
    av.avcodec_free_context(&video);
    av.avcodec_free_context(&audio);
    av.avformat_close_input(&format);
  }

  int64_t StreamMs(int index, int64_t ts) const {
    return av.av_rescale_q(ts, format->streams[index]->time_base, AVRational{1, 1000}) - originMs;
  }
  int64_t PacketMs(const AVPacket* p) {
    const int64_t ts = p->dts != AV_NOPTS_VALUE ? p->dts : p->pts;
    return ts == AV_NOPTS_VALUE ? lastVideoMs + frameMs : StreamMs(p->stream_index, ts);
  }
  void NoteEnd(const AVPacket* p) {
    const int64_t ts = p->pts != AV_NOPTS_VALUE ? p->pts : p->dts;
    if (ts == AV_NOPTS_VALUE) return;
    int64_t duration = p->duration > 0 ? StreamMs(p->stream_index, p->duration) + originMs : 0;
    if (p->stream_index == videoIndex && duration <= 0) duration = frameMs;
    endMs = std::max(endMs, StreamMs(p->stream_index, ts) + duration);
  }
  bool SoundWanted(int64_t elapsedMs) const {
    if (!audio || !sound.Active() || audioFlushed) return false;
    const uint64_t lead = sound.Played() + uint64_t(kSoundLeadMs) * soundRate / 1000;
    const uint64_t wanted = std::max<uint64_t>(lead, uint64_t(std::max<int64_t>(elapsedMs, 0)) * soundRate / 1000);
    return soundNext < std::min<uint64_t>(wanted, sound.Played() + sound.Capacity());
  }
  bool PictureWanted(int64_t elapsedMs) const {
    return video && (videoQueue.empty() || videoQueue.back().ms <= elapsedMs);
  }
};

MoviePlayer::MoviePlayer() : OpenLibraries(SharedMovieLibraries) {}
MoviePlayer::~MoviePlayer() = default;

bool MoviePlayer::Playing() const { return decoder_ != nullptr && problem_.empty(); }

void MoviePlayer::Stop() { decoder_.reset(); }

bool MoviePlayer::Start(const std::filesystem::path& file, uint32_t now, Mixer* mixer, int slot, int32_t volume) {
  Stop();
  problem_.clear();
  framesShown_ = framesSkipped_ = 0;
  std::string missing;
  const MovieLibraries* libraries = OpenLibraries(&missing);
  if (!libraries) return problem_ = "the movie libraries cannot be loaded (" + missing + ")", false;
  const MovieLibraries& av = *libraries;
  // What goes wrong is reported through Problem(); the libraries' own notes stay quiet.
  av.av_log_set_level(AV_LOG_QUIET);
  picture_.Resize(kStageWidth, kStageHeight);
  auto d = std::make_unique<Decoder>(av);
  d->movie = {"file:" + file.string(), av.avio_open2};
  d->format = av.avformat_alloc_context();
  if (!d->format) return problem_ = "out of memory", false;
  d->format->opaque = &d->movie;
  d->format->io_open = OpenOnlyTheMovie;
  AVDictionary* options = nullptr;
  av.av_dict_set(&options, "protocol_whitelist", "file", 0);
  const int opened = av.avformat_open_input(&d->format, d->movie.url.c_str(), nullptr, &options);
  av.av_dict_free(&options);
  if (opened < 0) {
    d->format = nullptr;  // freed by the failed open
    return problem_ = "not a movie file", false;
  }
  if (av.avformat_find_stream_info(d->format, nullptr) < 0) return problem_ = "damaged movie file", false;
  d->originMs = d->format->start_time != AV_NOPTS_VALUE ? d->format->start_time / (AV_TIME_BASE / 1000) : 0;

  d->videoIndex = av.av_find_best_stream(d->format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (d->videoIndex >= 0) {
    AVStream* stream = d->format->streams[d->videoIndex];
    d->video = OpenDecoder(av, stream);
    const AVRational rate = av.av_guess_frame_rate(d->format, stream, nullptr);
    if (rate.num > 0 && rate.den > 0) d->frameMs = std::clamp<int64_t>(1000LL * rate.den / rate.num, 1, 1000);
  }
  d->audioIndex = av.av_find_best_stream(d->format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (d->audioIndex >= 0) d->audio = OpenDecoder(av, d->format->streams[d->audioIndex]);
  if (!d->video && !d->audio) return problem_ = "no picture or sound that can be decoded", false;

  d->frame = av.av_frame_alloc();
  d->latest = av.av_frame_alloc();
  d->packet = av.av_packet_alloc();
  if (!d->frame || !d->latest || !d->packet) return problem_ = "out of memory", false;
  if (mixer && d->audio) {
    d->soundRate = mixer->OutputRate();
    d->sound.Start(*mixer, slot, d->soundRate, volume);
  }
  d->startedAt = now;
  decoder_ = std::move(d);
  return true;
}

bool MoviePlayer::Advance(uint32_t now) {
  if (!Playing()) return false;
  Decoder& d = *decoder_;
  const MovieLibraries& av = d.av;
  const int64_t elapsed = int64_t(uint32_t(now - d.startedAt));
  d.sound.Update();

  // The sound and the next pictures come from one interleaved file; the sound is decoded as
  // it is read, pictures wait in the queue for their time.
  auto fail = [&](const char* why) {
    problem_ = why;
    return false;
  };
  auto decodeSound = [&](const AVPacket* packet) -> bool {
    if (av.avcodec_send_packet(d.audio, packet) < 0 && packet) return false;
    for (;;) {
      const int r = av.avcodec_receive_frame(d.audio, d.frame);
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
      if (r < 0) return false;
      AVFrame* f = d.frame;
      if (!d.resampler || d.resamplerFormat != f->format || d.resamplerRate != f->sample_rate ||
          av.av_channel_layout_compare(&d.resamplerLayout, &f->ch_layout) != 0) {
        av.swr_free(&d.resampler);
        av.av_channel_layout_uninit(&d.resamplerLayout);
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        if (av.swr_alloc_set_opts2(&d.resampler, &stereo, AV_SAMPLE_FMT_S16, int(d.soundRate), &f->ch_layout,
                                AVSampleFormat(f->format), f->sample_rate, 0, nullptr) < 0 ||
            av.swr_init(d.resampler) < 0) {
          av.swr_free(&d.resampler);
          av.av_frame_unref(f);
          return false;
        }
        av.av_channel_layout_copy(&d.resamplerLayout, &f->ch_layout);
        d.resamplerFormat = f->format;
        d.resamplerRate = f->sample_rate;
      }
      if (!d.soundPlaced) {
        const int64_t ts = f->best_effort_timestamp;
        const int64_t ms = ts == AV_NOPTS_VALUE ? 0 : std::max<int64_t>(d.StreamMs(d.audioIndex, ts), 0);
        d.soundNext = uint64_t(ms) * d.soundRate / 1000;
        d.soundPlaced = true;
      }
      const int room = av.swr_get_out_samples(d.resampler, f->nb_samples);
      if (room < 0) return false;
      d.resampled.resize(size_t(room) * 2 + 2);
      uint8_t* out = reinterpret_cast<uint8_t*>(d.resampled.data());
      const int produced = av.swr_convert(d.resampler, &out, room, const_cast<const uint8_t**>(f->extended_data), f->nb_samples);
      av.av_frame_unref(f);
      if (produced < 0) return false;
      d.sound.Write(d.soundNext, std::span<const int16_t>(d.resampled.data(), size_t(produced) * 2));
      d.soundNext += uint64_t(produced);
    }
  };

  while (!d.demuxDone && d.videoQueue.size() < kMaxQueuedPackets && d.queuedBytes < kMaxQueuedBytes &&
         (d.PictureWanted(elapsed) || d.SoundWanted(elapsed))) {
    const int r = av.av_read_frame(d.format, d.packet);
    if (r == AVERROR_EOF) {
      d.demuxDone = true;
      break;
    }
    if (r < 0) return fail("damaged movie file");
    d.NoteEnd(d.packet);
    if (d.packet->stream_index == d.videoIndex && d.video) {
      AVPacket* queued = av.av_packet_alloc();
      if (!queued) return fail("out of memory");
      av.av_packet_move_ref(queued, d.packet);
      d.lastVideoMs = d.PacketMs(queued);
      d.videoQueue.push_back({queued, d.lastVideoMs});
      d.queuedBytes += size_t(queued->size);
      continue;
    }
    const bool ok = d.packet->stream_index != d.audioIndex || !d.sound.Active() || decodeSound(d.packet);
    av.av_packet_unref(d.packet);
    if (!ok) return fail("damaged sound in the movie");
  }
  if (d.demuxDone && d.audio && d.sound.Active() && !d.audioFlushed) {
    d.audioFlushed = true;
    if (!decodeSound(nullptr)) return fail("damaged sound in the movie");
  }

  // Pictures: of the packets due now, the newest key frame and what follows it are decoded;
  // everything before it is late and skipped (the key frame needs nothing before it, so the
  // decoder keeps the picture it may still hold back). While more than one is due, frames that nothing
  // refers to are left out too.
  size_t due = 0;
  while (due < d.videoQueue.size() && d.videoQueue[due].ms <= elapsed) ++due;
  if (due > 1) {
    size_t key = due;
    for (size_t i = due; i-- > 1;) {
      if (d.videoQueue[i].packet->flags & AV_PKT_FLAG_KEY) {
        key = i;
        break;
      }
    }
    if (key < due) {
      for (size_t i = 0; i < key; ++i) {
        d.queuedBytes -= size_t(d.videoQueue[i].packet->size);
        av.av_packet_free(&d.videoQueue[i].packet);
      }
      d.videoQueue.erase(d.videoQueue.begin(), d.videoQueue.begin() + static_cast<std::ptrdiff_t>(key));
      framesSkipped_ += uint32_t(key);
      due -= key;
    }
  }
  auto receivePictures = [&]() -> bool {
    for (;;) {
      const int r = av.avcodec_receive_frame(d.video, d.frame);
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
      if (r < 0) return false;
      if (d.latest->data[0]) ++framesSkipped_;  // decoded but overtaken before it was shown
      av.av_frame_unref(d.latest);
      av.av_frame_move_ref(d.latest, d.frame);
    }
  };
  if (d.video) d.video->skip_frame = due > 1 ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
  for (size_t i = 0; i < due; ++i) {
    AVPacket* p = d.videoQueue.front().packet;
    d.videoQueue.pop_front();
    d.queuedBytes -= size_t(p->size);
    const int sent = av.avcodec_send_packet(d.video, p);
    av.av_packet_free(&p);
    if (sent < 0 && sent != AVERROR(EAGAIN)) return fail("damaged picture in the movie");
    if (!receivePictures()) return fail("damaged picture in the movie");
    if (AfterFrameDecoded) AfterFrameDecoded();
  }
  if (d.video && d.demuxDone && d.videoQueue.empty() && !d.videoFlushed) {
    d.videoFlushed = true;
    if (av.avcodec_send_packet(d.video, nullptr) < 0 || !receivePictures()) return fail("damaged picture in the movie");
  }

  bool shown = false;
  if (d.latest->data[0]) {
    const AVFrame* f = d.latest;
    d.scaler = av.sws_getCachedContext(d.scaler, f->width, f->height, AVPixelFormat(f->format), kStageWidth,
                                    kStageHeight, AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!d.scaler) return fail("picture format that cannot be shown");
    uint8_t* destination[4] = {picture_.pixels.data(), nullptr, nullptr, nullptr};
    const int strides[4] = {picture_.Stride(), 0, 0, 0};
    av.sws_scale(d.scaler, f->data, f->linesize, 0, f->height, destination, strides);
    av.av_frame_unref(d.latest);
    ++framesShown_;
    shown = true;
  }

  // Played out: everything read and decoded, and the last picture's or sound's time has come.
  const bool allRead = d.demuxDone && d.videoQueue.empty() && (!d.video || d.videoFlushed);
  if (allRead && elapsed >= d.endMs) {
    d.sound.Update();
    decoder_.reset();
  }
  return shown;
}

}  // namespace glomix
