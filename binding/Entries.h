/* The entry points bound from each library, in binding order.
 *
 * Every entry is required: a library that lacks one fails to load. So a list
 * holds exactly the entries the program calls, no more: an entry bound for
 * nothing would only make a library that lacks it unusable. Each list
 * is an X-macro so that the function-pointer tables, the lookup order and the
 * test stand-in libraries are all generated from this one place. Plain C
 * preprocessor text, so C sources (the stand-ins) can include it too. */
#ifndef QUORVANE_BINDING_ENTRIES_H
#define QUORVANE_BINDING_ENTRIES_H

#define QUORVANE_AVCODEC_ENTRIES(X) \
  X(avcodec_alloc_context3)          \
  X(avcodec_free_context)            \
  X(avcodec_find_encoder)            \
  X(avcodec_find_decoder)            \
  X(avcodec_find_encoder_by_name)    \
  X(avcodec_find_decoder_by_name)    \
  X(avcodec_get_name)                \
  X(avcodec_parameters_to_context)   \
  X(avcodec_parameters_from_context) \
  X(avcodec_open2)                   \
  X(av_codec_is_encoder)                \
  X(avcodec_close)                   \
  X(avcodec_send_packet)             \
  X(avcodec_receive_frame)           \
  X(avcodec_send_frame)              \
  X(avcodec_receive_packet)          \
  X(avcodec_decode_subtitle2)        \
  X(avcodec_encode_subtitle)         \
  X(avsubtitle_free)                 \
  X(av_packet_alloc)                 \
  X(av_packet_free)                  \
  X(av_packet_unref)                 \
  X(av_packet_ref)                      \
  X(av_packet_get_side_data)         \
  X(av_packet_move_ref)              \
  X(av_packet_make_writable)         \
  X(avcodec_parameters_copy)

#define QUORVANE_AVFORMAT_ENTRIES(X) \
  X(avformat_alloc_context)     \
  X(avformat_alloc_output_context2) \
  X(avformat_free_context)      \
  X(avformat_close_input)       \
  X(avio_closep)                \
  X(av_guess_format)            \
  X(av_find_input_format)       \
  X(avformat_open_input)        \
  X(avformat_find_stream_info)  \
  X(av_seek_frame)              \
  X(av_dump_format)             \
  X(avformat_new_stream)        \
  X(av_guess_codec)             \
  X(av_filename_number_test)    \
  X(avio_open)                  \
  X(av_probe_input_buffer2)     \
  X(avio_find_protocol_name)    \
  X(av_read_frame)              \
  X(avformat_write_header)      \
  X(av_write_trailer)           \
  X(av_interleaved_write_frame) \
  X(avio_seek)                  \
  X(avio_read)                  \
  X(avio_size)                  \
  X(av_codec_get_id)            \
  X(av_codec_get_tag)           \
  X(av_sdp_create)              \
  X(av_pkt_dump_log2)           \
  X(av_stream_get_side_data)    \
  X(av_stream_new_side_data)

#define QUORVANE_AVUTIL_ENTRIES(X) \
  X(av_log_set_callback)       \
  X(av_log_get_level)          \
  X(av_log_set_level)          \
  X(av_log)                    \
  X(av_default_item_name)      \
  X(av_strdup)                 \
  X(av_malloc)                 \
  X(av_mallocz)                \
  X(av_realloc)                \
  X(av_free)                   \
  X(av_max_alloc)              \
  X(av_freep)                  \
  X(av_opt_find)               \
  X(av_opt_set)                \
  X(av_opt_get)                \
  X(av_opt_get_int)            \
  X(av_opt_copy)               \
  X(av_parse_time)             \
  X(av_parse_video_rate)       \
  X(av_parse_video_size)       \
  X(av_get_pix_fmt)            \
  X(av_get_pix_fmt_string)     \
  X(av_get_pix_fmt_name)       \
  X(av_channel_layout_default) \
  X(av_dict_set)               \
  X(av_dict_get)               \
  X(av_dict_free)              \
  X(av_strerror)               \
  X(av_reduce)                 \
  X(av_rescale_q)              \
  X(av_rescale)                \
  X(av_frame_alloc)            \
  X(av_frame_free)             \
  X(av_frame_unref)            \
  X(av_frame_move_ref)         \
  X(av_frame_get_buffer)       \
  X(av_gettime)                \
  X(av_channel_layout_copy)    \
  X(av_channel_layout_uninit)  \
  X(av_channel_layout_compare) \
  X(av_get_picture_type_char)  \
  X(av_image_fill_arrays)      \
  X(av_image_copy)                       \
  X(av_pix_fmt_desc_get)

#define QUORVANE_SWSCALE_ENTRIES(X) \
  X(sws_getContext)  \
  X(sws_freeContext) \
  X(sws_scale) \
  X(sws_getCachedContext)

#define QUORVANE_SWRESAMPLE_ENTRIES(X) \
  X(swr_free)             \
  X(swr_alloc_set_opts2)  \
  X(swr_init)             \
  X(swr_convert)          \
  X(swr_set_compensation) \
  X(swr_get_delay)

/* The C library's own functions (the design's "my_" entries). */
#define QUORVANE_MYUTIL_ENTRIES(X) \
  X(fprintf)                       \
  X(fopen)                         \
  X(ftell)                         \
  X(fread)                         \
  X(fseek)                         \
  X(fclose)                        \
  X(strtol)                        \
  X(strtod)

#endif
