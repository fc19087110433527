// The calls that talk to the display, each run under a guard that Xlib's
// exit handler jumps back to when it finds the display lost. Only this
// file's frames, SDL's and Xlib's lie between the guard and the jump.
#include "hosts/sdl/display_calls.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <dlfcn.h>
#include <setjmp.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static atomic_bool lost;
// Where the guarded call now running on this thread is left. A thread that
// runs none (the audio device's) has none, and takes the process's end.
static _Thread_local jmp_buf* leaveTo;

static int noteTheLoss(Display* display) {
  (void)display;
  if (!atomic_exchange(&lost, true)) fputs("cantorivelle: the display went away; the run ends here\n", stderr);
  return 0;
}

// Called by Xlib after noteTheLoss, instead of its own exit. Were a call
// that talks to the display outside a guard, Xlib would wait for ever on the
// dead connection, so the process ends there as Xlib's own handler would end it.
static void leaveTheCall(Display* display, void* unused) {
  (void)display;
  (void)unused;
  if (leaveTo != NULL) longjmp(*leaveTo, 1);
  fputs("cantorivelle: the display went away outside a call that can be left; the run ends at once\n", stderr);
  _Exit(1);
}

// Runs `call(context)` unless the display is lost, leaving it if the display
// is found lost inside; true when it ran to its end with the display there.
static bool guarded(void (*call)(void*), void* context) {
  if (atomic_load(&lost)) return false;
  jmp_buf leave;
  if (setjmp(leave) != 0) {
    leaveTo = NULL;
    return false;
  }
  leaveTo = &leave;
  call(context);
  leaveTo = NULL;
  return !atomic_load(&lost);
}

static void watchForLoss(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  // SDL loads Xlib by name at run time; its handlers are set the same way.
  void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (xlib == NULL) return;
  XIOErrorHandler (*setIoErrorHandler)(XIOErrorHandler) = NULL;
  void (*setExitHandler)(Display*, XIOErrorExitHandler, void*) = NULL;
  void* symbol = dlsym(xlib, "XSetIOErrorHandler");
  memcpy(&setIoErrorHandler, &symbol, sizeof symbol);
  symbol = dlsym(xlib, "XSetIOErrorExitHandler");
  memcpy(&setExitHandler, &symbol, sizeof symbol);
  // Without the exit handler (Xlib before 1.8) Xlib's own end stays: the process exits at once.
  if (setIoErrorHandler != NULL && setExitHandler != NULL) {
    setIoErrorHandler(noteTheLoss);
    setExitHandler(info.info.x11.display, leaveTheCall, NULL);
  }
  dlclose(xlib);  // only drops the count this lookup added
}

static void setIcon(SDL_Window* window, const DisplayWindowPlan* plan) {
  if (plan->iconPixels == NULL) return;
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom((void*)plan->iconPixels, plan->iconSize, plan->iconSize,
                                                         32, plan->iconSize * 4, SDL_PIXELFORMAT_ARGB8888);
  if (icon == NULL) return;  // the window manager's own icon then
  SDL_SetWindowIcon(window, icon);
  SDL_FreeSurface(icon);
}

static SDL_Texture* streamingTexture(SDL_Renderer* renderer, int width, int height) {
  SDL_Texture* texture =
      SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width, height);
  if (texture != NULL) SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
  return texture;
}

typedef struct OpenCall {
  DisplayWindow* window;
  const DisplayWindowPlan* plan;
  bool opened;
} OpenCall;

static void openWindow(void* context) {
  OpenCall* call = context;
  DisplayWindow* window = call->window;
  const DisplayWindowPlan* plan = call->plan;
  window->window = SDL_CreateWindow("Cantorivelle", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, plan->width,
                                    plan->height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (window->window == NULL) return;
  watchForLoss(window->window);
  SDL_SetWindowMinimumSize(window->window, plan->minimumWidth, plan->minimumHeight);
  setIcon(window->window, plan);
  window->renderer = SDL_CreateRenderer(window->window, -1, 0);
  if (window->renderer == NULL) return;
  window->graphicsTexture = streamingTexture(window->renderer, plan->graphicsWidth, plan->graphicsHeight);
  window->textTexture = streamingTexture(window->renderer, plan->textWidth, plan->textHeight);
  if (window->graphicsTexture == NULL || window->textTexture == NULL) return;
  SDL_DisplayMode mode;
  if (SDL_GetWindowDisplayMode(window->window, &mode) == 0 && mode.refresh_rate > 0) {
    window->refreshRate = mode.refresh_rate;
  }
  // An idle editor sleeps on the display server's socket.
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window->window, &info) && info.subsystem == SDL_SYSWM_X11) {
    window->connectionFd = ConnectionNumber(info.info.x11.display);
  }
  SDL_StartTextInput();
  call->opened = true;
}

