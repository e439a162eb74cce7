# tm_ffmpeg: FFmpeg's libavformat, libavcodec and libavutil, for src/libav and what
# builds on it: static libraries built by scripts/build-ffmpeg from Debian's FFmpeg
# source package, natively or cross-compiled for the windows build, with one
# configuration for both. The script runs here the first time (and again when its
# version or configuration changed; it does nothing otherwise). The native
# configurations (native, native-asan, native-tsan) share one build.
if(TARGET tm_ffmpeg)
  return()
endif()
if(WIN32)
  set(tm_ffmpeg_target windows)
else()
  set(tm_ffmpeg_target native)
endif()
set(TM_LIBAV_DIR "${CMAKE_SOURCE_DIR}/build/ffmpeg-${tm_ffmpeg_target}" CACHE PATH
    "Where scripts/build-ffmpeg builds FFmpeg for this configuration")
execute_process(COMMAND ${CMAKE_SOURCE_DIR}/scripts/build-ffmpeg ${tm_ffmpeg_target} ${TM_LIBAV_DIR}
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "FFmpeg for ${tm_ffmpeg_target} could not be built (scripts/build-ffmpeg)")
endif()
set(prefix ${TM_LIBAV_DIR}/prefix)
add_library(tm_ffmpeg INTERFACE IMPORTED GLOBAL)
# Static libraries in link order, then the system libraries they use.
target_include_directories(tm_ffmpeg INTERFACE ${prefix}/include)
target_link_libraries(tm_ffmpeg INTERFACE ${prefix}/lib/libavformat.a ${prefix}/lib/libavcodec.a
                      ${prefix}/lib/libavutil.a)
if(WIN32)
  target_link_libraries(tm_ffmpeg INTERFACE bcrypt user32 ole32 atomic)
else()
  find_package(Threads REQUIRED)
  target_link_libraries(tm_ffmpeg INTERFACE m atomic Threads::Threads)
endif()
