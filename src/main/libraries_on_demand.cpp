// libpng and zlib, loaded the first time a run uses them: a screenshot, a
// gzip-compressed font. A run that uses neither (a melody played into a WAV
// file) then maps, relocates and faults in neither library, nor the maths
// library libpng brings: a third of the startup of a headless run.
//
// Each function the program calls is defined here under its own name, with
// the signature its header declares (the compiler checks them against each
// other), and forwards to the library's. They are hidden, so that a copy of
// the library some system library loads in the window binds its own calls
// to itself. When a library cannot be loaded, the call that starts its work
// fails as it would without memory, and the reason is said once.
#include <dlfcn.h>
#include <png.h>
#include <zlib.h>

#include <cstdio>

static_assert(PNG_LIBPNG_VER_SONUM == 16, "the soname below follows the header");

namespace {

void* opened(const char* soname) {
  void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  // Before any notice of the run: this stands at the first use of the library.
  if (!handle) std::fprintf(stderr, "cantorivelle: cannot load %s: %s\n", soname, dlerror());
  return handle;
}

void* libpng() {
  static void* const handle = opened("libpng16.so.16");
  return handle;
}

void* zlib() {
  static void* const handle = opened("libz.so.1");
  return handle;
}

// The library's function of that name, or null when the library is missing.
template <typename Function>
Function* found(void* library, const char* name) {
  return library ? reinterpret_cast<Function*>(dlsym(library, name)) : nullptr;
}

}  // namespace

// The library's own `name`, looked up once.
#define CANTORIVELLE_LOADED(library, name)                                            \
  ([] {                                                                              \
    static decltype(::name)* const function = found<decltype(::name)>(library(), #name); \
    return function;                                                                 \
  }())

#define CANTORIVELLE_HIDDEN __attribute__((visibility("hidden")))

extern "C" {

CANTORIVELLE_HIDDEN png_structp png_create_write_struct(png_const_charp version, png_voidp errorData,
                                                        png_error_ptr onError, png_error_ptr onWarning) {
  auto* function = CANTORIVELLE_LOADED(libpng, png_create_write_struct);
  return function ? function(version, errorData, onError, onWarning) : nullptr;
}
CANTORIVELLE_HIDDEN png_infop png_create_info_struct(png_const_structrp png) {
  return CANTORIVELLE_LOADED(libpng, png_create_info_struct)(png);
}
CANTORIVELLE_HIDDEN void png_destroy_write_struct(png_structpp png, png_infopp info) {
  CANTORIVELLE_LOADED(libpng, png_destroy_write_struct)(png, info);
}
CANTORIVELLE_HIDDEN void png_error(png_const_structrp png, png_const_charp message) {
  CANTORIVELLE_LOADED(libpng, png_error)(png, message);
  __builtin_unreachable();
}
CANTORIVELLE_HIDDEN void png_longjmp(png_const_structrp png, int value) {
  CANTORIVELLE_LOADED(libpng, png_longjmp)(png, value);
  __builtin_unreachable();
}
CANTORIVELLE_HIDDEN jmp_buf* png_set_longjmp_fn(png_structrp png, png_longjmp_ptr jump, size_t size) {
  return CANTORIVELLE_LOADED(libpng, png_set_longjmp_fn)(png, jump, size);
}
CANTORIVELLE_HIDDEN png_voidp png_get_error_ptr(png_const_structrp png) {
  return CANTORIVELLE_LOADED(libpng, png_get_error_ptr)(png);
}
CANTORIVELLE_HIDDEN png_voidp png_get_io_ptr(png_const_structrp png) {
  return CANTORIVELLE_LOADED(libpng, png_get_io_ptr)(png);
}
CANTORIVELLE_HIDDEN void png_set_write_fn(png_structrp png, png_voidp data, png_rw_ptr write, png_flush_ptr flush) {
  CANTORIVELLE_LOADED(libpng, png_set_write_fn)(png, data, write, flush);
}
CANTORIVELLE_HIDDEN void png_set_compression_level(png_structrp png, int level) {
  CANTORIVELLE_LOADED(libpng, png_set_compression_level)(png, level);
}
CANTORIVELLE_HIDDEN void png_set_compression_window_bits(png_structrp png, int bits) {
  CANTORIVELLE_LOADED(libpng, png_set_compression_window_bits)(png, bits);
}
CANTORIVELLE_HIDDEN void png_set_compression_mem_level(png_structrp png, int level) {
  CANTORIVELLE_LOADED(libpng, png_set_compression_mem_level)(png, level);
}
CANTORIVELLE_HIDDEN void png_set_compression_strategy(png_structrp png, int strategy) {
  CANTORIVELLE_LOADED(libpng, png_set_compression_strategy)(png, strategy);
}
CANTORIVELLE_HIDDEN void png_set_filter(png_structrp png, int method, int filters) {
  CANTORIVELLE_LOADED(libpng, png_set_filter)(png, method, filters);
}
CANTORIVELLE_HIDDEN void png_set_IHDR(png_const_structrp png, png_inforp info, png_uint_32 width, png_uint_32 height,
                                      int bitDepth, int colourType, int interlace, int compression, int filter) {
  CANTORIVELLE_LOADED(libpng, png_set_IHDR)(png, info, width, height, bitDepth, colourType, interlace, compression,
                                             filter);
}
CANTORIVELLE_HIDDEN void png_set_check_for_invalid_index(png_structrp png, int allowed) {
  CANTORIVELLE_LOADED(libpng, png_set_check_for_invalid_index)(png, allowed);
}
CANTORIVELLE_HIDDEN void png_set_PLTE(png_structrp png, png_inforp info, png_const_colorp palette, int count) {
  CANTORIVELLE_LOADED(libpng, png_set_PLTE)(png, info, palette, count);
}
CANTORIVELLE_HIDDEN void png_write_info(png_structrp png, png_const_inforp info) {
  CANTORIVELLE_LOADED(libpng, png_write_info)(png, info);
}
CANTORIVELLE_HIDDEN void png_write_row(png_structrp png, png_const_bytep row) {
  CANTORIVELLE_LOADED(libpng, png_write_row)(png, row);
}
CANTORIVELLE_HIDDEN void png_write_end(png_structrp png, png_inforp info) {
  CANTORIVELLE_LOADED(libpng, png_write_end)(png, info);
}

CANTORIVELLE_HIDDEN int inflateInit2_(z_streamp stream, int windowBits, const char* version, int streamSize) {
  auto* function = CANTORIVELLE_LOADED(zlib, inflateInit2_);
  return function ? function(stream, windowBits, version, streamSize) : Z_MEM_ERROR;
}
CANTORIVELLE_HIDDEN int inflate(z_streamp stream, int flush) { return CANTORIVELLE_LOADED(zlib, inflate)(stream, flush); }
CANTORIVELLE_HIDDEN int inflateReset(z_streamp stream) { return CANTORIVELLE_LOADED(zlib, inflateReset)(stream); }
CANTORIVELLE_HIDDEN int inflateEnd(z_streamp stream) { return CANTORIVELLE_LOADED(zlib, inflateEnd)(stream); }

}  // extern "C"