int displayOpenWindow(DisplayWindow* window, const DisplayWindowPlan* plan) {
  *window = (DisplayWindow){.connectionFd = -1};
  OpenCall call = {window, plan, false};
  return guarded(openWindow, &call) && call.opened ? 0 : -1;
}

bool displayLost(void) { return atomic_load(&lost); }

typedef struct PumpCall {
  SDL_Event* events;
  int capacity;
  int count;
} PumpCall;

static void pumpEvents(void* context) {
  PumpCall* call = context;
  SDL_PumpEvents();
  // Takes what is queued without asking the display server again for each event.
  call->count = SDL_PeepEvents(call->events, call->capacity, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
}

int displayPumpEvents(SDL_Event* events, int capacity) {
  PumpCall call = {events, capacity, 0};
  if (!guarded(pumpEvents, &call)) return -1;
  return call.count > 0 ? call.count : 0;
}

typedef struct WaitCall {
  SDL_Event* event;
  int timeoutMs;
  int came;
} WaitCall;

static void waitEvent(void* context) {
  WaitCall* call = context;
  call->came = SDL_WaitEventTimeout(call->event, call->timeoutMs);
}

int displayWaitEvent(SDL_Event* event, int timeoutMs) {
  WaitCall call = {event, timeoutMs, 0};
  if (!guarded(waitEvent, &call)) return -1;
  return call.came ? 1 : 0;
}

typedef struct SizeCall {
  const DisplayWindow* window;
  int* width;
  int* height;
} SizeCall;

static void outputSize(void* context) {
  SizeCall* call = context;
  if (SDL_GetRendererOutputSize(call->window->renderer, call->width, call->height) != 0) {
    *call->width = *call->height = 0;
  }
}

int displayOutputSize(const DisplayWindow* window, int* width, int* height) {
  SizeCall call = {window, width, height};
  return guarded(outputSize, &call) ? 0 : -1;
}

typedef struct PresentCall {
  DisplayWindow* window;
  const DisplayFrame* frame;
} PresentCall;

static SDL_Texture* scaledTexture(DisplayWindow* window, int width, int height) {
  if (window->scaled != NULL && window->scaledWidth == width && window->scaledHeight == height) {
    return window->scaled;
  }
  if (window->scaled != NULL) SDL_DestroyTexture(window->scaled);
  window->scaled = streamingTexture(window->renderer, width, height);
  window->scaledWidth = width;
  window->scaledHeight = height;
  return window->scaled;
}

static void present(void* context) {
  PresentCall* call = context;
  DisplayWindow* window = call->window;
  const DisplayFrame* frame = call->frame;
  SDL_Renderer* renderer = window->renderer;
  SDL_Texture* picture = frame->scaled ? scaledTexture(window, frame->width, frame->height)
                         : frame->text ? window->textTexture
                                       : window->graphicsTexture;
  if (picture == NULL) return;
  SDL_UpdateTexture(picture, NULL, frame->pixels, frame->width * 4);
  const SDL_Rect area = {frame->areaX, frame->areaY, frame->areaWidth, frame->areaHeight};
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  SDL_RenderCopy(renderer, picture, NULL, &area);
  SDL_RenderPresent(renderer);
}

int displayPresent(DisplayWindow* window, const DisplayFrame* frame) {
  PresentCall call = {window, frame};
  return guarded(present, &call) ? 0 : -1;
}

typedef struct FullScreenCall {
  const DisplayWindow* window;
  bool fullScreen;
} FullScreenCall;

static void setFullScreen(void* context) {
  FullScreenCall* call = context;
  SDL_SetWindowFullscreen(call->window->window, call->fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

int displaySetFullScreen(const DisplayWindow* window, bool fullScreen) {
  FullScreenCall call = {window, fullScreen};
  return guarded(setFullScreen, &call) ? 0 : -1;
}

typedef struct TitleCall {
  const DisplayWindow* window;
  const char* title;
} TitleCall;

// SDL sets an X11 title through the C library's locale, which the program
// leaves at "C": a title beyond ASCII would reach WM_NAME garbled and
// _NET_WM_NAME not at all. Both are set here as the UTF-8 they are; false
// where the window is not an X11 one.
static int setX11Title(SDL_Window* window, const char* title) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
  void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (xlib == NULL) return 0;
  Atom (*internAtom)(Display*, const char*, Bool) = NULL;
  int (*changeProperty)(Display*, Window, Atom, Atom, int, int, const unsigned char*, int) = NULL;
  int (*flush)(Display*) = NULL;
  void* symbol = dlsym(xlib, "XInternAtom");
  memcpy(&internAtom, &symbol, sizeof symbol);
  symbol = dlsym(xlib, "XChangeProperty");
  memcpy(&changeProperty, &symbol, sizeof symbol);
  symbol = dlsym(xlib, "XFlush");
  memcpy(&flush, &symbol, sizeof symbol);
  const int found = internAtom != NULL && changeProperty != NULL && flush != NULL;
  if (found) {
    Display* display = info.info.x11.display;
    const Atom utf8 = internAtom(display, "UTF8_STRING", False);
    const int length = (int)strlen(title);
    changeProperty(display, info.info.x11.window, internAtom(display, "_NET_WM_NAME", False), utf8, 8,
                   PropModeReplace, (const unsigned char*)title, length);
    changeProperty(display, info.info.x11.window, XA_WM_NAME, utf8, 8, PropModeReplace, (const unsigned char*)title,
                   length);
    flush(display);
  }
  dlclose(xlib);  // only drops the count this lookup added
  return found;
}

static void setTitle(void* context) {
  TitleCall* call = context;
  // On X11 SDL converts the title through the C locale, which garbles it and,
  // when a character does not convert, leaks the text property; so there the
  // UTF-8 properties alone are set. Elsewhere (Wayland) SDL sets it.
  if (!setX11Title(call->window->window, call->title)) SDL_SetWindowTitle(call->window->window, call->title);
}

int displaySetTitle(const DisplayWindow* window, const char* title) {
  TitleCall call = {window, title};
  return guarded(setTitle, &call) ? 0 : -1;
}

typedef struct MessageCall {
  const DisplayWindow* window;
  uint32_t flags;
  const char* title;
  const char* text;
  bool shown;
} MessageCall;

static void showMessage(void* context) {
  MessageCall* call = context;
  SDL_Window* parent = call->window != NULL ? call->window->window : NULL;
  call->shown = SDL_ShowSimpleMessageBox(call->flags, call->title, call->text, parent) == 0;
}

int displayShowMessage(const DisplayWindow* window, uint32_t flags, const char* title, const char* text) {
  MessageCall call = {window, flags, title, text, false};
  return guarded(showMessage, &call) && call.shown ? 0 : -1;
}

static void closeWindow(void* context) {
  DisplayWindow* window = context;
  if (window->scaled != NULL) SDL_DestroyTexture(window->scaled);
  if (window->graphicsTexture != NULL) SDL_DestroyTexture(window->graphicsTexture);
  if (window->textTexture != NULL) SDL_DestroyTexture(window->textTexture);
  if (window->renderer != NULL) SDL_DestroyRenderer(window->renderer);
  if (window->window != NULL) SDL_DestroyWindow(window->window);
}

void displayCloseWindow(DisplayWindow* window) {
  guarded(closeWindow, window);
  window->scaled = window->graphicsTexture = window->textTexture = NULL;
  window->renderer = NULL;
  window->window = NULL;
  window->connectionFd = -1;
}

static void quitSdl(void* unused) {
  (void)unused;
  SDL_Quit();
}

void displayQuit(void) { guarded(quitSdl, NULL); }
