# tm_ffmpeg: FFmpeg's libavformat, libavcodec and libavutil, for src/libav and what builds on it.
# Natively the system's libraries (pkg-config); in the windows build the static
# libraries cross-compiled from Debian's FFmpeg source package by
# scripts/build-ffmpeg-windows, which is run here the first time (and again when
# its version or configuration changed; it does nothing otherwise).
if(TARGET tm_ffmpeg)
  return()
endif()
if(WIN32)
  set(TM_LIBAV_WINDOWS_DIR "${CMAKE_SOURCE_DIR}/build/ffmpeg-windows" CACHE PATH
      "Where scripts/build-ffmpeg-windows builds FFmpeg for the windows build")
  execute_process(COMMAND ${CMAKE_SOURCE_DIR}/scripts/build-ffmpeg-windows ${TM_LIBAV_WINDOWS_DIR}
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "FFmpeg for windows could not be built (scripts/build-ffmpeg-windows)")
  endif()
  set(prefix ${TM_LIBAV_WINDOWS_DIR}/prefix)
  add_library(tm_ffmpeg INTERFACE IMPORTED GLOBAL)
  # Static libraries in link order, then the system libraries they use.
  target_include_directories(tm_ffmpeg INTERFACE ${prefix}/include)
  target_link_libraries(tm_ffmpeg INTERFACE ${prefix}/lib/libavformat.a ${prefix}/lib/libavcodec.a
                        ${prefix}/lib/libavutil.a bcrypt user32 ole32 atomic)
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(LIBAV REQUIRED IMPORTED_TARGET GLOBAL libavformat libavcodec libavutil)
  add_library(tm_ffmpeg INTERFACE IMPORTED GLOBAL)
  target_link_libraries(tm_ffmpeg INTERFACE PkgConfig::LIBAV)
endif()
