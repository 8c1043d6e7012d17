#pragma once
// FFmpeg's libraries, opened when the first movie plays rather than when the program starts: they
// bring well over a hundred shared libraries of their own (codecs, network protocols, hardware
// decoders), and loading and relocating those took a fifth of the start-up of a game that may
// never play a movie. The movie player calls FFmpeg through the table of functions below.
#include <memory>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace glomix {

// Every FFmpeg function the movie player calls, with the library that holds it.
#define GLOMIX_MOVIE_FUNCTIONS(X)                                                                  \
  X(avutil, av_log_set_level)                                                                      \
  X(avutil, av_dict_set)                                                                           \
  X(avutil, av_dict_free)                                                                          \
  X(avutil, av_rescale_q)                                                                          \
  X(avutil, av_frame_alloc)                                                                        \
  X(avutil, av_frame_free)                                                                         \
  X(avutil, av_frame_unref)                                                                        \
  X(avutil, av_frame_move_ref)                                                                     \
  X(avutil, av_channel_layout_compare)                                                             \
  X(avutil, av_channel_layout_copy)                                                                \
  X(avutil, av_channel_layout_uninit)                                                              \
  X(swresample, swr_alloc_set_opts2)                                                               \
  X(swresample, swr_init)                                                                          \
  X(swresample, swr_free)                                                                          \
  X(swresample, swr_get_out_samples)                                                               \
  X(swresample, swr_convert)                                                                       \
  X(swscale, sws_getCachedContext)                                                                 \
  X(swscale, sws_scale)                                                                            \
  X(swscale, sws_freeContext)                                                                      \
  X(avcodec, avcodec_find_decoder)                                                                 \
  X(avcodec, avcodec_alloc_context3)                                                               \
  X(avcodec, avcodec_parameters_to_context)                                                        \
  X(avcodec, avcodec_open2)                                                                        \
  X(avcodec, avcodec_free_context)                                                                 \
  X(avcodec, avcodec_send_packet)                                                                  \
  X(avcodec, avcodec_receive_frame)                                                                \
  X(avcodec, av_packet_alloc)                                                                      \
  X(avcodec, av_packet_free)                                                                       \
  X(avcodec, av_packet_unref)                                                                      \
  X(avcodec, av_packet_move_ref)                                                                   \
  X(avformat, avformat_alloc_context)                                                              \
  X(avformat, avformat_open_input)                                                                 \
  X(avformat, avformat_find_stream_info)                                                           \
  X(avformat, avformat_close_input)                                                                \
  X(avformat, av_find_best_stream)                                                                 \
  X(avformat, av_guess_frame_rate)                                                                 \
  X(avformat, av_read_frame)                                                                       \
  X(avformat, avio_open2)

struct MovieLibraries {
#define GLOMIX_MOVIE_POINTER(library, function) decltype(&::function) function = nullptr;
  GLOMIX_MOVIE_FUNCTIONS(GLOMIX_MOVIE_POINTER)
#undef GLOMIX_MOVIE_POINTER
};

// The file names of the libraries, one per library of the table above.
struct MovieLibraryNames {
  std::string avutil, swresample, swscale, avcodec, avformat;
};

// The libraries this program was built against ("libavformat.so.59" and so on: the versions its
// headers name, whose interface it was compiled for).
MovieLibraryNames BuiltMovieLibraryNames();

// Opens the libraries (each stays loaded for the rest of the run) and looks up every function.
// Null, with what was missing in `error`, when a library or a function cannot be found.
std::unique_ptr<MovieLibraries> OpenMovieLibraries(const MovieLibraryNames& names, std::string* error);

// The built libraries, opened on the first call; later calls give the first call's answer.
const MovieLibraries* SharedMovieLibraries(std::string* error);

}  // namespace glomix
