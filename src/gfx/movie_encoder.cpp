/*
 * Writes a short movie file through libav: it makes an output context for the named container,
 * opens a picture encoder and, when a tone is asked for, a mono sound encoder, then writes the
 * header. Each frame is drawn into a blue-green-red Surface, converted to the encoder's pixel
 * format and encoded. After each picture, sound is written up to that picture's end time. Both
 * encoders are then flushed and the trailer written. Writer owns every libav object, so each early
 * return frees what was made so far.
 */
#include "gfx/movie_encoder.h"

#include <cmath>
#include <numbers>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

namespace glomix {
namespace {

struct Writer {
  AVFormatContext* format = nullptr;
  AVCodecContext* video = nullptr;
  AVCodecContext* sound = nullptr;
  AVStream* videoStream = nullptr;
  AVStream* soundStream = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  SwsContext* converter = nullptr;
  bool opened = false;

  // Frees in any state: the libav free calls accept null pointers, and the file is closed only
  // after avio_open succeeded.
  ~Writer() {
    sws_freeContext(converter);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&video);
    avcodec_free_context(&sound);
    if (format && opened) avio_closep(&format->pb);
    avformat_free_context(format);
  }

  // Sends `f` (null: the end) and writes every packet that comes out.
  bool Encode(AVCodecContext* codec, AVStream* stream, const AVFrame* f) {
    // Each received packet is rescaled from the codec's time base to the stream's, since the muxer
    // may pick its own stream time base in avformat_write_header.
    if (avcodec_send_frame(codec, f) < 0) return false;
    for (;;) {
      const int r = avcodec_receive_packet(codec, packet);
      // EAGAIN means the encoder wants more input, and EOF follows a null flush frame. Both end
      // this call successfully.
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
      if (r < 0) return false;
      av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
      packet->stream_index = stream->index;
      if (av_interleaved_write_frame(format, packet) < 0) return false;
    }
  }
};

AVCodecContext* OpenEncoder(const char* name, AVFormatContext* format, const std::function<void(AVCodecContext*)>& setUp) {
  const AVCodec* codec = avcodec_find_encoder_by_name(name);
  if (!codec) return nullptr;
  AVCodecContext* c = avcodec_alloc_context3(codec);
  if (!c) return nullptr;
  // setUp runs before the global-header flag and avcodec_open2, so the flag is added to whatever
  // it set. When opening fails, avcodec_free_context nulls `c` and the caller sees null.
  setUp(c);
  if (format->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  c->thread_count = 1;
  if (avcodec_open2(c, codec, nullptr) < 0) avcodec_free_context(&c);
  return c;
}

}  // namespace

bool WriteMovieFile(const std::filesystem::path& file, const MovieRecipe& recipe, std::string* error) {
  auto failed = [&](const char* why) {
    if (error) *error = why;
    return false;
  };
  // Checked before anything is allocated. A positive framesPerSecond also keeps the divisions at
  // 327 and 370 away from zero.
  if (recipe.width <= 0 || recipe.height <= 0 || recipe.width % 2 || recipe.height % 2 || recipe.framesPerSecond <= 0) {
    return failed("picture size must be even and positive");
  }
  av_log_set_level(AV_LOG_QUIET);  // failures come back through `error`
  Writer w;
  // The container is chosen by muxer name, and the file name is given too. Nothing is opened until
  // avio_open.
  if (avformat_alloc_output_context2(&w.format, nullptr, recipe.container.c_str(), file.c_str()) < 0 || !w.format) {
    return failed("unknown container");
  }
  w.video = OpenEncoder(recipe.videoCodec.c_str(), w.format, [&](AVCodecContext* c) {
    c->width = recipe.width;
    c->height = recipe.height;
    c->time_base = AVRational{1, recipe.framesPerSecond};
    c->framerate = AVRational{recipe.framesPerSecond, 1};
    // The encoder's first listed pixel format is taken. When it lists none, YUV420P is assumed.
    c->pix_fmt = c->codec->pix_fmts ? c->codec->pix_fmts[0] : AV_PIX_FMT_YUV420P;
    c->gop_size = recipe.keyFrameInterval;
    c->max_b_frames = 0;
    c->bit_rate = recipe.bitRate;
    // Rates such as 10 or 12 frames a second are outside the standard's list but decoders
    // know them.
    c->strict_std_compliance = FF_COMPLIANCE_UNOFFICIAL;
  });
  if (!w.video) return failed("no such picture encoder");
  w.videoStream = avformat_new_stream(w.format, nullptr);
  if (!w.videoStream || avcodec_parameters_from_context(w.videoStream->codecpar, w.video) < 0) return failed("no stream");
  w.videoStream->time_base = w.video->time_base;

  // Sound that exactly covers the pictures, worked out in 64 bits to avoid overflow. For example,
  // 10 frames at 10 frames a second and 44100 Hz gives 44100 samples.
  const int totalSamples = int(int64_t(recipe.frames) * recipe.sampleRate / recipe.framesPerSecond);
  if (recipe.toneHz > 0) {
    w.sound = OpenEncoder(recipe.soundCodec.c_str(), w.format, [&](AVCodecContext* c) {
      c->sample_fmt = c->codec->sample_fmts ? c->codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
      c->sample_rate = int(recipe.sampleRate);
      c->ch_layout = AV_CHANNEL_LAYOUT_MONO;
      c->time_base = AVRational{1, int(recipe.sampleRate)};
      c->bit_rate = 128000;
    });
    if (!w.sound) return failed("no such sound encoder");
    w.soundStream = avformat_new_stream(w.format, nullptr);
    if (!w.soundStream || avcodec_parameters_from_context(w.soundStream->codecpar, w.sound) < 0) return failed("no stream");
    w.soundStream->time_base = w.sound->time_base;
  }

  // `opened` is set only after this succeeds, so the destructor never closes a file that was never
  // opened.
  if (avio_open(&w.format->pb, file.c_str(), AVIO_FLAG_WRITE) < 0) return failed("cannot create the file");
  w.opened = true;
  if (avformat_write_header(w.format, nullptr) < 0) return failed("cannot write the header");
  w.frame = av_frame_alloc();
  w.packet = av_packet_alloc();
  if (!w.frame || !w.packet) return failed("out of memory");

  // Pictures and sound are written side by side, so the file is interleaved as players expect.
  Surface picture(recipe.width, recipe.height);
  w.converter = sws_getContext(recipe.width, recipe.height, AV_PIX_FMT_BGR24, recipe.width, recipe.height,
                               w.video->pix_fmt, SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!w.converter) return failed("no picture converter");
  // A frame_size of 0 means the encoder takes chunks of any length, so 1024 samples are used then.
  const int soundChunk = w.sound ? (w.sound->frame_size > 0 ? w.sound->frame_size : 1024) : 0;
  int samplesWritten = 0;
  for (int n = 0; n < recipe.frames; ++n) {
    picture.Fill(0, 0, 0);
    if (recipe.draw) recipe.draw(n, picture);
    // The one AVFrame serves both pictures and sound. Unreferencing it before setting the new
    // format and size lets av_frame_get_buffer give it fresh buffers, leaving any the encoder
    // still references untouched.
    av_frame_unref(w.frame);
    w.frame->format = w.video->pix_fmt;
    w.frame->width = recipe.width;
    w.frame->height = recipe.height;
    if (av_frame_get_buffer(w.frame, 0) < 0) return failed("out of memory");
    const uint8_t* source[1] = {picture.pixels.data()};
    const int sourceStride[1] = {picture.Stride()};
    sws_scale(w.converter, source, sourceStride, 0, recipe.height, w.frame->data, w.frame->linesize);
    w.frame->pts = n;
    if (!w.Encode(w.video, w.videoStream, w.frame)) return failed("cannot encode a picture");

    // Sound reaches the end of picture n. With 44100 Hz and 10 frames a second, after n = 0 it
    // runs to sample 4410. With 1152-sample chunks, four chunks bring it to 4608, and the
    // overshoot counts towards the next picture.
    const int soundUntil = w.sound ? int(int64_t(n + 1) * recipe.sampleRate / recipe.framesPerSecond) : 0;
    while (w.sound && samplesWritten < std::min(soundUntil, totalSamples)) {
      av_frame_unref(w.frame);
      const int count = std::min(soundChunk, totalSamples - samplesWritten);
      w.frame->format = w.sound->sample_fmt;
      w.frame->sample_rate = int(recipe.sampleRate);
      w.frame->ch_layout = AV_CHANNEL_LAYOUT_MONO;
      // An encoder with a fixed frame_size must get exactly that many samples. The final chunk is
      // padded with silence by the i < count test below.
      w.frame->nb_samples = w.sound->frame_size > 0 ? w.sound->frame_size : count;
      if (av_frame_get_buffer(w.frame, 0) < 0) return failed("out of memory");
      // One channel: 16-bit or float samples in the first plane, whichever the encoder takes.
      const bool floats = w.sound->sample_fmt == AV_SAMPLE_FMT_FLT || w.sound->sample_fmt == AV_SAMPLE_FMT_FLTP;
      if (!floats && w.sound->sample_fmt != AV_SAMPLE_FMT_S16 && w.sound->sample_fmt != AV_SAMPLE_FMT_S16P) {
        return failed("sound encoder takes neither 16-bit nor float samples");
      }
      for (int i = 0; i < w.frame->nb_samples; ++i) {
        const double t = double(samplesWritten + i) / recipe.sampleRate;
        // A sine at 0.37 of full scale, timed by the absolute sample index so that it continues
        // smoothly across chunks.
        const double v = i < count ? 0.37 * std::sin(2 * std::numbers::pi * recipe.toneHz * t) : 0;
        if (floats) reinterpret_cast<float*>(w.frame->data[0])[i] = float(v);
        else reinterpret_cast<int16_t*>(w.frame->data[0])[i] = int16_t(std::lround(v * 32767));
      }
      // The sound time base is 1/sampleRate, so the sample count is the timestamp.
      w.frame->pts = samplesWritten;
      if (!w.Encode(w.sound, w.soundStream, w.frame)) return failed("cannot encode the sound");
      samplesWritten += count;
    }
  }
  // A null frame drains the packets the encoders still hold. Both must be drained before the
  // trailer is written.
  if (!w.Encode(w.video, w.videoStream, nullptr)) return failed("cannot finish the pictures");
  if (w.sound && !w.Encode(w.sound, w.soundStream, nullptr)) return failed("cannot finish the sound");
  if (av_write_trailer(w.format) < 0) return failed("cannot finish the file");
  return true;
}

}  // namespace glomix
